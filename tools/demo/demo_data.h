// The demo data: every file the program loads up to the title scene, made by
// this project's own builders from synthetic content. One maker per file, so a
// test can drop or replace a single file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pack/arc_writer.h"
#include "tools/demo/demo_music.h"

// Names the program looks for.
inline constexpr const char* kDemoDataArchive = "qelotr.dat";
inline constexpr const char* kDemoMusicArchive = "uqbgm_tr.dat";
inline constexpr const char* kDemoMusicIndex = "uqbgm_tr.fmt";
// The first stage's track.
inline constexpr const char* kDemoTrackName = "qelo_02.wav";

// The version file (only its presence is checked).
ArcSource DemoVersionFile();
// The loading logo: one picture, script 0 fades it in at (320, 200), fades it
// out from frame 150 and deletes it at frame 180.
ArcSource DemoSigAnm();
// The music index of DemoMusic().
ArcSource DemoMusicIndex();

// Every file of the data archive, in a fixed order.
std::vector<ArcSource> DemoDataFiles();

// Writes the data archive built from `files` and the music archive into the
// folder, each to a temporary name first and then renamed over the old one.
// False with the reason in `error` when either cannot be written.
bool WriteDemoData(const std::filesystem::path& folder, const std::vector<ArcSource>& files,
                   std::string* error);
