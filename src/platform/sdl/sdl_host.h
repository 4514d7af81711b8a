// Host services of the desktop build.
#pragma once

#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/paths.h"

namespace plat {

// The locale the error box is drawn in when the one the environment names
// (LC_ALL, LC_CTYPE, LANG) is not UTF-8 or not there: "C.UTF-8". None when
// the environment's will do.
std::optional<std::string> ErrorBoxLocale();

class DesktopHost : public Host {
  public:
    explicit DesktopHost(EnvLookup env = GetEnv) : env_(std::move(env)) {}

    InstanceLock AcquireInstanceLock(std::string_view name) override;
    // Always writes to standard error; shows a box as well when a display is
    // there, not lost, and no termination signal has come, and says on
    // standard error when that box could not be shown.
    void ShowErrorBox(std::string_view title, std::string_view text) override;
    void DisableScreenSaver() override;
    void RestoreScreenSaver() override;
    bool IsJapaneseLocale() override;
    bool ModifierHeldAtStart() override;

    // Applies a screen-saver request made before the video system was up.
    void ApplyScreenSaver();

  private:
    enum class SaverRequest { None, Disable, Restore };

    bool DisplayAvailable() const;

    EnvLookup env_;
    SaverRequest saver_ = SaverRequest::None;
};

}  // namespace plat
