#include "core/frametrace.h"

#include <cstdio>
#include <cstdlib>

#include "core/log.h"
#include "core/mother.h"
#include "core/pad.h"
#include "game/gamestate.h"
#include "game/playtrace.h"
#include "menu/pause.h"
#include "menu/title.h"

namespace {

std::FILE* g_file = nullptr;
bool g_tried = false;  // the switch was read (and the file opened, or not)
std::string g_play;    // the last frame of play's fields; empty out of a game

void Field(std::string& line, const char* name, long long value) {
    line += ' ';
    line += name;
    line += ' ';
    line += std::to_string(value);
}

}  // namespace

std::string frameTraceLine(unsigned frame) {
    std::string line = "frame " + std::to_string(frame);
    Field(line, "scene", g_mother.curScene);
    char word[16];
    std::snprintf(word, sizeof word, "%#x", g_inputRecords[InputInf::kRecordPlayer1].current);
    line += " buttons ";
    line += word;
    // The keyboard's keys down by virtual-key code: a key the map gives no
    // button shows here too.
    line += " keys ";
    bool any = false;
    if (g_inputTask != nullptr && g_inputTask->deviceCount > 0 &&
        g_inputTask->devices[0].type == InputDeviceInf::kKeyboard) {
        const uint8_t* keys = g_inputTask->devices[0].keys;
        for (int k = 0; k < 256; ++k) {
            if ((keys[k] & plat::kKeyDown) == 0) continue;
            if (any) line += ',';
            line += std::to_string(k);
            any = true;
        }
    }
    if (!any) line += '-';
    const bool title = g_title != nullptr && g_title->Ready();
    Field(line, "title", title ? g_title->GetState() : -1);
    Field(line, "titleSub", title ? g_title->GetSubState() : -1);
    Field(line, "titleCursor", title ? g_title->mainCursor.GetCurrent() : -1);
    const PauseInf* pause = PauseInf::GetInstance();
    const bool open = pause != nullptr && pause->IsOpen();
    Field(line, "pause", open ? pause->kind : 0);
    Field(line, "pauseSub", open ? pause->subState : -1);
    Field(line, "pauseCursor", open ? pause->cursor.GetCurrent() : -1);
    if (g_mother.curScene != kSceneGame) g_play.clear();
    line += g_play.empty() ? std::string(" play -1") : g_play;
    return line;
}

void frameTraceFrame(unsigned frame) {
    if (!g_tried) {
        g_tried = true;
        const char* path = std::getenv("QELO_FRAME_TRACE");
        if (path == nullptr || *path == '\0') return;
        g_file = std::fopen(path, "a");
        if (g_file == nullptr) g_log.Printf("frame trace: cannot open %s\r\n", path);
    }
    if (g_file == nullptr) return;
    const std::string line = frameTraceLine(frame);
    std::fprintf(g_file, "%s\n", line.c_str());
    // Read while it is written.
    std::fflush(g_file);
}

void frameTracePlay(int playFrames) {
    if (g_file == nullptr) return;
    g_play.clear();
    Field(g_play, "play", playFrames);
    Field(g_play, "stage", g_gameState.GetStage());
    // The play trace's fields, after its "play Ns:".
    const std::string fields = playTraceLine(0);
    g_play += fields.substr(fields.find(':') + 1);
}

void frameTraceClose() {
    if (g_file != nullptr) std::fclose(g_file);
    g_file = nullptr;
    g_tried = false;
    g_play.clear();
}
