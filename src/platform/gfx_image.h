// Pixel work shared by the graphics devices: image decoding, fitting an
// image into a rectangle, and nearest-pixel copies between images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gfx.h"

namespace plat {

// Size of an image file held in memory without decoding it.
bool ImageSizeFromMemory(const void* data, size_t size, int& width, int& height);

// Decodes an image file held in memory into A8R8G8B8 pixels.
bool DecodeImage(const void* data, size_t size, Image& out);

// Fits the source rectangle of an image into a width x height block of pixels
// (dst rows pitchWords apart). The source rectangle must lie inside the image.
void FitImage(const Image& src, const Rect& srcRect, ImageFilter filter, uint32_t* dst,
              int pitchWords, int width, int height);

// Point-filtered copy of a rectangle of one image into a rectangle of another;
// both must lie inside their images.
void StretchPoint(const Image& src, const Rect& srcRect, Image& dst, const Rect& dstRect);

// Fills a rectangle that lies inside the image.
void FillRect(Image& image, const Rect& rect, uint32_t argb);

// Fills a rectangle of a block of values whose rows are `stride` apart: the
// first row value by value, the others copied from it, which runs at memory
// speed even unoptimised (a surface cleared every frame).
template <class T>
void FillBlock(T* block, size_t stride, const Rect& rect, T value) {
    if (rect.Empty()) return;
    T* first = block + static_cast<size_t>(rect.top) * stride + rect.left;
    const size_t width = static_cast<size_t>(rect.right - rect.left);
    for (size_t x = 0; x < width; ++x) first[x] = value;
    for (int y = rect.top + 1; y < rect.bottom; ++y)
        std::memcpy(block + static_cast<size_t>(y) * stride + rect.left, first, width * sizeof(T));
}

// True when the rectangle is not empty and lies inside a width x height area.
bool RectInside(const Rect& rect, int width, int height);

}  // namespace plat
