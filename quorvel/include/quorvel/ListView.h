// List-view node arrays: fixed-width text rows with one exec node each, linked
// into the label list of a GadTools list view and rewritten in place.
#pragma once

#include <platform/exec.h>

struct Gadget;
struct Window;

struct ListViewMem {
    char* lvm_Names;         // lvm_Count rows of lvm_Width bytes; row i at lvm_Names + i * lvm_Width
    struct Node* lvm_Nodes;  // node i names row i
    int32 lvm_Count;
    int32 lvm_Width;
};

// Outcome of the last Guarded_AllocLV.
enum { LVM_OK = 0, LVM_BADSIZE = 1, LVM_NOMEMORY = 2 };
extern int32 LVMError;

// A record of count zero-filled rows of width bytes and their nodes, or null
// (LVMError says why).
struct ListViewMem* Guarded_AllocLV(int32 count, int32 width);
// Frees the rows, the nodes and the record; null is accepted.
void Guarded_FreeLV(struct ListViewMem* lvm);
// Shows LVMError to the user in an information requester.
void ReportAllocLVError(void);
// Initialises list and links every node of lvm into it in row order.
void SetupList(struct List* list, struct ListViewMem* lvm);
// Detaches the list view's labels so that the rows may be rewritten.
void HideListFromView(struct Gadget* listView, struct Window* window);
// Attaches list (detaches with null) and selects the first row.
void ModifyListView(struct Gadget* listView, struct Window* window, struct List* list, struct Gadget* showSelected);
