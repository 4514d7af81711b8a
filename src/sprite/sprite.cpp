// The sprite record: defaults, templates and set-up, pictures, transforms
// inherited from the root of a sprite tree, interrupts and script variables.
#include <cstring>
#include <vector>

#include "core/locktable.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "sprite/sprtlib.h"

namespace {

// Puts a sprite record at the start of a group's script, runs it, and answers what running scripts
// and the draw code ask of the record. Set-up goes from a template or a reset record, through the
// parent and root links, to the first script run, so the links must be in place before that run.
// Positions and rotations then climb through the root, while picture data is looked up by slot and
// number in the group. An attached effect object is ended before its sprite is given another
// script.
constexpr int kVarI0 = 10000;
constexpr int kVarF0 = 10004;
constexpr int kVarI4 = 10008;
constexpr int kVarRandAngle = 10010;
constexpr int kVarRandUnit = 10011;
constexpr int kVarRandSigned = 10012;
constexpr int kVarPos = 10013;
constexpr int kVarCameraPos = 10016;
constexpr int kVarCameraDir = 10019;
constexpr int kVarRandInt = 10022;
constexpr int kVarRotation = 10023;
constexpr int kVarWorldAngle = 10026;
constexpr int kVarFloatRange = 10027;
constexpr int kVarAngleRange = 10028;
constexpr int kVarIntRange = 10029;
constexpr int kVarRandAngle2 = 10030;
constexpr int kVarRandUnit2 = 10031;
constexpr int kVarRandSigned2 = 10032;
constexpr int kVarF4 = 10033;

// The end is exclusive, so neighbouring ranges do not overlap: 10003 is the last of four ids from
// 10000, and 10004 already belongs to the next range.
bool In(int id, int first, int count) {
    return id >= first && id < first + count;
}

// Returns a reference so that GetFloatVarRef can hand out the address of a component. An index
// other than 0 or 1 gives z, so callers check the range first.
float& Component(FVector& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// The stage camera, as the stage background writes it into its view: where
// the eye stands (with the sway) and where it looks.
const ViewInf& StageCamera() {
    // A fixed view slot, not the current view, so the camera variables read the same whichever
    // view is being drawn.
    return g_mother.views[MotherInf::kStageCameraView];
}
FVector CameraEye() {
    const ViewInf& v = StageCamera();
    return v.position + v.eyeOffset;
}
FVector CameraDirection() {
    return StageCamera().direction;
}

SprtMatrix ScaleMatrix(float sx, float sy) {
    SprtMatrix m = SprtMatrix::Identity();
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    return m;
}

// A zero divisor gives 0 instead of infinity, so a picture without a real size gets zero texture
// coordinates.
float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// A script that cannot be started: nothing of the template part is left, and
// the script reads as ended so a later run does nothing.
void ClearScriptState(SprtInf* sprite) {
    // The effect ends first, while the record still has its old values. The assignment below goes
    // through the base class, so it overwrites just the template part and leaves the sprite's
    // other members alone.
    sprite->DropEffect();
    static_cast<SprtTemplatePart&>(*sprite) = SprtTemplatePart{};
    sprite->offset = -1;
    sprite->scriptTimer = Timer{};
    sprite->ageTimer = Timer{};
}

}  // namespace

// ---------------------------------------------------------------------------
// Effect objects

SprtFuncBaseInf::SprtFuncBaseInf(SprtInf* owner_) : owner(owner_) {
    // The owner holds this object before any derived constructor has run, and an effect it held
    // earlier is ended at this point.
    if (owner != nullptr) owner->AttachEffect(this);
}

void SprtEffectHold::Drop() {
    SprtFuncBaseInf* object = object_;
    if (object == nullptr) return;
    // Its OnDelete may end sprites of its own.
    auto guard = LockSlotGuard(kLockSprite);
    // Cleared before OnDelete runs, so a nested Drop on this holder finds null and returns instead
    // of deleting the object twice.
    object_ = nullptr;
    object->OnDelete();
    MemCtrlInf::DeleteTask(object);
}

void SprtInf::AttachEffect(SprtFuncBaseInf* object) {
    // Without this test, attaching the object already held would delete it and then store the dead
    // pointer.
    if (effect == object) return;
    // One object per sprite: an earlier one would otherwise leak without its OnDelete.
    effect.Drop();
    // From here the sprite owns the object: a later Drop releases it through
    // MemCtrlInf::DeleteTask, so it must come from a matching allocation.
    effect = object;
}

// ---------------------------------------------------------------------------
// Preparation

void SprtInf::Reset() {
    // Scales are multiplied together when drawing, so 1 is the neutral start; 0 would make the
    // sprite vanish.
    scale = {1.0f, 1.0f};
    scale2 = {1.0f, 1.0f};
    uvScale = {1.0f, 1.0f};
    color = 0xFFFFFFFFu;
    baseMatrix = SprtMatrix::Identity();

    renderType = 0;
    blendMode = 0;
    state = 0;
    flags = 0;
    std::memset(renderFlags, 0, sizeof renderFlags);
    resolutionMode = 0;
    anchorX = 0;
    anchorY = 0;
    groupDeletion = 0;
    frozen = 0;

    // These bits must be set after the words above are zeroed, or the clearing would wipe them out
    // again.
    state |= kStateActive;
    flags |= kFlagVisible;
    SetPauseClass(1);

    scriptTimer.Clear();
    ageTimer.Clear();

    // Limits for the random script variables: ReadFloatVar passes the first two to the generator
    // and ReadIntVar the third. Scripts can change them through GetIntVarRef and GetFloatVarRef.
    randFloatRange = 1.0f;
    randAngleRange = 3.1415927f;
    randIntRange = 65536;

    // With no root, the transforms below treat the sprite as standing alone and apply the screen
    // origin themselves.
    root = nullptr;
    parent = nullptr;

    pos = {};
    scriptOffset = {};
    rotation = {};
    rotationSpeed = {};
    scaleSpeed = {};
    size = {};
    uvScroll = {};
    anchorOffset = {};

    posInterp.Stop();
    colorInterp.Stop();
    alphaInterp.Stop();
    rotationInterp.Stop();
    angleInterp.Stop();
    scaleInterp.Stop();
    scale2Interp.Stop();
    uvScaleInterp.Stop();
    color2Interp.Stop();
    alpha2Interp.Stop();
    uScrollSpeedInterp.Stop();
    vScrollSpeedInterp.Stop();

    deleteMark = 0;
}

void SprtInf::StopScript() {
    // An offset of -1 marks the script as ended. The effect, the picture and the variables stay as
    // they are.
    offset = -1;
    state &= ~kStateActive;
}

void SprtInf::ShowTexWindow(const SprtDataInf& r, float left, float top, float right, float bottom,
                            float w, float h) {
    // Corners run top left, top right, bottom left, bottom right, the order a triangle strip
    // needs. ApplySprite and the quad drawing keep to the same order.
    cornerUV[0][0] = left, cornerUV[0][1] = top;
    cornerUV[1][0] = right, cornerUV[1][1] = top;
    cornerUV[2][0] = left, cornerUV[2][1] = bottom;
    cornerUV[3][0] = right, cornerUV[3][1] = bottom;
    uvExtent = {right - left, bottom - top};
    size = {w, h};
    // The base matrix counts in units of 256 pixels: a window 128 wide gives a factor of 0.5.
    baseMatrix = ScaleMatrix(w / 256.0f, h / 256.0f);
    // Holds just the scale of the texture window. Apply3DStates multiplies in uvScale and adds
    // corner 0 and the scroll as the translation.
    texMatrix = ScaleMatrix(Ratio(w, r.realWidth) * r.fu, Ratio(h, r.realHeight) * r.fv);
    worldMatrix = baseMatrix;
}

void SprtInf::SetTexRect(float x, float y, float w, float h) {
    const SprtDataInf* r = GetSprtData();
    if (r == nullptr) return;
    // x and y count from the picture's own corner, not the texture's. With u0 at 0.25, a real
    // width of 256, x = 32 and w = 64, left is 0.375 and right 0.625. The window is not clipped to
    // the picture.
    const float left = r->u0 + Ratio(x, r->realWidth);
    const float right = r->u0 + Ratio(x + w, r->realWidth);
    const float top = r->v0 + Ratio(y, r->realHeight);
    const float bottom = r->v0 + Ratio(y + h, r->realHeight);
    ShowTexWindow(*r, left, top, right, bottom, w, h);
    texelRect[0] = mathTruncToInt(r->x0 + x);
    texelRect[1] = mathTruncToInt(r->y0 + y);
    texelRect[2] = mathTruncToInt(r->x0 + x + w);
    texelRect[3] = mathTruncToInt(r->y0 + y + h);
}

// ---------------------------------------------------------------------------
// Hooks and interrupts

void SprtInf::SetInterrupt(int n) {
    // The effect hears of the interrupt at once, while for the script the number is merely stored;
    // a second call before it is used replaces the first.
    if (effect != nullptr) effect->OnInterrupt(n);
    pendingInterrupt = n;
}

void SprtInf::InterruptNow(int n) {
    // Unlike SetInterrupt this does not tell the effect, and the script runs before the call
    // returns.
    pendingInterrupt = n;
    // Scripts run one at a time: the list passes and creation hold the same lock.
    auto guard = LockSlotGuard(kLockSprite);
    RunScript();
}

// ---------------------------------------------------------------------------
// Transforms

void SprtInf::GetWorldPos(FVector& out) {
    out = ownerOffset + pos + scriptOffset;
    AdjustWorldPos(out);
}

void SprtInf::AdjustWorldPos(FVector& p) {
    const ScreenSpace space = g_app.Space();
    // Units become frame pixels before the root's position is added, because that position comes
    // back from GetWorldPos already converted.
    p *= space.FramePixelsPer(PositionUnit(resolutionMode));
    if (root != nullptr && (flags & kFlagIgnoreParent) == 0) {
        // Turning comes before scaling, so the root's scale acts along the screen axes. An offset
        // of (10, 0) under a root turned 90 degrees with scale (2, 1) becomes (0, 10); the other
        // order would give (0, 20).
        if (flags & kFlagFollowRootRotation) vecRotate(p, p, root->rotation.z);
        if (flags & kFlagFollowRootScale) {
            p.x *= root->scale.x;
            p.y *= root->scale.y;
        }
        FVector rootPos;
        root->GetWorldPos(rootPos);
        p += rootPos;
        // The root's position already includes the origin of its layer, so going on to the switch
        // would add an origin twice.
        return;
    }
    switch (OriginMode()) {
        case 1:
            // The playfield's layers: in the unscaled first target.
            p.x += static_cast<float>(space.FieldOriginX());
            p.y += static_cast<float>(space.FieldOriginY());
            break;
        case 2:
        case 3: {
            // Over the playfield, in the frame of the targets.
            const FVector origin = space.FieldOriginInFrame();
            p.x += origin.x;
            p.y += origin.y;
            break;
        }
        default:
            break;
    }
}

FVector SprtInf::GetWorldRotation() {
    // Copied before the angles are normalised, and the sum is not wrapped: 3.0 on a root at 2.0
    // gives 5.0. The call also writes worldRotation, so even a script reading the world angle
    // changes the record.
    FVector r = rotation;
    if (root != nullptr && (flags & kFlagIgnoreParent) == 0) {
        r += root->GetWorldRotation();
        rotation.x = mathNormalizeAngle(rotation.x);
        rotation.y = mathNormalizeAngle(rotation.y);
        rotation.z = mathNormalizeAngle(rotation.z);
    }
    worldRotation = r;
    return r;
}

void SprtInf::TransformOffset(float& x, float& y, bool rotate, bool scaled) {
    if (root != nullptr && (flags & kFlagIgnoreParent) == 0) {
        // The root acts first, and this sprite's follow flags decide which of the root's
        // transforms apply. The two parameters govern just this sprite's own turn and scale.
        root->TransformOffset(x, y, (flags & kFlagFollowRootRotation) != 0,
                              (flags & kFlagFollowRootScale) != 0);
    }
    if (rotate) {
        FVector v(x, y, 0.0f);
        vecRotate(v, v, rotation.z);
        x = v.x;
        y = v.y;
    }
    if (scaled) {
        x *= scale.x;
        y *= scale.y;
    }
}

float SprtInf::GetSlowRate() const {
    // A sprite that follows a root takes the root's rate, and its own slowDown is ignored.
    if (root != nullptr && (flags & kFlagIgnoreParent) == 0) return root->GetSlowRate();
    return slowDown;
}

FVector SprtInf::CalcChainPos() const {
    // Stays in the sprite's own units: unlike GetWorldPos it converts nothing to pixels, applies
    // no root scale and adds no screen origin.
    FVector p = ownerOffset + pos + scriptOffset;
    if (root != nullptr && (flags & kFlagIgnoreParent) == 0) {
        if (flags & kFlagFollowRootRotation) vecRotate(p, p, root->rotation.z);
        p += root->CalcChainPos();
    }
    return p;
}

// ---------------------------------------------------------------------------
// Setters and lookups

void SprtInf::SetLayer(int n) {
    layer = n;
    // Layer 21 gets origin mode 2 and, below, resolution mode 1; layer 30 gets origin mode 0 but
    // still resolution mode 1. Layers outside the scaled ranges leave resolutionMode unchanged.
    SetOriginMode(n >= 3 && n <= 19 ? 1 : n >= 20 && n <= 23 ? 2 : 0);
    const bool scaledLayer = (n >= 20 && n <= 36) || (n >= 43 && n <= 51);
    if (scaledLayer && (flags & kFlagOwnResolution) == 0) resolutionMode = 1;
}

void SprtInf::SetSprite(int n) {
    if (SprtGroupInf* group = GetGroup()) group->SetSprite(this, n);
}

void SprtInf::FreeUserData() {
    // Pointer and size are cleared together, because WorldVertCount derives the number of vertices
    // to draw from both.
    MemCtrlInf::Free(userVerts);
    userVerts = nullptr;
    userVertsSize = 0;
}

SprtGroupInf* SprtInf::GetGroup() const {
    // Pictures and scripts have separate slots, so a sprite may show a picture from another group
    // than its script's. AimAtScript points both at the same group.
    return g_sprtCtrl != nullptr ? g_sprtCtrl->Group(spriteSlot) : nullptr;
}

SprtGroupInf* SprtInf::GetScriptGroup() const {
    return g_sprtCtrl != nullptr ? g_sprtCtrl->Group(scriptSlot) : nullptr;
}

const SprtDataInf* SprtInf::GetSprtData() const {
    return GetGroupSprtData(spriteNo);
}

const SprtDataInf* SprtInf::GetGroupSprtData(int n) const {
    const SprtGroupInf* group = GetGroup();
    // Null means there is no picture to use; SetTexRect and QuadCorners then leave their results
    // untouched. The pointer refers into the group's own array, so it must not outlive that array.
    if (group == nullptr || group->sprites == nullptr || n < 0 || n >= group->spriteCount) {
        return nullptr;
    }
    return &group->sprites[n];
}

// ---------------------------------------------------------------------------
// Script variables

int SprtInf::ReadIntVar(int id) {
    // An operand that is no known id stands for itself: 5 reads as 5, but 10001 reads vars[1].
    // Position, rotation and camera ids have no integer form here and come back as plain numbers.
    if (In(id, kVarI0, 4)) return vars[id - kVarI0];
    if (In(id, kVarF0, 4)) return mathTruncToInt(fvars[id - kVarF0]);
    if (In(id, kVarI4, 2)) return vars2[id - kVarI4];
    if (In(id, kVarF4, 3)) return mathTruncToInt(fvars2[id - kVarF4]);
    switch (id) {
        case kVarRandInt:
            return static_cast<int>(randPresentation().Range(static_cast<uint32_t>(randIntRange)));
        case kVarFloatRange:
            return mathTruncToInt(randFloatRange);
        case kVarAngleRange:
            return mathTruncToInt(randAngleRange);
        case kVarIntRange:
            return randIntRange;
        default:
            return id;
    }
}

float SprtInf::ReadFloatVar(float operand) {
    // Truncated just to compare with the ids; the default case returns the operand itself, so 2.75
    // stays 2.75.
    const int id = mathTruncToInt(operand);
    if (In(id, kVarI0, 4)) return static_cast<float>(vars[id - kVarI0]);
    if (In(id, kVarF0, 4)) return fvars[id - kVarF0];
    if (In(id, kVarI4, 2)) return static_cast<float>(vars2[id - kVarI4]);
    if (In(id, kVarF4, 3)) return fvars2[id - kVarF4];
    if (In(id, kVarPos, 3)) return Component(pos, id - kVarPos);
    if (In(id, kVarCameraPos, 3)) {
        FVector p = CameraEye();
        return Component(p, id - kVarCameraPos);
    }
    if (In(id, kVarCameraDir, 3)) {
        FVector d = CameraDirection();
        return Component(d, id - kVarCameraDir);
    }
    if (In(id, kVarRotation, 3)) return Component(rotation, id - kVarRotation);
    switch (id) {
        case kVarRandAngle:
        case kVarRandAngle2:
            return randPresentation().GetSignedTo(randAngleRange);
        case kVarRandUnit:
        case kVarRandUnit2:
            return randPresentation().GetFloatTo(randFloatRange);
        case kVarRandSigned:
        case kVarRandSigned2:
            return randPresentation().GetSignedTo(randFloatRange);
        case kVarRandInt:
            // A raw draw, not limited by randIntRange as it is in ReadIntVar.
            return static_cast<float>(randPresentation().Next());
        case kVarWorldAngle:
            return GetWorldRotation().z;
        case kVarFloatRange:
            return randFloatRange;
        case kVarAngleRange:
            return randAngleRange;
        case kVarIntRange:
            return static_cast<float>(randIntRange);
        default:
            return operand;
    }
}

int* SprtInf::GetIntVarRef(int* operand, uint16_t mask, int index) {
    // Bit `index` of the mask marks the operand as a variable. With mask 5, operands 0 and 2 are
    // looked up and operand 1 is a literal, whose own storage is returned, so a write through that
    // pointer lands in the operand.
    if (index < 0 || index > 15 || (mask & (1u << index)) == 0) return operand;
    const int id = *operand;
    if (In(id, kVarI0, 4)) return &vars[id - kVarI0];
    if (In(id, kVarI4, 2)) return &vars2[id - kVarI4];
    if (id == kVarIntRange) return &randIntRange;
    return operand;
}

float* SprtInf::GetFloatVarRef(float* operand, uint16_t mask, int index) {
    if (index < 0 || index > 15 || (mask & (1u << index)) == 0) return operand;
    const int id = mathTruncToInt(*operand);
    if (In(id, kVarF0, 4)) return &fvars[id - kVarF0];
    if (In(id, kVarF4, 3)) return &fvars2[id - kVarF4];
    // Points into the live record, so a script writing to this variable moves the sprite directly.
    if (In(id, kVarPos, 3)) return &Component(pos, id - kVarPos);
    if (In(id, kVarRotation, 3)) return &Component(rotation, id - kVarRotation);
    if (id == kVarFloatRange) return &randFloatRange;
    if (id == kVarAngleRange) return &randAngleRange;
    return operand;
}

// ---------------------------------------------------------------------------
// Children

namespace {

// The first child, or null; records outside the manager may have no list head.
LinkInf<SprtInf*>* FirstChildNode(SprtInf* s) {
    LinkInf<SprtInf*>* head = &s->childHead;
    // A null link is a head that was never set up; a link back to itself is an empty ring.
    return head->next == nullptr || head->next == head ? nullptr : head->next;
}

}  // namespace

// n counts from 0, and script -1 matches any child. Say A has child B, C follows A, and all three
// match: 0 gives A and 1 gives B, but 2 gives null, since B's decrement is lost on return and C
// still sees a count of 1.
SprtInf* SprtInf::FindChild(int script, int n) {
    // Depth first without recursion (trees can be deep). Each level keeps its
    // own count, as a recursive search would: a subtree's decrements stay there.
    struct Level {
        SprtInf* sprite;
        LinkInf<SprtInf*>* node;
        int n;
        bool searched;  // the current child's subtree was searched already
    };
    if (FirstChildNode(this) == nullptr) return nullptr;
    std::vector<Level> levels{{this, childHead.next, n, false}};
    while (!levels.empty()) {
        Level& level = levels.back();
        LinkInf<SprtInf*>* head = &level.sprite->childHead;
        // Back at the head, this level is done. Marking the parent's current child as searched
        // makes the loop step past it instead of descending again.
        if (level.node == head) {
            levels.pop_back();
            if (!levels.empty()) levels.back().searched = true;
            continue;
        }
        SprtInf* c = level.node->item;
        if (!level.searched) {
            if (script == -1 || c->scriptId == script) {
                if (level.n == 0) return c;
                --level.n;
            }
            level.searched = true;
            if (LinkInf<SprtInf*>* first = FirstChildNode(c)) {
                const int count = level.n;
                // The push may move the vector's storage and leave `level` dangling, so the count
                // is copied first and the loop restarts at once.
                levels.push_back({c, first, count, false});
                continue;
            }
        }
        // Under a sprite whose scriptId is -2, the last child is returned even without a match,
        // once its own subtree has given nothing.
        if (level.sprite->scriptId == -2 && level.node->next == head) return c;
        level.node = level.node->next;
        level.searched = false;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Templates and set-up

namespace {

// Points a sprite, stopped and with its clocks at 0, at the start of script n
// of the group in `slot`. What its last script attached goes.
void AimAtScript(SprtInf* sprite, int slot, int n) {
    sprite->DropEffect();
    // scriptId keeps 16 bits, while scriptNo below holds the full number.
    sprite->scriptId = static_cast<int16_t>(n);
    sprite->scriptSlot = slot;
    sprite->spriteSlot = slot;
    sprite->renderFlags[0] &= ~0xC0;
    sprite->SetPauseClass(2);
    sprite->scriptNo = n;
    sprite->offset = 0;
    sprite->ageTimer.Set(0);
    sprite->scriptTimer.Set(0);
    sprite->state &= ~SprtInf::kStateActive;
}

}  // namespace

int SprtGroupInf::InitTemplate(SprtInf* sprite, int n) {
    if (!HasScript(n)) {
        *sprite = SprtInf{};
        return -1;
    }
    // Must come before AimAtScript, which turns the active state and pause class 1 set by Reset
    // into a stopped sprite of class 2.
    sprite->Reset();
    sprite->ClearCallbacks();
    AimAtScript(sprite, slot, n);
    return 0;
}

void SprtGroupInf::CopyTemplate(SprtInf* sprite, int n) {
    // A record set up again starts without what its last script attached.
    sprite->DropEffect();
    sprite->ClearDeleteMark();
    sprite->ClearCallbacks();
    if (templates != nullptr && n >= 0 && n < scriptCount) {
        sprite->CopyFromTemplate(templates[n]);
    } else {
        ClearScriptState(sprite);
    }
    sprite->ageTimer.Set(0);
    sprite->scriptTimer.Set(0);
}

void SprtGroupInf::SetupSprt(SprtInf* sprite, int n, SprtInf* parentSprite) {
    if (!IsReady() || !HasScript(n)) {
        // Templates of a missing script, or of a file not built, would run
        // whatever slot 0 holds.
        ClearScriptState(sprite);
        sprite->ClearCallbacks();
        return;
    }
    CopyTemplate(sprite, n);
    if (parentSprite != nullptr) {
        // Only the colour-inheritance bit comes from the parent; the other flags stay as the
        // template set them.
        sprite->flags = (sprite->flags & ~SprtInf::kFlagInheritColor) |
                        (parentSprite->flags & SprtInf::kFlagInheritColor);
        sprite->parent = parentSprite;
        // Links straight to the top of the tree: a grandchild gets its parent's root, so
        // transforms reach the top in one step.
        sprite->root = parentSprite->root != nullptr ? parentSprite->root : parentSprite;
        sprite->listSet = sprite->root->listSet;
    } else {
        sprite->parent = nullptr;
        sprite->root = nullptr;
    }
    // Runs last, so the script's first commands already see the parent, the root and the list set.
    sprite->RunScript();
}

void SprtGroupInf::StartSprtScript(SprtInf* sprite, int n) {
    // A group still loading is refused as well, and the sprite is left with an ended script.
    if (!HasScript(n) || loading.load() != 0 || !IsReady()) {
        ClearScriptState(sprite);
        return;
    }
    AimAtScript(sprite, slot, n);
    sprite->callback = nullptr;
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->RunSprtScript(sprite);
        ++g_sprtCtrl->counters[0];
    } else {
        sprite->RunScript();
    }
    // Class 2 was set by AimAtScript for the start; if it is still there after the first run, the
    // sprite goes to the default class 1.
    if (sprite->PauseClass() == 2) sprite->SetPauseClass(1);
}

int SprtGroupInf::ApplySprite(SprtInf* sprite, int n) {
    // Numbers come from scripts and text; one outside the array changes nothing.
    if (sprites == nullptr || n < 0 || n >= spriteCount) return -1;
    const SprtDataInf& r = sprites[n];
    // The values are copied into the sprite, so a later SetSpriteData on this number does not show
    // until the picture is applied again.
    sprite->spriteNo = n;
    sprite->cornerUV[0][0] = r.u0, sprite->cornerUV[0][1] = r.v0;
    sprite->cornerUV[1][0] = r.u1, sprite->cornerUV[1][1] = r.v0;
    sprite->cornerUV[2][0] = r.u0, sprite->cornerUV[2][1] = r.v1;
    sprite->cornerUV[3][0] = r.u1, sprite->cornerUV[3][1] = r.v1;
    sprite->uvExtent = {r.u1 - r.u0, r.v1 - r.v0};
    sprite->size = {r.width, r.height};
    sprite->baseMatrix = ScaleMatrix(r.width / 256.0f, r.height / 256.0f);
    // Width was divided by fu in SetSpriteData and is multiplied back here. For x0 = 0, x1 = 64,
    // fu = 2 and a real width of 256, the width is 32 and the factor 32 / 256 * 2 = 0.25, equal to
    // u1 - u0.
    sprite->texMatrix =
        ScaleMatrix(Ratio(r.width, r.realWidth) * r.fu, Ratio(r.height, r.realHeight) * r.fv);
    sprite->worldMatrix = sprite->baseMatrix;
    sprite->texelRect[0] = mathTruncToInt(r.x0);
    sprite->texelRect[1] = mathTruncToInt(r.y0);
    sprite->texelRect[2] = mathTruncToInt(r.x1);
    sprite->texelRect[3] = mathTruncToInt(r.y1);
    return 0;
}

void SprtGroupInf::SetSpriteData(int n, const SprtDataInf& record) {
    if (sprites == nullptr || n < 0 || n >= spriteCount) return;
    SprtDataInf& r = sprites[n];
    // The whole record is copied first, then its derived fields are worked out again, so the
    // caller's coordinates, width and height are ignored.
    r = record;
    r.u0 = Ratio(r.x0, r.realWidth);
    r.v0 = Ratio(r.y0, r.realHeight);
    r.u1 = Ratio(r.x1, r.realWidth);
    r.v1 = Ratio(r.y1, r.realHeight);
    r.height = Ratio(r.y1 - r.y0, r.fv);
    r.width = Ratio(r.x1 - r.x0, r.fu);
}

plat::TextureId SprtGroupInf::GetTexture(int i) const {
    // A bad index gives a default texture id, so callers such as Apply3DStates can pass -1 for a
    // sprite without a picture.
    if (textures == nullptr || i < 0 || i >= entryCount) return {};
    return textures[i].texture;
}
