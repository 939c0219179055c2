// Hooks between exec and the other emulated libraries: device drivers, the
// library table, and the wait hook a display backend installs on its task.
#pragma once

#include "platform/exec.h"

#include <functional>

namespace platform {

// A device's commands. OpenDevice calls open, DoIO and SendIO call beginIO
// (which must complete the request, setting io_Error), CloseDevice close.
struct DeviceDriver {
    virtual ~DeviceDriver() = default;
    virtual BYTE open(IORequest* request, ULONG unit, ULONG flags) = 0;
    virtual void close(IORequest* request) = 0;
    virtual void beginIO(IORequest* request) = 0;
};

// Starts Testing_LargestAllocation's record afresh.
void ForgetLargestAllocation();

// The device of that name ("clipboard.device"), or null. Defined in the
// table of devices, which names each emulated device.
DeviceDriver* FindDeviceDriver(const char* name);

// The base of an emulated library (a struct beginning with Library) and its
// version; null for an unknown name. Defined in the table of libraries.
struct LibraryEntry {
    const char* name;
    UWORD version;
    Library* (*base)();
};
const LibraryEntry* FindLibraryEntry(const char* name);

// While a task has a wait hook, Wait calls it instead of sleeping: the hook
// must return once any signal has arrived (it can watch TaskWakeFd) or once
// it has produced one itself (a scripted event, say).
using WaitHook = std::function<void(Task* task, ULONG waitingFor)>;
void SetTaskWaitHook(Task* task, WaitHook hook);
// A descriptor that becomes readable when the task is signalled.
int TaskWakeFd(Task* task);
// Drains the wake descriptor after a wake.
void DrainTaskWakeFd(Task* task);
// The signals the task has received, without clearing them.
ULONG PendingSignals(Task* task);

// Frees a signal bit of a task, which need not be the calling one (a port
// may be deleted by another task than the one it signals).
void FreeTaskSignal(Task* task, BYTE signalNumber);

// Takes one particular message off a port's queue.
void TakeMessage(MsgPort* port, Message* message);

// The process's first task (the main thread), which receives Ctrl-C.
Task* MainTask();

}  // namespace platform
