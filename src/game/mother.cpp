/*
 * Registers a calculation entry and a drawing entry on the function chain and drives the program's
 * scene changes from the first. Each calculation step turns a quit request into the quit scene
 * once the sub thread is idle, then compares nextScene with curScene under a lock slot. Quit and
 * full restart answer with their own chain results, while other changes only update the scene
 * fields.
 */
#include "game/mother.h"

#include "core/func.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/rand.h"
#include "core/timer.h"
#include "platform/platform.h"

MotherInf g_mother;

int MotherInf::RegisterFuncs() {
    curScene = kSceneNone;
    nextScene = kSceneStart;
    funcChainInf* calc = g_funcCtrl->NewChain(&CalcThunk);
    if (!calc) return -1;
    calc->SetAddedFunc(&InitThunk);
    calc->SetArg(this);
    calc->Enable();
    int result = g_funcCtrl->AddCalc(calc, 1);
    if (result != 0) return result;
    funcAddDrawEnabled(1, &ClearPass, this);
    return 0;
}

int MotherInf::Init() {
    gameSpeed = 1.0f;
    clearColor = 0xff000000;
    uint32_t t = plat::Get().clock->Milliseconds();
    randSeedAll(t);
    startTime = t;
    return 0;
}

int MotherInf::Calc() {
    if (QuitRequest() == 1 && !subThread.IsRunning()) SetNextScene(kSceneQuit);
    return ChangeScene();
}

void MotherInf::SetNextScene(int scene) {
    // The hold flag overrides the requested scene, quit included; SetNextSceneRaw bypasses this
    // test.
    nextScene = (flags & kHold) ? kSceneHold : scene;
}

int MotherInf::ChangeScene() {
    auto guard = LockSlotGuard(kLockClock);
    if (nextScene == curScene) return kFuncNext;
    prevScene = curScene;
    clearColor = 0xff000000;
    switch (nextScene) {
        case kSceneStart:
            // Start is only a request: after RegisterFuncs sets -2 and 0, the first switch leaves
            // both scene fields at kSceneLoading (1).
            nextScene = kSceneLoading;
            break;
        case kSceneQuit:
            TearDownTasks();
            curScene = nextScene;
            return kFuncQuit;
        case kSceneFullRestart:
            TearDownTasks();
            curScene = nextScene;
            return kFuncRestart;
        default:
            break;
    }
    curScene = nextScene;
    return kFuncNext;
}

void MotherInf::TearDownTasks() {
    if (QuitRequest() == 0) SetQuitRequest(1);
}

void MotherInf::StartSubThread(std::function<void()> job) {
    subThread.Start(std::move(job));
}

void MotherInf::SyncCloseSubThread() {
    subThread.StopAndJoin();
}

int MotherInf::ClearPass(void* self) {
    auto* mother = static_cast<MotherInf*>(self);
    if (mother->device) mother->device->Clear(mother->clearColor);
    return kFuncNext;
}

int MotherInf::Shutdown() {
    snapshotThread.StopAndJoin();
    SyncCloseSubThread();
    TearDownTasks();
    return 0;
}
