// Dialogue: the stage's dialogue file, checked whole when it is loaded, and
// the runner of one of its scripts (portraits, text lines, speech balloons,
// key waits and skips, music cues). The side panel owns both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mathutil.h"
#include "core/timer.h"
#include "sprite/sprtlib.h"

// A dialogue file in memory. Load refuses the whole file unless its table
// stops before the lowest script offset, every instruction of every script
// lies inside the file, every script ends in opcode 0, and every text decodes
// to at most 255 bytes within its own size.
class MsgFileInf {
  public:
    bool Load(std::vector<uint8_t> bytes, std::string* error = nullptr);
    void Clear() { bytes_.clear(), offsets_.clear(); }
    bool IsLoaded() const { return !offsets_.empty(); }
    int ScriptCount() const { return static_cast<int>(offsets_.size()); }
    // Byte offset of script n's first instruction; -1 outside the table.
    long ScriptOffset(int n) const;
    const uint8_t* Data() const { return bytes_.data(); }
    size_t Size() const { return bytes_.size(); }

  private:
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> offsets_;
};

// What the runner does outside its own sprites. Defaults reach the program's
// modules; tests replace single entries.
struct MsgHooks {
    // A job for the text printer's next calculation step.
    std::function<void(std::function<void()>)> postJob;
    // Prints text into a line sprite's texture; `done` runs once it is there.
    std::function<void(SprtInf* line, uint32_t colour, uint32_t shadow, int font, int x, int y,
                       std::function<void()> done, const std::string& text)>
        print;
    std::function<void(int id)> playSE;
    std::function<void(int track, int heardIndex)> bgmPlay;
    std::function<void(float seconds)> bgmFadeOut;
    std::function<void()> stageClear;
    // Bullets and lasers cancelled, unprotected enemies killed (side 0).
    std::function<void()> clearPlay;
};
MsgHooks& msgHooks();
// The program's defaults.
MsgHooks MsgProgramHooks();

class MsgInf {
  public:
    static constexpr int kPortraits = 4;
    static constexpr int kLines = 4;  // line 1, line 2, placed line 1, placed line 2
    static constexpr int kLineScript = 20;
    static constexpr int kPlacedLineScript = 21;
    static constexpr int kBalloonScript = 270;
    static constexpr int kAnchorScript = 166;
    static constexpr int kSkipHoldFrames = 20;
    static constexpr uint32_t kShot = 0x1;
    static constexpr uint32_t kConfirm = 0x80001;
    enum : uint32_t {
        kFlagSkippable = 1u << 0,
        kFlagSerif = 1u << 1,
        kStyleShift = 2,
        kStyleMask = 15u << kStyleShift,
        kFlagSkipArmed = 1u << 6,
    };
    static constexpr int kFontLine = 11;
    static constexpr int kFontSerif = 13;
    static constexpr int kFontPlain = 4;
    static constexpr int kFontPlaced = 18;
    static constexpr uint32_t kBalloonShadow = 0x20FFFFFFu;

    // Runs script n of the file (which must outlive the runner); the file's
    // own check has made every instruction safe to walk.
    MsgInf(const MsgFileInf& file, int scriptNo);
    ~MsgInf();
    MsgInf(const MsgInf&) = delete;
    MsgInf& operator=(const MsgInf&) = delete;

    // One frame: 1 when the script has ended (the owner deletes the runner).
    int Calc();
    // The interpreter's frame: -1 once opcode 0 ran.
    int Anim();
    void Show();
    void Hide();

    void CreateBalloon(float x, float y, float width, int styleNo);
    void SetBalloonWidth(float width);
    void DeleteBalloon() { balloon.Delete(); }
    // Where the lines sit by the balloon's anchor; `nudge` is the speaker
    // 1 and 2 correction (6 for the frame step, 8 for the lines' callback).
    bool LinePlace(FVector* out, float nudge);
    static int TextLineCallback(SprtInf* sprite);

    int scriptNo = 0;
    Timer age{};
    Timer clock{};
    Timer waitTimer{};
    SprtID leftPortraits[kPortraits] = {};
    SprtID rightPortraits[kPortraits] = {};
    SprtID lineSprites[kLines] = {};
    SprtID bossSprite{};
    SprtID balloon{};
    size_t ip = 0;  // offset of the current instruction in the file
    uint32_t flags = 0;
    int lineCount = 0;
    int speaker = 0;
    uint32_t textColours[4] = {};
    FVector balloonPos{384.0f, 640.0f, 0.0f};
    float balloonWidth = 320.0f;
    int balloonStyleNo = 0;

    int Style() const { return static_cast<int>((flags & kStyleMask) >> kStyleShift); }

  private:
    enum class Step { Next, Hold, EndFrame, End };
    Step Execute();
    void LineReset();
    void SetLinesOffsetY(float y);
    void LightPortraits(SprtID* lit, int index, SprtID* other);
    void BalloonLine(const std::string& text);
    void PostPrint(int line, int font, uint32_t colour, uint32_t shadow, int x, int y,
                   std::string text, int completion);
    void PlaceLines();
    int Arg(int i) const;
    float ArgF(int i) const;

    const MsgFileInf& file_;
    // Print jobs hold a weak reference: a job whose runner has gone is dropped.
    std::shared_ptr<MsgInf*> self_;
};

// The runner the side panel holds, or null (the line sprites' callback asks).
MsgInf* msgActive();
