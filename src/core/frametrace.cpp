#include "core/frametrace.h"

#include <cstdio>
#include <cstdlib>

#include "bullet/laser.h"
#include "core/log.h"
#include "core/mother.h"
#include "core/pad.h"
#include "game/gamestate.h"
#include "game/playtrace.h"
#include "menu/keyconfig.h"
#include "menu/manual.h"
#include "menu/notice.h"
#include "menu/options.h"
#include "menu/pause.h"
#include "menu/stonemenu.h"
#include "menu/title.h"
#include "menu/trophy.h"

namespace {

std::FILE* g_file = nullptr;
bool g_tried = false;       // the switch was read (and the file opened, or not)
std::string g_play;         // the last frame of play's fields; empty out of a game
long long g_snapshots = 0;  // screenshots captured since the trace opened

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
    // The title's second cursor: the replay list's page, the records' page.
    Field(line, "titlePage", title ? g_title->pageCursor.GetCurrent() : -1);
    const int titleState = title ? g_title->GetState() : -1;
    Field(line, "musicWarning",
          titleState == TitleInf::kMusicRoomScreen ? g_title->musicRoom->warning : -1);
    const PauseInf* pause = PauseInf::GetInstance();
    const bool open = pause != nullptr && pause->IsOpen();
    Field(line, "pause", open ? pause->kind : 0);
    Field(line, "pauseSub", open ? pause->subState : -1);
    Field(line, "pauseCursor", open ? pause->cursor.GetCurrent() : -1);
    // The name being typed: the title's ranking entry or replay saving, or
    // the in-game menu's replay name or ranking entry.
    const NameEntryInf* name = nullptr;
    if (titleState == TitleInf::kRanking || titleState == TitleInf::kReplaySave) {
        name = &g_title->nameEntry;
    } else if (open && (pause->subState == PauseInf::kReplayName ||
                        pause->subState == PauseInf::kRankingName)) {
        name = &pause->names;
    }
    Field(line, "nameCursor", name != nullptr ? name->Cursor() : -1);
    Field(line, "nameLength", name != nullptr ? name->Length() : -1);
    // The stone screen's pyramid (the position) and the open stone list.
    const StoneMenuInf* stones = StoneMenuInf::GetInstance();
    const bool stoneMenu = stones != nullptr && (stones->displayFlag == StoneMenuInf::kMenuOpen ||
                                                 stones->displayFlag == StoneMenuInf::kConfirmed);
    Field(line, "stones", stoneMenu ? stones->state : -1);
    Field(line, "stonePos", stoneMenu ? stones->positionCursor.GetCurrent() : -1);
    Field(line, "stoneList", stoneMenu ? stones->stoneCursor.GetCurrent() : -1);
    const OptionTaskInf* options = OptionTaskInf::GetInstance();
    Field(line, "options", options != nullptr ? options->GetState() : -1);
    Field(line, "optionsCursor", options != nullptr ? options->cursor.GetCurrent() : -1);
    // What its items set: the screen mode and the two volumes.
    const ConfigInf& config = g_mother.config;
    Field(line, "optionsMode", options != nullptr ? config.screenMode : -1);
    Field(line, "optionsBgm", options != nullptr ? config.musicVolume : -1);
    Field(line, "optionsSe", options != nullptr ? config.seVolume : -1);
    const KeyConfigTaskInf* keyConfig = KeyConfigTaskInf::GetInstance();
    Field(line, "keyConfig", keyConfig != nullptr ? keyConfig->GetState() : -1);
    Field(line, "keyConfigSub", keyConfig != nullptr ? keyConfig->GetSubState() : -1);
    Field(line, "keyConfigCursor", keyConfig != nullptr ? keyConfig->cursor.GetCurrent() : -1);
    const HelpInf* manual = HelpInf::GetInstance();
    Field(line, "manual", manual != nullptr ? manual->state : -1);
    Field(line, "manualSub", manual != nullptr ? manual->subState : -1);
    Field(line, "manualCursor", manual != nullptr ? manual->cursor.GetCurrent() : -1);
    const NoticeInf* notice = NoticeInf::GetInstance();
    Field(line, "notice", notice != nullptr ? notice->state : -1);
    // The achievement banner (1 while one shows) and its frames so far: it
    // goes by itself, so a picture of it is taken from the trace.
    const TrophyInf* trophy = TrophyInf::GetInstance();
    Field(line, "trophy", trophy != nullptr ? trophy->state : -1);
    Field(line, "trophyAge", trophy != nullptr ? trophy->timer.current : -1);
    // The screenshots captured so far: the first line to count one shows the
    // state its picture was drawn in.
    Field(line, "snap", g_snapshots);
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
    // The kinds of laser out (a bit each: 1 line, 2 infinite, 4 curve, 8
    // beam): a curve laser lives some 40 frames, so a picture of one is
    // taken from the trace.
    int kinds = 0;
    if (LaserInf* lasers = gameGetLaser(0)) {
        for (LinkInf<LaserDataInf*>* n = lasers->list.next; n != nullptr && n != &lasers->list;
             n = n->next) {
            if (n->item != nullptr && n->item->state != LaserDataInf::kCancelled)
                kinds |= 1 << n->item->kind;
        }
    }
    Field(g_play, "laserKinds", kinds);
    // The play trace's fields, after its "play Ns:".
    const std::string fields = playTraceLine(0);
    g_play += fields.substr(fields.find(':') + 1);
}

void frameTraceSnapshot() {
    ++g_snapshots;
}

void frameTraceClose() {
    if (g_file != nullptr) std::fclose(g_file);
    g_file = nullptr;
    g_tried = false;
    g_play.clear();
    g_snapshots = 0;
}
