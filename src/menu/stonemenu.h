// The stone equipment menu and the stone gauge panel: one task, made once at
// start-up for side 0 and kept for the run. On the title's stone screen it is
// a pyramid of the four stone positions in which the player picks the stones
// of the chosen character (each change saved to the score data at once and
// the stone weapons rebuilt for a preview); during play it is the side
// panel's charge and stone-enemy gauge. It also keeps the stone texts.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "menu/menucursor.h"
#include "menu/stonetext.h"
#include "sprite/sprtlib.h"

struct GameSideInf;
struct LoadingModuleRow;
struct GameModuleRow;

class StoneMenuInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 27;
    static constexpr int kDrawPriority = 55;
    static constexpr int kAnmSlot = 24;
    static constexpr const char* kAnmFile = "stone.anm";
    static constexpr const char* kTextFile = "stonetext.txt";
    static constexpr int kEffectPyramid = 12;
    static constexpr int kEffectWindow = 13;
    static constexpr int kEffectGaugeLine = 14;
    static constexpr int kTitleScript = 1;
    static constexpr int kHighlightScript = 15;  // + item, and + item + 4
    static constexpr int kMarkerScript = 26;
    static constexpr int kAnchorScript = 27;
    static constexpr int kBoxScript = 30;
    static constexpr int kPanelScript = 31;
    // Gauge panel children.
    static constexpr int kChildFrame = 0x20;
    static constexpr int kChildCharge = 0x21;
    static constexpr int kChildEnemy = 0x22;
    static constexpr int kChildChargeBack = 0x23;
    static constexpr int kChildEnemyBack = 0x24;

    enum Display : int { kHidden = 0, kMenuOpen = 1, kPanelShown = 2, kConfirmed = 3 };
    enum State : int {
        kIdle = 0,
        kMenuWait = 1,
        kPositions = 3,
        kStoneList = 4,
        kLeaving = 5,
        kPanelWait = 6,
        kPanel = 7,
        kTitleSprite = 8,
    };

    // Colours by stone id 0..8 (and sparks by colour).
    static const uint32_t kPyramidColors[9];
    static const uint32_t kTextColors[9];
    static const uint32_t kSparkColors[4];

    // The one instance, made by the start-up loader; null when "stone.anm"
    // cannot be had or memory runs out.
    static StoneMenuInf* Create(int side);
    static StoneMenuInf* GetInstance() { return instance_; }
    static void Delete();

    StoneMenuInf();
    ~StoneMenuInf() override;
    // 0, or -1 (logged) without the animation file or the text file.
    int Init(int side);

    // 0 opens the equipment menu, 1 starts the gauge panel, 2 shows the
    // title sprite.
    void SetMode(int mode);
    void Close();
    void ReleaseSprites();
    bool IsShown() const { return displayFlag != kHidden; }
    bool IsConfirmed() const { return displayFlag == kConfirmed; }
    void ShowShotType(int n);
    const std::string& GetName(int id) const { return text.GetName(id); }
    // 2 while the main position's stone list is open, 1 while the main
    // position is highlighted, else 0.
    int GetMainFocus() const;
    // Where a position's stone name is printed (screen pixels, at every
    // render scale), for a name `width` screen pixels wide.
    static FVector NameAt(int position, float width);
    // The chosen stone of a position for the status record's character.
    int EquippedStone(int position) const { return Chosen(Chara(), position); }

    int Calc();
    int Draw();

    // The score data's stones (under the score lock): the chosen id of a
    // position for a character, owned and used counts by id.
    static int Chosen(int chara, int position);
    static void SetChosen(int chara, int position, int id);
    static int Owned(int id);
    static int Used(int id);
    // Used counts from the chosen normal, slow and sub stones of `chara`.
    static void RecountUsed(int chara);

    SprtGroupInf* stoneGroup = nullptr;
    int displayFlag = kHidden;
    Timer stateTimer;
    MenuCursorInf positionCursor;
    MenuCursorInf stoneCursor;
    int savedStone = 0;
    SprtID pyramid{};
    SprtID listWindow{};
    SprtID highlights[3] = {};
    SprtID listMarker{};
    SprtID listAnchor{};
    SprtID gaugePanel{};
    SprtID titleStone{};
    FVector listOrigin{};
    StoneTextInf text;
    int state = kIdle;
    uint8_t panelHidden = 0;
    int side = 0;
    GameSideInf* sideRecord = nullptr;

  private:
    int Chara() const;
    int Position() const { return positionCursor.GetCurrent() - 1; }
    void OpenMenu();
    void RunPositions();
    void OpenList();
    void RunList();
    void CloseList();
    void FadeHighlights();
    void FadePyramidTo(uint32_t from, uint32_t to);
    void RebuildWeapons();
    void CopyChosenToStatus();
    void BuildPanel();
    void RunPanel();
    void DrawNames();
    void DrawDescription();
    void DrawList();
    SprtID SpawnEffect(int kind, const FVector& pos, uint32_t color, float size, bool menu);

    static inline StoneMenuInf* instance_ = nullptr;
};

// The loading task's row (made once, kept for the run) and the game's row
// (enabled at stage start, disabled at set-up and teardown).
LoadingModuleRow stoneMenuLoadingRow();
void stoneMenuFillModuleRow(GameModuleRow& row);
