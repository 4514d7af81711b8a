// The services the program reaches the host through. Unit tests run on the
// null services (the defaults); the program installs the real ones at start.
#pragma once

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/video.h"

namespace plat {

struct Services {
    Clock* clock;
    Host* host;
    Video* video;
    DialogFactory* dialog;  // the settings window shown before the game window
    Input* input;           // keyboard and pads
    Audio* audio;           // sound output
    // System fonts for text; when none, text is measured by the null rasteriser.
    FontRasterizer* fonts = nullptr;
};

Services& Get();
void Install(const Services& services);

// The null services, installed until something else is.
Services NullServices();

}  // namespace plat
