// List-view node arrays: the rows and nodes behind a GadTools list view,
// allocated once and rewritten in place while the list is detached.
#include "quorvel/ListView.h"

#include "quorvel/Libraries.h"
#include "quorvel/Requesters.h"

#include <platform/gadtools.h>
#include <platform/intuition.h>

int32 LVMError = LVM_OK;

namespace {

// A zero-filled block of count elements of size bytes, or null also when the
// total does not fit an allocation size.
APTR AllocArray(int32 count, uint64_t size)
{
    uint64_t total = uint64_t(count) * size;
    if (total > UINT32_MAX)
        return nullptr;
    return AllocVec(ULONG(total), MEMF_CLEAR);
}

// Rows of at most 255 nodes are filed by falling priority; longer lists are
// appended with priority 0.
constexpr int32 MAX_ENQUEUED_ROWS = 255;

BYTE RowPriority(int32 count, int32 row)
{
    if (count > MAX_ENQUEUED_ROWS)
        return 0;
    return static_cast<BYTE>(static_cast<UBYTE>(count - row + 127));
}

// Sets attributes of a list view with the GUI libraries open, opening (and
// closing again) those the program has not; nothing without gadget or window.
template <typename... Tags>
void SetListViewAttrs(struct Gadget* listView, struct Window* window, Tags... tags)
{
    bool openedHere = false;
    if (!checkForLibs()) {
        if (OpenLibs() < 0)
            return;
        openedHere = true;
    }
    if (listView != nullptr && window != nullptr)
        GT_SetGadgetAttrs(listView, window, nullptr, tags..., TAG_DONE);
    if (openedHere)
        CloseLibs();
}

}  // namespace

struct ListViewMem* Guarded_AllocLV(int32 count, int32 width)
{
    if (count < 1 || width < 1) {
        LVMError = LVM_BADSIZE;
        return nullptr;
    }
    auto* lvm = static_cast<struct ListViewMem*>(AllocVec(sizeof(struct ListViewMem), MEMF_CLEAR));
    if (lvm == nullptr) {
        LVMError = LVM_NOMEMORY;
        return nullptr;
    }
    lvm->lvm_Nodes = static_cast<struct Node*>(AllocArray(count, sizeof(struct Node)));
    if (lvm->lvm_Nodes != nullptr)
        lvm->lvm_Names = static_cast<char*>(AllocArray(count, uint64_t(width)));
    if (lvm->lvm_Names == nullptr) {
        Guarded_FreeLV(lvm);
        LVMError = LVM_NOMEMORY;
        return nullptr;
    }
    lvm->lvm_Count = count;
    lvm->lvm_Width = width;
    LVMError = LVM_OK;
    return lvm;
}

void Guarded_FreeLV(struct ListViewMem* lvm)
{
    if (lvm == nullptr)
        return;
    FreeVec(lvm->lvm_Names);
    FreeVec(lvm->lvm_Nodes);
    FreeVec(lvm);
}

void SetupList(struct List* list, struct ListViewMem* lvm)
{
    if (list == nullptr || lvm == nullptr)
        return;
    for (int32 row = 0; row < lvm->lvm_Count; ++row) {
        struct Node* node = &lvm->lvm_Nodes[row];
        node->ln_Name = lvm->lvm_Names + int64_t(row) * lvm->lvm_Width;
        node->ln_Type = NT_USER;
        node->ln_Pri = RowPriority(lvm->lvm_Count, row);
    }
    NewList(list);
    for (int32 row = 0; row < lvm->lvm_Count; ++row) {
        if (lvm->lvm_Count > MAX_ENQUEUED_ROWS)
            AddTail(list, &lvm->lvm_Nodes[row]);
        else
            Enqueue(list, &lvm->lvm_Nodes[row]);
    }
}

void ReportAllocLVError(void)
{
    const char* body = "";
    switch (LVMError) {
    case LVM_OK:
        body = "No Guarded_AllocLV() error found!";
        break;
    case LVM_BADSIZE:
        body = "Guarded_AllocLV() sizes < 1 (Wrong Size!)";
        break;
    case LVM_NOMEMORY:
        body = "Guarded_AllocLV() ran out of Memory!";
        break;
    }
    UserInfo(body, "ERROR Report:");
}

void HideListFromView(struct Gadget* listView, struct Window* window)
{
    SetListViewAttrs(listView, window, GTLV_Labels, GTLV_DETACHED);
}

void ModifyListView(struct Gadget* listView, struct Window* window, struct List* list, struct Gadget* showSelected)
{
    SetListViewAttrs(listView, window, GTLV_Labels, list != nullptr ? list : GTLV_DETACHED, GTLV_ShowSelected,
                     showSelected, GTLV_Selected, 0);
}
