/*
 * Runs the title's player data screens: a three-item menu leads to the rankings, the spell-card
 * records or the achievement grid. Each Run method is a state machine over subState, with
 * stateTimer holding back the changes while sprites play, and the matching Draw method prints only
 * in the state that takes input. The screens share mainCursor, so the menu pushes its position
 * before it hands over and the screen pops it when it returns. The menu also sets recordsMode, by
 * which the records view chooses between rankings and cards.
 */
#include "menu/playerdata.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/locktable.h"
#include "core/pad.h"
#include "enemy/card.h"
#include "game/gamestate.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "menu/rankingtext.h"
#include "menu/replaylist.h"
#include "menu/stonemenu.h"
#include "menu/title.h"
#include "menu/trophy.h"
#include "platform/cp932.h"
#include "sprite/ascii.h"
#include "sprite/grpfont.h"

namespace {

// The page count and the card lookup both use this, so the two must agree on it.
constexpr int kCardsPerPage = 10;
constexpr int kRecordsFont = 4;
// The counts of a spell-card row stand this far right of its start at least,
// and this far clear of its text.
constexpr float kCountsOffset = 300.0f;
constexpr float kCountsGap = 12.0f;

// Title sprites.
constexpr int kSpriteRecordsFrame = 39;
constexpr int kSpritePlayerDataFrame = 46;
constexpr int kSpriteAchievements = 47;
// The achievements' cursor: interrupt (cell + this) on the grid's sprite.
constexpr int kAchievementCursorBase = 7;
constexpr int kSpriteRecordsTitle = 69;
constexpr int kSpriteRecordsHeads = 70;
constexpr int kSpriteRecordsFoot = 71;
constexpr int kSpriteLeft = 73;
constexpr int kSpriteRight = 74;
constexpr int kSpriteUp = 75;
constexpr int kSpriteDown = 76;
constexpr int kSpriteRecordsExtra = 77;
constexpr int kSpritePlayerData = 78;

// An achievement the text table does not define shows as locked, untold.
bool Earned(int n) {
    return trophy::IsUnlocked(n) && TrophyText::Title(n) != nullptr;
}

// The literals here are UTF-8 while the score file's names and the Japanese printing use CP932,
// where a full-width character takes two bytes.
std::string Sjis(const char* utf8) {
    return plat::Utf8ToCp932(utf8);
}

// The card number as three full-width digits.
std::string WideNumber(int n) {
    static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out;
    // Card 7 gives the digits 0, 0, 7. A thousands digit would be dropped.
    for (int d : {n / 100 % 10, n / 10 % 10, n % 10}) out += Sjis(kDigits[d]);
    return out;
}

// A spell card's row: its number, then its name once the card has been
// challenged, padded with full-width blanks to 42 bytes at least.
std::string CardRowText(int card, const scorefmt::CardHistory& all) {
    std::string name;
    // Counters 2 and 3 together are the times the card was challenged; at zero the name stays
    // hidden behind question marks.
    if (all.counters[2] + all.counters[3] > 0) {
        // The length is bounded by the field, since a name that fills it need not end in a zero
        // byte. Each blank adds two bytes, so a name of odd length ends at 43.
        name.assign(all.name, strnlen(all.name, sizeof all.name));
        while (name.size() < 42) name += Sjis("　");
    } else {
        static const std::string unknown = Sjis("？？？？？？？？？？？？？？？？？？？？？");
        name = unknown;
    }
    return "No." + WideNumber(card + 1) + "   " + name;
}

// How wide a Japanese text shows on the screen: it is rendered at twice
// the size it is drawn at.
float TextWidth(const std::string& text, int font) {
    // The halving brings the measured width into the same units as the screen positions in
    // DrawRecords.
    return static_cast<float>(grpGetTextSize(text.c_str(), font).cx) / 2.0f;
}

}  // namespace

// Vertical steps are taken first, and the row for a horizontal step is worked out from the cell
// they reach.
int playerdata::GridMove(int at, int dx, int dy) {
    if (dy != 0) {
        // The remainder keeps the sign in C++, so a step up from the top row comes out negative
        // and needs the count added once.
        at = (at + dy * kGridColumns) % kAchievements;
        if (at < 0) at += kAchievements;
    }
    // Left and right wrap within the row; the last row is short.
    const int rowStart = at / kGridColumns * kGridColumns;
    // In a short last row of 5 cells, a step left from its first cell gives -1, then 4, which is
    // its last cell, and never an index past the end.
    const int rowLength = std::min(kGridColumns, kAchievements - rowStart);
    if (dx != 0) at = rowStart + ((at - rowStart + dx) % rowLength + rowLength) % rowLength;
    return at;
}

// Rounds up, so a partly filled page counts: 20 cards make 2 pages and 21 make 3.
int playerdata::CardPages(int difficulty) {
    return (cardCountByRank(difficulty) + kCardsPerPage - 1) / kCardsPerPage;
}

// The cards' difficulties take turns through the card numbers, so entry 0 is the card numbered
// like the difficulty and entry 2 lies two full rounds of difficulties further. The answer is -1
// past the last one, which is how DrawRecords finds the end of a short page.
int playerdata::CardOfDifficulty(int difficulty, int n) {
    int seen = 0;
    for (int card = 0; card < CardHistory::kCards; ++card) {
        if (card % TitleInf::kDifficulties != difficulty) continue;
        if (seen++ == n) return card;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Player data menu

void TitleInf::RunPlayerData() {
    // State 0 builds the menu, 1 waits for it to appear, 2 takes input, 3 goes on to the chosen
    // screen and 4 goes back to the main menu.
    switch (subState) {
        case 0:
            CreateBackdrop();
            mainCursor.SetCount(3);
            mainCursor.SetWrap(1);
            // From the main menu the first item; back from a screen, its own.
            if (previousState == kMainMenu) mainCursor.SetCurrent(0);
            // Confirming an item closes the frame but not this sprite, so on the way back the old
            // one must go before a new one is made.
            CloseSprite(kSpritePlayerData);
            CreateSprite(kSpritePlayerData);
            InterruptSpriteNow(kSpritePlayerData, 3);
            // Items 0 to 2 send interrupts 7 to 9, after interrupt 3 has been run at once; moving
            // the cursor repeats the same pair.
            InterruptSprite(kSpritePlayerData, mainCursor.GetCurrent() + 7);
            CreateSprite(kSpritePlayerDataFrame);
            SetSubState(1);
            break;
        case 1:
            if (stateTimer.IsAfter(6)) SetSubState(2);
            break;
        case 2:
            // Must come before the moves, because Changed compares against the position saved
            // here.
            mainCursor.SavePrevious();
            if (menu::MovePressed(kButtonUp | kButtonLeft)) mainCursor.Prev();
            if (menu::MovePressed(kButtonDown | kButtonRight)) mainCursor.Next();
            if (mainCursor.Changed()) {
                menu::PlaySound(menu::kSoundMove);
                InterruptSpriteNow(kSpritePlayerData, 3);
                InterruptSprite(kSpritePlayerData, mainCursor.GetCurrent() + 7);
            }
            // Cancel is tested first, so it wins when both keys arrive in the same frame.
            if (menu::Cancel()) {
                SetSubState(4);
                menu::PlaySound(menu::kSoundCancel);
                CloseSprite(kSpritePlayerData);
            } else if (menu::Confirm()) {
                InterruptSprite(kSpritePlayerData, 6);
                // The child to mark is 48, 49 or 50 by item, except at rank 4, where it is 52
                // whatever the item.
                const int mark = g_gameState.GetRank() == 4 ? 52 : 48 + mainCursor.GetCurrent();
                FindChild(kSpritePlayerData, mark).Interrupt(2);
                SetSubState(3);
                menu::PlaySound(menu::kSoundConfirm);
            }
            break;
        case 3:
            if (stateTimer.IsBefore(14)) break;
            CloseSprite(kSpritePlayerDataFrame);
            recordsMode = mainCursor.GetCurrent();
            // The next screen sets its own count and position on this cursor, so the choice is
            // pushed before the state changes and popped when that screen ends.
            mainCursor.Push();
            SetState(recordsMode == 2 ? kAchievementList : kRecords);
            break;
        case 4:
            if (stateTimer.IsBefore(6)) break;
            CloseSprite(kSpritePlayerDataFrame);
            SetState(kMainMenu);
            CloseBackdrop();
            mainCursor.Pop();
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Records view

void TitleInf::RunRecords() {
    // The stone display may be absent, so each use of it is guarded and the rest of the view works
    // without it.
    StoneMenuInf* stones = StoneMenuInf::GetInstance();
    switch (subState) {
        case 0:
            if (stones != nullptr) {
                stones->SetMode(2);
                stones->ShowShotType(0);
            }
            difficultyCursor.SetCount(kDifficulties);
            difficultyCursor.SetWrap(1);
            // The difficulty has to be set before the page cursor, whose count depends on it.
            difficultyCursor.SetCurrent(1);
            if (recordsMode == 1) {
                pageCursor.SetCount(playerdata::CardPages(difficultyCursor.GetCurrent()));
                pageCursor.SetWrap(1);
                pageCursor.SetCurrent(0);
            }
            // One cursor runs over the shot types of both characters: DrawRecords divides by
            // kShotTypes for the character and takes the remainder for the shot type.
            mainCursor.SetCount(2 * kShotTypes);
            mainCursor.SetWrap(1);
            mainCursor.SetCurrent(0);
            SetSubState(1);
            for (int s : {kSpriteStones, difficultyCursor.GetCurrent() + kSpriteDifficultyBase,
                          kSpriteLeft, kSpriteRight, kSpriteUp, kSpriteDown, kSpriteRecordsTitle,
                          kSpriteRecordsHeads, kSpriteRecordsFoot, kSpriteRecordsFrame})
                CreateSprite(s);
            break;
        case 1:
            if (stateTimer.IsAfter(6)) SetSubState(2);
            break;
        case 2: {
            // Kept for the comparison after both keys: up and down together cancel out, and then
            // nothing is redrawn. It also names the difficulty sprite to close.
            const int oldDifficulty = difficultyCursor.GetCurrent();
            if (menu::MovePressed(kButtonUp)) {
                difficultyCursor.Prev();
                InterruptSpriteNow(kSpriteUp, 2);
            }
            if (menu::MovePressed(kButtonDown)) {
                difficultyCursor.Next();
                InterruptSpriteNow(kSpriteDown, 2);
            }
            if (difficultyCursor.GetCurrent() != oldDifficulty) {
                menu::PlaySound(menu::kSoundMove);
                CloseSprite(oldDifficulty + kSpriteDifficultyBase);
                CreateSprite(difficultyCursor.GetCurrent() + kSpriteDifficultyBase);
                if (recordsMode == 1) {
                    // Another difficulty can have fewer pages, so the count is renewed and the
                    // view returns to the first page.
                    pageCursor.SetCount(playerdata::CardPages(difficultyCursor.GetCurrent()));
                    pageCursor.SetCurrent(0);
                }
            }
            mainCursor.SavePrevious();
            if (menu::MovePressed(kButtonLeft)) {
                mainCursor.Prev();
                InterruptSpriteNow(kSpriteLeft, 2);
            }
            if (menu::MovePressed(kButtonRight)) {
                mainCursor.Next();
                InterruptSpriteNow(kSpriteRight, 2);
            }
            if (mainCursor.Changed()) {
                menu::PlaySound(menu::kSoundMove);
                if (stones != nullptr) stones->ShowShotType(mainCursor.GetCurrent() % kShotTypes);
                InterruptSpriteNow(kSpriteStones, mainCursor.GetCurrent() / 2 + 37);
                // The timer also counts the rows shown, so restarting it makes the list build up
                // again from its first row for the new shot type.
                stateTimer.Set(0);
            }
            // Confirm turns the page, and as the cursor wraps, the last page leads to the first.
            if (recordsMode == 1 && menu::Confirm()) {
                pageCursor.Next();
                menu::PlaySound(menu::kSoundConfirm);
            }
            if (menu::Cancel()) {
                SetSubState(3);
                menu::PlaySound(menu::kSoundCancel);
                // The frame is missing from this list because it stays up until state 3 has waited
                // out the closing of the others.
                for (int s : {difficultyCursor.GetCurrent() + kSpriteDifficultyBase, kSpriteLeft,
                              kSpriteRight, kSpriteUp, kSpriteDown, kSpriteRecordsTitle,
                              kSpriteRecordsHeads, kSpriteRecordsFoot, kSpriteRecordsExtra,
                              kSpriteStones})
                    CloseSprite(s);
            }
            break;
        }
        case 3:
            if (stateTimer.IsBefore(6)) break;
            if (stones != nullptr) stones->Close();
            CloseSprite(kSpriteRecordsFrame);
            SetState(kPlayerDataMenu);
            // Brings back the menu position RunPlayerData pushed, which its state 0 then keeps,
            // because the previous state is not the main menu.
            mainCursor.Pop();
            break;
        default: break;
    }
}

void TitleInf::DrawRecords() {
    if (g_ascii == nullptr || subState != 2 || g_score == nullptr) return;
    // The cursor counts across characters first, so the quotient picks the character and the
    // remainder the shot type.
    const int chara = mainCursor.GetCurrent() / kShotTypes;
    const int shotType = mainCursor.GetCurrent() % kShotTypes;
    const int difficulty = difficultyCursor.GetCurrent();
    scorefmt::RecordChunk record;
    scorefmt::CardHistory shared[scorefmt::kCards];
    {
        // Both copies are made under one lock, so they belong together, and the lock is gone
        // before any text is measured or printed.
        auto lock = ScoreLock();
        const scorefmt::RecordChunk* r = g_score->GetCharaShotData(chara, shotType);
        if (r == nullptr) return;
        std::memcpy(&record, r, sizeof record);
        // The total record decides whether a card's name is shown, while the counts come from the
        // chosen shot type. A card challenged elsewhere but not with this shot type therefore
        // shows its name with 0/0.
        std::memcpy(shared, g_score->GetTotalRecord()->history, sizeof shared);
    }
    g_ascii->SetColor(menu::kWhite);
    g_ascii->SetShadowColor(0xFF000000);
    g_ascii->SetJFont(kRecordsFont);
    g_ascii->SetAlign(0, 1);
    g_ascii->JPrintf({320.0f, 80.0f, 0.0f}, "%s",
                     Sjis(replaylist::kCharaFullNames[chara]).c_str());
    if (StoneMenuInf* stones = StoneMenuInf::GetInstance())
        g_ascii->JPrintf({320.0f, 96.0f, 0.0f}, "%s", stones->GetName(shotType).c_str());
    // The printer keeps its alignment between calls, so the one used for the two centre headings
    // is undone before the rows.
    g_ascii->SetAlign(1, 1);
    // One more row appears with each count of the timer: 1 row at 0, 4 rows at 3, up to the full
    // table.
    const int rows = std::min(stateTimer.current + 1, scorefmt::kRows);
    auto rowAt = [](int r) { return FVector{48.0f, 176.0f + 18.0f * static_cast<float>(r), 0.0f}; };
    // Only the lowest byte falls, by 16 a row: row 0 is 0xFFFFFFFF and row 3 is 0xFFFFFFCF. Past
    // row 15 it would go negative and borrow from the next byte.
    auto rowColour = [](int r) { return 0xFFFFFF00 + static_cast<uint32_t>(255 - 16 * r); };
    if (recordsMode == 0) {
        for (int r = 0; r < rows; ++r) {
            g_ascii->SetColor(rowColour(r));
            rankingtext::PrintRow(rowAt(r), r + 1, record.ranking[difficulty][r]);
        }
    } else {
        // The page's rows, and the counts' column right of the widest of them
        // (the names are padded to one width; a longer one pushes it on).
        std::string texts[kCardsPerPage];
        int cards[kCardsPerPage];
        int count = 0;
        float widest = 0.0f;
        // All rows of the page are measured, including those not yet revealed, so the counts'
        // column does not shift while the list builds up.
        for (; count < kCardsPerPage; ++count) {
            const int card = playerdata::CardOfDifficulty(
                difficulty, kCardsPerPage * pageCursor.GetCurrent() + count);
            if (card < 0) break;
            cards[count] = card;
            texts[count] = CardRowText(card, shared[card]);
            widest = std::max(widest, TextWidth(texts[count], kRecordsFont));
        }
        // A widest text of 280 keeps the column at 300, while one of 300 moves it to 312.
        const float countsX = std::max(kCountsOffset, widest + kCountsGap);
        // The first bound reveals the rows over time and the second stops at the end of a short
        // page, beyond which cards is not filled.
        for (int r = 0; r < rows && r < count; ++r) {
            const FVector at = rowAt(r);
            g_ascii->SetColor(rowColour(r));
            g_ascii->JPrintf(at, "%s", texts[r].c_str());
            const scorefmt::CardHistory& own = record.history[cards[r]];
            g_ascii->Printf({at.x + countsX, at.y, 0.0f}, "%4d/%4d",
                            static_cast<int>(own.counters[0] + own.counters[1]),
                            static_cast<int>(own.counters[2] + own.counters[3]));
        }
    }
    g_ascii->SetColor(menu::kWhite);
    // Play time is kept in hundredths of a second: 372345 becomes 3723 seconds and prints as
    // 1:02:03.
    const long long seconds = static_cast<long long>(record.playTime / 100);
    g_ascii->Printf({328.0f, 378.0f, 0.0f}, "    %5d", record.playCount);
    g_ascii->Printf({328.0f, 396.0f, 0.0f}, "%3lld:%.2lld:%.2lld", seconds / 3600,
                    seconds / 60 % 60, seconds % 60);
    g_ascii->Printf({328.0f, 414.0f, 0.0f}, "    %5d", record.clears[difficulty]);
}

// ---------------------------------------------------------------------------
// Achievements list

void TitleInf::RunAchievements() {
    // State 0 sets up the grid, 1 takes input and 3 waits before going back to the player data
    // menu.
    switch (subState) {
        case 0:
            CreateBackdrop();
            SetSubState(1);
            mainCursor.SetCount(playerdata::kAchievements);
            mainCursor.SetWrap(1);
            // Opens on the cell that was current when the list was last left, which state 3
            // stores.
            mainCursor.SetCurrent(g_titleRun.lastAchievement);
            CreateSprite(kSpriteAchievements);
            shownAchievement = mainCursor.GetCurrent();
            // The colours alone hardly tell a "--" cell apart: a bar marks it.
            InterruptSprite(kSpriteAchievements, shownAchievement + kAchievementCursorBase);
            break;
        case 1: {
            // When opposite keys are pressed together the later test wins, so down beats up and
            // right beats left.
            int dx = 0, dy = 0;
            if (menu::MovePressed(kButtonUp)) dy = -1;
            if (menu::MovePressed(kButtonDown)) dy = 1;
            if (menu::MovePressed(kButtonLeft)) dx = -1;
            if (menu::MovePressed(kButtonRight)) dx = 1;
            if (dx != 0 || dy != 0) {
                const int at = playerdata::GridMove(mainCursor.GetCurrent(), dx, dy);
                // A move can lead back to the same cell, as in a row of one, and then makes no
                // sound and sends no interrupt.
                if (at != mainCursor.GetCurrent()) {
                    mainCursor.SetCurrent(at);
                    menu::PlaySound(menu::kSoundMove);
                    shownAchievement = at;
                    InterruptSprite(kSpriteAchievements, at + kAchievementCursorBase);
                }
            }
            if (menu::Cancel()) {
                SetSubState(3);
                menu::PlaySound(menu::kSoundCancel);
                CloseSprite(kSpriteAchievements);
            }
            break;
        }
        case 3:
            if (stateTimer.IsBefore(20)) break;
            g_titleRun.lastAchievement = mainCursor.GetCurrent();
            SetState(kPlayerDataMenu);
            mainCursor.Pop();
            break;
        default: break;
    }
}

void TitleInf::DrawAchievements() {
    if (g_ascii == nullptr || subState != 1) return;
    g_ascii->SetJFont(4);
    for (int n = 0; n < playerdata::kAchievements; ++n) {
        // Cells are 38 apart across and 34 down, starting from 130, 120, with the same columns
        // GridMove steps through.
        const FVector at{130.0f + 38.0f * static_cast<float>(n % playerdata::kGridColumns),
                         120.0f + 34.0f * static_cast<float>(n / playerdata::kGridColumns), 0.0f};
        g_ascii->SetColor(mainCursor.IsCurrent(n) ? menu::kWhite : 0xFF707070);
        if (Earned(n)) g_ascii->JPrintf(at, "%2d", n + 1);
        else g_ascii->JPrintf(at, "--");
    }
    const int shown = shownAchievement;
    const bool unlocked = Earned(shown);
    g_ascii->SetColor(unlocked ? menu::kWhite : 0xFF808080);
    g_ascii->SetJFont(5);
    g_ascii->SetAlign(0, 1);
    if (unlocked) {
        const char* title = TrophyText::Title(shown);
        g_ascii->JPrintf({320.0f, 340.0f, 0.0f}, "%s", title != nullptr ? title : "");
    } else {
        static const std::string unknown = Sjis("？？？？？？？？？？？？");
        g_ascii->JPrintf({320.0f, 340.0f, 0.0f}, "%s", unknown.c_str());
    }
    for (int k = 0; k < trophy::kLines; ++k) {
        // Locked and unlocked achievements have separate lines. A missing line leaves its place
        // empty, and the next still stands at its own height, 370, 400 and so on.
        const char* line = TrophyText::Line(shown, unlocked ? 1 : 0, k);
        if (line != nullptr)
            g_ascii->JPrintf({320.0f, 370.0f + 30.0f * static_cast<float>(k), 0.0f}, "%s", line);
    }
    // The printer is shared, so alignment, font and colour are set again for whatever prints next.
    g_ascii->SetAlign(1, 1);
    g_ascii->SetJFont(2);
    g_ascii->SetColor(menu::kWhite);
}
