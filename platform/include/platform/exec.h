// exec: memory, lists, tasks and signals, message ports, I/O requests and
// devices, and the library registry. A task is a host thread; signals are
// bits of that task woken through a condition variable (or, while a display
// backend pumps the thread, through the task's wake descriptor).
#pragma once

#include "platform/types.h"
#include "platform/utility.h"

// ---- Memory ---------------------------------------------------------------
#define MEMF_ANY 0x0UL
#define MEMF_PUBLIC 0x1UL
#define MEMF_CHIP 0x2UL
#define MEMF_FAST 0x4UL
#define MEMF_PRIVATE 0x800UL
#define MEMF_SHARED 0x1000UL
#define MEMF_CLEAR 0x10000UL

// Allocates size bytes (zero-filled with MEMF_CLEAR); null when it cannot.
APTR AllocVec(ULONG size, ULONG flags);
// Frees a block from AllocVec; null is accepted.
void FreeVec(APTR block);
// Allocation with a remembered size, for calls that pass the size back.
APTR AllocMem(ULONG size, ULONG flags);
void FreeMem(APTR block, ULONG size);
// Copies size bytes; the areas may overlap.
void CopyMem(CONST_APTR source, APTR dest, ULONG size);

// ---- Lists ----------------------------------------------------------------
#define NT_UNKNOWN 0
#define NT_TASK 1
#define NT_DEVICE 3
#define NT_MSGPORT 4
#define NT_MESSAGE 5
#define NT_FREEMSG 6
#define NT_REPLYMSG 7
#define NT_LIBRARY 9
#define NT_USER 254

struct Node {
    struct Node* ln_Succ;
    struct Node* ln_Pred;
    UBYTE ln_Type;
    BYTE ln_Pri;
    char* ln_Name;
};

struct MinNode {
    struct MinNode* mln_Succ;
    struct MinNode* mln_Pred;
};

// The head and tail sentinels overlap: lh_Tail is always null, and an empty
// list has lh_Head pointing at &lh_Tail and lh_TailPred at the list itself.
struct List {
    struct Node* lh_Head;
    struct Node* lh_Tail;
    struct Node* lh_TailPred;
    UBYTE lh_Type;
    UBYTE l_pad;
};

struct MinList {
    struct MinNode* mlh_Head;
    struct MinNode* mlh_Tail;
    struct MinNode* mlh_TailPred;
};

void NewList(struct List* list);
void AddHead(struct List* list, struct Node* node);
void AddTail(struct List* list, struct Node* node);
// Inserts node after pred; a null pred inserts at the head.
void Insert(struct List* list, struct Node* node, struct Node* pred);
void Remove(struct Node* node);
struct Node* RemHead(struct List* list);
struct Node* RemTail(struct List* list);
// Inserts by ln_Pri, highest first, after the nodes of equal priority.
void Enqueue(struct List* list, struct Node* node);
struct Node* FindName(struct List* list, CONST_STRPTR name);
inline bool IsListEmpty(const struct List* list) { return list->lh_TailPred == (const struct Node*)list; }
inline bool IsMinListEmpty(const struct MinList* list) { return list->mlh_TailPred == (const struct MinNode*)list; }

// ---- Tasks and signals ------------------------------------------------------
#define SIGB_ABORT 0
#define SIGB_CHILD 1
#define SIGB_BLIT 4
#define SIGB_SINGLE 4
#define SIGB_INTUITION 5
#define SIGB_DOS 8
#define SIGBREAKB_CTRL_C 12
#define SIGBREAKB_CTRL_D 13
#define SIGBREAKB_CTRL_E 14
#define SIGBREAKB_CTRL_F 15
#define SIGF_SINGLE (1UL << SIGB_SINGLE)
#define SIGF_DOS (1UL << SIGB_DOS)
#define SIGBREAKF_CTRL_C (1UL << SIGBREAKB_CTRL_C)
#define SIGBREAKF_CTRL_D (1UL << SIGBREAKB_CTRL_D)
#define SIGBREAKF_CTRL_E (1UL << SIGBREAKB_CTRL_E)
#define SIGBREAKF_CTRL_F (1UL << SIGBREAKB_CTRL_F)

struct TaskState;  // host side of a task: thread, lock, wake descriptor

struct Task {
    struct Node tc_Node;
    ULONG tc_SigAlloc;
    ULONG tc_SigWait;
    ULONG tc_SigRecvd;  // read only under the task's lock; use SetSignal
    APTR tc_UserData;
    struct TaskState* tc_State;
};

// The calling thread's task (made on first use) when name is null; else the
// task of that name, or null.
struct Task* FindTask(CONST_STRPTR name);
// Reserves a signal bit (-1 for any free one); returns it, or -1.
BYTE AllocSignal(BYTE signalNumber);
void FreeSignal(BYTE signalNumber);
// Sets signals of a task and wakes it when it waits for any of them.
void Signal(struct Task* task, ULONG signals);
// Sleeps until one of the signals arrives; returns and clears those received.
ULONG Wait(ULONG signalSet);
// Returns the old signals and replaces those in mask by newSignals.
ULONG SetSignal(ULONG newSignals, ULONG mask);
// Starts a new task on its own thread running entry(data); it has a name
// for FindTask. Returns the task, or null.
struct Task* CreateTask(CONST_STRPTR name, void (*entry)(APTR data), APTR data);
// Waits for a task from CreateTask to end and frees it.
void JoinTask(struct Task* task);

// Forbid/Permit serialise the sections between them across all tasks.
void Forbid(void);
void Permit(void);

// ---- Messages and ports -----------------------------------------------------
#define PA_SIGNAL 0
#define PA_SOFTINT 1
#define PA_IGNORE 2

struct Message {
    struct Node mn_Node;
    struct MsgPort* mn_ReplyPort;
    UWORD mn_Length;
};

struct MsgPort {
    struct Node mp_Node;
    UBYTE mp_Flags;
    UBYTE mp_SigBit;
    struct Task* mp_SigTask;
    struct List mp_MsgList;
};

// A port owned by the calling task with a fresh signal bit, or null.
struct MsgPort* CreateMsgPort(void);
// Deletes a port (null accepted); messages still queued are dropped.
void DeleteMsgPort(struct MsgPort* port);
void PutMsg(struct MsgPort* port, struct Message* message);
struct Message* GetMsg(struct MsgPort* port);
// Sends a message back to its reply port; without one it is marked free.
void ReplyMsg(struct Message* message);
// Waits until the port has a message and returns it without taking it off.
struct Message* WaitPort(struct MsgPort* port);
void AddPort(struct MsgPort* port);
void RemPort(struct MsgPort* port);
struct MsgPort* FindPort(CONST_STRPTR name);

// ---- Libraries and interfaces -------------------------------------------------
struct Library {
    struct Node lib_Node;
    UBYTE lib_Flags;
    UBYTE lib_pad;
    UWORD lib_NegSize;
    UWORD lib_PosSize;
    UWORD lib_Version;
    UWORD lib_Revision;
    APTR lib_IdString;
    ULONG lib_Sum;
    UWORD lib_OpenCnt;
};

struct Interface {
    struct {
        struct Library* LibBase;
        CONST_STRPTR Name;
        ULONG Version;
        ULONG RefCount;
    } Data;
};

// The emulated library of that name when its version is at least version.
struct Library* OpenLibrary(CONST_STRPTR name, ULONG version);
void CloseLibrary(struct Library* library);
// The library's interface of that name ("main") and version, or null.
struct Interface* GetInterface(struct Library* library, CONST_STRPTR name, ULONG version, const struct TagItem* tags);
void DropInterface(struct Interface* interface);

// ---- Devices and I/O requests --------------------------------------------------
#define CMD_INVALID 0
#define CMD_RESET 1
#define CMD_READ 2
#define CMD_WRITE 3
#define CMD_UPDATE 4
#define CMD_CLEAR 5
#define CMD_STOP 6
#define CMD_START 7
#define CMD_FLUSH 8
#define CMD_NONSTD 9

#define IOF_QUICK 1

#define IOERR_OPENFAIL (-1)
#define IOERR_ABORTED (-2)
#define IOERR_NOCMD (-3)
#define IOERR_BADLENGTH (-4)
#define IOERR_BADADDRESS (-5)
#define IOERR_UNITBUSY (-6)

struct Device {
    struct Library dd_Library;
};

struct Unit {
    struct MsgPort unit_MsgPort;
    UBYTE unit_flags;
    UBYTE unit_pad;
    UWORD unit_OpenCnt;
};

struct IORequest {
    struct Message io_Message;
    struct Device* io_Device;
    struct Unit* io_Unit;
    UWORD io_Command;
    UBYTE io_Flags;
    BYTE io_Error;
};

struct IOStdReq {
    struct Message io_Message;
    struct Device* io_Device;
    struct Unit* io_Unit;
    UWORD io_Command;
    UBYTE io_Flags;
    BYTE io_Error;
    ULONG io_Actual;
    ULONG io_Length;
    APTR io_Data;
    ULONG io_Offset;
};

// A zero-filled request of size bytes whose reply port is port, or null.
struct IORequest* CreateIORequest(struct MsgPort* port, ULONG size);
void DeleteIORequest(struct IORequest* request);
// Opens a unit of a registered device; 0 on success, else an IOERR_ code.
BYTE OpenDevice(CONST_STRPTR name, ULONG unit, struct IORequest* request, ULONG flags);
void CloseDevice(struct IORequest* request);
// Runs the request's command to completion; returns io_Error.
BYTE DoIO(struct IORequest* request);
// Starts the command; its reply arrives at the reply port.
void SendIO(struct IORequest* request);
BYTE WaitIO(struct IORequest* request);
struct IORequest* CheckIO(struct IORequest* request);
void AbortIO(struct IORequest* request);
