/*
 * Exercises the Exec layer from the outside: memory, linked lists, message ports between tasks,
 * signals, libraries and devices. Lists are built from nodes embedded in the caller's own
 * structures, and messages rest on the same idea, so whoever sends one keeps its storage alive
 * until the reply is back. The port test sends a hundred messages to a second task and collects
 * the replies. Failures are provoked with test hooks that change process-wide state, which is why
 * the library test resets that state before and after.
 */
#include "platform/exec.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

struct Named {
    Node node;
};

TEST(ExecMemory, ClearedBlocksAndInjectedFailure)
{
    auto* block = static_cast<unsigned char*>(AllocVec(64, MEMF_PUBLIC | MEMF_CLEAR));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(block[i], 0);
    FreeVec(block);
    // Freeing a null pointer is allowed and does nothing.
    FreeVec(nullptr);

    // The count starts here, so the second allocation from now fails, and just that one: the third
    // succeeds again.
    Testing_FailAllocation(2);
    APTR first = AllocVec(8, 0);
    APTR second = AllocVec(8, 0);
    APTR third = AllocVec(8, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    FreeVec(first);
    FreeVec(third);
}

TEST(ExecMemory, CopyMemHandlesOverlap)
{
    char text[] = "abcdef";
    // Source and target overlap by two bytes. A plain forward byte copy would read bytes it had
    // already overwritten and give "ababab".
    CopyMem(text, text + 2, 4);
    EXPECT_STREQ(text, "ababcd");
}

TEST(ExecLists, EnqueueKeepsPriorityThenArrivalOrder)
{
    List list;
    NewList(&list);
    EXPECT_TRUE(IsListEmpty(&list));
    // Higher priority goes first, and equal priorities keep their arrival order: b and e with 5,
    // then a and c with 0, then d with -3.
    struct Case {
        const char* name;
        BYTE priority;
    } cases[] = {{"a", 0}, {"b", 5}, {"c", 0}, {"d", -3}, {"e", 5}};
    Named nodes[5] = {};
    for (int i = 0; i < 5; ++i) {
        nodes[i].node.ln_Name = const_cast<char*>(cases[i].name);
        nodes[i].node.ln_Pri = cases[i].priority;
        Enqueue(&list, &nodes[i].node);
    }
    std::string order;
    // The list ends in a marker node whose ln_Succ is null, so the loop tests the successor rather
    // than the node pointer, and the marker's name is not read.
    for (Node* node = list.lh_Head; node->ln_Succ; node = node->ln_Succ)
        order += node->ln_Name;
    EXPECT_EQ(order, "beacd");
    EXPECT_EQ(FindName(&list, "c"), &nodes[2].node);
    EXPECT_EQ(RemHead(&list), &nodes[1].node);
    EXPECT_EQ(RemTail(&list), &nodes[3].node);
}

TEST(ExecLists, AddTailKeepsOrder)
{
    List list;
    NewList(&list);
    Named nodes[3] = {};
    for (auto& named : nodes)
        AddTail(&list, &named.node);
    EXPECT_EQ(list.lh_Head, &nodes[0].node);
    EXPECT_EQ(list.lh_TailPred, &nodes[2].node);
    // Removing a node needs no list argument, since its two neighbours are simply linked to each
    // other.
    Remove(&nodes[1].node);
    EXPECT_EQ(nodes[0].node.ln_Succ, &nodes[2].node);
}

// Shared by the two tasks. The receiver sets port before it raises ready, and the atomic flag
// makes the pointer visible to the sender. The plain counter belongs to the receiver until that
// task has been joined.
struct PortPair {
    MsgPort* port = nullptr;
    std::atomic<bool> ready{false};
    int received = 0;
};

// Creates the port in the receiving task, because a port signals the task that made it. It answers
// messages until a hundred have arrived, then deletes the port in that same task.
void Receiver(APTR data)
{
    auto* pair = static_cast<PortPair*>(data);
    pair->port = CreateMsgPort();
    pair->ready = true;
    while (pair->received < 100) {
        Wait(1UL << pair->port->mp_SigBit);
        // Several messages can arrive under one signal, so each wake-up empties the port. Taking
        // one message per signal could leave the rest waiting forever.
        while (Message* message = GetMsg(pair->port)) {
            ++pair->received;
            ReplyMsg(message);
        }
    }
    DeleteMsgPort(pair->port);
}

TEST(ExecPorts, MessagesCrossTasksAndComeBack)
{
    PortPair pair;
    Task* task = CreateTask("receiver", Receiver, &pair);
    ASSERT_NE(task, nullptr);
    // The port does not exist until the receiver has run, so sending before this flag is up would
    // use a null pointer.
    while (!pair.ready)
        usleep(1000);
    EXPECT_EQ(FindTask("receiver"), task);

    MsgPort* replies = CreateMsgPort();
    ASSERT_NE(replies, nullptr);
    // The messages live in this function's frame and are linked into the ports without being
    // copied. The loop below waits for all hundred replies before the frame can go away.
    Message messages[100] = {};
    for (auto& message : messages) {
        message.mn_ReplyPort = replies;
        PutMsg(pair.port, &message);
    }
    int replied = 0;
    while (replied < 100) {
        WaitPort(replies);
        while (GetMsg(replies))
            ++replied;
    }
    // Joining comes before the counter is read and before pair goes out of scope, as the receiver
    // uses both up to its end.
    JoinTask(task);
    EXPECT_EQ(pair.received, 100);
    DeleteMsgPort(replies);
}

TEST(ExecSignals, CtrlCReachesTheMainTask)
{
    FindTask(nullptr);
    // Clears a break signal left from earlier, so that the Wait below can be satisfied only by the
    // SIGINT sent next.
    SetSignal(0, SIGBREAKF_CTRL_C);
    kill(getpid(), SIGINT);
    EXPECT_EQ(Wait(SIGBREAKF_CTRL_C), SIGBREAKF_CTRL_C);
}

TEST(ExecSignals, AllocatedBitsAreDistinctAndReusable)
{
    BYTE first = AllocSignal(-1);
    BYTE second = AllocSignal(-1);
    // The low 16 bits are reserved for the system, so a freely allocated one lies at 16 or above.
    EXPECT_GE(first, 16);
    EXPECT_NE(first, second);
    // Asking for a particular bit that is already taken fails with -1; once it is freed the same
    // request succeeds.
    EXPECT_EQ(AllocSignal(first), -1);
    FreeSignal(first);
    EXPECT_EQ(AllocSignal(first), first);
    FreeSignal(first);
    FreeSignal(second);
}

TEST(ExecLibraries, VersionsAndTestHooks)
{
    Testing_ResetExec();
    Library* gadtools = OpenLibrary("gadtools.library", 50);
    ASSERT_NE(gadtools, nullptr);
    EXPECT_GE(gadtools->lib_Version, 50);
    Interface* main = GetInterface(gadtools, "main", 1, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Data.LibBase, gadtools);
    EXPECT_EQ(GetInterface(gadtools, "other", 1, nullptr), nullptr);
    DropInterface(main);
    CloseLibrary(gadtools);

    EXPECT_EQ(OpenLibrary("nosuch.library", 0), nullptr);
    // The library still exists but is now older than the version asked for, which must fail just
    // like a missing one.
    Testing_SetLibraryVersion("gadtools.library", 40);
    EXPECT_EQ(OpenLibrary("gadtools.library", 50), nullptr);
    Testing_RemoveLibrary("icon.library");
    EXPECT_EQ(OpenLibrary("icon.library", 0), nullptr);
    // Undoes both the lowered version and the removal, as the icon library opening again shows.
    Testing_ResetExec();
    Library* icon = OpenLibrary("icon.library", 0);
    EXPECT_NE(icon, nullptr);
    CloseLibrary(icon);
}

TEST(ExecDevices, UnknownDeviceFailsToOpen)
{
    MsgPort* port = CreateMsgPort();
    IORequest* request = CreateIORequest(port, sizeof(IOStdReq));
    ASSERT_NE(request, nullptr);
    // OpenDevice reports success as 0, so any other value is the expected failure. The request was
    // not opened, so it is deleted without closing a device.
    EXPECT_NE(OpenDevice("nosuch.device", 0, request, 0), 0);
    DeleteIORequest(request);
    DeleteMsgPort(port);
}

}  // namespace
