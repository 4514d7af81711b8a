/*
 * Checks and stores dialogue files, then interprets one script of a file frame by frame. Calc
 * calls Anim, which runs through Execute the instructions whose time the clock has reached and
 * then places the text lines by the balloon. Text is not drawn directly: PostPrint queues a job
 * that later reads the runner's current sprite, font flag and speaker, and drops itself if the
 * runner is gone. Everything outside the runner's own sprites, such as sound, music and printing,
 * mostly goes through the replaceable hooks. The instruction walk has no bounds checks of its own
 * and relies on the ones made by Load.
 */
#include "game/msg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/soundmgr.h"
#include "enemy/enemyctl.h"
#include "game/front.h"
#include "game/gamestate.h"
#include "game/msg_format.h"
#include "game/stage.h"
#include "game/stageclear.h"
#include "player/player.h"
#include "sprite/ascii.h"

// ---------------------------------------------------------------------------
// The file

bool MsgFileInf::Load(std::vector<uint8_t> bytes, std::string* error) {
    // The old file goes first, so a refused load leaves the object unloaded instead of keeping the
    // earlier scripts.
    Clear();
    auto fail = [&](const char* why) {
        if (error != nullptr) *error = why;
        return false;
    };
    const size_t size = bytes.size();
    if (size < msgfmt::kEntrySize) return fail("no script table");
    // The table runs up to the lowest offset any of its entries names.
    std::vector<uint32_t> offsets;
    size_t lowest = size;
    // The table has no stored length, so the end moves down as entries are read. With entry size E
    // and a first offset of 3E, entries 0, 1 and 2 are read and the loop stops, because entry 3
    // would end at 4E.
    for (size_t e = 0; (e + 1) * msgfmt::kEntrySize <= lowest; ++e) {
        const uint32_t offset = msgfmt::Read32(&bytes[e * msgfmt::kEntrySize + 4]);
        if (offset >= size) return fail("script offset outside the file");
        offsets.push_back(offset);
        lowest = std::min<size_t>(lowest, offset);
    }
    if (offsets.empty()) return fail("no script table");
    for (uint32_t offset : offsets) {
        // A late entry can lower the limit beneath entries already read. If the offsets are 3E, 3E
        // and E, three entries were taken, and E is less than 3E, so the file is refused.
        if (offset < offsets.size() * msgfmt::kEntrySize) return fail("script inside the table");
        size_t ip = offset;
        for (;;) {
            // The header must fit before its opcode and size bytes can be read; the argument bytes
            // are then checked separately.
            if (ip + msgfmt::kHeaderSize > size) return fail("script runs past the file");
            const uint8_t op = bytes[ip + 2];
            const size_t argSize = bytes[ip + 3];
            if (ip + msgfmt::kHeaderSize + argSize > size) return fail("instruction past the file");
            if (msgfmt::IsTextOp(op) &&
                msgfmt::DecodedLength(&bytes[ip + msgfmt::kHeaderSize], argSize) < 0)
                return fail("text without its end");
            if (op == msgfmt::kEnd) break;
            ip += msgfmt::kHeaderSize + argSize;
        }
    }
    // The members change only after every script has passed, so IsLoaded is true only for a fully
    // checked file.
    bytes_ = std::move(bytes);
    offsets_ = std::move(offsets);
    return true;
}

long MsgFileInf::ScriptOffset(int n) const {
    if (n < 0 || n >= ScriptCount()) return -1;
    return static_cast<long>(offsets_[static_cast<size_t>(n)]);
}

// ---------------------------------------------------------------------------
// Hooks

MsgHooks MsgProgramHooks() {
    MsgHooks h;
    h.postJob = [](std::function<void()> job) {
        if (g_ascii != nullptr) g_ascii->PostJob(std::move(job));
    };
    h.print = [](SprtInf* line, uint32_t colour, uint32_t shadow, int font, int x, int /*y*/,
                 std::function<void()> done, const std::string& text) {
        if (g_sprtCtrl == nullptr) return;
        // The text is passed as an argument to "%s", so a percent sign in the dialogue is not
        // taken as a format. The hook's y is not used; 0 is passed in its place.
        g_sprtCtrl->TextPrintf(nullptr, line, colour, shadow, font, x, 0, nullptr, std::move(done),
                               "%s", text.c_str());
    };
    h.playSE = [](int id) { g_soundManager.PlaySE(id, 0); };
    h.bgmPlay = [](int track, int heard) { g_mother.BgmPlay(track, heard); };
    h.bgmFadeOut = [](float seconds) { g_mother.BgmFadeOut(seconds); };
    h.stageClear = [] { StageClearInf::Create(); };
    h.clearPlay = [] {
        if (BulletInf* b = gameGetBullets(0)) b->CancelAll(0);
        if (LaserInf* l = gameGetLaser(0)) l->CancelAll(0, false);
        if (EnemyCtrlInf* e = gameGetEnemyCtrl(0)) e->KillAll();
    };
    return h;
}

MsgHooks& msgHooks() {
    // Built on the first call and shared afterwards; callers get a reference, so a replaced entry
    // stays in force for later calls.
    static MsgHooks hooks = MsgProgramHooks();
    return hooks;
}

MsgInf* msgActive() {
    FrontInf* front = FrontInf::GetInstance();
    return front != nullptr ? front->GetMsg() : nullptr;
}

// ---------------------------------------------------------------------------
// The runner

namespace {

constexpr int kClearSpaces = 69;

SprtGroupInf* TextGroup() {
    return g_sprtCtrl != nullptr ? g_sprtCtrl->Group(AsciiInf::kTextAnmSlot) : nullptr;
}

uint32_t ShotHeldFrames(const InputStateInf* in) {
    // The count is used only while the shot button is down, so letting go stops a skip at once.
    return in != nullptr && (in->gameHeld & MsgInf::kShot) ? in->gameHoldCount[0] : 0;
}

int MainStone() {
    return g_gameState.stats.status[0].GetShotType();
}

// Boss record i of the current row; null outside 0..1.
const StageBossInf* BossRecord(int i) {
    if (i < 0 || i > 1) return nullptr;
    return &stageCurrentRow()->bosses[i];
}

// A sprite of an enemy script's animation file; nothing for an index the
// enemy scripts have not loaded (-1 included).
SprtID CreateEnemySprite(int anm, int script) {
    SprtID id{};
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    if (ctrl == nullptr || anm < 0 || anm >= EnemyCtrlInf::kAnmTableSize) return id;
    if (SprtGroupInf* group = ctrl->GetAnmGroup(anm)) group->CreateSprt(&id, nullptr, script, -1);
    return id;
}

// "|x,y,text": false (print the line plainly) unless both numbers and both
// commas are there.
bool ParsePlaced(const std::string& t, int* x, int* y, std::string* rest) {
    // For example, "|-40,12,Hi, you" gives x -40, y 12 and the rest "Hi, you": only the first two
    // commas separate. On failure x may already be written, but rest is not.
    if (t.empty() || t[0] != '|') return false;
    size_t i = 1;
    auto number = [&](int* out) {
        bool negative = false;
        if (i < t.size() && t[i] == '-') negative = true, ++i;
        const size_t start = i;
        long v = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            // Capping after every digit keeps a long number from overflowing: 999999 becomes
            // 100000, and further digits leave it there.
            v = std::min(v * 10 + (t[i] - '0'), 100000L);
            ++i;
        }
        // At least one digit is needed, so a lone minus sign or an empty field makes the whole
        // line plain text.
        if (i == start) return false;
        *out = static_cast<int>(negative ? -v : v);
        return true;
    };
    if (!number(x) || i >= t.size() || t[i] != ',') return false;
    ++i;
    if (!number(y) || i >= t.size() || t[i] != ',') return false;
    *rest = t.substr(i + 1);
    return true;
}

}  // namespace

MsgInf::MsgInf(const MsgFileInf& file, int n)
    : scriptNo(n), file_(file), self_(std::make_shared<MsgInf*>(this)) {
    const long offset = file.ScriptOffset(n);
    ip = offset >= 0 ? static_cast<size_t>(offset) : 0;
    if (SprtGroupInf* text = TextGroup()) {
        for (int i = 0; i < kLines; ++i)
            text->CreateSprt(&lineSprites[i], "text", i < 2 ? kLineScript : kPlacedLineScript, -1);
    }
    lineSprites[1].InterruptLevel(0);
    lineSprites[3].InterruptLevel(0);
    // The callback is static and has no link to this runner; it finds the runner through msgActive
    // when it is called.
    for (SprtID& line : lineSprites) line.SetCallback(&MsgInf::TextLineCallback);
    if (msgHooks().clearPlay) msgHooks().clearPlay();
}

MsgInf::~MsgInf() {
    // Portraits sent off by a leave command are no longer in these arrays, so they are not deleted
    // here. Print jobs still queued find their weak reference expired once self_ is destroyed.
    for (SprtID& p : leftPortraits) p.Delete();
    for (SprtID& p : rightPortraits) p.Delete();
    for (SprtID& l : lineSprites) l.Delete();
    bossSprite.Delete();
    balloon.Delete();
}

int MsgInf::Calc() {
    // Anim's -1 becomes 1 for the owner, and age does not count the frame in which the script
    // ends.
    if (Anim() != 0) return 1;
    age.Tick();
    return 0;
}

int MsgInf::Arg(int i) const {
    const size_t size = file_.Data()[ip + 3];
    // An argument not wholly inside the instruction reads as 0. With size 4, Arg(0) needs 4 bytes
    // and is read, while Arg(1) needs 8 and gives 0.
    if (static_cast<size_t>(4 * (i + 1)) > size) return 0;
    return static_cast<int32_t>(msgfmt::Read32(file_.Data() + ip + 4 + 4 * i));
}

float MsgInf::ArgF(int i) const {
    const uint32_t bits = static_cast<uint32_t>(Arg(i));
    float f;
    // The file stores the float's bit pattern, so the bits are copied, not converted; a missing
    // argument gives 0.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int MsgInf::Anim() {
    const InputStateInf* in = inputPlayerState();
    // Skipping needs a press made while this script runs, so a button held since before the
    // dialogue does not skip it. The flag stays set for the rest of the script.
    if (in != nullptr && (in->gamePressed & kShot)) flags |= kFlagSkipArmed;
    const uint8_t* data = file_.Data();
    if ((flags & kFlagSkippable) && (flags & kFlagSkipArmed) &&
        ShotHeldFrames(in) >= kSkipHoldFrames)
        clock.Set(msgfmt::Read16(data + ip));
    bool held = false;
    // Several instructions can run in one frame as long as their times are due. Each leaves ip at
    // the next header, and the loop relies on opcode 0, a hold, a yield or a later time to stop
    // it.
    while (clock.current >= msgfmt::Read16(data + ip)) {
        const Step step = Execute();
        if (step == Step::End) return -1;
        if (step == Step::EndFrame) return 0;
        if (step == Step::Hold) {
            held = true;
            break;
        }
        ip += msgfmt::kHeaderSize + data[ip + 3];
    }
    // The clock stands still during a key wait, so the instructions after it keep their distance
    // in time however long the player takes.
    if (!held) clock.Tick();
    // Runs during a hold too, so the lines keep following the anchor while the script waits. A
    // yield returns earlier and skips both this and the tick.
    PlaceLines();
    return 0;
}

void MsgInf::LineReset() {
    SetLinesOffsetY(0.0f);
    lineCount = 0;
    flags &= ~kFlagSerif;
}

void MsgInf::SetLinesOffsetY(float y) {
    for (SprtID& l : lineSprites)
        if (SprtInf* s = l.GetSprt()) s->scriptOffset.y = y;
}

void MsgInf::LightPortraits(SprtID* lit, int index, SprtID* other) {
    for (int k = 0; k < kPortraits; ++k) other[k].InterruptNow(3);
    // An index that matches no portrait, such as the -1 of kSpeakNone, sends interrupt 3 to this
    // whole side as well.
    for (int k = 0; k < kPortraits; ++k) lit[k].InterruptNow(k == index ? 2 : 3);
}

MsgInf::Step MsgInf::Execute() {
    const uint8_t* data = file_.Data();
    const int op = data[ip + 2];
    const size_t size = data[ip + 3];
    MsgHooks& h = msgHooks();
    switch (op) {
        case msgfmt::kEnd:
            return Step::End;
        case msgfmt::kLeftEnter: {
            const int i = Arg(0);
            // Left slot 0 is the player's portrait, taken from the player's own animation. Of the
            // other indices only 1 has a boss record; the rest do nothing.
            if (i == 0) {
                PlayerInf* player = gameGetPlayer(0);
                SprtGroupInf* group = player != nullptr ? player->GetAnm() : nullptr;
                if (group != nullptr) {
                    leftPortraits[0].Delete();
                    const int script = g_gameState.GetChara() == 0 ? 66 : 77;
                    group->CreateSprt(&leftPortraits[0], nullptr, script, -1);
                    // Integer division pairs the shot types: 0 and 1 give level 10, 2 and 3 give
                    // level 20.
                    leftPortraits[0].InterruptLevel(10 + 10 * (MainStone() / 2));
                }
            } else if (const StageBossInf* r = BossRecord(i)) {
                leftPortraits[i].Delete();
                leftPortraits[i] = CreateEnemySprite(r->msgAnm2, r->msgScript2);
            }
            break;
        }
        case msgfmt::kRightEnter:
        case msgfmt::kRightEnter1: {
            const int i = op == msgfmt::kRightEnter1 ? 1 : Arg(0);
            if (const StageBossInf* r = BossRecord(i)) {
                rightPortraits[i].Delete();
                rightPortraits[i] = CreateEnemySprite(r->msgAnm2, r->msgScript2);
            }
            break;
        }
        case msgfmt::kLeftLeave:
        case msgfmt::kRightLeave: {
            const int i = Arg(0);
            if (!InRange(i, kPortraits)) break;
            SprtID* side = op == msgfmt::kLeftLeave ? leftPortraits : rightPortraits;
            side[i].Interrupt(1);
            // The handle is dropped without deleting the sprite, which lets the sprite act on
            // interrupt 1 while later commands can no longer reach it. The slot is free for a new
            // portrait.
            side[i] = SprtID{};
            if (op == msgfmt::kRightLeave) bossSprite.Interrupt(1);
            break;
        }
        case msgfmt::kClearText:
            for (int l = 0; l < kLines; ++l) {
                // A run of spaces overwrites the old text. Completion -1 adds no interrupt when
                // the print is done, so the blank line is not brought up again.
                PostPrint(l, l < 2 ? kFontLine : kFontPlaced, 0, kBalloonShadow, 0, 0,
                          std::string(kClearSpaces, ' '), -1);
                lineSprites[l].Interrupt(1);
            }
            DeleteBalloon();
            break;
        case msgfmt::kSpeakLeft:
        case msgfmt::kSpeakRight:
            if (op == msgfmt::kSpeakLeft) {
                LightPortraits(leftPortraits, Arg(0), rightPortraits);
            } else {
                LightPortraits(rightPortraits, Arg(0), leftPortraits);
            }
            speaker = op == msgfmt::kSpeakLeft ? 0 : 1;
            LineReset();
            break;
        case msgfmt::kSpeakNone:
            LightPortraits(leftPortraits, -1, rightPortraits);
            speaker = 2;
            LineReset();
            break;
        case msgfmt::kSetSkippable:
            // The argument is a single byte, not a 32-bit word, hence the size test. Its lowest
            // bit lands directly on kFlagSkippable, which is bit 0.
            if (size >= 1) flags = (flags & ~kFlagSkippable) | (data[ip + 4] & 1u);
            break;
        case msgfmt::kWaitKey: {
            // This instruction runs again on every held frame, so the count is loaded only when
            // the timer is at rest. With an argument of 3 and steps of one, the timer reads 2 and
            // holds, 1 and holds, then 0 and goes on.
            if (waitTimer.current <= 0) waitTimer.Set(Arg(0));
            waitTimer.Dec();
            const InputStateInf* in = inputPlayerState();
            const bool pressed = in != nullptr && (in->gamePressed & kConfirm);
            if (pressed || waitTimer.current <= 0) {
                // The sound marks a key press or a wait that ran out; passing through by holding
                // shot stays silent.
                if (h.playSE) h.playSE(0);
            } else if (!((flags & kFlagSkippable) && (flags & kFlagSkipArmed) &&
                         ShotHeldFrames(in) >= kSkipHoldFrames)) {
                return Step::Hold;
            }
            // A press can leave part of the count, which would shorten the next wait if it were
            // not cleared.
            waitTimer.Set(0);
            // The next balloon line counts as the first again, so it starts a new balloon width.
            lineCount = 0;
            break;
        }
        case msgfmt::kLeftFace:
        case msgfmt::kRightFace: {
            const int i = Arg(1);
            if (!InRange(i, kPortraits)) break;
            if (op == msgfmt::kLeftFace) {
                // The left side adds the shot type's step as well: face 2 with shot type 3 gives
                // 10 + 2 + 10 = 22. The right side would use 12.
                leftPortraits[i].InterruptLevel(10 + Arg(0) + 10 * (MainStone() / 2));
            } else {
                rightPortraits[i].InterruptLevel(10 + Arg(0));
            }
            break;
        }
        case msgfmt::kLine1:
        case msgfmt::kLine2:
            // The font follows the serif bit as it is when the job runs (-2).
            PostPrint(op == msgfmt::kLine1 ? 0 : 1, -2, 0, 0, 0, 0,
                      msgfmt::DecodeText(data + ip + 4, size), 0);
            break;
        case msgfmt::kBalloonLine:
            BalloonLine(msgfmt::DecodeText(data + ip + 4, size));
            break;
        case msgfmt::kClearTextNow:
            DeleteBalloon();
            for (int l = 0; l < kLines; ++l)
                PostPrint(l, l < 2 ? kFontLine : kFontPlaced, 1, kBalloonShadow, 0, 0,
                          std::string(kClearSpaces, ' '), -1);
            // Acts at once on all four lines, whereas kClearText sends interrupt 1 through the
            // ordinary call.
            for (SprtID& l : lineSprites) l.InterruptNow(3);
            break;
        case msgfmt::kBossMusic: {
            const StageRowInf* row = stageCurrentRow();
            if (h.bgmPlay) h.bgmPlay(1, row->bossMusicNumber);
            if (FrontInf* front = FrontInf::GetInstance()) front->ShowMusicTitle(2);
            // The stage's every-frame counter, which the replays' seek reads too.
            g_gameState.stats.SetStageFrames(0);
            break;
        }
        case msgfmt::kBossEnter:
            if (const StageBossInf* r = BossRecord(Arg(0))) {
                bossSprite.Delete();
                // Uses the record's first animation and script pair; the portraits use the second.
                // If the animation is not loaded, the handle stays empty but the name is still
                // shown.
                bossSprite = CreateEnemySprite(r->msgAnm, r->msgScript);
                if (FrontInf* front = FrontInf::GetInstance()) front->ShowBossName();
            }
            break;
        case msgfmt::kStageClear:
            if (h.stageClear) h.stageClear();
            break;
        case msgfmt::kMusicFade:
        case msgfmt::kMusicFadeTime:
            if (h.bgmFadeOut) h.bgmFadeOut(op == msgfmt::kMusicFade ? 2.0f : ArgF(0));
            break;
        case msgfmt::kLeftAll7:
        case msgfmt::kRightAll7: {
            SprtID* side = op == msgfmt::kLeftAll7 ? leftPortraits : rightPortraits;
            side[0].Interrupt(7);
            side[1].Interrupt(7);
            break;
        }
        case msgfmt::kTextOffsetY:
            SetLinesOffsetY(static_cast<float>(Arg(0)));
            break;
        case msgfmt::kSerifOn:
            flags |= kFlagSerif;
            break;
        case msgfmt::kBalloonPos:
            // Script coordinates are half the size of the stored ones: the default position 384,
            // 640 corresponds to arguments 192 and 320.
            balloonPos.x = ArgF(0) * 2.0f;
            balloonPos.y = ArgF(1) * 2.0f;
            break;
        case msgfmt::kBalloonStyle:
            // Only four bits are kept, so 17 is stored as style 1, and the other flags are
            // untouched.
            flags = (flags & ~kStyleMask) | ((static_cast<uint32_t>(Arg(0)) & 15u) << kStyleShift);
            break;
        case msgfmt::kSetSpeaker: {
            // Speakers index the colours and the balloon styles: others are ignored.
            const int s = Arg(0);
            if (s >= 0 && s <= 2) speaker = s;
            // The reset also happens when the speaker number was ignored.
            LineReset();
            break;
        }
        case msgfmt::kDim:
        case msgfmt::kLight: {
            const int i = Arg(1);
            if (!InRange(i, kPortraits)) break;
            SprtID* side = Arg(0) == 0 ? leftPortraits : rightPortraits;
            side[i].InterruptNow(op == msgfmt::kDim ? 3 : 2);
            break;
        }
        case msgfmt::kBanner:
            if (FrontInf* front = FrontInf::GetInstance()) front->ShowMsgBanner();
            break;
        case msgfmt::kYield:
            // Anim returns on EndFrame before its own advance, so ip must move here, or the same
            // yield would run again every frame.
            ip += msgfmt::kHeaderSize + size;
            return Step::EndFrame;
        default:
            // An unknown opcode has no effect and is stepped over by its size byte.
            break;
    }
    return Step::Next;
}

void MsgInf::BalloonLine(const std::string& text) {
    if (lineCount == 0) {
        balloonWidth = 0.0f;
        // The first line of a new balloon puts away whatever text the earlier one left on the line
        // sprites.
        for (SprtID& l : lineSprites) l.InterruptNow(3);
    }
    int x = 0, y = 0;
    std::string placed;
    if (ParsePlaced(text, &x, &y, &placed)) {
        // Placed text uses sprites 2 and 3, makes no balloon and returns without changing
        // lineCount, so it does not take up a line of the balloon.
        PostPrint(lineCount == 0 ? 2 : 3, kFontPlaced, 0, kBalloonShadow, x, y, std::move(placed),
                  1);
        return;
    }
    const int length = static_cast<int>(text.size());
    // Every two bytes count as one 16-unit cell. A text of 20 bytes gives (160 - 24) * 2 = 272,
    // and 21 bytes give the same. Very short text comes out negative, and the maximum below lifts
    // it to at least 0.
    const float w = static_cast<float>(((length / 2) * 16 - 24) * 2);
    balloonWidth = std::max(balloonWidth, w);
    // The balloon is rebuilt for each line, so a longer second line widens it and a shorter one
    // keeps the width. Style 2, speaker 1 on the second line gives 6 + 1 + 24 = 31, and
    // CreateBalloon adds kBalloonScript to reach script 301.
    CreateBalloon(balloonPos.x, balloonPos.y, balloonWidth,
                  Style() * 3 + speaker + (lineCount == 1 ? 24 : 0));
    // Must follow CreateBalloon, since it replaces the plain width given to the new children with
    // one 16 units larger.
    SetBalloonWidth(balloonWidth);
    // Font -1: serif or the line font, by the serif bit when the job runs.
    PostPrint(lineCount, -1, 1, kBalloonShadow, 0, 0, text, lineCount == 1 ? 2 : 1);
    lineSprites[0].SetOffset(balloonPos);
    if (speaker != 0) {
        for (int l = 1; l < kLines; ++l) lineSprites[l].SetOffset(balloonPos);
    }
    // Set now so the next line goes to sprite 1; that line's completion 2 sets it back to 0 only
    // after its print is done.
    if (lineCount == 0) lineCount = 1;
}

// font: >= 0 as given; -1 serif or the line font, -2 serif or the plain font.
// colour: 0 black, 1 the speaker's colour when the job runs. completion: -1
// none, 0 interrupt 2 on the line, 1 the same at once, 2 at once and the
// balloon's next line starts a new one.
void MsgInf::PostPrint(int line, int font, uint32_t colour, uint32_t shadow, int x, int y,
                       std::string text, int completion) {
    MsgHooks& h = msgHooks();
    if (!h.postJob) return;
    // The job runs after this call returns and may outlive the runner, so it holds no owning
    // pointer; self_ expires together with the runner.
    std::weak_ptr<MsgInf*> weak = self_;
    const bool placed = line >= 2;
    h.postJob([weak, line, font, colour, shadow, x, y, text = std::move(text), completion, placed] {
        std::shared_ptr<MsgInf*> alive = weak.lock();
        if (!alive) return;
        MsgInf* m = *alive;
        // The sprite is looked up when the job runs, because it may have been removed since the
        // job was queued.
        SprtInf* sprite = m->lineSprites[line].GetSprt();
        if (sprite == nullptr) return;
        // Flag and speaker are read here, not when queued, so a serif or speaker instruction run
        // in between still affects this text.
        const bool serif = m->flags & kFlagSerif;
        int f = font;
        if (font == -1) f = serif ? kFontSerif : kFontLine;
        if (font == -2) f = serif ? kFontSerif : kFontPlain;
        const uint32_t c = colour == 0 ? 0u : m->textColours[m->speaker & 3];
        std::function<void()> done;
        if (completion >= 0) {
            done = [weak, line, completion] {
                // The print may finish later than this job, so the runner has to be checked a
                // second time.
                std::shared_ptr<MsgInf*> still = weak.lock();
                if (!still) return;
                MsgInf* r = *still;
                if (completion == 0) {
                    r->lineSprites[line].Interrupt(2);
                } else {
                    r->lineSprites[line].InterruptNow(2);
                }
                if (completion == 2) r->lineCount = 0;
            };
        }
        if (msgHooks().print) msgHooks().print(sprite, c, shadow, f, x, y, std::move(done), text);
        // Placed lines take the balloon position as their base; blanking prints, with completion
        // -1, leave the sprite where it is.
        if (placed && completion >= 0) m->lineSprites[line].SetOffset(m->balloonPos);
    });
}

void MsgInf::CreateBalloon(float x, float y, float width, int styleNo) {
    // Only one balloon is held at a time, and the old one goes even if no new one can be made.
    DeleteBalloon();
    FrontInf* front = FrontInf::GetInstance();
    SprtGroupInf* group = front != nullptr ? front->GetAnm() : nullptr;
    if (group != nullptr) {
        const FVector pos{x, y, 0.0f};
        group->CreateSprite(&balloon, "fronttr", styleNo + kBalloonScript, &pos, 0.0f, -1);
    }
    for (int i = 0;; ++i) {
        SprtInf* c = balloon.FindChild(-1, i);
        if (c == nullptr) break;
        // The width is handed to each child through its first float variable; the children are
        // walked by index until none is found.
        c->fvars[0] = width;
    }
    // LinePlace derives the anchor's script from this number, so it must match the balloon just
    // made.
    balloonStyleNo = styleNo;
}

void MsgInf::SetBalloonWidth(float width) {
    for (int i = 0;; ++i) {
        SprtInf* c = balloon.FindChild(-1, i);
        if (c == nullptr) break;
        c->fvars[0] = width + 16.0f;
    }
}

bool MsgInf::LinePlace(FVector* out, float nudge) {
    // The anchor is the child whose script is the style number plus 166, so style 31 looks for
    // 197. Without it the output is left unwritten and false is returned.
    SprtInf* anchor = balloon.FindChild(balloonStyleNo + kAnchorScript, 0);
    if (anchor == nullptr) return false;
    FVector p;
    anchor->GetWorldPos(p);
    // The lines are placed in half units.
    p = g_app.Space().UnitsOf(p, LayoutUnit::Half);
    const float sx = anchor->GetScaleX();
    switch (speaker) {
        case 0:
            p.x -= 36.0f;
            break;
        case 1:
            // The shift grows with the anchor's horizontal scale while that is below 1. At scale
            // 0.5 and nudge 6 it is 0.625 * 32 - 6 = 14; from scale 1 on it stays at 26.
            p.x += sx < 1.0f ? (sx + 0.125f) * 32.0f - nudge : 32.0f - nudge;
            break;
        default:
            // The third speaker shifts by half as much per unit of scale and has no upper limit:
            // scale 1 with nudge 6 gives 18 - 6 = 12.
            p.x += (sx + 0.125f) * 16.0f - nudge;
            break;
    }
    *out = p;
    return true;
}

void MsgInf::PlaceLines() {
    FVector p;
    // With no anchor the lines keep the offsets they were last given, such as those set by
    // BalloonLine.
    if (!LinePlace(&p, 6.0f)) return;
    static constexpr int kOrder[kLines] = {0, 2, 1, 3};
    for (int l : kOrder) lineSprites[l].SetOffset(p);
}

int MsgInf::TextLineCallback(SprtInf* sprite) {
    MsgInf* m = msgActive();
    FVector p;
    // Only the calling sprite is moved. The active runner may be null, for instance before the
    // panel holds it, and then nothing changes.
    if (m != nullptr && sprite != nullptr && m->LinePlace(&p, 8.0f)) sprite->SetOffset(p);
    return 0;
}

void MsgInf::Show() {
    // Show and Hide cover the same set of sprites and leave the script's clock and position alone,
    // so hiding does not pause the dialogue.
    for (SprtID& p : leftPortraits) p.Show();
    for (SprtID& p : rightPortraits) p.Show();
    for (SprtID& l : lineSprites) l.Show();
    bossSprite.Show();
    balloon.Show();
}

void MsgInf::Hide() {
    for (SprtID& p : leftPortraits) p.Hide();
    for (SprtID& p : rightPortraits) p.Hide();
    for (SprtID& l : lineSprites) l.Hide();
    bossSprite.Hide();
    balloon.Hide();
}
