// The stage background: 3-D scenery behind the playfield, read from a stage
// file (.std) of objects made of sprite quads, their instances placed in the
// world, and a timed script that moves the camera, changes the fog, drives
// extra sprites and screen meshes. Each frame the camera goes into the root
// supervisor's view 3 and the visible instances are drawn layer by layer with
// fog and depth. Between stages the new background fades in while the old
// one (slot 1) fades out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/fog.h"
#include "core/func.h"
#include "core/mathutil.h"
#include "core/mother.h"
#include "core/timer.h"
#include "sprite/interp.h"
#include "sprite/sprtlib.h"

class RenderMeshInf;
struct GameModuleRow;
struct GameCalls;

// A stage file, checked whole and laid out for use.
struct StdFile {
    struct Object {
        int layer = 0;  // 0..11
        uint8_t flags = 0;
        bool neverCulled = false;
        FVector centre{};
        FVector size{};
        int firstQuad = 0;  // into quads
        int quadCount = 0;
    };
    struct Quad {
        int type = 0;  // 0 drawn
        int script = 0;
        int sprite = 0;  // its sprite, numbered in file order
        FVector pos{};
        float width = 0.0f;
        float height = 0.0f;
    };
    struct Instance {
        int object = 0;
        uint16_t flags = 0;
        FVector pos{};
    };

    // Object flags.
    enum : uint8_t { kObjLive = 1, kObjDrawn = 2 };

    std::vector<uint8_t> bytes;  // the whole file; the script is read from it
    std::string anmName;
    int declaredQuads = 0;  // the header's count
    std::vector<Object> objects;
    std::vector<Quad> quads;
    std::vector<Instance> instances;
    int scriptStart = 0;  // byte offset of the script in the file
    // Record starts from the script start, ending with the negative-time
    // record; `scriptEnd` is where the last one ends.
    std::vector<int> records;
    int scriptEnd = 0;

    // Checks and lays out the file: 0, or -1 when anything in it is out of
    // place (offsets, record ends, the name, indices, sizes, layers, counts,
    // jump targets, sprite slots). A refused file leaves this empty.
    int Load(std::span<const uint8_t> file);
    bool IsRecordStart(int offset) const;
    // The record at an offset from the script start (a record start).
    const uint8_t* Record(int offset) const { return bytes.data() + scriptStart + offset; }
};

class BackGroundInf : public TaskInf {
  public:
    static constexpr int kSlots = 2;
    static constexpr int kCalcPriority = 22;    // + slot
    static constexpr int kBasePriority = 3;     // + slot: clear and layers 0-7
    static constexpr int kOverlayPriority = 6;  // + slot: layers 8-11
    static constexpr int kAnmSlot = 3;          // + stage index mod 2
    static constexpr float kDrawDistance = 3100.0f;
    static constexpr int kLayers = 12;
    static constexpr int kSpriteSlots = 8;
    static constexpr int kFadeInFrames = 60;
    static constexpr int kFadeOutFrames = 30;
    static constexpr int kBlackFrames = 34;
    // A step of the script runs at most this many records; a loop of jumps
    // goes on next frame.
    static constexpr int kMaxRecordsPerStep = 1024;
    static constexpr int kMeshRows = 17;

    // Flag word.
    enum : uint32_t {
        kVisible = 1u << 0,
        kFadingOut = 1u << 1,
        kFadingIn = 1u << 2,
        kFadedOut = 1u << 3,
    };

    // Loads the stage file into a new background of the slot; null (with the
    // reason in the run log) when it cannot be loaded.
    static BackGroundInf* Create(const char* name, int slot);
    // The background of a slot (0 current, 1 fading out), or null.
    static BackGroundInf* Get(int slot);
    // Deletes the background of a slot, if any.
    static void DeleteSlot(int slot);
    // Slot 1's background goes and slot 0's takes its place.
    static void MoveToFadingSlot();

    BackGroundInf();
    ~BackGroundInf() override;
    int Init(const char* name, int slot);
    // Reads the file from the data archive and loads its animation file.
    int LoadStd(const char* name);
    // Takes a file already checked, without its animation file (the fuzz
    // target runs scripts this way): 0.
    int LoadFile(StdFile file) {
        file_ = std::move(file);
        return 0;
    }
    // The stage start: the three entries on, one sprite per quad, the script
    // from its start.
    void Enable() override;

    int Calc();
    int DrawBase();
    int DrawOverlay();
    // Background layer n: its sprites of that layer, then the visible
    // instances of its objects of that layer.
    void DrawLayer(int n);
    // Whether an instance lies outside the camera's view: farther than the
    // draw distance, or (unless never culled) with its projected box off the
    // viewport.
    static bool IsCulled(const StdFile::Object& object, const StdFile::Instance& instance,
                         const ViewInf& camera, float drawDistanceSq);

    // The script (one step per frame), its label jumps and fog changes, which
    // the enemy scripts use too, and the interrupts on every sprite.
    void RunScript();
    void JumpToLabel(int label);
    void StartFogChange(int duration, int mode, const FogInf& target);
    FogInf StepInterp();
    void InterruptAll(int n);
    void UpdateMeshes();

    // Fades between stages.
    void StartFadeIn();
    void StartFadeOut();
    bool IsFadedOut() const { return (flags_ & kFadedOut) != 0; }
    // A spell card hides the stage's layers (and shows them again).
    void ShowLayers(bool on) { flags_ = on ? flags_ | kVisible : flags_ & ~kVisible; }

    SprtGroupInf* GetAnmGroup() const { return group_; }
    ViewInf& Camera() { return camera_; }
    const StdFile& File() const { return file_; }
    uint32_t Flags() const { return flags_; }
    int FadeTimer() const { return fadeTimer_; }
    const Timer& ScriptClock() const { return clock_; }
    int ScriptPosition() const { return position_; }
    float DrawDistanceSq() const { return drawDistanceSq_; }
    int SwayMode() const { return swayMode_; }
    SprtInf& QuadSprite(int n) { return quadSprites_[static_cast<size_t>(n)]; }
    SprtInf& BgSprite(int n) { return bgSprites_[n]; }
    bool BgSpriteLive(int n) const { return bgLive_[n]; }
    int BgSpriteLayer(int n) const { return bgLayers_[n]; }
    RenderMeshInf* Mesh(int n) const { return meshes_[n].mesh; }
    int MeshMode() const { return meshMode_; }
    // The last draw: instances drawn and culled, quads drawn.
    int drawnInstances = 0;
    int culledInstances = 0;
    int drawnQuads = 0;

  private:
    struct MeshInf {
        RenderMeshInf* mesh = nullptr;
        float spare[2] = {112.0f, 192.0f};
        int word = -1;
        Timer timer{};
        Angle phaseA{};
        Angle phaseB{};
    };

    // One script record; false when the step ends.
    bool Execute(const uint8_t* record, int op);
    void SetSway(int mode);
    void ApplySway();
    void SetSprite(int slot, int script, int layer);
    void CreateMeshes(int mode);
    void DeleteMeshes();
    void UpdateObjects();
    void ReleaseSprites();
    // The camera into view 3, applied.
    void ApplyCamera();
    bool FadingInFrom(int frames) const {
        return (flags_ & kFadingIn) != 0 && fadeTimer_ >= frames;
    }

    int slot_ = 0;
    int stageIndex_ = 0;
    int anmSlot_ = kAnmSlot;
    StdFile file_;
    SprtGroupInf* group_ = nullptr;
    std::vector<SprtInf> quadSprites_;
    bool quadsMade_ = false;

    // Script.
    Timer clock_{};
    int position_ = 0;
    int swayMode_ = 0;
    Timer sway1_{};
    Timer sway2_{};
    Interp<FVector> facingInterp_{};
    Interp<FVector> positionInterp_{};
    Interp<FVector> upInterp_{};
    Interp<FogInf> fogInterp_{};
    Interp<float> fovInterp_{};
    ViewInf camera_{};
    SprtInf bgSprites_[kSpriteSlots] = {};
    bool bgLive_[kSpriteSlots] = {};
    int bgLayers_[kSpriteSlots] = {};
    float drawDistanceSq_ = kDrawDistance * kDrawDistance;
    MeshInf meshes_[2];
    int meshMode_ = 0;
    uint32_t colourWord_ = 0x808080u;
    uint8_t colourPending_ = 0;

    uint32_t flags_ = 0;
    int fadeTimer_ = 0;
    int frameCounter_ = 0;
    funcChainInf* overlayEntry_ = nullptr;

    static BackGroundInf* slots_[kSlots];
};

// The background's row of the game's module table and its calls.
void backgroundFillModuleRow(GameModuleRow& row, GameCalls& calls);
