/*
 * Tests the memory behind a list view, the linking of its rows into an Exec list, and the exchange
 * of that list in a live gadget. Guarded_AllocLV supplies nodes and a block of fixed-width names,
 * SetupList ties each node to its row, and the gadget then displays the list. The record must
 * therefore outlive both the list and the gadget. Failures are reported through the shared
 * LVMError, which ReportAllocLVError turns into a requester. Each test ends by comparing the
 * outstanding allocations with their number at its start.
 */
#include "Quorvel.h"

#include <platform/gadtools.h>
#include <platform/intuition.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Frees the record at the end of a test and checks that nothing leaked.
struct NodeArray {
    // The record may be null after a failed allocation, so tests check it before use; the
    // destructor can pass null on, since Guarded_FreeLV accepts it.
    NodeArray(int32 count, int32 width) : lvm(Guarded_AllocLV(count, width)) {}
    ~NodeArray() { Guarded_FreeLV(lvm); }
    struct ListViewMem* lvm;
};

std::vector<struct Node*> NodesOf(struct List* list)
{
    std::vector<struct Node*> nodes;
    // An Exec list ends in a marker inside its header, not in a null node. The node whose ln_Succ
    // is null is that marker and must not be collected; an empty list gives no nodes.
    for (struct Node* node = list->lh_Head; node->ln_Succ != nullptr; node = node->ln_Succ)
        nodes.push_back(node);
    return nodes;
}

class ListViewTest : public ::testing::Test {
protected:
    // A derived fixture must call this before it allocates anything, or its own blocks would be
    // part of the baseline.
    void SetUp() override { allocationsBefore = Testing_OutstandingAllocations(); }
    void TearDown() override
    {
        // Switches off a simulated failure that a test may have left set when it stopped early.
        Testing_FailAllocation(0);
        EXPECT_EQ(Testing_OutstandingAllocations(), allocationsBefore);
    }
    long allocationsBefore = 0;
};

TEST_F(ListViewTest, RefusesSizesBelowOneAndResetsTheErrorOnSuccess)
{
    const std::pair<int32, int32> badSizes[] = {{0, 80}, {20, 0}, {-1, 80}, {20, -5}};
    for (const auto& [count, width] : badSizes) {
        // Reset before each call, so the error seen below belongs to this call and not to the
        // previous size.
        LVMError = LVM_OK;
        EXPECT_EQ(Guarded_AllocLV(count, width), nullptr) << count << " x " << width;
        EXPECT_EQ(LVMError, LVM_BADSIZE) << count << " x " << width;
    }
    NodeArray rows(20, 80);
    ASSERT_NE(rows.lvm, nullptr);
    // The loop left LVM_BADSIZE behind, so this shows that a successful allocation resets the
    // error.
    EXPECT_EQ(LVMError, LVM_OK);
    EXPECT_EQ(rows.lvm->lvm_Count, 20);
    EXPECT_EQ(rows.lvm->lvm_Width, 80);
    for (int32 i = 0; i < 20 * 80; ++i)
        ASSERT_EQ(rows.lvm->lvm_Names[i], '\0');
}

TEST_F(ListViewTest, FailedAllocationLeavesNothingBehind)
{
    // Fails the first, second and third allocation in turn; whatever was obtained before the
    // failure must be given back.
    for (ULONG failing = 1; failing <= 3; ++failing) {
        Testing_FailAllocation(failing);
        LVMError = LVM_OK;
        EXPECT_EQ(Guarded_AllocLV(4, 8), nullptr) << "allocation " << failing;
        EXPECT_EQ(LVMError, LVM_NOMEMORY) << "allocation " << failing;
        Testing_FailAllocation(0);
        EXPECT_EQ(Testing_OutstandingAllocations(), allocationsBefore) << "allocation " << failing;
    }
    // A block larger than any allocation size is out of memory, not a short block.
    EXPECT_EQ(Guarded_AllocLV(0x40000000, 0x40000000), nullptr);
    // The product is 2 to the power of 60, whose low 32 bits are zero. A size computed in 32 bits
    // would wrap to nothing and seem to succeed.
    EXPECT_EQ(LVMError, LVM_NOMEMORY);
    Guarded_FreeLV(nullptr);
}

TEST_F(ListViewTest, SetupListLinksRowsInOrderWithFallingPriorities)
{
    NodeArray rows(3, 8);
    ASSERT_NE(rows.lvm, nullptr);
    struct List list;
    SetupList(&list, rows.lvm);

    auto nodes = NodesOf(&list);
    ASSERT_EQ(nodes.size(), 3u);
    // The last row has the lowest BYTE value, -128, and each row before it one more: for three
    // rows the first gets 3 - 129 = -126.
    const BYTE priorities[] = {-126, -127, -128};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nodes[i], &rows.lvm->lvm_Nodes[i]);
        // Rows have a fixed width of 8, so row i starts 8 * i bytes into the shared name block.
        EXPECT_EQ(nodes[i]->ln_Name, rows.lvm->lvm_Names + 8 * i);
        EXPECT_STREQ(nodes[i]->ln_Name, "");
        EXPECT_EQ(nodes[i]->ln_Type, NT_USER);
        EXPECT_EQ(nodes[i]->ln_Pri, priorities[i]);
    }

    // Rewriting a row changes only what its own node names.
    std::strcpy(rows.lvm->lvm_Names + 8, "abc");
    EXPECT_STREQ(nodes[0]->ln_Name, "");
    EXPECT_STREQ(nodes[1]->ln_Name, "abc");
    EXPECT_STREQ(nodes[2]->ln_Name, "");
}

TEST_F(ListViewTest, SetupListKeepsRowOrderForEveryCount)
{
    struct Case {
        int32 count;
        BYTE firstPriority;
        BYTE lastPriority;
    };
    // The first priority is the count minus 129, so 20 rows start at -109 and 255 at 126. From 256
    // rows on, priorities are 0 at both ends, and row order must hold without them.
    const Case cases[] = {{1, -128, -128}, {20, -109, -128}, {255, 126, -128}, {256, 0, 0}, {300, 0, 0}};
    for (const auto& c : cases) {
        NodeArray rows(c.count, 80);
        ASSERT_NE(rows.lvm, nullptr);
        struct List list;
        SetupList(&list, rows.lvm);
        auto nodes = NodesOf(&list);
        ASSERT_EQ(nodes.size(), size_t(c.count));
        for (int32 i = 0; i < c.count; ++i)
            ASSERT_EQ(nodes[i], &rows.lvm->lvm_Nodes[i]) << "count " << c.count << " row " << i;
        EXPECT_EQ(nodes.front()->ln_Pri, c.firstPriority) << "count " << c.count;
        EXPECT_EQ(nodes.back()->ln_Pri, c.lastPriority) << "count " << c.count;
    }
}

TEST_F(ListViewTest, SetupListIgnoresMissingArguments)
{
    NodeArray rows(2, 4);
    struct List list;
    // The header is made valid first, so that the emptiness check after the ignored calls has a
    // defined list to look at.
    NewList(&list);
    SetupList(&list, nullptr);
    SetupList(nullptr, rows.lvm);
    EXPECT_TRUE(IsListEmpty(&list));
    // The names are set by SetupList, not by the allocation, so a null name shows that the call
    // without a list left the nodes untouched.
    EXPECT_EQ(rows.lvm->lvm_Nodes[0].ln_Name, nullptr);
}

// A window holding a list view over the rows of a node array, and the
// string gadget that shows its selection.
struct ListViewWindow : ListViewTest {
    void SetUp() override
    {
        // Takes the allocation baseline first; the record allocated below is freed again before
        // the base TearDown compares.
        ListViewTest::SetUp();
        Testing_ResetDisplay();
        lvm = Guarded_AllocLV(3, 8);
        ASSERT_NE(lvm, nullptr);
        // The rows must be linked before the gadget is created, because the gadget receives the
        // address of this list as its labels.
        SetupList(&rows, lvm);
        std::strcpy(lvm->lvm_Names, "first");
        screen = LockPubScreen("Workbench");
        ASSERT_NE(screen, nullptr);
        visualInfo = GetVisualInfo(screen, TAG_DONE);
        // Each gadget is created from the one before it. CreateGadget returns null when given a
        // null predecessor, so checking the last one covers the whole chain.
        struct Gadget* last = CreateContext(&glist);
        struct NewGadget ng = {10, 20, 200, 100, nullptr, nullptr, 1, 0, visualInfo, nullptr};
        last = listView = CreateGadget(LISTVIEW_KIND, last, &ng, GTLV_Labels, &rows, TAG_DONE);
        ng = {10, 130, 200, 20, nullptr, nullptr, 2, 0, visualInfo, nullptr};
        last = field = CreateGadget(STRING_KIND, last, &ng, TAG_DONE);
        ASSERT_NE(last, nullptr);
        window = OpenWindowTags(nullptr, WA_Width, 300, WA_Height, 200, WA_Gadgets, glist, WA_Title, "Rows", WA_Flags,
                                WFLG_ACTIVATE, WA_IDCMP, IDCMP_GADGETUP, TAG_DONE);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The notify window is dropped before the window it may refer to closes. Then the gadgets
        // go after their window, the visual info after the gadgets, the screen lock after the
        // visual info, and the rows once no gadget shows them.
        SetNotifyWindow(nullptr);
        if (window != nullptr)
            CloseWindow(window);
        FreeGadgets(glist);
        FreeVisualInfo(visualInfo);
        UnlockPubScreen(nullptr, screen);
        Guarded_FreeLV(lvm);
        Testing_ResetDisplay();
        ListViewTest::TearDown();
    }
    struct List* Labels()
    {
        struct List* labels = nullptr;
        GT_GetGadgetAttrs(listView, window, nullptr, GTLV_Labels, &labels, TAG_DONE);
        return labels;
    }
    ULONG Selected()
    {
        // 99 is not a row of this three-row list, so a query that stores nothing cannot pass for a
        // selection.
        ULONG selected = 99;
        GT_GetGadgetAttrs(listView, window, nullptr, GTLV_Selected, &selected, TAG_DONE);
        return selected;
    }

    struct ListViewMem* lvm = nullptr;
    struct List rows {};
    struct Screen* screen = nullptr;
    APTR visualInfo = nullptr;
    struct Gadget* glist = nullptr;
    struct Gadget* listView = nullptr;
    struct Gadget* field = nullptr;
    struct Window* window = nullptr;
};

TEST_F(ListViewWindow, DetachesAndAttachesTheLabels)
{
    const long librariesOpen = Testing_OpenLibraryCount();
    HideListFromView(listView, window);
    EXPECT_EQ(Labels(), GTLV_DETACHED);

    // The row is rewritten while the list is detached, so the gadget never shows labels that are
    // being changed; ModifyListView then attaches the list and selects row 0.
    std::strcpy(lvm->lvm_Names + 8, "second");
    ModifyListView(listView, window, &rows, field);
    EXPECT_EQ(Labels(), &rows);
    EXPECT_EQ(Selected(), 0u);
    EXPECT_STREQ(Labels()->lh_Head->ln_Succ->ln_Name, "second");

    // A null list leaves the gadget detached, and the text field may be null as well.
    ModifyListView(listView, window, nullptr, nullptr);
    EXPECT_EQ(Labels(), GTLV_DETACHED);

    // Libraries opened for a call are closed again by it.
    EXPECT_EQ(Testing_OpenLibraryCount(), librariesOpen);
}

TEST_F(ListViewWindow, DoesNothingWithoutGadgetOrWindow)
{
    HideListFromView(nullptr, window);
    HideListFromView(listView, nullptr);
    ModifyListView(listView, nullptr, nullptr, nullptr);
    EXPECT_EQ(Labels(), &rows);

    // When the library cannot be opened the call has no effect, so the labels stay attached.
    Testing_RemoveLibrary("gadtools.library");
    HideListFromView(listView, window);
    EXPECT_EQ(Labels(), &rows);
    Testing_ResetExec();
}

TEST_F(ListViewWindow, ReportsTheAllocationError)
{
    // The reports are sent to this window; TearDown takes it back before closing it.
    SetNotifyWindow(window);
    const std::pair<int32, const char*> cases[] = {
        {LVM_OK, "No Guarded_AllocLV() error found!"},
        {LVM_BADSIZE, "Guarded_AllocLV() sizes < 1 (Wrong Size!)"},
        {LVM_NOMEMORY, "Guarded_AllocLV() ran out of Memory!"},
    };
    for (const auto& [error, body] : cases) {
        // The answer is scripted beforehand, since the requester needs one to finish.
        Testing_SetDisplayScript("answer OKAY");
        LVMError = error;
        ReportAllocLVError();
        std::string dump = Testing_DisplayDump();
        // The dump also holds the requesters of earlier cases, so the last one is cut out.
        std::string shown = dump.substr(dump.rfind("requester "));
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; text after the buttons line is ignored.
        EXPECT_EQ(shown.rfind(std::string("requester \"ERROR Report:\"\n  | ") + body + "\n  buttons: [OKAY]\n", 0), 0u)
            << shown;
    }
}

}  // namespace
