// Headless services for tests: a clock the test drives, a host that records
// what it is asked, and a video system whose device keeps counts.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/null/null_gfx.h"
#include "platform/platform.h"

namespace plat {

// Time moves only when the test advances it or the program sleeps.
class NullClock : public Clock {
  public:
    double Seconds() override { return now_; }
    uint32_t Milliseconds() override { return static_cast<uint32_t>(now_ * 1000.0) + msBase_; }
    void SleepMs(int ms) override;

    void Set(double seconds) { now_ = seconds; }
    void Advance(double seconds) { now_ += seconds; }
    void SetMillisecondsBase(uint32_t base) { msBase_ = base; }
    // Every sleep requested, in milliseconds.
    const std::vector<int>& Sleeps() const { return sleeps_; }
    void ClearSleeps() { sleeps_.clear(); }
    // Whether a sleep moves the clock (on by default).
    void SetSleepAdvances(bool advances) { sleepAdvances_ = advances; }

  private:
    double now_ = 0.0;
    uint32_t msBase_ = 0;
    std::vector<int> sleeps_;
    bool sleepAdvances_ = true;
};

class NullHost : public Host {
  public:
    InstanceLock AcquireInstanceLock(std::string_view name) override;
    void ShowErrorBox(std::string_view title, std::string_view text) override;
    void DisableScreenSaver() override { saverDisabled_ = true; }
    void RestoreScreenSaver() override { saverDisabled_ = false; }
    bool IsJapaneseLocale() override { return japanese_; }
    bool ModifierHeldAtStart() override { return modifierHeld; }

    struct Box {
        std::string title;
        std::string text;
    };
    const std::vector<Box>& Boxes() const { return boxes_; }
    bool ScreenSaverDisabled() const { return saverDisabled_; }
    void SetJapanese(bool japanese) { japanese_ = japanese; }
    bool modifierHeld = false;
    // Makes the next lock attempts report another running instance or a failure.
    void SetInstanceResult(InstanceLock result) {
        forced_ = result;
        forcedSet_ = true;
    }

  private:
    std::set<std::string, std::less<>> held_;
    std::vector<Box> boxes_;
    bool saverDisabled_ = false;
    bool japanese_ = false;
    InstanceLock forced_ = InstanceLock::Acquired;
    bool forcedSet_ = false;
};

class NullWindow : public Window {
  public:
    bool PollEvent(Event& out) override;
    void BringToFront() override { ++frontCount; }
    void SetCursorVisible(bool visible) override { cursorVisible = visible; }
    void SetTextInput(bool enabled) override { textInput = enabled; }
    void Restyle(const WindowDesc& d) override {
        desc = d;
        ++restyles;
    }
    WindowRect GetRect() override { return rect; }
    void SetTopmost(bool t) override { topmost = t; }

    void Push(const Event& e) { events.push_back(e); }

    std::deque<Event> events;
    int frontCount = 0;
    bool cursorVisible = true;
    bool textInput = true;
    bool topmost = false;
    int restyles = 0;
    WindowDesc desc;  // as created or last restyled
    WindowRect rect;
};

class NullVideo : public Video {
  public:
    bool Init() override { return !failInit; }
    DisplayMode DesktopMode() override { return desktop; }
    std::unique_ptr<Window> CreateWindow(const WindowDesc& desc) override;
    std::unique_ptr<GfxDevice> CreateDevice(Window& window, const PresentParams& params) override;

    DisplayMode desktop{1920, 1080, 60, PixelFormat::X8R8G8B8};
    // Events every new window starts with.
    std::deque<Event> initialEvents;
    bool failInit = false;
    bool failWindow = false;
    bool failDevice = false;
    // The most recent window and device made, owned by their creator.
    NullWindow* lastWindow = nullptr;
    NullDevice* lastDevice = nullptr;
    int windowsCreated = 0;
    WindowDesc lastDesc;
};

// The process-wide null services (the defaults of plat::Get()).
NullClock& DefaultNullClock();
NullHost& DefaultNullHost();
NullVideo& DefaultNullVideo();

}  // namespace plat
