// The demo in-game menus: "fronttr" scripts 144-148 (pause, pause during a
// replay, end, game over, clear), each titled in a colour of its own, with
// their item children 120-143 over readable labels; and the text file's fade
// (script 3), the title's dimming (19) and the target the menus darken the
// playfield into (script 82).
#pragma once

#include "tools/demo/demo_menu_art.h"
#include "tools/format/anm_builder.h"

inline constexpr int kDemoPauseFadeScript = 3;
inline constexpr int kDemoPauseBackdropScript = 82;
inline constexpr int kDemoDimScript = 19;

// The labels' entry, added to the panel file after its first entry.
AnmEntry DemoPauseLabels();
// Script n of the panel file when it is one of the menus' (the labels
// numbered from firstLabel); false for the others.
bool DemoPauseScript(int n, int firstLabel, AnmScript& s);
// The fade, the dimming and the capture target, into the text file.
void DemoPauseTextScripts(AnmFile& text);
// Whether `box` lies on the ground of the menus' panel shown over `shown`
// (screen pixels), clear of its rim and rounded corners.
bool DemoPausePanelHolds(const DemoBox& shown, const DemoBox& box);
// The same for the panel the lists and the options page stand on (the
// backdrop's child).
bool DemoPauseListPanelHolds(const DemoBox& shown, const DemoBox& box);
