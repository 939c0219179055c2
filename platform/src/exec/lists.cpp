// exec lists: doubly linked with overlapping head and tail sentinels.
#include "platform/exec.h"

#include <cstring>

// Keeps nodes in a ring-free chain whose two end markers share the list header. An empty list's
// head points at the lh_Tail field, read as a node whose successor is null, and its lh_TailPred
// points at the header itself. Insertion and removal therefore need no special case at either end,
// and loops stop at the node without a successor.
void NewList(struct List* list)
{
    list->lh_Head = reinterpret_cast<struct Node*>(&list->lh_Tail);
    list->lh_Tail = nullptr;
    list->lh_TailPred = reinterpret_cast<struct Node*>(list);
}

void Insert(struct List* list, struct Node* node, struct Node* pred)
{
    // The header read as a node is the predecessor of the first element, so a null pred inserts at
    // the head.
    if (!pred)
        pred = reinterpret_cast<struct Node*>(list);
    struct Node* succ = pred->ln_Succ;
    node->ln_Succ = succ;
    node->ln_Pred = pred;
    succ->ln_Pred = node;
    pred->ln_Succ = node;
}

void AddHead(struct List* list, struct Node* node) { Insert(list, node, nullptr); }

void AddTail(struct List* list, struct Node* node) { Insert(list, node, list->lh_TailPred); }

void Remove(struct Node* node)
{
    node->ln_Pred->ln_Succ = node->ln_Succ;
    node->ln_Succ->ln_Pred = node->ln_Pred;
}

struct Node* RemHead(struct List* list)
{
    if (IsListEmpty(list))
        return nullptr;
    struct Node* node = list->lh_Head;
    Remove(node);
    return node;
}

struct Node* RemTail(struct List* list)
{
    if (IsListEmpty(list))
        return nullptr;
    struct Node* node = list->lh_TailPred;
    Remove(node);
    return node;
}

void Enqueue(struct List* list, struct Node* node)
{
    struct Node* next = list->lh_Head;
    // Equal priorities are passed over, so they stay in arrival order: adding 3 to 5, 3, 0 gives
    // 5, 3, 3, 0.
    while (next->ln_Succ && next->ln_Pri >= node->ln_Pri)
        next = next->ln_Succ;
    Insert(list, node, next->ln_Pred);
}

struct Node* FindName(struct List* list, CONST_STRPTR name)
{
    for (struct Node* node = list->lh_Head; node->ln_Succ; node = node->ln_Succ) {
        if (node->ln_Name && name && std::strcmp(node->ln_Name, name) == 0)
            return node;
    }
    return nullptr;
}
