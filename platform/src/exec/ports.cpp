// exec message ports: a port belongs to the task that made it and signals
// that task when a message arrives. One lock guards every port's queue, as
// messages move between tasks on different threads.
#include "exec/internal.h"

#include <cstring>
#include <mutex>

namespace {

// Passes messages between tasks by linking them into a port's queue and signalling the port's
// task. PutMsg queues and signals, WaitPort sleeps until something is queued, GetMsg unlinks it,
// and ReplyMsg sends it back through PutMsg to its reply port. Messages are linked in place and
// not copied, so their memory must last while they are queued. The lock returned here is not
// recursive: code holding it must not call a function that takes it.
std::mutex& PortLock()
{
    static std::mutex lock;
    return lock;
}

struct List& PublicPorts()
{
    static struct List ports = [] {
        struct List list;
        NewList(&list);
        return list;
    }();
    return ports;
}

}  // namespace

struct MsgPort* CreateMsgPort(void)
{
    BYTE bit = AllocSignal(-1);
    if (bit < 0)
        return nullptr;
    auto* port = static_cast<MsgPort*>(AllocVec(sizeof(MsgPort), MEMF_PUBLIC | MEMF_CLEAR));
    if (!port) {
        // The signal bit was taken before the memory, so it has to be given back when the
        // allocation fails.
        FreeSignal(bit);
        return nullptr;
    }
    port->mp_Node.ln_Type = NT_MSGPORT;
    port->mp_Flags = PA_SIGNAL;
    port->mp_SigBit = static_cast<UBYTE>(bit);
    // The calling task becomes the owner, which matches AllocSignal having taken the bit from that
    // same task.
    port->mp_SigTask = FindTask(nullptr);
    NewList(&port->mp_MsgList);
    return port;
}

void DeleteMsgPort(struct MsgPort* port)
{
    if (!port)
        return;
    platform::FreeTaskSignal(port->mp_SigTask, static_cast<BYTE>(port->mp_SigBit));
    FreeVec(port);
}

void PutMsg(struct MsgPort* port, struct Message* message)
{
    Task* task = nullptr;
    ULONG signal = 0;
    {
        std::lock_guard guard(PortLock());
        message->mn_Node.ln_Type = NT_MESSAGE;
        AddTail(&port->mp_MsgList, &message->mn_Node);
        // A port with other flags still queues the message, but nobody is woken.
        if (port->mp_Flags == PA_SIGNAL) {
            task = port->mp_SigTask;
            signal = 1UL << port->mp_SigBit;
        }
    }
    // Task and mask were copied under the lock, so Signal runs without holding it. Bit 31, for
    // example, gives the mask 0x80000000.
    if (task)
        Signal(task, signal);
}

struct Message* GetMsg(struct MsgPort* port)
{
    std::lock_guard guard(PortLock());
    return reinterpret_cast<Message*>(RemHead(&port->mp_MsgList));
}

void ReplyMsg(struct Message* message)
{
    if (!message)
        return;
    if (!message->mn_ReplyPort) {
        message->mn_Node.ln_Type = NT_FREEMSG;
        return;
    }
    PutMsg(message->mn_ReplyPort, message);
    std::lock_guard guard(PortLock());
    message->mn_Node.ln_Type = NT_REPLYMSG;
}

struct Message* WaitPort(struct MsgPort* port)
{
    // The signal may be left over from a message already taken, so the queue is checked again
    // after each wake. The message found stays queued until GetMsg removes it.
    for (;;) {
        {
            std::lock_guard guard(PortLock());
            if (!IsListEmpty(&port->mp_MsgList))
                return reinterpret_cast<Message*>(port->mp_MsgList.lh_Head);
        }
        Wait(1UL << port->mp_SigBit);
    }
}

void AddPort(struct MsgPort* port)
{
    std::lock_guard guard(PortLock());
    AddTail(&PublicPorts(), &port->mp_Node);
}

void RemPort(struct MsgPort* port)
{
    std::lock_guard guard(PortLock());
    Remove(&port->mp_Node);
}

struct MsgPort* FindPort(CONST_STRPTR name)
{
    std::lock_guard guard(PortLock());
    return reinterpret_cast<MsgPort*>(FindName(&PublicPorts(), name));
}

namespace platform {

void TakeMessage(MsgPort* port, Message* message)
{
    std::lock_guard guard(PortLock());
    // Walking the queue first means a message that is not on this port is left alone instead of
    // being unlinked from elsewhere.
    for (Node* node = port->mp_MsgList.lh_Head; node->ln_Succ; node = node->ln_Succ) {
        if (node == &message->mn_Node) {
            Remove(node);
            return;
        }
    }
}

}  // namespace platform
