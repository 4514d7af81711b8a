// The demo data's text files: the glyph sheets of the text printer, one per
// render scale, and the text file with the render targets, the composition
// scripts and the large texture Japanese strings are rendered into.
#pragma once

#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/anm_builder.h"

// Glyph rectangles the printer's styles reach for printable codes (0..941);
// the loading mark's picture follows them.
inline constexpr int kDemoAsciiRects = 942;
inline constexpr int kDemoLoadingMarkRect = kDemoAsciiRects;
// The scripts of the glyph file: 17 is the loading mark (interrupt 1 ends it).
inline constexpr int kDemoAsciiScripts = 18;
inline constexpr int kDemoLoadingScript = 17;

// The text file's entries: render targets A and B, then the text texture.
inline constexpr int kDemoTextTargetA = 0;
inline constexpr int kDemoTextTargetB = 1;
inline constexpr int kDemoTextEntry = 2;
// The first rectangle of the text texture (those before it cut the targets).
inline constexpr int kDemoTextFirstRect = 9;
inline constexpr int kDemoTextTextureSize = 2048;
// The entry whose script table holds all the text file's scripts.
inline constexpr int kDemoTextScriptEntry = 0;
// The playfield: drawn in view 1's area of the targets (centred on the
// logical screen), shown in its frame at view 5 beside the panel.
inline constexpr float kDemoFieldLeft = 128.0f;
inline constexpr float kDemoFrameLeft = 32.0f;
inline constexpr float kDemoFieldTop = 16.0f;
inline constexpr float kDemoFieldWidth = 384.0f;
inline constexpr float kDemoFieldHeight = 448.0f;
// The text file's scripts (0..15 compose the screen, 20 and 21 show dialogue
// lines, 22 and 23 a spell card's name along the playfield's top, by side).
inline constexpr int kDemoTextScripts = 24;
inline constexpr int kDemoCardNameScript = 22;
// A card's name is printed right-aligned into an area of its own, shown at
// half size: as wide as the playfield less a margin on each side, so a name
// of up to 46 characters shows whole.
inline constexpr float kDemoCardNameMargin = 6.0f;
inline constexpr float kDemoCardNameWidth = 2.0f * (kDemoFieldWidth - 2.0f * kDemoCardNameMargin);
inline constexpr float kDemoCardNameHeight = 40.0f;

// The character glyph rectangle n shows (a printable one or a name entry
// command mark), '\0' for none.
char DemoGlyphChar(int n);

// The glyph file for render scale 1, 1.5 or 2 ("ascii.anm", "ascii_960.anm",
// "ascii1280.anm"): its rectangles are the glyph cells times the scale.
AnmFile DemoAsciiAnm(float scale);
// "text.anm".
AnmFile DemoTextAnm();
// The four files under their archive names.
std::vector<ArcSource> DemoTextFiles();
