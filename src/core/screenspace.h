// Where a position on the screen is, and the one set of conversions between
// the places a picture passes through on its way to the window.
//
// Every layout is written on the logical 640 x 480 screen. The frame is drawn
// at the render scale into off-screen targets as large as the device's back
// buffer, and the back buffer shows it at the render offset, which centres
// it on a borderless desktop:
//
//   logical   units of the 640 x 480 screen
//   frame     render-scale pixels with the logical screen's corner at (0, 0):
//             what the second target holds and the final composition shows
//             (the layout's back-buffer size, 640 x 480 times the scale)
//   buffer    pixels of the device's back buffer, whose size every target
//             shares (the layout's render size): the frame stands at the
//             render offset in it
//   unscaled  the first target's playfield layers: logical units with the
//             logical screen centred on the frame's centre (at the screen
//             origin), which the composition into the second target scales
//             up about that centre to the frame
//   uv        a target's texture coordinates: buffer pixels over its size
//
// A view says which space it draws in: those with an origin (the whole screen
// and the playfield in its frame) take frame positions into the back buffer
// by adding the render offset to every vertex; the others draw target
// positions as they are. The window is the device's own: it fits the buffer
// in at present.
//
// The playfield stands in two places on the logical screen: centred in the
// targets (kFieldInTargets) and in its frame beside the panel in the
// finished picture (kFieldInPicture). Field positions count from its top
// centre.
#pragma once

#include <cstdint>

#include "core/appwindow.h"
#include "core/mathutil.h"

// What a length or position is written in: pixels of the space drawn into,
// logical units, or half units (pictures made for render scale 2 and placed a
// texel to a pixel there).
enum class LayoutUnit : uint8_t { Pixel, Logical, Half };

// A rectangle on the logical screen.
struct LogicalBox {
    float left, top, right, bottom;

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr FVector TopLeft() const { return {left, top, 0.0f}; }
    constexpr FVector BottomRight() const { return {right, bottom, 0.0f}; }
    constexpr FVector TopCentre() const { return {(left + right) / 2.0f, top, 0.0f}; }
};

inline constexpr LogicalBox kLogicalScreen{0.0f, 0.0f, 640.0f, 480.0f};
inline constexpr LogicalBox kFieldInTargets{128.0f, 16.0f, 512.0f, 464.0f};
inline constexpr LogicalBox kFieldInPicture{32.0f, 16.0f, 416.0f, 464.0f};

class ScreenSpace {
  public:
    // The 640 x 480 window at scale 1.
    ScreenSpace() = default;
    // The spaces of a screen layout, the frame centred in the back buffer.
    explicit ScreenSpace(const WindowLayout& layout);
    // The same with the render offset given.
    ScreenSpace(const WindowLayout& layout, int offsetX, int offsetY);
    // The spaces the program draws in now: the application's layout with the
    // render offset its views were laid out for.
    static ScreenSpace Current();

    float Scale() const { return scale_; }
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }
    int BufferWidth() const { return bufferWidth_; }
    int BufferHeight() const { return bufferHeight_; }
    // The frame's corner in the back buffer.
    int OffsetX() const { return offsetX_; }
    int OffsetY() const { return offsetY_; }

    // Frame pixels per unit.
    float FramePixelsPer(LayoutUnit unit) const {
        return unit == LayoutUnit::Logical ? scale_
               : unit == LayoutUnit::Half  ? scale_ * 0.5f
                                           : 1.0f;
    }
    // A logical length in frame pixels, and back.
    float FrameLength(float logical) const { return logical * scale_; }
    float LogicalLength(float frame) const { return scale_ > 0.0f ? frame / scale_ : frame; }
    // Whole frame pixels of a logical length, as the views cut their areas.
    int FramePixels(float logical) const { return static_cast<int>(logical * scale_); }

    // Points (z is kept).
    FVector FrameOf(const FVector& logical) const {
        return {logical.x * scale_, logical.y * scale_, logical.z};
    }
    FVector LogicalOf(const FVector& frame) const { return UnitsOf(frame, LayoutUnit::Logical); }
    // A frame point in the given units; without a scale, as it is.
    FVector UnitsOf(const FVector& frame, LayoutUnit unit) const {
        const float per = FramePixelsPer(unit);
        return per > 0.0f ? FVector{frame.x / per, frame.y / per, frame.z} : frame;
    }
    FVector BufferOf(const FVector& frame) const {
        return {frame.x + static_cast<float>(offsetX_), frame.y + static_cast<float>(offsetY_),
                frame.z};
    }
    FVector FrameOfBuffer(const FVector& buffer) const {
        return {buffer.x - static_cast<float>(offsetX_), buffer.y - static_cast<float>(offsetY_),
                buffer.z};
    }
    // Where the first target holds a logical point at scale 1.
    FVector UnscaledOf(const FVector& logical) const {
        return {logical.x + static_cast<float>(ScreenOriginX()),
                logical.y + static_cast<float>(ScreenOriginY()), logical.z};
    }
    FVector LogicalOfUnscaled(const FVector& unscaled) const {
        return {unscaled.x - static_cast<float>(ScreenOriginX()),
                unscaled.y - static_cast<float>(ScreenOriginY()), unscaled.z};
    }
    // A target's texture coordinates of a frame point (x and y; z is 0).
    FVector UvOfFrame(const FVector& frame) const {
        return {frame.x / static_cast<float>(bufferWidth_),
                frame.y / static_cast<float>(bufferHeight_), 0.0f};
    }
    // A frame point as a share of the frame (what the screen meshes keep as
    // their sampling place), and back.
    FVector FrameShareOf(const FVector& frame) const {
        return {frame.x / static_cast<float>(frameWidth_),
                frame.y / static_cast<float>(frameHeight_), 0.0f};
    }
    FVector FrameOfShare(const FVector& share) const {
        return {share.x * static_cast<float>(frameWidth_),
                share.y * static_cast<float>(frameHeight_), 0.0f};
    }

    // The logical screen's corner in the unscaled targets (the screen origin).
    int ScreenOriginX() const { return (frameWidth_ - 640) / 2; }
    int ScreenOriginY() const { return (frameHeight_ - 480) / 2; }
    // The playfield's top centre: in the unscaled targets (the first screen
    // origin) and in the frame of the targets (the second).
    int FieldOriginX() const { return ScreenOriginX() + 320; }
    int FieldOriginY() const { return ScreenOriginY() + 16; }
    FVector FieldOriginInFrame() const {
        return {static_cast<float>(frameWidth_ / 2), 16.0f * scale_, 0.0f};
    }
    // A field position in the frame: where the targets hold it, and where
    // the finished picture shows it.
    FVector FrameOfFieldInTargets(const FVector& field) const {
        return FrameOf(kFieldInTargets.TopCentre().Add(field));
    }
    FVector FrameOfFieldInPicture(const FVector& field) const {
        return FrameOf(kFieldInPicture.TopCentre().Add(field));
    }
    // A point of the unscaled targets as a field position.
    FVector FieldOfUnscaled(const FVector& unscaled) const {
        return {unscaled.x - static_cast<float>(FieldOriginX()),
                unscaled.y - static_cast<float>(FieldOriginY()), unscaled.z};
    }

    // The render offset that centres a layout's frame in its back buffer.
    static int CentredOffset(int buffer, int frame) { return (buffer - frame) / 2; }

  private:
    float scale_ = 1.0f;
    int frameWidth_ = 640, frameHeight_ = 480;
    int bufferWidth_ = 640, bufferHeight_ = 480;
    int offsetX_ = 0, offsetY_ = 0;
};
