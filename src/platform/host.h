// Services of the host system that are not tied to the window.
#pragma once

#include <string>
#include <string_view>

namespace plat {

enum class InstanceLock { Acquired, AlreadyRunning, Failed };

class Host {
  public:
    virtual ~Host() = default;

    // Takes the named single-instance lock for the life of the process; the
    // system releases it when the process ends, however it ends.
    virtual InstanceLock AcquireInstanceLock(std::string_view name) = 0;

    // Shows a modal error message box without owner window (UTF-8 text).
    // Without a display the text goes to the standard error stream.
    virtual void ShowErrorBox(std::string_view title, std::string_view text) = 0;

    // Keeps the screen saver and display power saving off while the game runs.
    virtual void DisableScreenSaver() = 0;
    virtual void RestoreScreenSaver() = 0;

    // The user's locale asks for Japanese texts.
    virtual bool IsJapaneseLocale() = 0;

    // Shift or Ctrl is held down as the program starts (where the display
    // lets a program see that before it has a window).
    virtual bool ModifierHeldAtStart() = 0;
};

}  // namespace plat
