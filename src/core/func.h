// Frame chains: every piece of per-frame work is a callback in one of two
// priority-ordered chains (calculation once per frame, drawing once per drawn
// frame). A callback's result steers its chain.
#pragma once

#include <cstdint>

#include "core/memctrl.h"

using FuncCallback = int (*)(void* arg);
using FuncReleaseCallback = void (*)(void* arg);

// Results a chain callback returns.
enum FuncResult : int {
    kFuncRemove = 0,       // take this entry out of its chain
    kFuncNext = 1,         // go on with the next entry
    kFuncAgain = 2,        // call this entry again at once
    kFuncEndPass = 3,      // end the pass; the frame goes on
    kFuncQuit = 4,         // end the pass; the program quits
    kFuncRestart = 5,      // end the pass; window and device are rebuilt
    kFuncRestartPass = 6,  // calculation: run the whole pass again from the first entry
    kFuncRelease = 7,      // calculation: call this entry's release callback
    kFuncQuitCalc = 8,     // calculation: end the pass and quit
};

// Turns a member function `int T::Method()` into a chain callback taking the object.
template <auto Method>
struct FuncThunk;
template <class T, int (T::*Method)()>
struct FuncThunk<Method> {
    static int Call(void* arg) { return (static_cast<T*>(arg)->*Method)(); }
};

class FuncCtrlInf;
struct FuncList;

// The pass that will visit a node next, so removing that node moves it on.
struct FuncIterator {
    struct funcChainInf* next = nullptr;
};

struct funcChainInf {
    enum : uint32_t { kHeapOwned = 1u << 0, kRuns = 1u << 1 };

    int32_t priority = 0;
    uint32_t flags = 0;
    FuncCallback callback = nullptr;
    FuncCallback onRegister = nullptr;
    FuncReleaseCallback onRelease = nullptr;
    // Intrusive link.
    funcChainInf* next = nullptr;
    funcChainInf* prev = nullptr;
    FuncList* list = nullptr;
    FuncIterator* visitor = nullptr;
    void* arg = nullptr;
    // The pointer that holds this entry (a task's entry field); cleared when the
    // entry is removed, so no holder keeps a freed entry.
    funcChainInf** holder = nullptr;

    void Enable() { flags |= kRuns; }
    void Disable() { flags &= ~kRuns; }
    bool Runs() const { return flags & kRuns; }
    void SetAddedFunc(FuncCallback f) { onRegister = f; }
    void SetReleaseFunc(FuncReleaseCallback f) { onRelease = f; }
    void SetArg(void* a) { arg = a; }
    void* GetArg() const { return arg; }
};

// A chain: sentinel-headed doubly linked list in ascending priority.
struct FuncList {
    funcChainInf head;
    funcChainInf* tail = &head;
};

class FuncCtrlInf {
  public:
    FuncCtrlInf();
    ~FuncCtrlInf();  // runs Shutdown
    FuncCtrlInf(const FuncCtrlInf&) = delete;
    FuncCtrlInf& operator=(const FuncCtrlInf&) = delete;

    // A heap-owned entry (runs bit clear) to be set up and added by the caller.
    funcChainInf* NewChain(FuncCallback callback);
    // Adds an entry; answers its on-register callback's result (0 without one).
    int AddCalc(funcChainInf* entry, int priority);
    int AddDraw(funcChainInf* entry, int priority);
    // Takes an entry out of whichever chain holds it and frees it if heap-owned.
    void Remove(funcChainInf* entry);

    // Run a chain: the count of entries passed, or the result a callback ended the pass with.
    int RunCalc();
    int RunDraw();

    // Final pass (release callbacks of running entries) and removal of everything.
    void Shutdown();

    bool IsShuttingDown() const { return shuttingDown_; }

  private:
    int Add(FuncList& list, funcChainInf* entry, int priority);
    int Run(FuncList& list, bool calc);
    void Unlink(funcChainInf* entry);
    static void Visit(FuncIterator& iter, funcChainInf* node);

    FuncList calc_;
    FuncList draw_;
    funcChainInf* current_ = nullptr;  // entry whose callback is running
    bool currentRemoved_ = false;
    bool shuttingDown_ = false;
};

extern FuncCtrlInf* g_funcCtrl;

funcChainInf* funcAddCalcEnabled(int priority, FuncCallback callback, void* arg);
funcChainInf* funcAddCalcDisabled(int priority, FuncCallback callback, void* arg);
funcChainInf* funcAddDrawEnabled(int priority, FuncCallback callback, void* arg);
funcChainInf* funcAddDrawDisabled(int priority, FuncCallback callback, void* arg);

// Base of every module: its two chain entries, switched on and off together.
class TaskInf {
  public:
    TaskInf() = default;
    // Takes out whichever entries the task still holds.
    virtual ~TaskInf();
    virtual void Enable();
    virtual void Disable();
    // Clears the runs bit of both entries without a virtual call.
    void DisableFuncs();
    // Keeps an entry as the task's calculation or drawing entry.
    void AttachCalc(funcChainInf* entry);
    void AttachDraw(funcChainInf* entry);
    // Takes both entries out of their chains.
    void RemoveFuncs();

    uint32_t flags = 2;
    funcChainInf* calcEntry = nullptr;
    funcChainInf* drawEntry = nullptr;
};

// Deletes a task (null is ignored); answers null for the caller to store back.
template <class T>
T* taskDelete(T* task) {
    MemCtrlInf::DeleteTask(task);
    return nullptr;
}

// The creation protocol of a task: typed creation, then Init (0 success, -1
// failure); a task whose Init fails is deleted and null is answered.
template <class T, class... InitArgs>
T* taskCreate(const char* tag, InitArgs&&... initArgs) {
    T* task = MemCtrlInf::New<T>(tag);
    if (!task) return nullptr;
    if (task->Init(std::forward<InitArgs>(initArgs)...) != 0) return taskDelete(task);
    return task;
}
