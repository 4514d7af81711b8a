/*
 * Decodes image files into 32-bit ARGB pixels and scales or copies rectangles of them, by nearest
 * pixel or with a tent filter. Encoded data is checked for size, and a PNG also for its chunk
 * lengths, before stb_image decodes it and DecodeImage reorders the bytes. FitImage then writes a
 * source rectangle into raw destination rows, while StretchPoint does the nearest-pixel case
 * between two Images. The scaling code does not check its rectangles: they must be non-empty and
 * lie inside their images, which is what RectInside tests.
 */
#include "platform/gfx_image.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace plat {

namespace {

// stb_image takes the length as an int, so a larger size would change value in the cast.
bool SizeFits(size_t size) {
    return size > 0 && size <= static_cast<size_t>(INT_MAX);
}

// The image decoder grows its buffer for a PNG's compressed data to what
// each chunk's length claims before it reads the chunk: a few bytes that
// claim gigabytes would have it allocate them. A PNG whose chunks before
// the end chunk (length, type, data and check word each) do not fit in the
// file is refused first. Other formats are left to the decoder.
bool PngChunksFit(const uint8_t* p, size_t size) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < sizeof kSignature || std::memcmp(p, kSignature, sizeof kSignature) != 0) {
        return true;
    }
    size_t at = sizeof kSignature;
    // The position never passes size, because a chunk is skipped only after it was found to fit;
    // the unsigned subtraction therefore cannot wrap.
    while (size - at >= 8) {
        const uint32_t length = static_cast<uint32_t>(p[at]) << 24 |
                                static_cast<uint32_t>(p[at + 1]) << 16 |
                                static_cast<uint32_t>(p[at + 2]) << 8 | p[at + 3];
        if (std::memcmp(p + at + 4, "IEND", 4) == 0) return true;
        // Compares by subtracting from what is left, so a huge length cannot overflow a sum. With
        // 67 bytes left, a length of 55 fits exactly (8 + 55 + 4), while 56 leaves 3 bytes for the
        // check word and is refused.
        if (length > size - at - 8 || size - at - 8 - length < 4) return false;
        at += 12 + static_cast<size_t>(length);
    }
    // Cut short between chunks: the decoder reports that itself.
    return true;
}

// Source pixel of destination pixel d when n source pixels cover m.
int NearestSource(int d, int n, int m) {
    const int64_t s = (2 * static_cast<int64_t>(d) + 1) * n / (2 * static_cast<int64_t>(m));
    return static_cast<int>(std::min<int64_t>(s, n - 1));
}

// Reflects an index that ran off either end back inside 0..n-1.
int Mirror(int i, int n) {
    if (i < 0) i = -i - 1;
    if (i >= n) i = 2 * n - i - 1;
    return std::clamp(i, 0, n - 1);
}

struct Tap {
    int index;
    float weight;
};

// Tent-filter taps for scaling n samples to m: first[d]..first[d+1] are the
// taps of destination sample d. Shrinking widens the tent so every source
// sample counts.
void TentTaps(int n, int m, std::vector<Tap>& taps, std::vector<size_t>& first) {
    const double scale = static_cast<double>(n) / m;
    const double radius = std::max(1.0, scale);
    taps.clear();
    first.assign(1, 0);
    for (int d = 0; d < m; ++d) {
        // Pixel centres sit at half positions, hence the shift by 0.5 both ways. For n = 4, m = 2,
        // d = 0 the centre is 0.5 and the radius 2, so s runs from -1 to 2 with weights 0.25,
        // 0.75, 0.75, 0.25. Index -1 mirrors to 0, so the same source sample may appear in two
        // taps.
        const double centre = (d + 0.5) * scale - 0.5;
        const int lo = static_cast<int>(std::floor(centre - radius)) + 1;
        const int hi = static_cast<int>(std::ceil(centre + radius)) - 1;
        const size_t begin = taps.size();
        double total = 0.0;
        for (int s = lo; s <= hi; ++s) {
            const double w = 1.0 - std::abs(s - centre) / radius;
            if (w <= 0.0) continue;
            taps.push_back({Mirror(s, n), static_cast<float>(w)});
            total += w;
        }
        // Guarantees at least one tap and a non-zero total for the division below.
        if (taps.size() == begin) {
            taps.push_back({Mirror(static_cast<int>(std::lround(centre)), n), 1.0f});
            total = 1.0;
        }
        // Weights are scaled to sum to 1, so brightness is kept where the tent holds several
        // samples or is cut unevenly.
        for (size_t i = begin; i < taps.size(); ++i) {
            taps[i].weight = static_cast<float>(taps[i].weight / total);
        }
        first.push_back(taps.size());
    }
}

// Expects blue, green, red, alpha in that order. Adding 0.5 makes the cast round to nearest, and
// the clamp stops a slight overshoot from spilling into the next channel's byte.
uint32_t PackChannels(const float* c) {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
        const float v = std::clamp(c[k] + 0.5f, 0.0f, 255.0f);
        word |= static_cast<uint32_t>(v) << (8 * k);
    }
    return word;
}

// Filters in two passes, so a pixel costs the sum of its horizontal and vertical taps instead of
// their product. Tap indices are relative to the source rectangle, so mirroring happens at its
// edges and pixels outside it never bleed in. Equal sizes give a single tap of weight 1 and
// reproduce the source.
void FitLinear(const Image& src, const Rect& s, uint32_t* dst, int pitchWords, int width,
               int height) {
    std::vector<Tap> xTaps;
    std::vector<size_t> xFirst;
    std::vector<Tap> yTaps;
    std::vector<size_t> yFirst;
    TentTaps(s.Width(), width, xTaps, xFirst);
    TentTaps(s.Height(), height, yTaps, yFirst);
    // Horizontal pass into floats (4 channels, blue first), then vertical.
    std::vector<float> rows(static_cast<size_t>(s.Height()) * width * 4, 0.0f);
    for (int y = 0; y < s.Height(); ++y) {
        const uint32_t* in = src.Row(s.top + y) + s.left;
        float* out = rows.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            for (size_t t = xFirst[x]; t < xFirst[x + 1]; ++t) {
                const uint32_t p = in[xTaps[t].index];
                for (int k = 0; k < 4; ++k) {
                    out[x * 4 + k] += xTaps[t].weight * static_cast<float>((p >> (8 * k)) & 0xffu);
                }
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        uint32_t* out = dst + static_cast<size_t>(y) * pitchWords;
        for (int x = 0; x < width; ++x) {
            float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (size_t t = yFirst[y]; t < yFirst[y + 1]; ++t) {
                const float* in =
                    rows.data() + (static_cast<size_t>(yTaps[t].index) * width + x) * 4;
                for (int k = 0; k < 4; ++k) c[k] += yTaps[t].weight * in[k];
            }
            out[x] = PackChannels(c);
        }
    }
}

}  // namespace

// Rectangles that miss each other produce crossed edges, such as left 20 and right 10; these
// become the all-zero rectangle, so callers never see a negative width.
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.Empty()) return {};
    return r;
}

// Negative sides count as 0, and earlier pixels are all overwritten, even when the size stays the
// same.
void Image::Reset(int w, int h, uint32_t fill) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.assign(static_cast<size_t>(width) * height, fill);
}

// Reads only the header information, so success does not promise that DecodeImage will accept the
// same data.
bool ImageSizeFromMemory(const void* data, size_t size, int& width, int& height) {
    if (data == nullptr || !SizeFits(size)) return false;
    int comp = 0;
    return stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width,
                                 &height, &comp) != 0 &&
           width > 0 && height > 0;
}

// Every failure returns before out is touched, so the caller's image survives a bad file.
bool DecodeImage(const void* data, size_t size, Image& out) {
    if (data == nullptr || !SizeFits(size) ||
        !PngChunksFit(static_cast<const uint8_t*>(data), size)) {
        return false;
    }
    int w = 0;
    int h = 0;
    int comp = 0;
    // The 4 asks for RGBA whatever the file holds, which the fixed step of four bytes below relies
    // on. The buffer belongs to stb_image and must go back through its own free function.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h,
                              &comp, 4),
        stbi_image_free);
    if (!rgba || w <= 0 || h <= 0) return false;
    out.Reset(w, h);
    const stbi_uc* p = rgba.get();
    for (uint32_t& word : out.pixels) {
        word = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
               static_cast<uint32_t>(p[1]) << 8 | p[2];
        p += 4;
    }
    return true;
}

// The pitch counts 32-bit words, unlike LockedRect's pitch in bytes. Pixels between width and the
// pitch are left alone.
void FitImage(const Image& src, const Rect& s, ImageFilter filter, uint32_t* dst, int pitchWords,
              int width, int height) {
    switch (filter) {
        case ImageFilter::None:
            for (int y = 0; y < height; ++y) {
                uint32_t* out = dst + static_cast<size_t>(y) * pitchWords;
                if (y >= s.Height()) {
                    std::fill(out, out + width, 0u);
                    continue;
                }
                // A larger source is cropped and a smaller one padded: 4 source pixels in a row of
                // 6 are copied, then 2 are cleared.
                const int copied = std::min(width, s.Width());
                const uint32_t* in = src.Row(s.top + y) + s.left;
                std::copy(in, in + copied, out);
                std::fill(out + copied, out + width, 0u);
            }
            break;
        case ImageFilter::Point:
            for (int y = 0; y < height; ++y) {
                uint32_t* out = dst + static_cast<size_t>(y) * pitchWords;
                const uint32_t* in = src.Row(s.top + NearestSource(y, s.Height(), height));
                for (int x = 0; x < width; ++x) {
                    out[x] = in[s.left + NearestSource(x, s.Width(), width)];
                }
            }
            break;
        case ImageFilter::Linear:
            FitLinear(src, s, dst, pitchWords, width, height);
            break;
    }
}

// Reads and writes row by row without a buffer, so overlapping rectangles of one image would read
// pixels already replaced.
void StretchPoint(const Image& src, const Rect& s, Image& dst, const Rect& d) {
    for (int y = 0; y < d.Height(); ++y) {
        const uint32_t* in = src.Row(s.top + NearestSource(y, s.Height(), d.Height()));
        uint32_t* out = dst.Row(d.top + y) + d.left;
        for (int x = 0; x < d.Width(); ++x)
            out[x] = in[s.left + NearestSource(x, s.Width(), d.Width())];
    }
}

void FillRect(Image& image, const Rect& rect, uint32_t argb) {
    FillBlock(image.pixels.data(), static_cast<size_t>(image.width), rect, argb);
}

// Right and bottom are exclusive, so a right edge of 64 is inside a width of 64. Accepted
// rectangles have sides of at least 1, which the scaling divisions depend on.
bool RectInside(const Rect& rect, int width, int height) {
    return !rect.Empty() && rect.left >= 0 && rect.top >= 0 && rect.right <= width &&
           rect.bottom <= height;
}

}  // namespace plat
