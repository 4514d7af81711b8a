/*
 * Reads the track table and runs the title's music room over it. RunMusicRoom starts a thread that
 * fills the table and sets up the cursor, waits for the loaded flag, then handles the list, and
 * finally gives the cursor back to the main menu. DrawMusicRoom prints from the same record and
 * reads nothing the thread writes until that flag is set. Heard decides in both whether a track
 * shows its title and plays at the first confirm.
 */
#include "menu/musicroom.h"

#include <algorithm>
#include <mutex>

#include "core/filectrl.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/pad.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "menu/stonetext.h"
#include "menu/title.h"
#include "platform/cp932.h"
#include "sprite/ascii.h"

namespace {

constexpr int kSpriteMusicRoom = 40;
constexpr int kRowStyle = 5;
constexpr int kCommentStyle = 4;
constexpr uint32_t kMusicRowCurrent = 0xFFFFFF00;
constexpr uint32_t kMusicRowOther = 0xFFB0B0B0;

bool Heard(int track) {
    if (g_score == nullptr || track < 0) return false;
    // The score is shared, so the mark is read under its lock; the mutex is recursive, so a thread
    // already holding it may ask too.
    auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
    const scorefmt::StatusChunk* status = g_score->GetStatusChunk();
    return track < static_cast<int>(sizeof status->heard) && status->heard[track] != 0;
}

}  // namespace

// A record is an '@' line with the music file, a title line and eight comment lines. Between
// records, blank lines, '#' lines and anything else without '@' are skipped, and a backslash ends
// the table. Reading also stops after 32 records.
void MusicCommentTable::Parse(const uint8_t* data, size_t size) {
    const std::string text = textTableText(data, size);
    size_t at = 0;
    std::string line;
    while (count < kTracks && textTableNextLine(text, at, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '\\') return;
        if (line[0] != '@') continue;
        files[count] = cp932Cut(line.substr(1), kFileBytes);
        // The nine lines after it are the record's, whatever they start with.
        std::string field;
        // Text that ends inside a record leaves the remaining fields empty, yet the record still
        // counts.
        if (!textTableNextLine(text, at, field)) field.clear();
        titles[count] = cp932Cut(field, kTextBytes);
        for (std::string& comment : comments[count]) {
            if (!textTableNextLine(text, at, field)) field.clear();
            comment = cp932Cut(field, kTextBytes);
        }
        ++count;
    }
}

void MusicCommentTable::Load() {
    int size = 0;
    uint8_t* data = fileLoad(kFile, &size, false);
    if (data == nullptr) {
        g_log.Printf("%s が読み込めません。曲の一覧は空です\r\n", kFile);
        return;
    }
    Parse(data, static_cast<size_t>(size));
    // Parse keeps its own strings, so the buffer can go at once.
    MemCtrlInf::Free(data);
}

int MusicRoomInf::ScrollTop(int top, int cursor) {
    // The list moves just far enough: with top 0, cursor 9 changes nothing and cursor 10 gives top
    // 1. Wrapping from 0 to 19 gives top 10, and wrapping back gives 0.
    if (cursor < top) return cursor;
    if (cursor >= top + kRows) return cursor - (kRows - 1);
    return top;
}

// ---------------------------------------------------------------------------
// The title's music room state

void TitleInf::RunMusicRoom() {
    MusicRoomInf& room = *musicRoom;
    switch (subState) {
        case 0:
            CreateBackdrop();
            CreateSprite(kSpriteMusicRoom);
            // A loader from an earlier visit must be gone before the flag is cleared, or it could
            // set it again for the new one.
            room.loader.StopAndJoin();
            room.loaded.store(false, std::memory_order_release);
            // The thread owns the table, mainCursor's count and position, and listTop until the
            // release store below. Anything added that reads them has to see loaded as true first.
            room.loader.Start([this] {
                MusicRoomInf& r = *musicRoom;
                r.table = MusicCommentTable();
                r.table.Load();
                mainCursor.SetCount(r.table.count);
                mainCursor.SetCurrent(0);
                r.listTop = 0;
                r.loaded.store(true, std::memory_order_release);
            });
            room.shownLines = 0;
            room.selected = 0;
            room.warning = 0;
            SetSubState(1);
            break;
        case 1:
            if (!room.loaded.load(std::memory_order_acquire)) {
                // Held at -1 so that no rows count as revealed; DrawMusicRoom takes its row count
                // from this timer.
                stateTimer.Set(-1);
                break;
            }
            room.loader.StopAndJoin();
            SetSubState(2);
            stateTimer.Set(-1);
            break;
        case 2: {
            const int count = room.table.count;
            // An empty table leaves nothing to move over or play, but cancel below still works.
            if (count > 0) {
                mainCursor.SavePrevious();
                if (menu::MovePressed(kButtonUp)) mainCursor.Prev();
                if (menu::MovePressed(kButtonDown)) mainCursor.Next();
                if (mainCursor.Changed()) {
                    menu::PlaySound(menu::kSoundMove);
                    // Needed after every move, as the cursor may have left the ten visible rows.
                    room.listTop = MusicRoomInf::ScrollTop(room.listTop, mainCursor.GetCurrent());
                    if (room.shownLines >= MusicCommentTable::kCommentLines) room.warning = 0;
                }
            }
            // Comment or warning lines appear one per frame. A confirm sets the number back to 0,
            // so the text builds up afresh.
            if (room.shownLines < MusicCommentTable::kCommentLines) ++room.shownLines;
            if (menu::Confirm() && count > 0) {
                room.selected = mainCursor.GetCurrent();
                room.shownLines = 0;
                // An unheard track takes two confirms: the first stops the music and raises the
                // warning, the second finds it raised and plays.
                if (Heard(room.selected) || room.warning) {
                    g_mother.BgmLoad(0, room.table.files[room.selected].c_str());
                    g_mother.BgmPlay(0, room.selected);
                    room.warning = 0;
                } else {
                    g_mother.BgmStop();
                    room.warning = 1;
                }
            } else if (menu::Cancel()) {
                menu::PlaySound(menu::kSoundCancel);
                SetSubState(3);
            }
            break;
        }
        case 3:
            // The closing sub-state waits until the timer reaches 10 before it removes the screen.
            if (stateTimer.IsBefore(10)) break;
            CloseSprite(kSpriteMusicRoom);
            CloseBackdrop();
            SetState(kMainMenu);
            StartTitleMusic();
            // The loader put the track count into mainCursor. Pop restores the main menu's
            // position and count, which relies on a Push made before the room was entered.
            mainCursor.Pop();
            break;
        default: break;
    }
}

void TitleInf::DrawMusicRoom() {
    if (g_ascii == nullptr || (subState != 1 && subState != 2)) return;
    MusicRoomInf& room = *musicRoom;
    if (!room.loaded.load(std::memory_order_acquire)) return;
    const MusicCommentTable& t = room.table;
    g_ascii->SetJFont(kRowStyle);
    // One more row per timer step, up to ten; a timer of -1 or 0 draws none.
    const int rows = std::min(stateTimer.current, MusicRoomInf::kRows);
    for (int r = 0; r < rows && room.listTop + r < t.count; ++r) {
        const int track = room.listTop + r;
        g_ascii->SetColor(mainCursor.IsCurrent(track) ? kMusicRowCurrent : kMusicRowOther);
        // Rows are 20 apart, so the fourth (r = 3) is at y 156.
        const FVector at{64.0f, 96.0f + 20.0f * static_cast<float>(r), 0.0f};
        if (Heard(track)) {
            g_ascii->JPrintf(at, "%s", t.titles[track].c_str());
        } else {
            // Converted once and kept, since unheard rows need it on every draw.
            static const std::string unknown = plat::Utf8ToCp932("？？？？？？？？？？？");
            g_ascii->JPrintf(at, "No.%2d  %s", track + 1, unknown.c_str());
        }
    }
    g_ascii->SetJFont(kCommentStyle);
    g_ascii->SetColor(0xFFFFFFFF);
    g_ascii->SetShadowColor(0xFF000000);
    // The warning text gives way to the comments as soon as the track is marked heard.
    const bool warn = room.warning && !Heard(room.selected);
    for (int k = 0; k < room.shownLines && k < MusicCommentTable::kCommentLines; ++k) {
        const FVector at{112.0f, 320.0f + 18.0f * static_cast<float>(k), 0.0f};
        if (warn) {
            g_ascii->JPrintf(at, "%s", plat::Utf8ToCp932(MusicRoomInf::kWarning[k]).c_str());
        } else if (room.selected < t.count) {
            g_ascii->JPrintf(at, "%s", t.comments[room.selected][k].c_str());
        }
    }
    g_ascii->SetJFont(2);
}
