// The title's replay list, ranking name entry and replay saving.
#include <cstring>
#include <mutex>

#include "core/locktable.h"
#include "core/log.h"
#include "core/mother.h"
#include "core/pad.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "menu/rankingtext.h"
#include "menu/stonemenu.h"
#include "menu/title.h"
#include "platform/cp932.h"
#include "sprite/ascii.h"
#include "sprite/effect.h"

namespace {

constexpr int kSpriteList = 38;
constexpr int kSpriteRanking = 41;
constexpr int kSpriteSaving = 42;
constexpr int kSpriteCharaBase = 60;
constexpr int kStageChoices = 3;
constexpr int kSoundStart = 50;
constexpr const char* kRankingMusic = "zobiq_08";
constexpr int kRankingMusicMark = 7;
constexpr uint32_t kRowCurrent = 0xFFFFFF00;
constexpr uint32_t kRowOther = 0xFF808080;
const FVector kNameGrid{212.0f, 360.0f, 0.0f};
// The replay rows' left edge, in the list and in the saving alike, so both
// stand centred on their panels; a name being typed lies over its row's
// blank name, after "No.nn ".
constexpr float kRowsX = 32.0f;
constexpr float kSavingNameX = kRowsX + 6 * 9.0f;

using rankingtext::LastName;

void StoreLastName(const char* name) {
    if (g_score == nullptr) return;
    auto lock = ScoreLock();
    char* stored = g_score->GetStatusChunk()->name;
    std::memset(stored, 0, sizeof g_score->GetStatusChunk()->name);
    std::memcpy(stored, name, 8);
}

int Chara() {
    return g_gameState.GetChara() == 1 ? 1 : 0;
}

// The numbered slots on the first page, the user files on the others.
replaylist::RowKind PageRows(int page) {
    return page != 0 ? replaylist::RowKind::kUser : replaylist::RowKind::kNumbered;
}

int ShotType() {
    const int s = g_gameState.GetShotType();
    return s >= 0 && s < 8 ? s : 0;
}

}  // namespace

void TitleInf::StartScan(bool slotsOnly) {
    replays.RequestStop();
    loader_.StopAndJoin();
    replays.Restart();
    if (slotsOnly) {
        replays.ScanSlots();
        return;
    }
    loader_.Start([this] { replays.Scan(); });
}

void TitleInf::StopScan() {
    replays.RequestStop();
}

// ---------------------------------------------------------------------------
// Replay list

void TitleInf::RunReplayList() {
    switch (subState) {
        case 0:
            mainCursor.SetCount(replaylist::kSlots);
            mainCursor.SetCurrent(g_titleRun.lastReplay % replaylist::kSlots);
            pageCursor.SetCount(3);
            pageCursor.SetWrap(1);
            pageCursor.SetCurrent(g_titleRun.lastReplay / replaylist::kSlots);
            g_titleRun.lastReplay = 0;
            CreateBackdrop();
            CreateSprite(kSpriteList);
            SetSubState(1);
            replays.Clear();
            StartScan(false);
            if (!IsSpriteAlive(kSpriteLogo)) {
                CreateSprite(kSpriteLogo);
                InterruptSpriteNow(kSpriteLogo, 3);
            }
            break;
        case 1:
            if (stateTimer.IsAfter(6)) SetSubState(2);
            break;
        case 2: {
            mainCursor.SavePrevious();
            const int page = pageCursor.GetCurrent();
            if (menu::MovePressed(kButtonUp)) mainCursor.Prev();
            if (menu::MovePressed(kButtonDown)) mainCursor.Next();
            if (menu::MovePressed(kButtonLeft)) pageCursor.Prev();
            if (menu::MovePressed(kButtonRight)) pageCursor.Next();
            if (mainCursor.Changed() || page != pageCursor.GetCurrent())
                menu::PlaySound(menu::kSoundMove);
            if (menu::Cancel()) {
                SetSubState(5);
                menu::PlaySound(menu::kSoundCancel);
                StopScan();
                break;
            }
            if (!menu::Confirm()) break;
            const int index = mainCursor.GetCurrent() + replaylist::kSlots * pageCursor.GetCurrent();
            const auto entry = replays.Get(index);
            if (entry == nullptr || !replaylist::Printable(*entry)) break;
            SetSubState(4);
            selectedReplay = index;
            mainCursor.Push();
            menu::PlaySound(menu::kSoundConfirm);
            // Only the three stages a replay can hold can be chosen.
            mainCursor.SetCount(kStageChoices);
            mainCursor.SetCurrent(0);
            for (int n = 0; n < kStageChoices; ++n) {
                if (!entry->HasStage(n + 1)) mainCursor.Disable(n);
            }
            mainCursor.Next();
            mainCursor.Prev();
            if (!entry->IsSpellPractice()) break;
            [[fallthrough]];
        }
        case 4: {
            const auto entry = replays.Get(selectedReplay);
            const bool spell = entry != nullptr && entry->IsSpellPractice();
            if (!spell && stateTimer.IsBefore(15)) break;
            mainCursor.SavePrevious();
            if (menu::MovePressed(kButtonUp)) mainCursor.Prev();
            if (menu::MovePressed(kButtonDown)) mainCursor.Next();
            if (mainCursor.Changed()) menu::PlaySound(menu::kSoundMove);
            if (menu::Cancel() && !spell) {
                mainCursor.Pop();
                mainCursor.SetCount(replaylist::kSlots);
                mainCursor.ClearDisabled();
                SetSubState(2);
                menu::PlaySound(menu::kSoundCancel);
            } else if (menu::Confirm() || spell) {
                selectedStage = mainCursor.GetCurrent();
                SetSubState(3);
                StopScan();
                menu::PlaySound(kSoundStart);
                g_mother.BgmFadeOut(0.05f);
            }
            break;
        }
        case 3: {
            EffectInf* effects = gameGetEffectInf(0);
            if (effects != nullptr && !effects->IsReady()) stateTimer.Dec();
            if (stateTimer.Equals(2) && g_ascii != nullptr) g_ascii->ShowLoading(480.0f, 392.0f);
            if (stateTimer.IsBefore(32) || !replays.Finished()) break;
            const auto entry = replays.Get(selectedReplay);
            if (entry == nullptr) break;
            SetState(kQuit);
            replaySetPlayName(entry->file.c_str());
            const rpyfmt::DataHeader& d = entry->data;
            g_gameState.SetPlayerChara(d.chara);
            for (int p = 0; p < 4; ++p) g_gameState.stats.status[0].SetSlotStone(p, d.stones[p]);
            g_gameState.SetRank(d.rank);
            if (entry->IsSpellPractice()) {
                g_gameState.SetGameMode(GameStateInf::kGameSpellPractice);
                g_gameState.SetPracticeCard(d.practiceCard);
            } else {
                g_gameState.SetGameMode(GameStateInf::kGameNormal);
                g_gameState.SetPracticeCard(-1);
            }
            g_gameState.SetStage(selectedStage + 1);
            g_gameState.credits = 0;  // a playback never continues
            g_titleRun.entryMode = 2;
            g_titleRun.lastReplay = selectedReplay;
            g_mother.SetNextSceneRaw(kSceneReplayFromTitle);
            break;
        }
        case 5:
            if (stateTimer.IsBefore(6) || !replays.Finished()) break;
            replays.Clear();
            CloseSprite(kSpriteList);
            CloseBackdrop();
            SetState(kMainMenu);
            mainCursor.Pop();
            break;
        default: break;
    }
}

void TitleInf::DrawReplayList() {
    if (g_ascii == nullptr) return;
    const int page = pageCursor.GetCurrent();
    if (subState == 2) {
        for (int row = 0; row < replaylist::kSlots; ++row) {
            const auto entry = replays.Get(row + replaylist::kSlots * page);
            g_ascii->SetColor(mainCursor.IsCurrent(row) ? kRowCurrent : kRowOther);
            g_ascii->Printf({kRowsX, 80.0f + 15.0f * row, 0.0f}, "%s",
                            replaylist::Row(row + 1, entry.get(), PageRows(page)).c_str());
        }
    } else if (subState == 4) {
        const auto entry = replays.Get(selectedReplay);
        if (entry == nullptr) return;
        const int row = selectedReplay % replaylist::kSlots;
        const float from = 80.0f + 15.0f * row;
        const float t = stateTimer.IsBefore(10) ? stateTimer.current / 10.0f : 1.0f;
        g_ascii->SetColor(kRowCurrent);
        g_ascii->Printf({kRowsX, from + (80.0f - from) * t, 0.0f}, "%s",
                        replaylist::Row(row + 1, entry.get(), PageRows(page)).c_str());
        if (stateTimer.IsBefore(10)) return;
        for (int n = 0; n < kStageChoices; ++n) {
            g_ascii->SetColor(mainCursor.IsCurrent(n) ? kRowCurrent : kRowOther);
            const FVector at{220.0f, 128.0f + 18.0f * n, 0.0f};
            const char* name = replaylist::kStageNames[n + 1];
            if (!entry->HasStage(n + 1)) {
                g_ascii->Printf(at, "%s  ---------", name);
                continue;
            }
            // The score as the next stage began, or the final one.
            uint64_t score = entry->data.score;
            int continues = entry->data.continues;
            if (entry->HasStage(n + 2)) {
                score = entry->headers[n + 2].stats.status[0].score;
                continues = entry->headers[n + 2].stats.continues;
            }
            g_ascii->Printf(at, "%s  %8llu%d", name, static_cast<unsigned long long>(score),
                            continues);
        }
    }
    g_ascii->SetColor(0xFFFFFFFF);
}

// ---------------------------------------------------------------------------
// Ranking name entry

void TitleInf::RunRanking() {
    switch (subState) {
        case 0: {
            mainCursor.SetCount(30);
            g_mother.BgmLoad(0, kRankingMusic);
            g_mother.BgmPlay(0, kRankingMusicMark);
            CreateBackdrop();
            CreateSprite(kSpriteRanking);
            CreateSprite(kSpriteStones);
            if (StoneMenuInf* stones = StoneMenuInf::GetInstance()) {
                stones->SetMode(2);
                stones->ShowShotType(ShotType());
            }
            InterruptSpriteNow(kSpriteStones, ShotType() / 2 + Chara() * 4 + 37);
            CreateSprite(g_gameState.GetRank() + kSpriteDifficultyBase);
            if (!IsSpriteAlive(kSpriteLogo)) {
                CreateSprite(kSpriteLogo);
                InterruptSpriteNow(kSpriteLogo, 3);
            }
            int place = -1;
            if (g_score != nullptr) place = g_score->InsertRanking(g_score->GetCharaShotData(Chara(), ShotType()));
            g_gameState.SetStage(0);
            if (place < 0) {
                mainCursor.SetCurrent(-1);
                noRank = 1;
            } else {
                mainCursor.SetWrap(1);
                mainCursor.SetCurrent(place);
                nameEntry.Begin(LastName().c_str());
                noRank = 0;
            }
            SetSubState(1);
            break;
        }
        case 1:
            if (stateTimer.IsAfter(6)) SetSubState(2);
            break;
        case 2: {
            if (noRank) {
                if (menu::Confirm() || menu::Cancel()) {
                    menu::PlaySound(menu::kSoundConfirm);
                    SetSubState(3);
                }
                break;
            }
            if (nameEntry.Step() != NameEntryInf::Result::Done) break;
            if (g_score != nullptr) {
                auto lock = ScoreLock();
                const int rank = g_gameState.GetRank();
                scorefmt::RecordChunk* r = g_score->GetCharaShotData(Chara(), ShotType());
                if (r != nullptr && rank >= 0 && rank < scorefmt::kRanks) {
                    char* name = r->ranking[rank][mainCursor.GetCurrent()].name;
                    std::memset(name, 0, sizeof r->ranking[rank][0].name);
                    std::memcpy(name, nameEntry.Name(), 8);
                }
            }
            StoreLastName(nameEntry.Name());
            menu::PlaySound(menu::kSoundConfirm);
            SetSubState(3);
            break;
        }
        case 3:
            if (stateTimer.IsBefore(6)) break;
            if (StoneMenuInf* stones = StoneMenuInf::GetInstance()) stones->Close();
            CloseSprite(kSpriteRanking);
            CloseSprite(Chara() + kSpriteCharaBase);
            CloseSprite(g_gameState.GetRank() + kSpriteDifficultyBase);
            CloseSprite(kSpriteStones);
            if (g_gameState.GetStageCounter() != 0) {
                ReplayInf::Delete();
                CloseBackdrop();
                mainCursor.Pop();
                SetState(kMainMenu);
                StartTitleMusic();
            } else {
                SetState(kReplaySave);
            }
            break;
        default: break;
    }
}

void TitleInf::DrawRanking() {
    if (g_ascii == nullptr || subState != 2 || g_score == nullptr) return;
    const int chara = Chara();
    const int rank = g_gameState.GetRank();
    g_ascii->SetColor(0xFFFFFFFF);
    g_ascii->SetShadowColor(0xFF000000);
    g_ascii->SetJFont(4);
    g_ascii->SetAlign(0, 1);
    // The names are kept in UTF-8; the printer takes code page 932.
    g_ascii->JPrintf({320.0f, 80.0f, 0.0f}, "%s",
                     plat::Utf8ToCp932(replaylist::kCharaFullNames[chara]).c_str());
    if (StoneMenuInf* stones = StoneMenuInf::GetInstance())
        g_ascii->JPrintf({320.0f, 96.0f, 0.0f}, "%s", stones->GetName(ShotType()).c_str());
    g_ascii->SetAlign(1, 1);
    if (rank < 0 || rank >= scorefmt::kRanks) return;
    scorefmt::RankingRow rows[scorefmt::kRows];
    {
        auto lock = ScoreLock();
        const scorefmt::RecordChunk* r = g_score->GetCharaShotData(chara, ShotType());
        if (r == nullptr) return;
        std::memcpy(rows, r->ranking[rank], sizeof rows);
    }
    for (int i = 0; i < scorefmt::kRows; ++i) {
        uint32_t colour = 0xFF808040;
        if (noRank) colour = 0xFFFFFF00 + static_cast<uint32_t>(255 - 16 * i);
        else if (mainCursor.IsCurrent(i)) colour = 0xFFFFFFFF;
        g_ascii->SetColor(colour);
        rankingtext::PrintRow(FVector{56.0f, 160.0f + 18.0f * i, 0.0f}, i + 1, rows[i]);
    }
    if (!noRank) nameEntry.Draw({92.0f, 160.0f + 18.0f * mainCursor.GetCurrent(), 0.0f}, kNameGrid);
    g_ascii->SetColor(0xFFFFFFFF);
}

// ---------------------------------------------------------------------------
// Replay saving

void TitleInf::RunReplaySave() {
    switch (subState) {
        case 0:
            mainCursor.SetCount(replaylist::kSlots);
            mainCursor.SetWrap(1);
            mainCursor.SetCurrent(0);
            g_gameState.SetStage(3);
            StartScan(true);
            if (!IsSpriteAlive(kSpriteLogo)) {
                CreateSprite(kSpriteLogo);
                InterruptSpriteNow(kSpriteLogo, 3);
            }
            CreateSprite(kSpriteSaving);
            SetSubState(1);
            break;
        case 1:
            if (stateTimer.IsAfter(6)) SetSubState(2);
            break;
        case 2:
            mainCursor.SavePrevious();
            if (menu::MovePressed(kButtonUp)) mainCursor.Prev();
            if (menu::MovePressed(kButtonDown)) mainCursor.Next();
            if (mainCursor.Changed()) menu::PlaySound(menu::kSoundMove);
            if (menu::Cancel()) {
                SetSubState(4);
                menu::PlaySound(menu::kSoundCancel);
            } else if (menu::Confirm()) {
                selectedReplay = mainCursor.GetCurrent();
                if (g_replay != nullptr) g_replay->SetDateAndStage();
                nameEntry.Begin(LastName().c_str());
                menu::PlaySound(menu::kSoundConfirm);
                SetSubState(3);
            }
            break;
        case 3: {
            const NameEntryInf::Result r = nameEntry.Step();
            if (r == NameEntryInf::Result::CancelOnEmpty) {
                SetSubState(2);
                break;
            }
            if (r != NameEntryInf::Result::Done) break;
            const std::string file = replaylist::SlotFile(selectedReplay + 1);
            // A replay that cannot be written keeps the slot's old file and says so.
            if (g_replay == nullptr || g_replay->Save(file.c_str(), true, nameEntry.Name()) != 0) {
                menu::PlaySound(menu::kSoundRefused);
                g_log.Printf("replay : %s not saved\r\n", file.c_str());
                break;
            }
            menu::PlaySound(menu::kSoundSaved);
            replays.Set(selectedReplay, replaylist::Load(file));
            StoreLastName(nameEntry.Name());
            SetSubState(2);
            break;
        }
        case 4:
            if (stateTimer.IsBefore(6)) break;
            CloseSprite(kSpriteSaving);
            CloseBackdrop();
            SetState(kMainMenu);
            mainCursor.Pop();
            ReplayInf::Delete();
            StartTitleMusic();
            for (int i = 0; i < replaylist::kSlots; ++i) replays.Set(i, nullptr);
            break;
        default: break;
    }
}

void TitleInf::DrawReplaySave() {
    if (g_ascii == nullptr) return;
    if (subState == 2) {
        for (int row = 0; row < replaylist::kSlots; ++row) {
            const auto entry = replays.Get(row);
            g_ascii->SetColor(mainCursor.IsCurrent(row) ? kRowCurrent : kRowOther);
            g_ascii->Printf(
                {kRowsX, 80.0f + 15.0f * row, 0.0f}, "%s",
                replaylist::Row(row + 1, entry.get(), replaylist::RowKind::kNumbered).c_str());
        }
    } else if (subState == 3 && g_replay != nullptr) {
        const float from = 80.0f + 15.0f * selectedReplay;
        const float t = stateTimer.IsBefore(10) ? stateTimer.current / 10.0f : 1.0f;
        g_ascii->SetColor(kRowCurrent);
        const std::string row = replaylist::SavingRow(selectedReplay + 1, g_replay->HeaderToSave(),
                                                      replaylist::RowKind::kNumbered);
        g_ascii->Printf({kRowsX, from + (240.0f - from) * t, 0.0f}, "%s", row.c_str());
        if (!stateTimer.IsBefore(10)) nameEntry.Draw({kSavingNameX, 240.0f, 0.0f}, kNameGrid);
    }
    g_ascii->SetColor(0xFFFFFFFF);
}
