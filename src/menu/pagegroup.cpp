/*
 * Runs one background job at a time for a page screen, either building a sprite group or reading a
 * whole file, and passes the results to the frame thread through release stores read with acquire.
 */
#include "menu/pagegroup.h"

#include "core/filectrl.h"
#include "core/locktable.h"
#include "core/memctrl.h"

PageGroupLoader::~PageGroupLoader() {
    Stop();
}

void PageGroupLoader::Start(TaskInf* task, int slot, const char* file) {
    failed_.store(false, std::memory_order_release);
    thread_.Start([this, task, slot, file] {
        SprtGroupInf* g = preloadAnimWait(slot, file);
        // A null group after a stop request means the load was cancelled, so the task is not
        // enabled.
        if (g == nullptr && ThreadInf::StopRequestedHere()) return;
        group_.store(g, std::memory_order_release);
        // A missing file still enables the task: it then closes at once, so
        // its owner never waits for it.
        if (g == nullptr) failed_.store(true, std::memory_order_release);
        auto guard = LockSlotGuard(kLockChains);
        task->Enable();
    });
}

void PageGroupLoader::LoadFile(const std::string& name) {
    done_.store(false, std::memory_order_release);
    thread_.Start([this, name] {
        int size = 0;
        uint8_t* data = fileLoad(name.c_str(), &size, false);
        // Data and size are written before done_ is released, so Take, which checks done_ first,
        // reads them complete.
        data_ = data;
        size_ = data != nullptr ? size : 0;
        done_.store(true, std::memory_order_release);
    });
}

uint8_t* PageGroupLoader::Take(int* size) {
    if (!Done()) return nullptr;
    thread_.StopAndJoin();
    uint8_t* data = data_;
    if (size != nullptr) *size = size_;
    data_ = nullptr;
    size_ = 0;
    return data;
}

void PageGroupLoader::Stop() {
    // The join must come first: until then the job may still write data_.
    thread_.StopAndJoin();
    if (data_ != nullptr) MemCtrlInf::Free(data_);
    data_ = nullptr;
    size_ = 0;
}

SprtGroupTexInf* pageTexture(SprtGroupInf* group, int n) {
    if (group == nullptr || group->textures == nullptr || n < 0 || n >= group->entryCount)
        return nullptr;
    return &group->textures[n];
}
