#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/posix/instance_lock.h"
#include "platform/posix/termination.h"
#include "platform/sdl/x11_keys.h"

namespace plat {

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
    // answer.
    if (!DisplayAvailable() || TerminationSignalled()) return;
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
