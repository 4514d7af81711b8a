// A test aid: with QELO_FRAME_TRACE=path the input task appends one line a
// frame to that file (frame counter, scene, the buttons and keyboard keys it
// read, the states and cursors of the title's screens and of every menu and
// selector over them or over play, the achievement banner, the screenshots
// taken so far, and in play
// the play trace's fields), so that tests driving the real program wait on
// and steer by its frames rather than the clock. Off unless the switch is set.
#pragma once

#include <string>

// After each input read, with the frames read so far.
void frameTraceFrame(unsigned frame);
// Once per frame of play, from the game's own step (its state is read there,
// on the thread that changes it): kept for the frame lines that follow.
void frameTracePlay(int playFrames);
// A screenshot was captured (after the frame's drawing): counted in the
// lines that follow.
void frameTraceSnapshot();
// The line for the present state, without the end of line.
std::string frameTraceLine(unsigned frame);
// Closes the file (the next frame opens it again if the switch is set).
void frameTraceClose();
