/*
 * Runs prioritised callbacks from two linked chains and ties their entries to the tasks that hold
 * them. An entry is made, given its argument and runs bit, then linked by Add; Run walks a chain
 * and lets each callback's result steer the walk. The chains' lock guards the links but is
 * released around each callback, so entries may come and go meanwhile: a pass registers its
 * iterator on the node it will visit next, and Unlink moves that iterator on.
 */
#include "core/func.h"

#include "core/locktable.h"

FuncCtrlInf* g_funcCtrl = nullptr;

FuncCtrlInf::FuncCtrlInf() = default;

FuncCtrlInf::~FuncCtrlInf() {
    Shutdown();
}

funcChainInf* FuncCtrlInf::NewChain(FuncCallback callback) {
    auto* entry = MemCtrlInf::New<funcChainInf>(MEM_TAG(funcChainInf));
    if (!entry) return nullptr;
    entry->flags = funcChainInf::kHeapOwned;
    entry->callback = callback;
    return entry;
}

int FuncCtrlInf::AddCalc(funcChainInf* entry, int priority) {
    return Add(calc_, entry, priority);
}

int FuncCtrlInf::AddDraw(funcChainInf* entry, int priority) {
    return Add(draw_, entry, priority);
}

// The search stops at the first priority not below the new one, so an equal goes in front: adding
// 7 to 5, 7, 9 gives 5, new 7, old 7, 9. The on-register result is only passed back; the entry is
// linked whatever it is.
int FuncCtrlInf::Add(FuncList& list, funcChainInf* entry, int priority) {
    int result = 0;
    if (entry->onRegister) {
        // Outside the lock: registering may itself add entries or start threads.
        FuncCallback onRegister = entry->onRegister;
        // Cleared before the call, so the callback runs once even if the entry is added again.
        entry->onRegister = nullptr;
        result = onRegister(entry->arg);
    }
    auto guard = LockSlotGuard(kLockChains);
    entry->priority = priority;
    funcChainInf* at = list.head.next;
    while (at && at->priority < priority) at = at->next;
    entry->list = &list;
    entry->visitor = nullptr;
    if (at) {
        entry->next = at;
        entry->prev = at->prev;
        at->prev->next = entry;
        at->prev = entry;
    } else {
        // In an empty chain the tail is the head sentinel, so appending needs no special case.
        entry->next = nullptr;
        entry->prev = list.tail;
        list.tail->next = entry;
        list.tail = entry;
    }
    return result;
}

void FuncCtrlInf::Unlink(funcChainInf* entry) {
    FuncList& list = *entry->list;
    // Must come first, while entry->next still holds: a pass about to visit this node would
    // otherwise step onto a freed one.
    if (entry->visitor) Visit(*entry->visitor, entry->next);
    entry->prev->next = entry->next;
    if (entry->next) {
        entry->next->prev = entry->prev;
    } else {
        list.tail = entry->prev;
    }
    entry->next = entry->prev = nullptr;
    entry->list = nullptr;
    entry->visitor = nullptr;
    // Nulls the owning task's field, so a later RemoveFuncs passes null instead of a freed entry.
    if (entry->holder) {
        *entry->holder = nullptr;
        entry->holder = nullptr;
    }
}

void FuncCtrlInf::Visit(FuncIterator& iter, funcChainInf* node) {
    // Clears the old node's mark only if it is still this iterator's; a null node then just ends
    // the registration.
    if (iter.next && iter.next->visitor == &iter) iter.next->visitor = nullptr;
    iter.next = node;
    if (node) node->visitor = &iter;
}

void FuncCtrlInf::Remove(funcChainInf* entry) {
    if (!entry) return;
    auto guard = LockSlotGuard(kLockChains);
    // An entry in neither chain is left alone and not freed, even if heap-owned.
    if (entry->list != &calc_ && entry->list != &draw_) return;
    // Tells Run that the callback took out its own entry, which may be freed by the time it
    // returns.
    if (entry == current_) currentRemoved_ = true;
    Unlink(entry);
    if (entry->flags & funcChainInf::kHeapOwned) MemCtrlInf::Delete(entry);
}

int FuncCtrlInf::RunCalc() {
    return Run(calc_, true);
}

int FuncCtrlInf::RunDraw() {
    return Run(draw_, false);
}

int FuncCtrlInf::Run(FuncList& list, bool calc) {
    CountedLock lock(kLockChains);
    FuncIterator iter;
    int count = 0;
    // A pass that ends early must not leave its iterator registered on a node.
    auto finish = [&](int result) {
        Visit(iter, nullptr);
        return result;
    };

    funcChainInf* node = list.head.next;
    while (node) {
        // The successor is fixed before the callback runs: with 5 running and 9 next, an added 7
        // lands before 9 and waits for the next pass.
        Visit(iter, node->next);
        if (!node->callback) {
            node = iter.next;
            continue;
        }
        // Disabled entries count as passed; those without a callback do not.
        if (!node->Runs()) {
            ++count;
            node = iter.next;
            continue;
        }
        // In the shutdown pass release callbacks replace the calculation callbacks, and run with
        // the chains' lock held.
        if (calc && shuttingDown_) {
            if (node->onRelease) node->onRelease(node->arg);
            ++count;
            node = iter.next;
            continue;
        }

        int code;
        bool removed;
        do {
            current_ = node;
            currentRemoved_ = false;
            g_lockTable.Unlock(kLockChains);
            code = node->callback(node->arg);
            g_lockTable.Lock(kLockChains);
            removed = currentRemoved_;
            // The loop condition tests removed before Runs(), because a removed node may no longer
            // be read.
            current_ = nullptr;
        } while (code == kFuncAgain && !removed && node->Runs());

        switch (code) {
            case kFuncRemove:
                if (!removed) Remove(node);
                ++count;
                break;
            case kFuncEndPass:
                return finish(1);
            case kFuncQuit:
                return finish(0);
            case kFuncRestart:
                return finish(-1);
            case kFuncRestartPass:
                if (calc) {
                    // The count starts over with the walk, and the next Visit takes the iterator
                    // off its old node.
                    count = 0;
                    node = list.head.next;
                    continue;
                }
                ++count;
                break;
            case kFuncRelease:
                if (calc && !removed && node->onRelease) node->onRelease(node->arg);
                ++count;
                break;
            case kFuncQuitCalc:
                if (calc) return finish(0);
                ++count;
                break;
            default:
                ++count;
                break;
        }
        node = iter.next;
    }
    return finish(count);
}

void FuncCtrlInf::Shutdown() {
    // Set before RunCalc, which then releases instead of calculating; the loops below reread the
    // head because Remove frees the node.
    shuttingDown_ = true;
    RunCalc();
    auto guard = LockSlotGuard(kLockChains);
    while (calc_.head.next) Remove(calc_.head.next);
    while (draw_.head.next) Remove(draw_.head.next);
}

namespace {

funcChainInf* AddNew(bool calc, int priority, FuncCallback callback, void* arg, bool enabled) {
    if (!g_funcCtrl) return nullptr;
    funcChainInf* entry = g_funcCtrl->NewChain(callback);
    if (!entry) return nullptr;
    // Argument and runs bit are set before linking, since a pass on another thread may reach the
    // entry at once.
    entry->SetArg(arg);
    if (enabled) entry->Enable();
    if (calc) {
        g_funcCtrl->AddCalc(entry, priority);
    } else {
        g_funcCtrl->AddDraw(entry, priority);
    }
    return entry;
}

}  // namespace

funcChainInf* funcAddCalcEnabled(int priority, FuncCallback callback, void* arg) {
    return AddNew(true, priority, callback, arg, true);
}

funcChainInf* funcAddCalcDisabled(int priority, FuncCallback callback, void* arg) {
    return AddNew(true, priority, callback, arg, false);
}

funcChainInf* funcAddDrawEnabled(int priority, FuncCallback callback, void* arg) {
    return AddNew(false, priority, callback, arg, true);
}

funcChainInf* funcAddDrawDisabled(int priority, FuncCallback callback, void* arg) {
    return AddNew(false, priority, callback, arg, false);
}

TaskInf::~TaskInf() {
    RemoveFuncs();
}

// Under the chains' lock: a task set up on another thread attaches an entry
// the main thread's pass may already see, and a removal clears the field.
void TaskInf::AttachCalc(funcChainInf* entry) {
    auto guard = LockSlotGuard(kLockChains);
    calcEntry = entry;
    if (entry) entry->holder = &calcEntry;
}

void TaskInf::AttachDraw(funcChainInf* entry) {
    auto guard = LockSlotGuard(kLockChains);
    drawEntry = entry;
    if (entry) entry->holder = &drawEntry;
}

void TaskInf::RemoveFuncs() {
    if (!g_funcCtrl) return;
    g_funcCtrl->Remove(calcEntry);
    g_funcCtrl->Remove(drawEntry);
}

// Under the chains' lock, which the passes hold while they read the runs bit:
// tasks made on the loading and sub threads enable themselves there.
void TaskInf::Enable() {
    auto guard = LockSlotGuard(kLockChains);
    if (calcEntry) calcEntry->Enable();
    if (drawEntry) drawEntry->Enable();
}

void TaskInf::Disable() {
    DisableFuncs();
}

void TaskInf::DisableFuncs() {
    // An entry that keeps answering kFuncAgain also stops here, as Run rechecks the bit before
    // each repeat.
    auto guard = LockSlotGuard(kLockChains);
    if (calcEntry) calcEntry->Disable();
    if (drawEntry) drawEntry->Disable();
}
