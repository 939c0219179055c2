// exec tasks and signals: one task per host thread. A task's received
// signals sit behind its own lock; Wait sleeps on a condition variable, or
// hands over to the wait hook of a display backend pumping that thread.
// Ctrl-C in the terminal becomes SIGBREAKF_CTRL_C of the main task.
#include "exec/internal.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Gives each host thread a Task and lets tasks wake one another through signal bits.
// FindTask(nullptr) creates the Task on a thread's first use, while CreateTask makes one together
// with a new thread that JoinTask later ends. Signal adds bits to tc_SigRecvd under the task's
// lock, and Wait takes out the bits it asked for, sleeping or calling the wait hook until one is
// there. Ctrl-C travels from the signal handler through a pipe to a watcher thread, which may take
// locks and so can call Signal.
struct TaskState {
    std::mutex lock;
    std::condition_variable wake;
    int wakeFd = -1;
    platform::WaitHook waitHook;
    std::string name;
    std::thread thread;
    bool ownsThread = false;
};

namespace {

// Bits 0 to 15 belong to the system (the break signals among them).
constexpr ULONG SystemSignals = 0xffff;

std::mutex registryLock;
// Callers hold registryLock while they read or change this vector.
std::vector<Task*>& Registry()
{
    static std::vector<Task*> tasks;
    return tasks;
}

Task* NewTask(const char* name)
{
    auto* task = new Task{};
    task->tc_State = new TaskState;
    task->tc_State->name = name ? name : "";
    task->tc_Node.ln_Type = NT_TASK;
    // ln_Name points into the state's own string, so that string must stay unchanged for as long
    // as the task lives.
    task->tc_Node.ln_Name = task->tc_State->name.data();
    task->tc_SigAlloc = SystemSignals;
    // The task is registered last, so a search by name meets only tasks that are filled in.
    std::lock_guard guard(registryLock);
    Registry().push_back(task);
    return task;
}

void DeleteTask(Task* task)
{
    {
        // The task leaves the registry before its memory goes, so a later FindTask by name cannot
        // return it.
        std::lock_guard guard(registryLock);
        auto& tasks = Registry();
        std::erase(tasks, task);
    }
    if (task->tc_State->wakeFd >= 0)
        close(task->tc_State->wakeFd);
    delete task->tc_State;
    delete task;
}

// A thread's task ends with the thread, unless CreateTask made it (then
// JoinTask ends it) or it is the main task (which lives for the process).
struct ThreadTask {
    Task* task = nullptr;
    bool adopted = false;
    ~ThreadTask()
    {
        if (task && adopted && task != platform::MainTask())
            DeleteTask(task);
    }
};
// Its destructor runs when the thread exits, which is when an adopted task is deleted.
thread_local ThreadTask currentThreadTask;

std::atomic<Task*> mainTask{nullptr};
int breakPipe[2] = {-1, -1};

void OnInterrupt(int)
{
    // A signal handler may not take a mutex, so it only writes a byte, and the watcher thread does
    // the rest.
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(breakPipe[1], &byte, 1);
}

// A second Ctrl-C while the first is still unanswered ends the process the
// ordinary way, so a program that never looks at the break signal can
// still be stopped from the terminal.
void WatchInterrupts()
{
    char byte;
    while (read(breakPipe[0], &byte, 1) == 1) {
        Task* task = mainTask.load();
        if (!task)
            continue;
        // The bit stays in tc_SigRecvd until Wait or SetSignal clears it, so finding it set means
        // the earlier Ctrl-C was not consumed.
        if (platform::PendingSignals(task) & SIGBREAKF_CTRL_C) {
            std::signal(SIGINT, SIG_DFL);
            std::raise(SIGINT);
        }
        Signal(task, SIGBREAKF_CTRL_C);
    }
}

void InstallBreakHandler()
{
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    // A program that already handles or ignores SIGINT keeps its own choice. The pipe must exist
    // before the handler is installed, since the handler writes to it.
    if (current.sa_handler != SIG_DFL || pipe2(breakPipe, O_CLOEXEC) != 0)
        return;
    std::thread(WatchInterrupts).detach();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

// On Linux the first thread's id equals the process id.
bool OnMainThread() { return getpid() == gettid(); }

// Recursive, so that Forbid calls can nest. Each needs its own Permit on the same thread, and only
// threads that call Forbid themselves are held back.
std::recursive_mutex forbidLock;

}  // namespace

namespace platform {

Task* MainTask() { return mainTask.load(); }

void SetTaskWaitHook(Task* task, WaitHook hook)
{
    std::lock_guard guard(task->tc_State->lock);
    task->tc_State->waitHook = std::move(hook);
}

int TaskWakeFd(Task* task)
{
    std::lock_guard guard(task->tc_State->lock);
    // Created on first request, so tasks that are never polled use no descriptor. It stays open
    // until DeleteTask closes it.
    if (task->tc_State->wakeFd < 0)
        task->tc_State->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return task->tc_State->wakeFd;
}

void DrainTaskWakeFd(Task* task)
{
    uint64_t count;
    int fd = task->tc_State->wakeFd;
    // Reading an eventfd resets its counter, and the next read fails at once because the
    // descriptor is non-blocking, which ends the loop.
    if (fd >= 0)
        while (read(fd, &count, sizeof count) > 0) {
        }
}

void FreeTaskSignal(Task* task, BYTE signalNumber)
{
    // Bits 0 to 15 stay allocated for good, and the -1 of a failed AllocSignal is ignored.
    if (!task || signalNumber < 16 || signalNumber > 31)
        return;
    std::lock_guard guard(task->tc_State->lock);
    task->tc_SigAlloc &= ~(1UL << signalNumber);
}

ULONG PendingSignals(Task* task)
{
    std::lock_guard guard(task->tc_State->lock);
    return task->tc_SigRecvd;
}

}  // namespace platform

struct Task* FindTask(CONST_STRPTR name)
{
    if (name) {
        std::lock_guard guard(registryLock);
        // When several tasks share a name, the one registered first is returned.
        for (Task* task : Registry())
            if (task->tc_State->name == name)
                return task;
        return nullptr;
    }
    if (!currentThreadTask.task) {
        currentThreadTask.task = NewTask(OnMainThread() ? "main" : "");
        currentThreadTask.adopted = true;
        if (OnMainThread()) {
            // Set before the break handler goes in, so the watcher has a task to signal from the
            // first Ctrl-C on.
            mainTask = currentThreadTask.task;
            InstallBreakHandler();
        }
    }
    return currentThreadTask.task;
}

BYTE AllocSignal(BYTE signalNumber)
{
    Task* task = FindTask(nullptr);
    std::lock_guard guard(task->tc_State->lock);
    if (signalNumber >= 0) {
        if (signalNumber > 31 || (task->tc_SigAlloc & (1UL << signalNumber)))
            return -1;
        task->tc_SigAlloc |= 1UL << signalNumber;
        // A bit left over from its previous user is cleared, or the new owner's first Wait would
        // return at once.
        task->tc_SigRecvd &= ~(1UL << signalNumber);
        return signalNumber;
    }
    // A new task has bits 16 to 31 free, so successive calls return 31, 30 and so on down to 16,
    // then -1.
    for (int bit = 31; bit >= 16; --bit) {
        if (!(task->tc_SigAlloc & (1UL << bit))) {
            task->tc_SigAlloc |= 1UL << bit;
            task->tc_SigRecvd &= ~(1UL << bit);
            return static_cast<BYTE>(bit);
        }
    }
    return -1;
}

void FreeSignal(BYTE signalNumber) { platform::FreeTaskSignal(FindTask(nullptr), signalNumber); }

void Signal(struct Task* task, ULONG signals)
{
    if (!task)
        return;
    TaskState* state = task->tc_State;
    std::lock_guard guard(state->lock);
    task->tc_SigRecvd |= signals;
    // Bits the task is not waiting for are kept without a wake, and a later Wait finds them before
    // it sleeps.
    if (task->tc_SigRecvd & task->tc_SigWait) {
        state->wake.notify_all();
        if (state->wakeFd >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] ssize_t written = write(state->wakeFd, &one, sizeof one);
        }
    }
}

ULONG Wait(ULONG signalSet)
{
    Task* task = FindTask(nullptr);
    TaskState* state = task->tc_State;
    std::unique_lock guard(state->lock);
    // Published under the same lock as the test below, so a Signal arriving between the test and
    // the sleep cannot be missed.
    task->tc_SigWait = signalSet;
    while (!(task->tc_SigRecvd & signalSet)) {
        if (state->waitHook) {
            // The hook runs from a copy and without the lock, so it may call Signal or replace the
            // hook itself. If it returns with no wanted bit set, the loop calls it again.
            platform::WaitHook hook = state->waitHook;
            guard.unlock();
            hook(task, signalSet);
            guard.lock();
        } else {
            state->wake.wait(guard);
        }
    }
    ULONG received = task->tc_SigRecvd & signalSet;
    // Only the returned bits are consumed: with 0x30000 received and a wait for 0x10000, the
    // result is 0x10000 and 0x20000 stays pending.
    task->tc_SigRecvd &= ~received;
    task->tc_SigWait = 0;
    return received;
}

ULONG SetSignal(ULONG newSignals, ULONG mask)
{
    Task* task = FindTask(nullptr);
    std::lock_guard guard(task->tc_State->lock);
    ULONG old = task->tc_SigRecvd;
    // Bits outside mask keep their value: with 0x30000 pending, a mask of 0x10000 and new signals
    // 0, 0x20000 remains and 0x30000 is returned.
    task->tc_SigRecvd = (old & ~mask) | (newSignals & mask);
    return old;
}

struct Task* CreateTask(CONST_STRPTR name, void (*entry)(APTR data), APTR data)
{
    Task* task = NewTask(name);
    task->tc_State->ownsThread = true;
    task->tc_State->thread = std::thread([task, entry, data] {
        // Set before entry runs, so FindTask(nullptr) on this thread finds the created task
        // instead of adopting a second one. adopted stays false, which leaves the deletion to
        // JoinTask.
        currentThreadTask.task = task;
        entry(data);
    });
    return task;
}

void JoinTask(struct Task* task)
{
    if (!task || !task->tc_State->ownsThread)
        return;
    // The thread uses its Task until it ends, so the join has to come before the deletion. The
    // pointer is dead once this function returns.
    if (task->tc_State->thread.joinable())
        task->tc_State->thread.join();
    DeleteTask(task);
}

void Forbid(void) { forbidLock.lock(); }

void Permit(void) { forbidLock.unlock(); }
