// The stage background's script: its records run by time, the interpolators
// they start, the fog changes, the camera sway and the screen meshes.
#include <cmath>
#include <cstring>

#include "core/mathutil.h"
#include "core/mother.h"
#include "game/background.h"
#include "game/std_format.h"
#include "sprite/rendermesh.h"

namespace {

// Reads the k-th four-byte argument behind the record head. Copying with memcpy keeps the read
// valid at any alignment, since records lie in a raw byte buffer; T has to be four bytes wide for
// k to count right.
template <class T>
T Arg(const uint8_t* record, int k) {
    T v;
    std::memcpy(&v, record + stdfmt::kRecHeadSize + 4 * k, sizeof v);
    return v;
}

FVector ArgVec(const uint8_t* record, int k) {
    return {Arg<float>(record, k), Arg<float>(record, k + 1), Arg<float>(record, k + 2)};
}

// A fog from a colour word's bytes, lowest first, and the two distances.
FogInf FogOf(uint32_t colour, float nearZ, float farZ) {
    FogInf fog;
    fog.Set(nearZ, farZ, colour);
    return fog;
}

float Wrapped(float a) {
    return mathNormalizeAngle(a);
}

}  // namespace

// ---------------------------------------------------------------------------
// The script step

void BackGroundInf::RunScript() {
    using namespace stdfmt;
    // The budget ends a step that would otherwise spin forever on a jump back to a record already
    // due. When it runs out, the clock has not ticked and position_ already stands on the record
    // to go on with.
    for (int budget = kMaxRecordsPerStep; budget > 0; --budget) {
        // Past the last record the script stands still, as stopped.
        if (position_ < 0 || position_ >= file_.scriptEnd || !file_.IsRecordStart(position_)) break;
        const uint8_t* record = file_.Record(position_);
        int32_t time;
        std::memcpy(&time, record + kRecOffTime, sizeof time);
        // The clock ticks only while it waits for a later record, so it stands still after a stop.
        // With the clock at 9 and the record at 10, a tick of one makes it 10 and the record runs
        // next frame.
        if (time > clock_.current) {
            clock_.Tick();
            break;
        }
        int16_t op, size;
        std::memcpy(&op, record + kRecOffOp, sizeof op);
        std::memcpy(&size, record + kRecOffSize, sizeof size);
        // A stop leaves position_ on its own record, so later frames meet it again until
        // JumpToLabel moves the script on.
        if (!Execute(record, op)) break;
        // A jump has already set position_, and adding its size would skip past the target.
        if (op != kOpJump) position_ += size;
    }

    // The interpolators that run, one frame on, into the camera.
    if (facingInterp_.duration != 0) camera_.facing = facingInterp_.Update();
    if (positionInterp_.duration != 0) camera_.position = positionInterp_.Update();
    if (fogInterp_.duration != 0) camera_.fog = StepInterp();
    if (upInterp_.duration != 0) camera_.up = upInterp_.Update();
    if (fovInterp_.duration != 0) camera_.fov = fovInterp_.Update();
    // Sway comes last because several modes write camera_.up, and theirs is the value that stands
    // over the interpolator's.
    ApplySway();
}

// False when the step ends on this record (a stop).
bool BackGroundInf::Execute(const uint8_t* r, int op) {
    using namespace stdfmt;
    switch (op) {
        case kOpStop:
            return false;
        case kOpJump:
            position_ = Arg<int32_t>(r, 0);
            // The clock moves with the position; otherwise, after a jump back, the records of the
            // loop would all be due at once.
            clock_.Set(Arg<int32_t>(r, 1));
            return true;
        case kOpPosition: {
            const FVector p = ArgVec(r, 0);
            // The move is new minus old, so it has to be taken before the position is overwritten.
            camera_.lastMove = p - camera_.position;
            camera_.position = p;
            return true;
        }
        case kOpMovePosition:
            // Arguments are duration, mode and target. The start is the camera's present value, so
            // a move that replaces a half-done one does not jump.
            positionInterp_.Start(Arg<int32_t>(r, 0), Arg<int32_t>(r, 1), camera_.position,
                                  ArgVec(r, 2));
            return true;
        case kOpFacing:
            camera_.facing = ArgVec(r, 0);
            return true;
        case kOpMoveFacing:
            facingInterp_.Start(Arg<int32_t>(r, 0), Arg<int32_t>(r, 1), camera_.facing,
                                ArgVec(r, 2));
            return true;
        case kOpUp:
            camera_.up = ArgVec(r, 0);
            return true;
        case kOpFov:
            camera_.fov = Arg<float>(r, 0);
            return true;
        case kOpFog:
            camera_.fog = FogOf(Arg<uint32_t>(r, 0), Arg<float>(r, 1), Arg<float>(r, 2));
            return true;
        case kOpMoveFog:
            StartFogChange(Arg<int32_t>(r, 0), Arg<int32_t>(r, 1),
                           FogOf(Arg<uint32_t>(r, 2), Arg<float>(r, 3), Arg<float>(r, 4)));
            return true;
        case kOpCurvePosition:
        case kOpCurveFacing: {
            Interp<FVector>& in = op == kOpCurvePosition ? positionInterp_ : facingInterp_;
            const FVector from = op == kOpCurvePosition ? camera_.position : camera_.facing;
            // The end point lies between the two control vectors: arguments 2 to 4 are the first,
            // 5 to 7 the end and 8 to 10 the second. The mode is fixed, so argument 1 is not read.
            in.Start(Arg<int32_t>(r, 0), kInterpHermite, from, ArgVec(r, 5));
            in.SetBezier1(ArgVec(r, 2));
            in.SetBezier2(ArgVec(r, 8));
            return true;
        }
        case kOpSway:
            // The low byte alone picks the mode, so 0x102 gives mode 2.
            SetSway(Arg<int32_t>(r, 0) & 0xff);
            return true;
        case kOpClearColour:
            g_mother.clearColor = Arg<uint32_t>(r, 0);
            return true;
        case kOpSprite:
            SetSprite(Arg<int32_t>(r, 0), Arg<int32_t>(r, 1), Arg<int32_t>(r, 2));
            return true;
        case kOpMeshes:
            CreateMeshes(Arg<int32_t>(r, 0));
            return true;
        case kOpMoveUp:
            upInterp_.Start(Arg<int32_t>(r, 0), Arg<int32_t>(r, 1), camera_.up, ArgVec(r, 2));
            return true;
        case kOpInterrupt:
            InterruptAll(Arg<int32_t>(r, 0) + 7);
            return true;
        case kOpDrawDistance: {
            const float d = Arg<float>(r, 0);
            drawDistanceSq_ = d * d;
            return true;
        }
        case kOpMoveFov:
            fovInterp_.Start(Arg<int32_t>(r, 0), Arg<int32_t>(r, 1), camera_.fov, Arg<float>(r, 2));
            return true;
        default:
            // Labels, no-ops and unknown instructions.
            return true;
    }
}

// Takes the first label with this number in file order and sets the clock to the label's time, so
// the records after it keep their spacing. A label that is not found leaves the script where it
// was.
void BackGroundInf::JumpToLabel(int label) {
    for (int at : file_.records) {
        const uint8_t* r = file_.Record(at);
        int32_t time;
        int16_t op;
        std::memcpy(&time, r + stdfmt::kRecOffTime, sizeof time);
        std::memcpy(&op, r + stdfmt::kRecOffOp, sizeof op);
        if (time < 0) return;
        if (op == stdfmt::kOpLabel && Arg<int32_t>(r, 0) == label) {
            position_ = at;
            clock_.Set(time);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Fog

void BackGroundInf::StartFogChange(int duration, int mode, const FogInf& target) {
    // Both start and current take the camera's present fog, so the change begins from what is
    // shown. With a duration of 0 RunScript skips the interpolator and the camera's fog stays as
    // it is.
    fogInterp_.duration = duration;
    fogInterp_.mode = mode;
    fogInterp_.start = camera_.fog;
    fogInterp_.end = target;
    fogInterp_.current = camera_.fog;
    fogInterp_.timer.Set(0);
}

FogInf BackGroundInf::StepInterp() {
    return fogInterp_.duration == 0 ? fogInterp_.current : fogInterp_.Update();
}

// ---------------------------------------------------------------------------
// Sprites

void BackGroundInf::SetSprite(int slot, int script, int layer) {
    if (slot < 0 || slot >= kSpriteSlots) return;
    SprtInf& s = bgSprites_[slot];
    if (script >= 0) {
        // The slot's SprtInf is reused in place, so what the earlier script hung on it is let go
        // before the new setup.
        s.AttachEffect(nullptr);
        s.FreeUserData();
        if (group_ != nullptr) group_->SetupSprtNoParent(&s, script);
        // Without a sprite group nothing was set up, so the slot does not count as live and
        // InterruptAll passes over it.
        bgLive_[slot] = group_ != nullptr;
    } else if (script == -1) {
        s.offset = -1;
    } else if (script == -2) {
        s.state &= static_cast<uint8_t>(~SprtInf::kStateActive);
    }
    // The layer is stored whatever the script value: -1 and -2 move the slot as well, and a lower
    // number changes nothing but the layer.
    bgLayers_[slot] = layer;
}

void BackGroundInf::InterruptAll(int n) {
    if (quadsMade_) {
        for (SprtInf& s : quadSprites_) {
            if (s.deleteMark == 0) s.InterruptNow(n);
        }
    }
    for (int i = 0; i < kSpriteSlots; ++i) {
        if (bgLive_[i]) bgSprites_[i].InterruptNow(n);
    }
}

// ---------------------------------------------------------------------------
// Camera sway

void BackGroundInf::SetSway(int mode) {
    swayMode_ = mode;
    if (mode == 0) camera_.eyeOffset = {};
    // Mode 6 starts its own fade timer and leaves sway1_ running, so the swing of mode 3 goes on
    // at the same phase while it dies away.
    if (mode == 6) {
        sway2_.Set(0);
    } else {
        // Mode 2 enters its turn at 512 of 3072, a sixth of a circle, where up.x is about -0.87
        // and up.z is 0.5.
        sway1_.Set(mode == 2 ? 512 : 0);
    }
}

void BackGroundInf::ApplySway() {
    // Period and restart value of sway timer 1 by mode; 0 for none.
    static constexpr int kPeriod[12] = {0,    2048, 3072, 2048, 3072, 2048,
                                        2048, 4800, 0,    2048, 1024, 512};
    // Modes 1, 3 and 5 build up once and restart behind that ramp: mode 1 runs from 0 to 2047,
    // then repeats 1024 to 2047, one whole turn of its sine.
    static constexpr int kRestart[12] = {0, 1024, 0, 1024, 0, 1024, 1024, 0, 0, 0, 0, 0};
    const int mode = swayMode_;
    // This also keeps the mode within the 12 entries of both tables.
    if (mode < 1 || mode > 11 || mode == 8) return;
    const float t = sway1_.floatCount;
    FVector& p = camera_.eyeOffset;
    FVector& f = camera_.facingOffset;
    FVector& u = camera_.up;
    auto ramp = [t](float frames) { return std::fmin(t / frames, 1.0f); };
    switch (mode) {
        case 1: {
            const float a = Wrapped(t * kTwoPi / 1024.0f);
            const float r = ramp(512.0f);
            p.x = -10.0f * r * mathSin(a);
            // z swings at twice the rate of x, so the eye traces a figure of eight.
            p.z = -10.0f * r * mathSin(Wrapped(2.0f * a));
            u.x = -0.01f * r * mathSin(a);
            f.x = -p.x / 2.0f;
            f.z = -p.z / 2.0f;
            break;
        }
        case 2:
        case 4: {
            const float a = Wrapped(t * kTwoPi / 3072.0f);
            u.x = -mathSin(a);
            // Up turns through a full circle in the x-z plane; the sign of z makes modes 2 and 4
            // turn opposite ways.
            u.z = mode == 2 ? mathCos(a) : -mathCos(a);
            break;
        }
        case 3: {
            const float a = Wrapped(std::fmod(t, 1024.0f) * kTwoPi / 1024.0f);
            const float amp = std::fmin(t * 80.0f / 1024.0f, 80.0f);
            p.x = amp * mathSin(a);
            p.y = p.z = 0.0f;
            f.x = -p.x / 10.0f;
            break;
        }
        case 5: {
            const float a = Wrapped(std::fmod(t, 1024.0f) * kTwoPi / 1024.0f);
            const float k = t < 512.0f ? t / 512.0f : 1.0f;
            p.z = -50.0f * k * mathSin(a);
            break;
        }
        case 6: {
            const float a = Wrapped(std::fmod(t, 1024.0f) * kTwoPi / 1024.0f);
            const float t2 = sway2_.floatCount;
            // The amplitude falls from 80 to 0 over 512 frames of sway2_; at 256 it is 40.
            const float amp = t2 >= 512.0f ? 0.0f : (1.0f - t2 / 512.0f) * 80.0f;
            p.x = amp * mathSin(a);
            p.y = p.z = 0.0f;
            f.x = -p.x / 10.0f;
            sway2_.Tick();
            break;
        }
        case 7: {
            const float a = Wrapped(t * kTwoPi / 4800.0f);
            p.x = 1200.0f * mathSin(a);
            p.y = -1200.0f * mathCos(a);
            p.z = -40.0f * mathCos(a);
            f.x = -512.0f * mathSin(a);
            f.y = 512.0f * mathCos(a);
            f.z = 110.0f * mathCos(Wrapped(2.0f * a)) + 100.0f;
            break;
        }
        case 9: {
            // The half turn keeps the sine at 0 for t = 0 but reverses the first swing: at t = 512
            // d is -pi/2 and p.x is -70.
            const float d = Wrapped(t * kTwoPi / 2048.0f - kPi);
            p.x = 70.0f * mathSin(d);
            p.z = 200.0f * mathSin(Wrapped(2.0f * d));
            u.x = -0.1f * mathSin(d);
            break;
        }
        case 10: {
            const float e = Wrapped(t * kTwoPi / 1024.0f - kPi);
            p.x = -50.0f * mathSin(e);
            u.x = -0.1f * mathSin(e);
            break;
        }
        case 11: {
            const float g = Wrapped(t * kTwoPi / 512.0f - kPi);
            p.x = -15.0f * mathSin(g);
            u.x = -0.01f * mathSin(g);
            break;
        }
        default:
            break;
    }
    sway1_.Tick();
    if (sway1_.current >= kPeriod[mode]) sway1_.Set(kRestart[mode]);
}

// ---------------------------------------------------------------------------
// Screen meshes

void BackGroundInf::DeleteMeshes() {
    for (MeshInf& m : meshes_) {
        RenderMeshInf::Delete(m.mesh);
        m.mesh = nullptr;
    }
}

void BackGroundInf::CreateMeshes(int mode) {
    meshMode_ = mode;
    // Each mesh is made with the sprite controller's side set to its index, and the side found
    // here is put back after the loop.
    const int previousSide = g_sprtCtrl != nullptr ? g_sprtCtrl->GetSide() : 0;
    for (int i = 0; i < 2; ++i) {
        MeshInf& m = meshes_[i];
        RenderMeshInf::Delete(m.mesh);
        m.mesh = nullptr;
        m.spare[0] = 112.0f;
        m.spare[1] = 192.0f;
        m.word = -1;
        m.phaseA = Angle();
        m.phaseB = Angle();
        m.timer.Set(0);
        if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(i);
        m.mesh = mode == 1 ? MemCtrlInf::New<RenderMeshInf>("background:1004 RenderMeshInf",
                                                            kMeshRows, 7, 0, i)
                           : MemCtrlInf::New<RenderMeshInf>("background:1006 RenderMeshInf",
                                                            kMeshRows, 17, 0, i);
    }
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(previousSide);
}

void BackGroundInf::UpdateMeshes() {
    if (meshMode_ != 1 && meshMode_ != 2) return;
    for (MeshInf& m : meshes_) {
        RenderMeshInf* mesh = m.mesh;
        if (mesh == nullptr || mesh->IsEmpty()) continue;
        // The grid is set before the loop, because the loop adds its waves to v.x and v.y.
        mesh->SetGridInField(-192.0f, 0.0f, 384.0f, meshMode_ == 1 ? 128.0f : 448.0f);
        float a = m.phaseA.Get();
        float b = m.phaseB.Get();
        const int rows = mesh->rows, columns = mesh->columns;
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                sprtVERTEXC& v = mesh->VertAt(i, j);
                v.color = (v.color & 0x00ffffffu) | 0xc0000000u;
                // Vertices on the border are not displaced, so the mesh keeps its straight
                // outline.
                if (i > 0 && i < rows - 1 && j > 0 && j < columns - 1) {
                    // The strength falls from 24 at column 0 to 0 at the last; with 17 columns,
                    // column 8 gets 12.
                    const float e =
                        24.0f - static_cast<float>(j) * 24.0f / static_cast<float>(columns - 1);
                    v.x = v.x + mathSin(a) * e;
                    v.y = v.y + mathSin(b) * e;
                    v.z = 0.0f;
                }
                // a steps on at each vertex and is not reset between rows, while b steps once a
                // row.
                a = a + kPi / 4.7f;
            }
            b = b - kPi / 2.1f;
        }
        mesh->UploadStrips();
        // The two phases advance at different rates, so the x wave repeats after 128 frames and
        // the y wave after 160.
        m.phaseA = m.phaseA.AddFloat(kPi / 64.0f);
        m.phaseB = m.phaseB.AddFloat(kPi / 80.0f);
        if (meshMode_ == 2) m.timer.Tick();
    }
}
