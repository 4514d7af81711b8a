// The script instructions that change the sprite itself (picture and state,
// transform and colour, children and effects), and the per-frame constant
// speeds and interpolator steps.
#include <bit>
#include <cstdint>

#include "core/mathutil.h"
#include "core/rand.h"
#include "core/timer.h"
#include "sprite/effect.h"
#include "sprite/interp.h"
#include "sprite/sprtexec.h"
#include "sprite/sprtlib.h"

namespace sprtexec {
namespace {

// The text printer keeps its glyphs in this anm slot; a negative picture
// number shows its rectangle 288.
constexpr int kTextAnmSlot = 2;
constexpr int kNegativePicture = 288;

// A colour word holds alpha in its top byte, then red in bits 16 to 23, green in bits 8 to 15 and
// blue in bits 0 to 7.
constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kRgbMask = 0x00FFFFFFu;

// Render-flag fields.
constexpr uint8_t kFlipXBit = 0x40;
// The flips take bits 6 and 7 of renderFlags[0]. OpFilter's field at bits 2 and 3 and
// OpRenderType's at bits 4 and 5 lie below them, so a write through SetBits leaves the flips
// alone.
constexpr uint8_t kFlipYBit = 0x80;

// Replaces the width bits that start at shift and keeps the rest of the byte. A value too large
// for the field loses its high bits instead of spilling into the next field: shift 2, width 3 and
// value 9 give mask 0x1C, 9 << 2 is 0x24, and the masked result 0x04 stores 1. The field has to
// fit in one byte.
void SetBits(uint8_t& byte, int shift, uint8_t width, uint32_t value) {
    const uint8_t mask = static_cast<uint8_t>(((1u << width) - 1u) << shift);
    byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

// Only the lowest bit of the operand counts, so 1 and 3 set the flag while 0 and 2 clear it.
void SetFlag(SprtInf& s, uint32_t bit, uint32_t on) {
    s.flags = (on & 1u) != 0 ? s.flags | bit : s.flags & ~bit;
}

// Touches the active bit alone; whatever else is kept in state survives.
void SetActive(SprtInf& s, bool on) {
    s.state = on ? s.state | SprtInf::kStateActive
                 : static_cast<uint8_t>(s.state & ~SprtInf::kStateActive);
}

// The second colour word is drawn only from colour mode 1 on.
void ShowSecondColor(SprtInf& s) {
    // This is the field OpColorMode writes. It moves only from 0 to 1, so a mode the script has
    // already chosen is kept.
    if (s.ColorMode() == 0) SetBits(s.renderFlags[1], 2, 3, 1);
}

// The vector runs blue, green, red in x, y, z, the reverse of the operand order r, g, b. With word
// 0x80000000 and a vector of 0x10, 0x20, 0x30 the result is 0x80302010. Channels are cut to their
// low byte, not clamped, so 256 becomes 0.
uint32_t WithRgb(uint32_t word, const IVector& bgr) {
    return (word & kAlphaMask) | ((static_cast<uint32_t>(bgr.z) & 0xFFu) << 16) |
           ((static_cast<uint32_t>(bgr.y) & 0xFFu) << 8) | (static_cast<uint32_t>(bgr.x) & 0xFFu);
}
// The alpha is cut to 8 bits, not clamped: 256 gives 0 and -1 gives 255.
uint32_t WithAlpha(uint32_t word, int32_t alpha) {
    return (word & kRgbMask) | ((static_cast<uint32_t>(alpha) & 0xFFu) << 24);
}
// The top byte stays 0, so a caller that stores the result in a colour word must put the old alpha
// back, as OpColor and OpColor2 do.
uint32_t RgbWord(int32_t r, int32_t g, int32_t b) {
    return ((static_cast<uint32_t>(r) & 0xFFu) << 16) | ((static_cast<uint32_t>(g) & 0xFFu) << 8) |
           (static_cast<uint32_t>(b) & 0xFFu);
}

// Shared by the instructions that choose a picture. The number decides the source: zero and up
// come from the sprite's own script group, and every negative number gives the same rectangle in
// the text slot. If the group needed is absent, the old picture stays.
void SetPicture(SprtInf& s, int32_t n) {
    // The filter runs before the sign test, so its answer also decides between the text slot and
    // the script group.
    if (s.spriteFilter != nullptr) n = s.spriteFilter(&s, n);
    if (n < 0) {
        SprtGroupInf* text = g_sprtCtrl != nullptr ? g_sprtCtrl->Group(kTextAnmSlot) : nullptr;
        if (text != nullptr) text->ApplySprite(&s, kNegativePicture);
    } else if (SprtGroupInf* group = s.GetScriptGroup()) {
        group->ApplySprite(&s, n);
    }
    // The script time is stored even when no group was found and no picture was applied.
    s.spriteSetTime = s.scriptTimer.current;
}

// ---------------------------------------------------------------------------
// Picture and state

Flow OpSprite(SprtInf& s, Instr& in) {
    // Activated before the picture is set, so a sprite filter called from SetPicture already sees
    // the sprite as active.
    SetActive(s, true);
    SetPicture(s, ReadI(s, in, 0));
    return Flow::kNext;
}

// The remainder is taken on unsigned values; a zero range adds nothing.
Flow OpRandomSprite(SprtInf& s, Instr& in) {
    SetActive(s, true);
    const int32_t a = ReadI(s, in, 0);
    const uint32_t b = static_cast<uint32_t>(ReadI(s, in, 1));
    // Drawn before the range is tested, so a zero range still uses up one number from the
    // generator.
    const uint32_t r = randPresentation().Next();
    // With a = 10, b = 4 and r = 7 the picture is 10 + 3 = 13. The sum is also unsigned, so a
    // large base wraps instead of overflowing a signed int.
    SetPicture(s, static_cast<int32_t>(static_cast<uint32_t>(a) + (b == 0 ? 0u : r % b)));
    return Flow::kNext;
}

Flow OpRenderType(SprtInf& s, Instr& in) {
    s.renderType = in.Byte(0);
    // Each change of render type also returns the two-bit field at bits 4 and 5 to 0, so nothing
    // set there earlier carries over to the new type.
    SetBits(s.renderFlags[0], 4, 2, 0);
    return Flow::kNext;
}

Flow OpBlendMode(SprtInf& s, Instr& in) {
    s.blendMode = in.Byte(0);
    return Flow::kNext;
}

Flow OpLayer(SprtInf& s, Instr& in) {
    s.SetLayer(in.Byte(0));
    return Flow::kNext;
}

Flow OpNoDepthWrite(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagNoDepthWrite, in.Byte(0));
    return Flow::kNext;
}

Flow OpFollowCamera(SprtInf& s, Instr& in) {
    SetBits(s.renderFlags[1], 1, 1, in.Byte(0));
    return Flow::kNext;
}

Flow OpManagedFlag(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagManaged, in.Byte(0));
    return Flow::kNext;
}

// The bit and the sign of the scale change together, because OpUnflip relies on the bit to know
// which axis to negate back. Running this twice restores both.
Flow OpFlipX(SprtInf& s, Instr&) {
    s.renderFlags[0] ^= kFlipXBit;
    s.scale.x = -s.scale.x;
    s.flags |= SprtInf::kFlagScaleChanged;
    return Flow::kNext;
}

Flow OpFlipY(SprtInf& s, Instr&) {
    s.renderFlags[0] ^= kFlipYBit;
    s.scale.y = -s.scale.y;
    s.flags |= SprtInf::kFlagScaleChanged;
    return Flow::kNext;
}

// Any non-zero byte activates, unlike the SetFlag instructions, where an even operand means off.
Flow OpActive(SprtInf& s, Instr& in) {
    SetActive(s, in.Byte(0) != 0);
    return Flow::kNext;
}

Flow OpFilter(SprtInf& s, Instr& in) {
    SetBits(s.renderFlags[0], 2, 2, in.Byte(0));
    return Flow::kNext;
}

// The two modes live in different bytes: u in bits 0 and 1 of renderFlags[2], v in bits 5 and 6 of
// renderFlags[1]. Each keeps only the low two bits of its operand.
Flow OpAddressing(SprtInf& s, Instr& in) {
    const uint32_t u = static_cast<uint32_t>(ReadI(s, in, 0));
    const uint32_t v = static_cast<uint32_t>(ReadI(s, in, 1));
    SetBits(s.renderFlags[2], 0, 2, u);
    SetBits(s.renderFlags[1], 5, 2, v);
    return Flow::kNext;
}

// The flag goes on with whatever mode is given, 0 included, and no instruction here takes it off
// again.
Flow OpResolutionMode(SprtInf& s, Instr& in) {
    s.resolutionMode = static_cast<uint8_t>(ReadI(s, in, 0));
    s.flags |= SprtInf::kFlagOwnResolution;
    return Flow::kNext;
}

Flow OpFollowRootRotation(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagFollowRootRotation, static_cast<uint32_t>(ReadI(s, in, 0)));
    return Flow::kNext;
}

Flow OpInheritColor(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagInheritColor, in.Byte(0));
    return Flow::kNext;
}

// Visibility is a bit in flags, apart from the active bit in state that OpSprite and OpActive set;
// showing a sprite does not activate it.
Flow OpShow(SprtInf& s, Instr&) {
    s.flags |= SprtInf::kFlagVisible;
    return Flow::kNext;
}

Flow OpHide(SprtInf& s, Instr&) {
    s.flags &= ~SprtInf::kFlagVisible;
    return Flow::kNext;
}

Flow OpFollowRootScale(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagFollowRootScale, static_cast<uint32_t>(ReadI(s, in, 0)));
    return Flow::kNext;
}

// One of four pictures by the quadrant the sprite faces; only that operand is read.
Flow OpPictureByAngle(SprtInf& s, Instr& in) {
    SetActive(s, true);
    constexpr float kEighth = kPi / 4.0f;
    constexpr float kThreeEighths = kPi / 2.0f + kPi / 4.0f;
    const float a = s.rotation.z;
    // Operand 1 is what remains when no range below matches, that is, at or beyond three eighths
    // of a turn either way. Pi / 2 falls in the second range and picks 3, -pi / 2 picks 2, and pi
    // stays at 1. The angle is not wrapped here, so the ranges expect rotation.z between -pi and
    // pi.
    int k = 1;
    if (-kEighth < a && a < kEighth) {
        k = 0;
    } else if (kEighth <= a && a < kThreeEighths) {
        k = 3;
    } else if (-kThreeEighths < a && a <= -kEighth) {
        k = 2;
    }
    SetPicture(s, ReadI(s, in, k));
    return Flow::kNext;
}

// ---------------------------------------------------------------------------
// Transform, colour and texture

Flow OpPosition(SprtInf& s, Instr& in) {
    const float z = ReadF(s, in, 2);
    const float y = ReadF(s, in, 1);
    const float x = ReadF(s, in, 0);
    // A running position interpolator is not stopped: while posInterp.duration is non-zero, the
    // next UpdateInterps writes over this value.
    s.pos = {x, y, z};
    return Flow::kNext;
}

// The changed flag must accompany each write to rotation, just as kFlagScaleChanged accompanies
// writes to scale and scale2; the interpolators and constant speeds do the same.
Flow OpRotation(SprtInf& s, Instr& in) {
    const float x = ReadF(s, in, 0);
    const float y = ReadF(s, in, 1);
    const float z = ReadF(s, in, 2);
    s.rotation = {x, y, z};
    s.flags |= SprtInf::kFlagRotationChanged;
    return Flow::kNext;
}

Flow OpScale(SprtInf& s, Instr& in) {
    const float x = ReadF(s, in, 0);
    const float y = ReadF(s, in, 1);
    s.scale = {x, y};
    s.flags |= SprtInf::kFlagScaleChanged;
    return Flow::kNext;
}

Flow OpAlpha(SprtInf& s, Instr& in) {
    s.color = WithAlpha(s.color, ReadI(s, in, 0));
    return Flow::kNext;
}

Flow OpColor(SprtInf& s, Instr& in) {
    const int32_t r = ReadI(s, in, 0);
    const int32_t g = ReadI(s, in, 1);
    const int32_t b = ReadI(s, in, 2);
    s.color = (s.color & kAlphaMask) | RgbWord(r, g, b);
    return Flow::kNext;
}

// The colour mode is left as it is here and in OpColor2. In mode 0 the new value therefore stays
// unseen until OpColorMode, or the start of a second-colour interpolation, raises the mode.
Flow OpAlpha2(SprtInf& s, Instr& in) {
    s.color2 = WithAlpha(s.color2, ReadI(s, in, 0));
    return Flow::kNext;
}

Flow OpColor2(SprtInf& s, Instr& in) {
    const int32_t r = ReadI(s, in, 0);
    const int32_t g = ReadI(s, in, 1);
    const int32_t b = ReadI(s, in, 2);
    s.color2 = (s.color2 & kAlphaMask) | RgbWord(r, g, b);
    return Flow::kNext;
}

// Called after Start so that the two curve terms an earlier OpCurveTo left in posInterp do not
// carry over into a new move. The other interpolators started with a raw mode get the same
// treatment.
template <class T>
void ClearTerms(Interp<T>& interp) {
    interp.SetBezier1(T{});
    interp.SetBezier2(T{});
}

// The usual layout of the interpolating instructions: operand 0 is the duration, operand 1 the
// mode taken raw from the instruction, and the target follows. The start is the value the sprite
// has now, and UpdateInterps does the moving afterwards.
Flow OpMoveTo(SprtInf& s, Instr& in) {
    const int32_t d = ReadI(s, in, 0);
    const float x = ReadF(s, in, 2);
    const float y = ReadF(s, in, 3);
    const float z = ReadF(s, in, 4);
    s.posInterp.Start(d, in.Int(1), s.pos, {x, y, z});
    ClearTerms(s.posInterp);
    return Flow::kNext;
}

// Reads b, g, r, then the duration.
Flow OpColorTo(SprtInf& s, Instr& in) {
    const int32_t b = ReadI(s, in, 4);
    const int32_t g = ReadI(s, in, 3);
    const int32_t r = ReadI(s, in, 2);
    const int32_t d = ReadI(s, in, 0);
    // The target carries no alpha. UpdateInterps merges the result through WithRgb, which keeps
    // the alpha of the moment, so a fade and a colour change can run side by side.
    s.StartColorInterp(d, in.Byte(1), s.color, RgbWord(r, g, b));
    return Flow::kNext;
}

// Reads the alpha, then the duration.
Flow OpAlphaTo(SprtInf& s, Instr& in) {
    const int32_t a = ReadI(s, in, 2);
    const int32_t d = ReadI(s, in, 0);
    // The shift gives a start between 0 and 255, and the mask brings the target into the same
    // range; 256 would fade to 0.
    s.StartAlphaInterp(d, in.Byte(1), static_cast<int>(s.color >> 24), a & 0xFF);
    return Flow::kNext;
}

// Drives all three axes. If an OpTurnTo is running as well, its z wins, because UpdateInterps
// applies angleInterp after rotationInterp.
Flow OpRotateTo(SprtInf& s, Instr& in) {
    const int32_t d = ReadI(s, in, 0);
    const float x = ReadF(s, in, 2);
    const float y = ReadF(s, in, 3);
    const float z = ReadF(s, in, 4);
    s.rotationInterp.Start(d, in.Int(1), s.rotation, {x, y, z});
    ClearTerms(s.rotationInterp);
    s.flags |= SprtInf::kFlagRotationChanged;
    return Flow::kNext;
}

// Turns rotation z the shorter way round.
Flow OpTurnTo(SprtInf& s, Instr& in) {
    const int32_t d = ReadI(s, in, 0);
    const float a = ReadF(s, in, 2);
    s.angleInterp.Start(d, in.Int(1), Angle(s.rotation.z), Angle(a));
    ClearTerms(s.angleInterp);
    s.flags |= SprtInf::kFlagRotationChanged;
    return Flow::kNext;
}

// Reads x, y, then the duration.
Flow OpScaleTo(SprtInf& s, Instr& in) {
    const float x = ReadF(s, in, 2);
    const float y = ReadF(s, in, 3);
    const int32_t d = ReadI(s, in, 0);
    s.StartScaleInterp(d, in.Byte(1), s.scale, {x, y});
    s.flags |= SprtInf::kFlagScaleChanged;
    return Flow::kNext;
}

// Unlike OpColor2, this can also make the second colour visible, since StartColor2Interp raises
// colour mode 0 to 1.
Flow OpColor2To(SprtInf& s, Instr& in) {
    const int32_t b = ReadI(s, in, 4);
    const int32_t g = ReadI(s, in, 3);
    const int32_t r = ReadI(s, in, 2);
    const int32_t d = ReadI(s, in, 0);
    s.StartColor2Interp(d, in.Byte(1), s.color2, RgbWord(r, g, b));
    return Flow::kNext;
}

Flow OpAlpha2To(SprtInf& s, Instr& in) {
    const int32_t a = ReadI(s, in, 2);
    const int32_t d = ReadI(s, in, 0);
    s.StartAlpha2Interp(d, in.Byte(1), static_cast<int>(s.color2 >> 24), a & 0xFF);
    return Flow::kNext;
}

// Reads z, y, x.
Flow OpRotateSpeed(SprtInf& s, Instr& in) {
    const float z = ReadF(s, in, 2);
    const float y = ReadF(s, in, 1);
    const float x = ReadF(s, in, 0);
    s.SetRotateSpeed(x, y, z);
    return Flow::kNext;
}

// Reads y, x.
Flow OpScaleSpeed(SprtInf& s, Instr& in) {
    const float y = ReadF(s, in, 1);
    const float x = ReadF(s, in, 0);
    s.SetScaleSpeed(x, y);
    return Flow::kNext;
}

// Linear whatever mode the alpha interpolator had.
Flow OpFadeLinear(SprtInf& s, Instr& in) {
    // The target comes first and the duration second here, the reverse of OpAlphaTo, and there is
    // no mode operand.
    const int32_t a = in.Byte(0);
    const int32_t d = ReadI(s, in, 1);
    s.StartAlphaInterp(d, 0, static_cast<int>(s.color >> 24), a);
    return Flow::kNext;
}

// Maps the corners right now and leaves kFlagScreenUV alone; OpScreenUV changes only that flag.
Flow OpScreenUVOnce(SprtInf& s, Instr&) {
    MapCornersToScreenUV(s);
    return Flow::kNext;
}

Flow OpScreenUV(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagScreenUV, static_cast<uint32_t>(ReadI(s, in, 0)));
    return Flow::kNext;
}

// Hermite path; reads operands 1, 2, 3, 7, 8, 9, 0, 4, 5, 6.
Flow OpCurveTo(SprtInf& s, Instr& in) {
    // Braces guarantee that the reads run from left to right. A call with parentheses would leave
    // their order open, so keep the braces to keep the operand order.
    const FVector startTerm{ReadF(s, in, 1), ReadF(s, in, 2), ReadF(s, in, 3)};
    const FVector endTerm{ReadF(s, in, 7), ReadF(s, in, 8), ReadF(s, in, 9)};
    const int32_t d = ReadI(s, in, 0);
    const FVector to{ReadF(s, in, 4), ReadF(s, in, 5), ReadF(s, in, 6)};
    s.posInterp.Start(d, kInterpHermite, s.pos, to);
    // The terms are set after Start, at the point where the other moves clear theirs.
    s.posInterp.SetBezier1(startTerm);
    s.posInterp.SetBezier2(endTerm);
    return Flow::kNext;
}

// One raw 32-bit operand packs both values, x in the low half and y in the high half: 0x00020001
// gives anchorX 1 and anchorY 2.
Flow OpAnchor(SprtInf& s, Instr& in) {
    const uint32_t v = static_cast<uint32_t>(in.Int(0));
    s.anchorX = static_cast<int>(v & 0xFFFFu);
    s.anchorY = static_cast<int>(v >> 16);
    return Flow::kNext;
}

// The offset is moved rather than added: pos is replaced and ownerOffset cleared. Running this
// again before the offset is refilled puts the cleared value into pos.
Flow OpTakeOwnerOffset(SprtInf& s, Instr&) {
    s.pos = s.ownerOffset;
    s.ownerOffset = {};
    return Flow::kNext;
}

Flow OpColorMode(SprtInf& s, Instr& in) {
    SetBits(s.renderFlags[1], 2, 3, in.Byte(0));
    return Flow::kNext;
}

// The tag takes the top three bits of renderFlags[2], so it ranges from 0 to 7. The bits below
// belong to OpAddressing (0 and 1) and OpRotationOrder (2 to 4).
Flow OpOwnerTag(SprtInf& s, Instr& in) {
    SetBits(s.renderFlags[2], 5, 3, in.Byte(0));
    return Flow::kNext;
}

// Sets a speed, not a position: ApplySpeeds adds it to uvScroll.x, scaled by the game speed.
Flow OpScrollSpeedU(SprtInf& s, Instr& in) {
    s.scrollSpeed.x = ReadF(s, in, 0);
    s.flags |= SprtInf::kFlagSpeeds;
    return Flow::kNext;
}

Flow OpScrollSpeedV(SprtInf& s, Instr& in) {
    s.scrollSpeed.y = ReadF(s, in, 0);
    s.flags |= SprtInf::kFlagSpeeds;
    return Flow::kNext;
}

// The speeds flag is left alone: the interpolated speed acts once it is set.
Flow OpScrollSpeedUTo(SprtInf& s, Instr& in) {
    const int32_t d = ReadI(s, in, 0);
    const float to = ReadF(s, in, 2);
    s.uScrollSpeedInterp.Start(d, in.Int(1), s.scrollSpeed.x, to);
    ClearTerms(s.uScrollSpeedInterp);
    return Flow::kNext;
}

// Interpolates the speed itself. UpdateInterps writes scrollSpeed.y, and ApplySpeeds turns that
// into movement of uvScroll.y.
Flow OpScrollSpeedVTo(SprtInf& s, Instr& in) {
    const int32_t d = ReadI(s, in, 0);
    const float to = ReadF(s, in, 2);
    s.vScrollSpeedInterp.Start(d, in.Int(1), s.scrollSpeed.y, to);
    ClearTerms(s.vScrollSpeedInterp);
    return Flow::kNext;
}

Flow OpUVScale(SprtInf& s, Instr& in) {
    const float x = ReadF(s, in, 0);
    const float y = ReadF(s, in, 1);
    s.uvScale = {x, y};
    s.flags |= SprtInf::kFlagUvScaleChanged;
    return Flow::kNext;
}

Flow OpUVScaleTo(SprtInf& s, Instr& in) {
    const float x = ReadF(s, in, 2);
    const float y = ReadF(s, in, 3);
    const int32_t d = ReadI(s, in, 0);
    s.StartUVScaleInterp(d, in.Byte(1), s.uvScale, {x, y});
    s.flags |= SprtInf::kFlagUvScaleChanged;
    return Flow::kNext;
}

Flow OpStoredFlag(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagStored431, in.Byte(0));
    return Flow::kNext;
}

Flow OpIgnoreGameSpeed(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagIgnoreGameSpeed, static_cast<uint32_t>(ReadI(s, in, 0)));
    return Flow::kNext;
}

// Reads the duration, the length, then the angle.
Flow OpMovePolar(SprtInf& s, Instr& in) {
    const int32_t d = ReadI(s, in, 0);
    const float length = ReadF(s, in, 3);
    const float angle = ReadF(s, in, 2);
    // Zeroed first, so any component mathPolarToVec does not write is 0 in the target.
    FVector to{};
    mathPolarToVec(to, angle, length);
    // The polar point is the end position itself, not a step from the current one: s.pos serves
    // only as the start and is not added to the target.
    s.posInterp.Start(d, in.Int(1), s.pos, to);
    ClearTerms(s.posInterp);
    return Flow::kNext;
}

Flow OpScale2(SprtInf& s, Instr& in) {
    const float x = ReadF(s, in, 0);
    const float y = ReadF(s, in, 1);
    s.scale2 = {x, y};
    s.flags |= SprtInf::kFlagScaleChanged;
    return Flow::kNext;
}

Flow OpScale2To(SprtInf& s, Instr& in) {
    const float x = ReadF(s, in, 2);
    const float y = ReadF(s, in, 3);
    const int32_t d = ReadI(s, in, 0);
    s.StartScale2Interp(d, in.Byte(1), s.scale2, {x, y});
    s.flags |= SprtInf::kFlagScaleChanged;
    return Flow::kNext;
}

Flow OpAnchorOffset(SprtInf& s, Instr& in) {
    const float x = ReadF(s, in, 0);
    const float y = ReadF(s, in, 1);
    s.anchorOffset.x = x;
    s.anchorOffset.y = y;
    return Flow::kNext;
}

Flow OpRotationOrder(SprtInf& s, Instr& in) {
    SetBits(s.renderFlags[2], 2, 3, static_cast<uint32_t>(ReadI(s, in, 0)));
    return Flow::kNext;
}

Flow OpOriginMode(SprtInf& s, Instr& in) {
    s.SetOriginMode(in.Byte(0));
    return Flow::kNext;
}

// The two distances are raw floats and are stored whether the flag is turned on or off.
Flow OpNearFade(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagNearFade, in.Byte(0));
    s.nearFadeStart = in.Float(1);
    s.nearFadeEnd = in.Float(2);
    return Flow::kNext;
}

// Undoes OpFlipX and OpFlipY. The flips have to be tested before their bits are cleared, or the
// scale would keep its negative sign: a scale.x of 2 flipped to -2 comes back to 2 here.
Flow OpUnflip(SprtInf& s, Instr&) {
    if (s.FlipX()) s.scale.x = -s.scale.x;
    if (s.FlipY()) s.scale.y = -s.scale.y;
    s.renderFlags[0] &= static_cast<uint8_t>(~(kFlipXBit | kFlipYBit));
    s.flags |= SprtInf::kFlagScaleChanged;
    return Flow::kNext;
}

// Reads z, y, x.
Flow OpScriptOffset(SprtInf& s, Instr& in) {
    const float z = ReadF(s, in, 2);
    const float y = ReadF(s, in, 1);
    const float x = ReadF(s, in, 0);
    s.scriptOffset = {x, y, z};
    return Flow::kNext;
}

// ---------------------------------------------------------------------------
// Children and effects

// A bad script number is refused by the manager (handle 0).
template <int kFlags>
Flow OpChild(SprtInf& s, Instr& in) {
    // The creation flags are fixed per opcode through the template argument, so one body serves
    // opcodes 500 to 503. The new handle is not kept.
    const int32_t n = ReadI(s, in, 0);
    if (SprtGroupInf* group = s.GetScriptGroup()) {
        SprtID id;
        group->CreateChildSprt(&id, n, &s, kFlags);
    }
    return Flow::kNext;
}

Flow OpChildAt(SprtInf& s, Instr& in) {
    const int32_t n = ReadI(s, in, 0);
    if (SprtGroupInf* group = s.GetScriptGroup()) {
        SprtID id;
        group->CreateChildSprtAt(&id, n, &s, 0);
    }
    return Flow::kNext;
}

// A child offset by (x, y). A child of a sprite in no list set gets no
// handle, so it keeps its template's script offset.
Flow ChildWithOffset(SprtInf& s, Instr& in, int flags) {
    // All three operands are read before the group is tested, so the reads take place even when no
    // child can be made.
    const int32_t n = ReadI(s, in, 0);
    const float x = ReadF(s, in, 1);
    const float y = ReadF(s, in, 2);
    SprtGroupInf* group = s.GetScriptGroup();
    if (group == nullptr) return Flow::kNext;
    SprtID id;
    group->CreateChildSprt(&id, n, &s, flags);
    // The handle finds no sprite when the creation was refused, so the result must be tested. Only
    // x and y are replaced; the child's own z offset stays.
    if (SprtInf* child = id.GetSprt()) {
        child->scriptOffset.x = x;
        child->scriptOffset.y = y;
    }
    return Flow::kNext;
}

Flow OpChildOffset(SprtInf& s, Instr& in) {
    // An overlay sprite adds 4 to the creation flags, turning 0 into 4 here and 2 into 6 in
    // OpChildOffsetFront. These are the same values that OpChild gets as fixed arguments.
    return ChildWithOffset(s, in, (s.flags & SprtInf::kFlagOverlay) != 0 ? 4 : 0);
}

Flow OpChildOffsetFront(SprtInf& s, Instr& in) {
    return ChildWithOffset(s, in, (s.flags & SprtInf::kFlagOverlay) != 0 ? 6 : 2);
}

// Placed at this sprite, offset by (x, y) turned and scaled as this sprite is.
Flow OpChildAtOffset(SprtInf& s, Instr& in) {
    const int32_t n = ReadI(s, in, 0);
    float x = ReadF(s, in, 1);
    float y = ReadF(s, in, 2);
    SprtGroupInf* group = s.GetScriptGroup();
    if (group == nullptr) return Flow::kNext;
    SprtID id;
    group->CreateChildSprtAt(&id, n, &s, 0);
    // Changes x and y in place, so it must run before they are stored in the child.
    s.TransformOffset(x, y, true, true);
    if (SprtInf* child = id.GetSprt()) {
        child->scriptOffset.x = x;
        child->scriptOffset.y = y;
    }
    return Flow::kNext;
}

Flow OpIgnoreParent(SprtInf& s, Instr& in) {
    SetFlag(s, SprtInf::kFlagIgnoreParent, static_cast<uint32_t>(ReadI(s, in, 0)));
    return Flow::kNext;
}

// Effect kind k on this sprite, through side 0's effect spawner; the sprite
// keeps its place. Kinds outside the effect table are refused.
Flow OpEffect(SprtInf& s, Instr& in) {
    const int32_t kind = ReadI(s, in, 0);
    if (kind < 0 || kind >= EffectInf::kKindCount) return Flow::kNext;
    effectAttachToSprite(kind, &s);
    return Flow::kNext;
}

// A one-time copy: later changes in the parent do not reach this sprite. Without a parent the
// sprite keeps its own variables and random ranges.
Flow OpInheritVars(SprtInf& s, Instr&) {
    const SprtInf* p = s.parent;
    if (p == nullptr) return Flow::kNext;
    for (int i = 0; i < 4; ++i) s.vars[i] = p->vars[i];
    for (int i = 0; i < 4; ++i) s.fvars[i] = p->fvars[i];
    for (int i = 0; i < 3; ++i) s.fvars2[i] = p->fvars2[i];
    for (int i = 0; i < 2; ++i) s.vars2[i] = p->vars2[i];
    s.randFloatRange = p->randFloatRange;
    s.randAngleRange = p->randAngleRange;
    s.randIntRange = p->randIntRange;
    return Flow::kNext;
}

// ---------------------------------------------------------------------------

struct SpriteOpTable {
    // Indexed by opcode minus kSpriteOpFirst. Numbers that are never set, such as those between
    // 319 and 400, keep their value-initialised entry.
    OpInfo ops[kSpriteOpCount];

    // The operand count must cover the highest operand the handler reads, raw ones included:
    // OpCurveTo reads operands 0 to 9 and is entered with 10. An opcode outside the array stops
    // the build, because the table is a compile-time constant.
    constexpr void Set(int opcode, OpFn fn, uint8_t operands) {
        ops[opcode - kSpriteOpFirst] = OpInfo{fn, operands};
    }
};

constexpr SpriteOpTable BuildSpriteOps() {
    SpriteOpTable t{};
    t.Set(300, OpSprite, 1);
    t.Set(301, OpRandomSprite, 2);
    t.Set(302, OpRenderType, 1);
    t.Set(303, OpBlendMode, 1);
    t.Set(304, OpLayer, 1);
    t.Set(305, OpNoDepthWrite, 1);
    t.Set(306, OpFollowCamera, 1);
    t.Set(307, OpManagedFlag, 1);
    t.Set(308, OpFlipX, 0);
    t.Set(309, OpFlipY, 0);
    t.Set(310, OpActive, 1);
    t.Set(311, OpFilter, 1);
    t.Set(312, OpAddressing, 2);
    t.Set(313, OpResolutionMode, 1);
    t.Set(314, OpFollowRootRotation, 1);
    t.Set(315, OpInheritColor, 1);
    t.Set(316, OpShow, 0);
    t.Set(317, OpHide, 0);
    t.Set(318, OpFollowRootScale, 1);
    t.Set(319, OpPictureByAngle, 4);

    t.Set(400, OpPosition, 3);
    t.Set(401, OpRotation, 3);
    t.Set(402, OpScale, 2);
    t.Set(403, OpAlpha, 1);
    t.Set(404, OpColor, 3);
    t.Set(405, OpAlpha2, 1);
    t.Set(406, OpColor2, 3);
    t.Set(407, OpMoveTo, 5);
    t.Set(408, OpColorTo, 5);
    t.Set(409, OpAlphaTo, 3);
    t.Set(410, OpRotateTo, 5);
    t.Set(411, OpTurnTo, 3);
    t.Set(412, OpScaleTo, 4);
    t.Set(413, OpColor2To, 5);
    t.Set(414, OpAlpha2To, 3);
    t.Set(415, OpRotateSpeed, 3);
    t.Set(416, OpScaleSpeed, 2);
    t.Set(417, OpFadeLinear, 2);
    t.Set(418, OpScreenUVOnce, 0);
    t.Set(419, OpScreenUV, 1);
    t.Set(420, OpCurveTo, 10);
    t.Set(421, OpAnchor, 1);
    t.Set(422, OpTakeOwnerOffset, 0);
    t.Set(423, OpColorMode, 1);
    t.Set(424, OpOwnerTag, 1);
    t.Set(425, OpScrollSpeedU, 1);
    t.Set(426, OpScrollSpeedV, 1);
    t.Set(427, OpScrollSpeedUTo, 3);
    t.Set(428, OpScrollSpeedVTo, 3);
    t.Set(429, OpUVScale, 2);
    t.Set(430, OpUVScaleTo, 4);
    t.Set(431, OpStoredFlag, 1);
    t.Set(432, OpIgnoreGameSpeed, 1);
    t.Set(433, OpMovePolar, 4);
    t.Set(434, OpScale2, 2);
    t.Set(435, OpScale2To, 4);
    t.Set(436, OpAnchorOffset, 2);
    t.Set(437, OpRotationOrder, 1);
    t.Set(438, OpOriginMode, 1);
    t.Set(439, OpNearFade, 3);
    t.Set(440, OpUnflip, 0);
    t.Set(441, OpScriptOffset, 3);

    // The flag values do not follow the opcode order: 501 uses 4 and 502 uses 2.
    t.Set(500, OpChild<0>, 1);
    t.Set(501, OpChild<4>, 1);
    t.Set(502, OpChild<2>, 1);
    t.Set(503, OpChild<6>, 1);
    t.Set(504, OpChildAt, 1);
    t.Set(505, OpChildOffset, 3);
    t.Set(506, OpChildAtOffset, 3);
    t.Set(507, OpIgnoreParent, 1);
    t.Set(508, OpEffect, 1);
    t.Set(509, OpInheritVars, 0);
    t.Set(510, OpChildOffsetFront, 3);
    return t;
}

constexpr SpriteOpTable kSpriteOpTable = BuildSpriteOps();

}  // namespace

// Points at the first of kSpriteOpCount entries, so a caller must subtract kSpriteOpFirst from the
// opcode before indexing. The table is static and stays valid for the whole run.
const OpInfo* SpriteOps() {
    return kSpriteOpTable.ops;
}

}  // namespace sprtexec

// ---------------------------------------------------------------------------
// Interpolator starts and constant speeds

void SprtInf::StartAlphaInterp(int duration, int mode, int from, int to) {
    alphaInterp.Start(duration, mode, from, to);
}

// Starting the interpolation also raises colour mode 0 to 1, because otherwise the second colour
// would change without being drawn.
void SprtInf::StartAlpha2Interp(int duration, int mode, int from, int to) {
    alpha2Interp.Start(duration, mode, from, to);
    sprtexec::ShowSecondColor(*this);
}

// The words are split into vectors so that each channel moves on its own and cannot carry into its
// neighbour. UpdateInterps packs them again with WithRgb, which takes x as blue, so the split must
// use the same order.
void SprtInf::StartColorInterp(int duration, int mode, uint32_t from, uint32_t to) {
    colorInterp.Start(duration, mode, IVector(from), IVector(to));
}

void SprtInf::StartColor2Interp(int duration, int mode, uint32_t from, uint32_t to) {
    color2Interp.Start(duration, mode, IVector(from), IVector(to));
    sprtexec::ShowSecondColor(*this);
}

void SprtInf::StartScaleInterp(int duration, int mode, const FVector2& from, const FVector2& to) {
    scaleInterp.Start(duration, mode, from, to);
}

void SprtInf::StartScale2Interp(int duration, int mode, const FVector2& from, const FVector2& to) {
    scale2Interp.Start(duration, mode, from, to);
}

void SprtInf::StartUVScaleInterp(int duration, int mode, const FVector2& from, const FVector2& to) {
    uvScaleInterp.Start(duration, mode, from, to);
}

// Replaces all three speeds at once; an axis given 0 stops turning, as ApplySpeeds skips it. The
// flag is raised even if all three are 0.
void SprtInf::SetRotateSpeed(float x, float y, float z) {
    rotationSpeed = {x, y, z};
    flags |= kFlagSpeeds;
}

void SprtInf::SetScaleSpeed(float x, float y) {
    scaleSpeed = {x, y};
    flags |= kFlagSpeeds;
}

// ---------------------------------------------------------------------------
// Per-frame steps

void SprtInf::ApplySpeeds() {
    // Every step is multiplied by the game speed, so at 0.5 a rotation speed of 0.1 turns the
    // sprite by 0.05 per call.
    const float g = gameSpeed;
    // Axes without a speed are skipped, which also keeps the changed flags from being raised when
    // nothing moved.
    if (rotationSpeed.x != 0.0f) {
        rotation.x = mathAddAngle(rotation.x, g * rotationSpeed.x);
        flags |= kFlagRotationChanged;
    }
    if (rotationSpeed.y != 0.0f) {
        rotation.y = mathAddAngle(rotation.y, g * rotationSpeed.y);
        flags |= kFlagRotationChanged;
    }
    if (rotationSpeed.z != 0.0f) {
        rotation.z = mathAddAngle(rotation.z, g * rotationSpeed.z);
        flags |= kFlagRotationChanged;
    }
    if (scaleSpeed.y != 0.0f) {
        scale.y = scale.y + g * scaleSpeed.y;
        flags |= kFlagScaleChanged;
    }
    if (scaleSpeed.x != 0.0f) {
        scale.x = scale.x + g * scaleSpeed.x;
        flags |= kFlagScaleChanged;
    }
    // The scroll stays in [0, 2).
    if (scrollSpeed.x != 0.0f) {
        uvScroll.x = uvScroll.x + g * scrollSpeed.x;
        // One correction is enough as long as a single step is smaller than 2. From 1.9 a step of
        // 0.2 reaches 2.1 and becomes 0.1; from 0.1 a step of -0.3 reaches -0.2 and becomes 1.8.
        if (uvScroll.x >= 2.0f) {
            uvScroll.x = uvScroll.x - 2.0f;
        } else if (uvScroll.x < 0.0f) {
            uvScroll.x = uvScroll.x + 2.0f;
        }
    }
    if (scrollSpeed.y != 0.0f) {
        uvScroll.y = uvScroll.y + g * scrollSpeed.y;
        if (uvScroll.y >= 2.0f) {
            uvScroll.y = uvScroll.y - 2.0f;
        } else if (uvScroll.y < 0.0f) {
            uvScroll.y = uvScroll.y + 2.0f;
        }
    }
}

void SprtInf::UpdateInterps() {
    using sprtexec::WithAlpha;
    using sprtexec::WithRgb;
    // A duration of 0 marks an idle interpolator, whose target must be left alone. Results are
    // assigned, not added, so a running interpolator replaces whatever an instruction or a
    // constant speed put there before.
    if (posInterp.duration != 0) pos = posInterp.Update();
    if (colorInterp.duration != 0) color = WithRgb(color, colorInterp.Update());
    // Colour and alpha share one word, but each merge keeps the other's bits, so both can run in
    // the same frame.
    if (alphaInterp.duration != 0) color = WithAlpha(color, alphaInterp.Update());
    if (scaleInterp.duration != 0) {
        scale = scaleInterp.Update();
        flags |= kFlagScaleChanged;
    }
    if (scale2Interp.duration != 0) {
        scale2 = scale2Interp.Update();
        flags |= kFlagScaleChanged;
    }
    if (uvScaleInterp.duration != 0) {
        uvScale = uvScaleInterp.Update();
        flags |= kFlagUvScaleChanged;
    }
    if (rotationInterp.duration != 0) {
        rotation = rotationInterp.Update();
        flags |= kFlagRotationChanged;
    }
    // Must stay after the rotation step: that one writes all three axes, and this one then puts
    // its own z on top.
    if (angleInterp.duration != 0) {
        rotation.z = angleInterp.Update();
        flags |= kFlagRotationChanged;
    }
    if (color2Interp.duration != 0) color2 = WithRgb(color2, color2Interp.Update());
    if (alpha2Interp.duration != 0) color2 = WithAlpha(color2, alpha2Interp.Update());
    // Changes only the speed and does not raise kFlagSpeeds; OpScrollSpeedU, OpScrollSpeedV,
    // SetRotateSpeed and SetScaleSpeed are what raise it.
    if (uScrollSpeedInterp.duration != 0) scrollSpeed.x = uScrollSpeedInterp.Update();
    if (vScrollSpeedInterp.duration != 0) scrollSpeed.y = vScrollSpeedInterp.Update();
}
