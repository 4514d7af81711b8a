#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/display_loss.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/termination.h"
#include "platform/sdl/x11_connection.h"
#include "platform/sdl/x11_keys.h"

namespace plat {

namespace {

// Sets an environment variable for the life of the object, then puts back
// what it held (or unsets it).
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

std::optional<std::string> ErrorBoxLocale() {
    // The locale the environment names, as the C library would take it.
    const locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    const bool utf8 = named != static_cast<locale_t>(nullptr) &&
                      std::strcmp(nl_langinfo_l(CODESET, named), "UTF-8") == 0;
    if (named != static_cast<locale_t>(nullptr)) freelocale(named);
    if (utf8) return std::nullopt;
    return "C.UTF-8";
}

InstanceLock DesktopHost::AcquireInstanceLock(std::string_view name) {
    const LockLocation where = InstanceLockLocation(name, env_);
    return AcquireFileLock(where.name, where.folder);
}

void DesktopHost::ShowErrorBox(std::string_view title, std::string_view text) {
    const std::string titleZ(title);
    const std::string textZ(text);
    const std::string line = titleZ + "\n" + textZ + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // A process the system asked to end must not wait on a box nobody may
    // answer, and a display that is gone shows none.
    if (!DisplayAvailable() || TerminationSignalled() || DisplayLost()) return;
    // The box may be shown before any window (a second copy's): its
    // connection ends the program as the game's would.
    WatchConnectionLoss();
    // SDL's X11 box draws in the character set of the locale the environment
    // names and leaves out what that set cannot hold, so outside a UTF-8
    // locale it is shown in one.
    const std::optional<std::string> locale = ErrorBoxLocale();
    std::optional<ScopedVariable> boxLocale;
    if (locale) boxLocale.emplace("LC_ALL", locale->c_str());
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleZ.c_str(), textZ.c_str(), nullptr) <
        0) {
        // The text above is all the user gets: say why no box came, and what
        // the box draws with under X11 (SDL reports only its last attempt).
        const std::string note =
            "(the message box could not be shown: " + std::string(SDL_GetError()) +
            "; under X11 it needs the X core fonts or zenity)\n";
        std::fwrite(note.data(), 1, note.size(), stderr);
        std::fflush(stderr);
    }
}

void DesktopHost::DisableScreenSaver() {
    saver_ = SaverRequest::Disable;
    ApplyScreenSaver();
}

void DesktopHost::RestoreScreenSaver() {
    saver_ = SaverRequest::Restore;
    ApplyScreenSaver();
}

void DesktopHost::ApplyScreenSaver() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (saver_ == SaverRequest::Disable) SDL_DisableScreenSaver();
    if (saver_ == SaverRequest::Restore) SDL_EnableScreenSaver();
}

bool DesktopHost::ModifierHeldAtStart() {
    return plat::ModifierHeldAtStart(env_);
}

bool DesktopHost::IsJapaneseLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = env_(name);
        if (value && !value->empty()) return value->starts_with("ja");
    }
    return false;
}

bool DesktopHost::DisplayAvailable() const {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const auto value = env_(name);
        if (value && !value->empty()) return true;
    }
    return false;
}

}  // namespace plat
