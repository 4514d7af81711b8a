/*
 * Sleeps and error boxes are recorded in memory, lock names are held in a set, and window events
 * come from a queue. The video service hands ownership of windows and devices to the caller and
 * keeps plain pointers, valid only while the caller keeps the objects.
 */
#include "platform/null/null_platform.h"

namespace plat {

void NullClock::SleepMs(int ms) {
    sleeps_.push_back(ms);
    // A sleep of zero or less is recorded but moves no time; 250 adds 0.25 seconds.
    if (sleepAdvances_ && ms > 0) now_ += ms / 1000.0;
}

InstanceLock NullHost::AcquireInstanceLock(std::string_view name) {
    // A forced result wins over the set and leaves the name unheld.
    if (forcedSet_) return forced_;
    if (held_.find(name) != held_.end()) return InstanceLock::AlreadyRunning;
    held_.emplace(name);
    return InstanceLock::Acquired;
}

void NullHost::ShowErrorBox(std::string_view title, std::string_view text) {
    boxes_.push_back({std::string(title), std::string(text)});
}

bool NullWindow::PollEvent(Event& out) {
    if (events.empty()) return false;
    out = events.front();
    events.pop_front();
    return true;
}

std::unique_ptr<Window> NullVideo::CreateWindow(const WindowDesc& desc) {
    if (failWindow) return nullptr;
    auto window = std::make_unique<NullWindow>();
    window->events = initialEvents;
    window->desc = desc;
    lastWindow = window.get();
    lastDesc = desc;
    ++windowsCreated;
    return window;
}

std::unique_ptr<GfxDevice> NullVideo::CreateDevice(Window&, const PresentParams& params) {
    if (failDevice) return nullptr;
    auto device = std::make_unique<NullDevice>(params);
    lastDevice = device.get();
    return device;
}

NullClock& DefaultNullClock() {
    static NullClock clock;
    return clock;
}

NullHost& DefaultNullHost() {
    static NullHost host;
    return host;
}

NullVideo& DefaultNullVideo() {
    static NullVideo video;
    return video;
}

}  // namespace plat
