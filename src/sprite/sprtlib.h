// The sprite engine: sprites (SprtInf) running animation scripts from loaded
// animation files (SprtGroupInf), the sprite manager (SprtCtrlInf) with its
// pool and handles (SprtID), and the effect objects attached to sprites.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/link.h"
#include "core/mathutil.h"
#include "core/screenspace.h"
#include "core/timer.h"
#include "platform/gfx.h"
#include "platform/gfx_math.h"
#include "sprite/grpfont.h"
#include "sprite/interp.h"

struct SprtInf;
struct SprtGroupInf;
struct SprtDataInf;
class SprtCtrlInf;
struct funcChainInf;

constexpr int kAnmSlotCount = 42;
// A sprite made on the layer its script names.
constexpr int kOwnLayer = -1;
constexpr int kSprtPoolSize = 0x10000;
constexpr int kHeapPoolIndex = 0xffff;
// Beyond the pool, sprites come from the heap; a script that multiplies
// sprites without end stops here instead of exhausting memory. Heap handles
// all end in 0xffff, so only their 65535 serials tell them apart: with at
// most half of the serials held (pool slot 65535 holds one more), a free one
// always exists, and minting passes about one held serial per handle.
constexpr int kMaxHeapSprites = 0x8000;
constexpr int kLayerCount = 52;

// A 4x4 float matrix in Direct3D's row-vector convention.
using SprtMatrix = plat::Matrix;

// ---------------------------------------------------------------------------
// Handles

// A sprite's 32-bit handle: serial number (1..65535) above, pool slot below
// (0xffff for a sprite on the heap); 0 names no sprite. No two live sprites
// share a handle; a handle of a freed sprite no longer resolves.
struct SprtID {
    uint32_t id = 0;

    SprtID() = default;
    constexpr explicit SprtID(uint32_t value) : id(value) {}

    // The sprite, or null when the handle is dead (the handle is then zeroed).
    SprtInf* GetSprt();
    // The sprite, or the manager's dummy sprite when the handle is dead.
    SprtInf* GetSprtOrDummy();
    bool IsAlive() { return GetSprt() != nullptr; }
    bool Exists() { return GetSprt() != nullptr; }
    bool IsEqual(uint32_t value) const { return id == value; }
    bool IsNotEqual(SprtID other) const { return id != other.id; }
    bool IsNotValue(uint32_t value) const { return id != value; }

    // Marks the tree for deletion and zeroes the handle.
    void Delete();
    // Interrupt n on the sprite and its direct children.
    void Interrupt(int n);
    void InterruptNow(int n);
    void Interrupt1() { Interrupt(1); }
    void Interrupt2() { Interrupt(2); }
    void Interrupt3() { Interrupt(3); }
    void Interrupt6() { Interrupt(6); }
    void InterruptNow3() { InterruptNow(3); }
    void InterruptNow4() { InterruptNow(4); }
    void InterruptLevel(int n) { InterruptNow(7 + n); }
    // Tree-wide switches.
    void Show();
    void Hide();
    void Freeze();
    void Resume();

    void SetCallback(int (*callback)(SprtInf*));
    void SetUserData(void* data);
    void SetColor(uint32_t argb);
    void SetOffset(const FVector& offset);
    void Place(const FVector& offset) { SetOffset(offset); }
    void SetScale(float x, float y);
    void SetScale2(float x, float y);
    void SetRotateZ(float angle);
    void SetSprite(int n);
    // Replaces the sprite by a new one of the same group running script n;
    // this handle then names the new sprite.
    void ReplaceScript(int n);
    SprtInf* FindChild(int script, int n);
    SprtID FindChildID(int script, int n);
    FVector* GetPos();
    FVector* GetScriptOffset();
    FVector GetWorldPos();
    float GetScaleX();
    float GetScaleY();
};

// ---------------------------------------------------------------------------
// Effect objects attached to sprites

class SprtFuncBaseInf {
  public:
    explicit SprtFuncBaseInf(SprtInf* owner);
    virtual ~SprtFuncBaseInf() = default;
    // Once per frame before the owner's script; nonzero deletes the owner.
    virtual int Calc() { return 0; }
    // Before the owner's own geometry, whenever the owner is drawn.
    virtual int Draw() { return 0; }
    // When the manager frees the owner, before this object is deleted.
    virtual int OnDelete() { return 0; }
    // When interrupt n is raised on the owner, before the owner records it.
    virtual int OnInterrupt(int /*n*/) { return 0; }

    SprtInf* owner;
};

// The effect object a sprite owns. It reads like the pointer, and setting it
// only stores the pointer. A copy of the sprite holds none; a sprite record
// that is overwritten or destroyed deletes its object (after its OnDelete),
// so no effect outlives the record it was attached to, records embedded in
// other objects included.
class SprtEffectHold {
  public:
    SprtEffectHold() = default;
    SprtEffectHold(const SprtEffectHold&) noexcept {}
    SprtEffectHold& operator=(const SprtEffectHold& other) {
        if (this != &other) Drop();
        return *this;
    }
    ~SprtEffectHold() { Drop(); }
    SprtEffectHold& operator=(SprtFuncBaseInf* object) noexcept {
        object_ = object;
        return *this;
    }
    operator SprtFuncBaseInf*() const noexcept { return object_; }
    SprtFuncBaseInf* operator->() const noexcept { return object_; }
    SprtFuncBaseInf* get() const noexcept { return object_; }
    // The object told it is deleted, then deleted; nothing without one.
    void Drop();

  private:
    SprtFuncBaseInf* object_ = nullptr;
};

// ---------------------------------------------------------------------------
// Sprite record

// The part of a sprite that is copied from its script's template.
struct SprtTemplatePart {
    Timer savedTime{};    // script time saved when an interrupt is taken
    int savedOffset = 0;  // instruction offset saved then
    int layer = 0;        // draw layer 0..51
    int scriptSlot = 0;   // anm slot the script comes from
    int spriteSlot = 0;   // anm slot whose rectangles and textures are drawn
    int spriteNo = 0;     // current rectangle number within the sprite slot's group
    int scriptNo = 0;     // index in the script slot's script table
    int offset = 0;       // byte offset of the next instruction; -1 = ended
    FVector pos{};
    FVector rotation{};       // radians about x, y, z; z is the 2-D angle
    FVector rotationSpeed{};  // per frame, with the speeds flag
    FVector2 scale{};
    FVector2 scale2{};  // a multiplier owners set
    FVector2 scaleSpeed{};
    FVector2 uvScale{};   // texture repeat across the quad
    FVector2 size{};      // rectangle width, height; parameters of primitives and shapes
    FVector2 uvScroll{};  // added to the texture coordinates, kept in [0, 2)
    FVector anchorOffset{};
    // What placing and measuring the quad reads every frame sits in the first
    // cache lines, with the geometry above.
    FVector scriptOffset{};  // a second position term scripts set
    uint32_t color = 0;      // ARGB
    uint32_t color2 = 0;     // ARGB
    uint8_t renderType = 0;  // 0..48
    uint8_t blendMode = 0;   // 0..9
    uint8_t state = 0;       // bit 0 active
    uint32_t flags = 0;      // kFlag* bits
    uint8_t renderFlags[4] = {};
    uint8_t resolutionMode = 0;  // 0..6
    int anchorX = 0;             // 0 centre, 1 left edge, 2 right edge
    int anchorY = 0;             // 0 centre, 1 top edge, 2 bottom edge
    Interp<FVector> posInterp{};
    Interp<IVector> colorInterp{};  // blue, green, red of the colour word
    Interp<int> alphaInterp{};
    Interp<FVector> rotationInterp{};
    Interp<Angle> angleInterp{};  // rotation z the shorter way round
    Interp<FVector2> scaleInterp{};
    Interp<FVector2> scale2Interp{};
    Interp<FVector2> uvScaleInterp{};
    Interp<IVector> color2Interp{};
    Interp<int> alpha2Interp{};
    Interp<float> uScrollSpeedInterp{};
    Interp<float> vScrollSpeedInterp{};
    float cornerUV[4][2] = {};  // top-left, top-right, bottom-left, bottom-right
    FVector2 uvExtent{};        // right u - left u, bottom v - top v
    FVector2 scrollSpeed{};     // u, v per frame, with the speeds flag
    int texelRect[4] = {};      // left, top, right, bottom in texels
    SprtMatrix baseMatrix{};
    SprtMatrix texMatrix{};
    int pendingInterrupt = 0;  // 0 = none
    int spriteSetTime = 0;     // script time when the script last set the sprite number
    int16_t scriptId = 0;      // the script number the sprite was started with
    int vars[4] = {};          // I0..I3
    float fvars[4] = {};       // F0..F3
    float fvars2[3] = {};      // F4..F6
    int vars2[2] = {};         // I4, I5
    float randFloatRange = 0.0f;
    float randAngleRange = 0.0f;
    int randIntRange = 0;
    uint8_t groupDeletion = 0;   // bit 1: spared by a keeping group deletion
    uint32_t frozen = 0;         // bit 0: the script does not run
    float nearFadeStart = 0.0f;
    float nearFadeEnd = 0.0f;
};

// What a sprite's resolution mode writes its world position and its drawn
// size in; the shapes read only modes 1 and 2 for their sizes.
constexpr LayoutUnit PositionUnit(int mode) {
    return mode == 1 || mode == 3   ? LayoutUnit::Logical
           : mode == 2 || mode == 4 ? LayoutUnit::Half
                                    : LayoutUnit::Pixel;
}
constexpr LayoutUnit SizeUnit(int mode) {
    return mode == 1 || mode == 5   ? LayoutUnit::Logical
           : mode == 2 || mode == 6 ? LayoutUnit::Half
                                    : LayoutUnit::Pixel;
}
constexpr LayoutUnit ShapeUnit(int mode) {
    return mode == 1 ? LayoutUnit::Logical : mode == 2 ? LayoutUnit::Half : LayoutUnit::Pixel;
}

struct SprtInf : SprtTemplatePart {
    // Flag word bits.
    enum : uint32_t {
        kFlagVisible = 1u << 0,
        kFlagRotationChanged = 1u << 1,
        kFlagScaleChanged = 1u << 2,
        kFlagUvScaleChanged = 1u << 3,
        kFlagNoDepthWrite = 1u << 4,
        kFlagFollowRootRotation = 1u << 5,
        kFlagStored431 = 1u << 7,
        kFlagIgnoreGameSpeed = 1u << 8,
        kFlagManaged = 1u << 9,
        kFlagScreenUV = 1u << 11,
        kFlagIgnoreParent = 1u << 12,
        kFlagOverlay = 1u << 18,
        kFlagSpeeds = 1u << 19,
        kFlagNearFade = 1u << 20,
        kFlagVertsOffset = 1u << 21,
        kFlagFollowRootScale = 1u << 22,
        kFlagOwnResolution = 1u << 23,
        kFlagInheritColor = 1u << 24,
    };
    enum : uint8_t { kStateActive = 1 };

    // The rest of the record: never copied from a template.
    SprtID handle{};
    int poolIndex = 0;  // kHeapPoolIndex outside the pool
    // Beside the handle, the placement terms owners touch every frame.
    SprtInf* root = nullptr;            // top sprite of the tree; null for a top sprite
    SprtInf* parent = nullptr;          // creator; null for a top sprite
    FVector ownerOffset{};  // a position term owners set
    FVector worldRotation{};
    Timer scriptTimer{};
    Timer ageTimer{};
    struct SprtListSetInf* listSet = nullptr;
    LinkInf<SprtInf*> listNode{};     // main or overlay list
    LinkInf<SprtInf*> drawNode{};     // the layer being drawn
    LinkInf<SprtInf*> batchNode{};    // a deletion batch
    LinkInf<SprtInf*> siblingNode{};  // in the parent's children list
    LinkInf<SprtInf*> childHead{};    // this sprite's children
    int childCount = 0;
    float slowDown = 0.0f;              // 0..1
    void* userVerts = nullptr;          // owned, from the shape instructions
    SprtEffectHold effect;
    int userVertsSize = 0;
    int deleteMark = 0;  // 0 live, 1 marked, 2 collected
    int createFlags = 0;
    SprtMatrix worldMatrix{};
    void* userData = nullptr;
    uint32_t resolvedColor = 0;  // colour of the last draw
    int (*callback)(SprtInf*) = nullptr;
    int (*spriteFilter)(SprtInf*, int) = nullptr;

    // Render-flag fields.
    int PauseClass() const { return renderFlags[0] & 3; }
    void SetPauseClass(int c) { renderFlags[0] = (renderFlags[0] & ~3) | (c & 3); }
    int Filter() const { return (renderFlags[0] >> 2) & 3; }
    int AlphaSource() const { return (renderFlags[0] >> 4) & 3; }
    bool FlipX() const { return renderFlags[0] & 0x40; }
    bool FlipY() const { return renderFlags[0] & 0x80; }
    bool IsWaiting() const { return renderFlags[1] & 1; }
    void SetWaiting(bool on) { renderFlags[1] = on ? renderFlags[1] | 1 : renderFlags[1] & ~1; }
    bool FollowsCamera() const { return renderFlags[1] & 2; }
    int ColorMode() const { return (renderFlags[1] >> 2) & 7; }
    // Mode 1 draws the second colour.
    void SetColorMode(int m) {
        renderFlags[1] = static_cast<uint8_t>((renderFlags[1] & ~(7u << 2)) | ((m & 7u) << 2));
    }
    int AddressV() const { return (renderFlags[1] >> 5) & 3; }
    int AddressU() const { return renderFlags[2] & 3; }
    int RotationOrder() const { return (renderFlags[2] >> 2) & 7; }
    int OwnerTag() const { return (renderFlags[2] >> 5) & 7; }
    int OriginMode() const { return renderFlags[3] & 3; }
    void SetOriginMode(int m) { renderFlags[3] = (renderFlags[3] & ~3) | (m & 3); }
    bool IsActive() const { return state & kStateActive; }

    // Preparation.
    void Reset();
    void ClearCallbacks() { callback = nullptr, spriteFilter = nullptr; }
    void ClearDeleteMark() { deleteMark = 0; }
    void CopyFromTemplate(const SprtInf& tmpl) {
        static_cast<SprtTemplatePart&>(*this) = static_cast<const SprtTemplatePart&>(tmpl);
    }
    // Script position -1 and inactive: the script stops where it is.
    void StopScript();
    void SetTexRect(float x, float y, float w, float h);
    // Shows the rectangle (x, y, width, height) in texels of the current
    // rectangle's texture, wherever it lies.
    void SetTexRectPixels(int x, int y, int width, int height);
    // Shows the texture window (left, top)-(right, bottom) in texture
    // coordinates of rectangle r at w x h declared units: corners, size and
    // matrices (the texel rectangle is the caller's).
    void ShowTexWindow(const SprtDataInf& r, float left, float top, float right, float bottom,
                       float w, float h);

    // One frame of the script; 1 asks for deletion.
    int RunScript();
    // End-of-frame steps of a run (speeds, camera follow, screen UVs, interpolators).
    void ApplySpeeds();
    void UpdateInterps();
    // The four corners of the drawn quad (top-left, top-right, bottom-left,
    // bottom-right), in screen pixels.
    void CalcCorners(FVector out[4]);
    // Interpolator starts of the script instructions, for game code too. The
    // second-colour starts turn colour mode 0 into 1 so that the second colour shows.
    void StartAlphaInterp(int duration, int mode, int from, int to);
    void StartAlpha2Interp(int duration, int mode, int from, int to);
    void StartColorInterp(int duration, int mode, uint32_t from, uint32_t to);
    void StartColor2Interp(int duration, int mode, uint32_t from, uint32_t to);
    void StartScaleInterp(int duration, int mode, const FVector2& from, const FVector2& to);
    void StartScale2Interp(int duration, int mode, const FVector2& from, const FVector2& to);
    void StartUVScaleInterp(int duration, int mode, const FVector2& from, const FVector2& to);
    // Constant speeds; both switch the speeds flag on.
    void SetRotateSpeed(float x, float y, float z);
    void SetScaleSpeed(float x, float y);

    // Hooks and interrupts.
    void SetCallback(int (*fn)(SprtInf*)) { callback = fn; }
    void SetSprtNoFilter(int (*fn)(SprtInf*, int)) { spriteFilter = fn; }
    void SetInterrupt(int n);
    void SetInterrupt2() { SetInterrupt(2); }
    void SetInterrupt3() { SetInterrupt(3); }
    // Runs the script at once with interrupt n pending; a deletion it asks for is ignored.
    void InterruptNow(int n);
    void InterruptNow2() { InterruptNow(2); }
    void InterruptNow3() { InterruptNow(3); }
    // Attaches an effect object (the object's constructor calls it); one already
    // attached is told it is deleted and deleted first.
    void AttachEffect(SprtFuncBaseInf* object);
    // The attached effect object told it is deleted and deleted.
    void DropEffect() { effect.Drop(); }

    // Transforms.
    void GetWorldPos(FVector& out);
    void AdjustWorldPos(FVector& p);
    FVector GetWorldRotation();
    void TransformOffset(float& x, float& y, bool rotate, bool scale);
    float GetSlowRate() const;
    void SetSlowRate(float rate) { slowDown = rate; }
    // Scale times the root's (unless the parent transform is ignored), and
    // the rectangle size under it (sprtextent.cpp).
    float GetWorldScaleX() const;
    float GetWorldScaleY() const;
    float GetWorldScale2X() const;
    float GetDrawWidth() const;
    float GetDrawHeight() const;
    // Position interpolation for owners, without the Hermite terms.
    void StartPosInterp(int duration, int mode, const FVector& from, const FVector& to);
    FVector CalcChainPos() const;

    // Accessors and setters.
    float GetRotZ() const { return rotation.z; }
    float GetScaleX() const { return scale.x; }
    float GetScaleY() const { return scale.y; }
    void SetScaleX(float x) { scale.x = x, flags |= kFlagScaleChanged; }
    void SetScaleY(float y) { scale.y = y, flags |= kFlagScaleChanged; }
    void SetScale(float x, float y) { scale = {x, y}, flags |= kFlagScaleChanged; }
    void SetScale2(float x, float y) { scale2 = {x, y}, flags |= kFlagScaleChanged; }
    void SetRotateZ(float a) { rotation.z = a, flags |= kFlagRotationChanged; }
    void SetRotateX(float a) { rotation.x = a, flags |= kFlagRotationChanged; }
    void SetColor(uint32_t argb) { color = argb; }
    void SetRGB(uint32_t rgb) { color = (color & 0xff000000u) | (rgb & 0x00ffffffu); }
    void SetColor2(uint32_t argb) { color2 = argb; }
    uint32_t GetColor() const { return color; }
    uint32_t GetAlpha() const { return color >> 24; }
    void SetOffset(const FVector& o) { ownerOffset = o; }
    FVector* GetPos() { return &pos; }
    FVector* GetOffset() { return &ownerOffset; }
    FVector* GetScriptOffset() { return &scriptOffset; }
    FVector2* GetScale() { return &scale; }
    // Layer with the origin and resolution modes that go with it.
    void SetLayer(int layer);
    void SetSprite(int n);
    void FreeUserData();
    // A zeroed user vertex block of n bytes in place of the one held; null
    // (and no block) when n is not in 1..kMaxUserData.
    static constexpr int kMaxUserData = 1 << 22;
    void* AllocUserData(int64_t n);
    // Rebuilds the vertex list of the shape render types (9, 13, 14, 24, 25,
    // 47, 48) from the sprite's parameters; others, and a count I0 outside
    // 2..what the block holds, build nothing.
    void BuildShapeVertices();
    SprtGroupInf* GetGroup() const;
    SprtGroupInf* GetScriptGroup() const;
    const struct SprtDataInf* GetSprtData() const;
    const struct SprtDataInf* GetGroupSprtData(int n) const;

    // Script variables (ids 10000..10035; anything else is a literal).
    int ReadIntVar(int operand);
    float ReadFloatVar(float operand);
    // The variable a destination operand names, or the operand itself when the
    // mask does not mark it or the id is not writable as that type.
    int* GetIntVarRef(int* operand, uint16_t mask, int index);
    float* GetFloatVarRef(float* operand, uint16_t mask, int index);
    // The child list walk of the manager's tree operations.
    SprtInf* FindChild(int script, int n);
};

// ---------------------------------------------------------------------------
// Animation files

// One sprite rectangle of a loaded animation file.
struct SprtDataInf {
    int slot = 0;
    int entry = 0;
    int textureId = 0;                     // (slot << 8) | entry
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // real texels
    float realHeight = 0, realWidth = 0;
    float pivotX = 0, pivotY = 0, sizeFactorX = 0, sizeFactorY = 0, rotationOffset = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // left, top, right, bottom
    float height = 0, width = 0;           // declared units
    float fu = 0, fv = 0;                  // real / declared size
};

// One texture of a loaded animation file (one per entry).
struct SprtGroupTexInf {
    enum Kind : uint8_t { kImage = 0, kRenderTarget = 1, kDynamic = 2 };

    plat::TextureId texture{};
    uint8_t* imageData = nullptr;  // a named image file's contents (owned)
    int imageSize = 0;
    int bytesPerTexel = 4;
    const uint8_t* entryHeader = nullptr;  // inside the group's file image
    Kind kind = kImage;
    bool written = false;  // the program has put a picture of its own into it
    // A picture's size as asked of the device, which makes it smaller past
    // its largest texture.
    int madeWidth = 0;
    int madeHeight = 0;

    // Fills level 0 of the texture with zero bytes.
    void ClearTexture();
};

// One loaded animation file in one anm slot.
struct SprtGroupInf {
    int slot = 0;
    std::string fileName;      // with extension
    std::string groupName;     // without extension
    uint8_t* image = nullptr;  // the whole file (owned)
    int imageSize = 0;
    SprtInf* templates = nullptr;  // one per script (owned)
    int entryCount = 0;
    int scriptCount = 0;
    int spriteCount = 0;
    SprtDataInf* sprites = nullptr;     // spriteCount rectangles (owned)
    const uint8_t** scripts = nullptr;  // scriptCount pointers into the image (owned)
    int* scriptSizes =
        nullptr;  // bytes from each script's start to the end of its last instruction
    SprtGroupTexInf* textures = nullptr;  // entryCount records (owned)
    std::atomic<int> loading{0};          // 0 loaded; n > 0: entry n - 1 builds next
    bool failed = false;                  // an entry could not be built
    bool built = false;                   // every entry and template is built
    int64_t textureBytes = 0;
    int createdCount = 0;

    ~SprtGroupInf();

    // Templates and set-up.
    int InitTemplate(SprtInf* sprite, int n);
    void CopyTemplate(SprtInf* sprite, int n);
    void SetupSprt(SprtInf* sprite, int n, SprtInf* parent);
    void SetupSprtNoParent(SprtInf* sprite, int n) { SetupSprt(sprite, n, nullptr); }
    void StartSprtScript(SprtInf* sprite, int n);
    int ApplySprite(SprtInf* sprite, int n);
    int SetSprite(SprtInf* sprite, int n) { return ApplySprite(sprite, n); }
    void SetSpriteData(int n, const SprtDataInf& record);
    plat::TextureId GetTexture(int i) const;
    bool HasScript(int n) const { return n >= 0 && n < scriptCount && scripts && scripts[n]; }
    // Built and not failed: sprites can be made from it.
    bool IsReady() const { return built && !failed; }

    // Creation (under the sprite lists' lock). Each answers the handle and
    // writes it to `out`; 0 when the script does not exist.
    SprtID CreateSprtEx(SprtID* out, const char* expectedName, int script, const FVector* pos,
                        float angle, int layer, int flags, SprtInf** outSprite = nullptr);
    SprtID CreateSprt(SprtID* out, const char* expectedName, int script, int layer,
                      SprtInf** outSprite = nullptr) {
        return CreateSprtEx(out, expectedName, script, nullptr, 0.0f, layer, 0, outSprite);
    }
    SprtID CreateSprite(SprtID* out, const char* expectedName, int script, const FVector* pos,
                        float angle, int layer, SprtInf** outSprite = nullptr) {
        return CreateSprtEx(out, expectedName, script, pos, angle, layer, 0, outSprite);
    }
    SprtID CreateSprtFlag2(SprtID* out, const char* expectedName, int script, int layer,
                           SprtInf** outSprite = nullptr) {
        return CreateSprtEx(out, expectedName, script, nullptr, 0.0f, layer, 2, outSprite);
    }
    SprtID CreateChildSprt(SprtID* out, int script, SprtInf* parent, int flags);
    SprtID CreateChildSprtAt(SprtID* out, int script, SprtInf* parent, int flags);

    // Marks every sprite of the group for deletion, releases textures and memory.
    void Release();
};

// ---------------------------------------------------------------------------
// Drawing

// The renderer's vertex layouts are the device's own.
using sprtVERTEXC = plat::VertexC;    // screen space, coloured, textured: quads, strips
using sprtVERTEXD = plat::VertexD;    // screen space, coloured: primitives
using sprtVERTEX3C = plat::VertexC3;  // world space, coloured, textured
using sprtVERTEX3T = plat::VertexT3;  // world space, textured

// Byte products of the colour paths: a x b / 255, and a x b / 128 clamped to 255
// (0x80 stands for 1.0).
constexpr uint32_t colorMul255(uint32_t a, uint32_t b) {
    return a * b / 255;
}
constexpr uint32_t colorMul128(uint32_t a, uint32_t b) {
    const uint32_t p = a * b;
    return p >= 32768 ? 255 : p / 128;
}
// The same products byte by byte over a colour word (blue, green, red, alpha).
constexpr uint32_t colorMulWord128(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= colorMul128((a >> shift) & 0xffu, (b >> shift) & 0xffu) << shift;
    }
    return out;
}
constexpr uint32_t colorMulWord255(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= colorMul255((a >> shift) & 0xffu, (b >> shift) & 0xffu) << shift;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Sprite manager

// The lists of one play side.
struct SprtListSetInf {
    LinkInf<SprtInf*> main;     // updated at calculation priority 44
    LinkInf<SprtInf*> overlay;  // updated at priority 14, drawn on layers 43-51
    LinkInf<SprtInf*> draw;     // one layer's sprites while it is drawn
};

// One copy of a screen rectangle into a sprite texture (slot -1 = free).
struct SprtCopyRequest {
    int slot = -1;
    int texture = 0;
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int dstX = 0, dstY = 0, dstW = 0, dstH = 0;
};

class SprtCtrlInf {
  public:
    static constexpr int kCopyRequests = 4;

    SprtCtrlInf();
    ~SprtCtrlInf();  // frees every sprite of both lists
    SprtCtrlInf(const SprtCtrlInf&) = delete;
    SprtCtrlInf& operator=(const SprtCtrlInf&) = delete;

    // Pool and handles.
    SprtInf* AllocSprt();
    // AllocSprt without resetting the script state, for a creation that
    // copies a whole template over it next.
    SprtInf* AllocSprtForTemplate();
    SprtID NewSprtID(SprtInf* sprite);
    SprtInf* getSprt(SprtID id);
    void FreeSprt(SprtInf* sprite);
    void FreeAll();
    bool IsPoolSprt(const SprtInf* sprite) const;
    // Makes the memory of the records the next `count` creations take
    // present now (their contents untouched), so a burst of creations meets
    // no first-write page faults.
    void PrepareRecords(int count);
    // Asks the cache for the parts of a pool sprite's record that owners
    // place and measure every frame (a hint: any handle is harmless).
    void PrefetchRecord(SprtID id) const {
        if (pool_ == nullptr) return;
        const char* p = reinterpret_cast<const char*>(pool_ + (id.id & 0xffffu));
        const char* owned = reinterpret_cast<const char*>(&pool_[id.id & 0xffffu].handle);
        for (int at = 0; at < 192; at += 64) __builtin_prefetch(p + at, 1);
        __builtin_prefetch(p + 191, 1);
        __builtin_prefetch(owned, 1);
        __builtin_prefetch(owned + 63, 1);
    }
    SprtInf* Dummy() { return &dummy_; }
    SprtListSetInf* ListSet() { return &lists_; }

    // Per-frame updates (calculation priorities 44 and 14).
    int OnCalcGame();
    int OnCalc();
    void UpdateMainList();
    void UpdateOverlayList();
    int RunSprtScript(SprtInf* sprite);

    // Deletion and tree operations.
    void DeleteSprt(SprtID id);
    void MarkDelete(SprtInf* sprite);
    void DeleteGroupSprts(SprtGroupInf* group, bool keep);
    void DeleteSlotSprts(int slot, bool keep);
    void InterruptSprt(SprtID id, int n);
    void InterruptSprtNow(SprtID id, int n);

    // Set by the frame's tasks and by module preloads on the loading thread.
    void SetSide(int side) { side_.store(side, std::memory_order_relaxed); }
    int GetSide() const { return side_.load(std::memory_order_relaxed); }
    void ClearDrawCounters();
    void SetColorMod(uint32_t argb) { colorMod = argb, colorModOn = true; }
    void ResetColorMod() { colorMod = 0x80808080u, colorModOn = false; }

    // Animation slots.
    SprtGroupInf* Group(int slot) const;
    // The group loaded from a file of that name, or null.
    SprtGroupInf* FindGroup(const char* fileName) const;
    bool IsAnimLoadDone() const;
    void ReleaseAnim(int slot);
    // One loading step per frame on the main thread; 0, or -1 when a file failed.
    int postloadAnimTick();
    // On the main thread, which builds the files: the group in the slot built
    // whole at once rather than over the frames' steps. Whether it is built;
    // one that cannot be is failed, as a step leaves it.
    bool BuildAnimNow(int slot);

    // Device resources.
    void InitDevice();
    // A texture goes back to the device on the main thread (the one that made
    // the manager) only: the device is its own, and its batch may still draw
    // the texture this frame. Other threads' releases wait for the next
    // loading step.
    void ReleaseTexture(plat::TextureId texture);
    void ReleaseDeviceTextures();
    void RecreateDeviceTextures();
    void CopySurfaceToTexture(const SprtCopyRequest& request);
    void CaptureToTexture(int slot, int texture, plat::TextureId source, const plat::Rect& dst,
                          const plat::Rect& src, int mode);
    int ReloadTextureImage(SprtGroupTexInf* texture, const uint8_t* data, int size, int formatIndex,
                           int ignored, int entryFlag);

    // --- Text into sprite textures (any thread; takes the sprite lock) ---

    // Formats the text (code page 932, at most 1279 bytes, cut at a character
    // boundary) and prints it into the sprite's texel rectangle at x * 2 with
    // spacing * 2, outlined. The extent goes to *out when given; *done and
    // the callback as grpPrint.
    void TextPrintf(GrpSize* out, SprtInf* sprite, uint32_t colour, uint32_t outlineColour,
                    int font, int x, int spacing, bool* done, std::function<void()> callback,
                    const char* format, ...) __attribute__((format(printf, 11, 12)));
    // The same, centred or right-aligned by the font's nominal size.
    void TextPrintfCenter(GrpSize* out, SprtInf* sprite, uint32_t colour, uint32_t outlineColour,
                          int font, int spacing, bool* done, std::function<void()> callback,
                          const char* format, ...) __attribute__((format(printf, 10, 11)));
    void TextPrintfRight(GrpSize* out, SprtInf* sprite, uint32_t colour, uint32_t outlineColour,
                         int font, int spacing, bool* done, std::function<void()> callback,
                         const char* format, ...) __attribute__((format(printf, 10, 11)));
    // Prints a finished text into the sprite's texel rectangle at x, with
    // the spacing, as given (not doubled); sets the sprite active.
    GrpSize PrintToSprt(SprtInf* sprite, uint32_t colour, uint32_t outlineColour, int font, int x,
                        int spacing, bool* done, std::function<void()> callback, const char* text);

    // --- Drawing (main thread, inside the drawing chain) ----------------

    static constexpr int kQuadArenaVertices = 1048576;
    static constexpr int kPrimArenaVertices = 65536;
    static constexpr int kLayerCallbacks = 46;

    // Empties both vertex arenas for a new drawn frame.
    void BeginFrame();
    // Draws one sprite: 0 when handled (drawn or culled), -1 when refused.
    int DrawSprt(SprtInf* sprite);
    // The flat-quad paths (render types 0, 2, and 1 or 3).
    int DrawSprtQuad(SprtInf* sprite);
    int DrawSprtQuadUnsnapped(SprtInf* sprite);
    int DrawSprtQuadRotated(SprtInf* sprite);
    // A quad's corners (x, y, z) in screen pixels; false when the sprite has no
    // rectangle (the output is then left alone).
    bool CalcQuadCorners(SprtInf* sprite, FVector out[4]);
    bool CalcQuadCornersRotated(SprtInf* sprite, FVector out[4]);
    // Finishes the quad template and pushes it. Flag 1 snaps to pixels, flag 2
    // keeps the colours already in the template.
    int EmitQuad(SprtInf* sprite, int flags);
    // Appends the template's two triangles to the run; 1 when the arena is full.
    int PushQuad();
    // Draws the open run of quads, if any.
    void Flush();
    // Caller-filled screen-space strip and fan. The one-argument forms draw
    // 2 x I0 vertices of the sprite's user vertex block, never more than the
    // block holds; fewer than 3 vertices draw nothing.
    int DrawSprtVerts(SprtInf* sprite);
    int DrawSprtFan(SprtInf* sprite);
    int DrawSprtVerts(SprtInf* sprite, sprtVERTEXC* verts, int count);
    int DrawSprtFan(SprtInf* sprite, sprtVERTEXC* verts, int count);
    // Texture (id & 255) of the group in slot (id >> 8); none when absent.
    plat::TextureId GetTexture(int textureId) const;

    // --- World-space sprites (the current view's camera) -----------------

    // Render types 4 and 6: a quad at the projection of the sprite's world
    // point, one world unit across measured along the camera's side vector;
    // -1 when refused (outside the depth range 0..1, all in fog, too near).
    int DrawSprtBillboard(SprtInf* sprite);
    int DrawSprtBillboardFog(SprtInf* sprite);
    // The billboard's corners into the quad template; -1 when the projected
    // depth is outside 0..1. The projection and depth go to *at when given.
    int CalcBillboardCorners(SprtInf* sprite, FVector* at = nullptr);
    // Render types 8 and 15: the anchored unit quad through the sprite's world
    // matrix, textured times the texture factor.
    int DrawSprt3D(SprtInf* sprite);
    // Render types 24, 25, 47 and 48: a strip of world-space vertices,
    // textured times the vertex colours; fewer than 3 draw nothing.
    int DrawSprt3DVerts(SprtInf* sprite, const sprtVERTEX3C* verts, int count);

    // --- Primitives: flat-coloured shapes written into the primitive arena,
    // one draw call each. All answer 0; a shape the arena has no room for is
    // skipped. Angles in radians, colours ARGB; anchors 0 centre, 1 left or
    // top, 2 right or bottom. Round shapes need at least one segment.
    int FillRect(float x, float y, float w, float h, float angle, uint32_t left, uint32_t right,
                 int anchorX, int anchorY);
    int FillRectSoft(float x, float y, float w, float h, float angle, uint32_t left,
                     uint32_t right, int anchorX, int anchorY);
    int RectOutline(float x, float y, float w, float h, float angle, uint32_t left, uint32_t right,
                    int anchorX, int anchorY);
    int FillTriangle(float x, float y, float w, float h, float angle, uint32_t base, uint32_t tip,
                     int anchorX, int anchorY);
    int DrawLine(float x, float y, float length, float angle, uint32_t start, uint32_t end,
                 int anchor);
    int DrawPoint(float x, float y, uint32_t color);
    int FillCircle(float x, float y, float r, float start, int n, uint32_t centre, uint32_t rim);
    int CircleOutline(float x, float y, float r, float start, int n, uint32_t color);
    int DrawRing(float x, float y, float r, float thickness, float start, int n, uint32_t inner,
                 uint32_t outer);
    int FillEllipse(float x, float y, float rx, float ry, float angle, int n, uint32_t centre,
                    uint32_t rim);
    int EllipseOutline(float x, float y, float rx, float ry, float angle, int n, uint32_t color);
    int DrawEllipseRing(float x, float y, float rx, float ry, float thickness, float angle, int n,
                        uint32_t inner, uint32_t outer);
    int FillRoundRect(float x, float y, float w, float h, float radius, float angle, int n,
                      uint32_t centre, uint32_t rim);
    int RoundRectOutline(float x, float y, float w, float h, float radius, float angle, int n,
                         uint32_t color);
    int DrawRoundRectFrame(float x, float y, float innerW, float innerH, float radius,
                           float thickness, float angle, int n, uint32_t inner, uint32_t outer);
    int FillStar(float x, float y, float a, float b, float start, int n, uint32_t centre,
                 uint32_t rim);
    int StarOutline(float x, float y, float a, float b, float start, int n, uint32_t color);
    int DrawStarRing(float x, float y, float a, float b, float thickness, float start, int n,
                     uint32_t inner, uint32_t outer);
    // m points offset by (ox, oy), each with its colour.
    int FillPolygon(int m, float ox, float oy, const FVector2* points, const uint32_t* colors);
    int DrawPolyline(int m, float ox, float oy, const FVector2* points, const uint32_t* colors);
    int DrawThickPolyline(int m, float ox, float oy, const FVector2* points,
                          const uint32_t* colors, float width, bool closed);
    // Vertices of the primitive arena used this frame.
    int PrimWritePos() const { return primWrite_; }
    // Room for `count` primitive vertices: the write position (the batch
    // flushed), or null. Then the draw of `primitives` from the `written`
    // vertices there, depth writes off (and the depth test always passing
    // when asked), moving the write position past `advance`.
    sprtVERTEXD* PrimRoom(int64_t count);
    void PrimDraw(plat::PrimitiveType type, int primitives, int written, int advance,
                  bool depthAlways);

    // Render states: blend, filter and addressing of a sprite; the stage mode.
    void SetSprtStates(const SprtInf* sprite);
    void ApplyStates(const SprtInf* sprite) { SetSprtStates(sprite); }
    void SetTexStageMode(int mode);

    // Draw layers: one layer of side 0's lists (1, for the chain), and the
    // camera of a layer, applied unless the camera cache says it is current.
    int DrawLayer(int layer);
    void SetLayerCamera(int layer, int side);
    void ResetCameraCache() { cameraCache = -1; }
    // The drawing-chain priority a layer is drawn at; -1 for a layer no
    // callback draws.
    static int LayerDrawPriority(int layer);
    // The per-layer drawing callbacks (constructor and destructor only).
    void RegisterLayerCallbacks();
    void RemoveLayerCallbacks();

    // Render-state caches (forgotten after outside state changes).
    void InvalidateStateCacheA() { blendCache = 11; }
    void InvalidateVertexFormatCache() { vertexFormatCache = 255; }
    void InvalidateTextureCache() { textureCache = -1; }
    void InvalidateTransformCache() { transformOwner = nullptr; }
    void InvalidateStateByte() { stageModeCache = 255; }
    // After the device was reset or rebuilt: every cached state is forced, the
    // filter and addressing caches go back to the device defaults (0) and the
    // texture factor cache takes the factor the device holds.
    void ForgetDeviceStates();

    // Statistics: script restarts, (unused), state applications, draw calls.
    uint32_t counters[4] = {};
    // View offsets handed over by the root supervisor's views: the origin of
    // the view's space in the target drawn into (the render offset for the
    // views that take the frame into the back buffer), and a shake added to
    // batched quads only.
    float quadOffsetX = 0, quadOffsetY = 0, viewOriginX = 0, viewOriginY = 0;
    // Where a position of the current view's space lands in the target.
    FVector InTarget(const FVector& p) const { return {p.x + viewOriginX, p.y + viewOriginY, p.z}; }
    uint32_t drawnSprites = 0;
    int cameraCache = -1;
    // Render-state caches.
    uint8_t stageModeCache = 255;  // the device starts in mode 1, not 0
    int blendCache = 11;
    int vertexFormatCache = 255;
    int64_t textureCache = -1;
    // The rectangle whose texture transform the device holds.
    const SprtDataInf* transformOwner = nullptr;
    uint32_t colorMod = 0;
    bool colorModOn = false;
    // Caches without a forcing value; a device reset puts them back to 0.
    int filterCache = 0;
    int addressUCache = 0;
    int addressVCache = 0;
    uint32_t textureFactorCache = 0xffffffffu;
    // The quad every flat path fills before it is pushed: top-left,
    // top-right, bottom-left, bottom-right.
    sprtVERTEXC quadTemplate[4] = {};
    SprtCopyRequest copyRequests[kCopyRequests];
    // The nine anchored unit quads (x, y, z, u, v) the 3-D paths draw from.
    float unitQuads[9][4][5] = {};
    float templateQuad[4][5] = {};

  private:
    friend struct SprtGroupInf;
    friend SprtGroupInf* preloadAnim(int slot, const char* name);
    void CollectForDelete(SprtInf* sprite, LinkInf<SprtInf*>& batch);
    void UpdateList(LinkInf<SprtInf*>& list);
    // The textures other threads released (main thread).
    void ReleaseQueuedTextures();
    // Records the creation flags, puts the sprite into its list and answers its
    // new handle.
    SprtID Insert(SprtInf* sprite, int flags);
    // Whether a live sprite other than `sprite` holds the serial with the low
    // half 0xffff (a heap sprite, or pool slot 65535).
    bool SerialHeld(uint32_t serial, const SprtInf* sprite) const;
    // Takes a heap sprite's handle out of the index.
    void UnindexHeapSprt(SprtInf* sprite);
    // The render types drawn in world space (4-8, 15, 24, 25, 47, 48) and the
    // primitive shapes (16-22, 26-46).
    int DrawSprt3DType(SprtInf* sprite);
    int DrawSprtPrimType(SprtInf* sprite);
    // The device states a world-space sprite shares: depth writes by its
    // flag, its states, the world matrix, the texture and its transform.
    void Apply3DStates(SprtInf* sprite, const plat::Matrix& world);

    // The three text printers' shared body.
    enum class TextAlign { Left, Center, Right };
    void PrintFormatted(GrpSize* out, SprtInf* sprite, uint32_t colour, uint32_t outlineColour,
                        int font, TextAlign align, int x, int spacing, bool* done,
                        std::function<void()> callback, const char* format, va_list args);
    // EmitQuad with the corners given (rhw 1), or taken from the template
    // when null.
    int EmitCorners(SprtInf* sprite, int flags, const FVector* corners);

    SprtInf dummy_{};
    std::atomic<int> side_{0};
    SprtListSetInf lists_;
    // The pool: sprites zero-filled on demand by the system, a stack of free
    // slots (the top is reused first) and an in-use byte per slot.
    SprtInf* pool_ = nullptr;
    uint16_t* freeSlots_ = nullptr;
    int freeCount_ = 0;
    uint8_t* inUse_ = nullptr;
    // The heap sprite holding each serial (all heap handles end in 0xffff),
    // so heap handles resolve in constant time; under kLockSprite.
    SprtInf** heapBySerial_ = nullptr;
    std::atomic<SprtGroupInf*> slots_[kAnmSlotCount] = {};
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::vector<plat::TextureId> texturesToRelease_;  // under kLockAnm
    uint32_t serial_ = 0;
    int heapSprites_ = 0;
    funcChainInf* calcEntry_ = nullptr;      // OnCalc
    funcChainInf* calcGameEntry_ = nullptr;  // OnCalcGame
    funcChainInf* layerEntries_[kLayerCallbacks] = {};
    // One frame's vertices: the quad arena with its open run, and the
    // primitive arena.
    sprtVERTEXC* quadArena_ = nullptr;
    int quadWrite_ = 0;
    int quadRunStart_ = 0;
    int quadRunCount_ = 0;
    sprtVERTEXD* primArena_ = nullptr;
    int primWrite_ = 0;
};

extern SprtCtrlInf* g_sprtCtrl;

// ---------------------------------------------------------------------------
// Loading animation files into slots

// Reads and checks a file into a new group in the slot (nothing built yet).
SprtGroupInf* preloadAnim(int slot, const char* name);
// The group in the slot, or loads the file and waits until it is built (by
// the main thread); null when the file cannot be loaded, and when the wait is
// given up (preloadAnimWaitGivenUp).
SprtGroupInf* preloadAnimWait(int slot, const char* name);
// Waits of the calling thread end without their file: the program quits, or
// the holder that started this thread asks it to stop (and may be waiting
// for it on the main thread, which builds the files).
bool preloadAnimWaitGivenUp();
// The same without waiting; the entries are built by later frames.
SprtGroupInf* preloadAnimAsync(int slot, const char* name);
