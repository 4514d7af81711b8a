/*
 * Compares pictures by the largest channel difference and explains a mismatch in the assertion's
 * own message. Both comparisons count each bad pixel, quote the first few, and pass the pictures
 * to Keep, which writes them to the failure folder and returns the text saying where they are.
 * Trouble with writing never hides the mismatch itself, since the file helpers report it by their
 * result rather than by throwing an encoder's error.
 */
#include "support/golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tools/format/image_builder.h"

namespace golden {
namespace {

constexpr int kReported = 5;  // mismatching pixels listed in a failure

std::string Hex(uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", argb);
    return text;
}

// A file-name stem from a test's own words.
std::string Stem(const std::string& name) {
    // Characters that could upset a path become underscores: "menu/page 2" gives "menu_page_2".
    // Names that differ just in such characters share their files, and the later failure
    // overwrites the earlier.
    std::string out = name.empty() ? "image" : name;
    for (char& c : out) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain) c = '_';
    }
    return out;
}

// Writes the pictures of a failure; the sentence telling where they are.
std::string Keep(const std::string& name, const plat::Image& actual, const plat::Image* expected,
                 const plat::Image* diff) {
    const std::filesystem::path dir = FailureDir();
    const std::string stem = Stem(name);
    std::string where = "; actual picture: ";
    const std::filesystem::path actualPath = dir / (stem + ".actual.png");
    where += WritePng(actual, actualPath) ? actualPath.string() : "(could not be written)";
    // Null means there is no such picture. One that cannot be written is left out of the message;
    // only the actual picture's failure is mentioned.
    if (expected != nullptr) {
        const std::filesystem::path path = dir / (stem + ".expected.png");
        if (WritePng(*expected, path)) where += ", expected: " + path.string();
    }
    if (diff != nullptr) {
        const std::filesystem::path path = dir / (stem + ".diff.png");
        if (WritePng(*diff, path)) where += ", differences in red: " + path.string();
    }
    return where;
}

}  // namespace

// A box that holds no pixel prints as (1073741824, 1073741824) - (-1, -1).
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "(" << b.left << ", " << b.top << ") - (" << b.right << ", " << b.bottom << ")";
}

// Takes the maximum, not the sum: 0xFF102030 against 0xFF142033 differs by 4 in red and 3 in blue,
// which gives 4. Alpha counts like the other channels.
int ChannelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = Channel(a, shift) - Channel(b, shift);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

::testing::AssertionResult RgbNear(uint32_t actual, uint32_t expected, int tolerance) {
    // Forcing both alphas to 255 makes their difference zero, so only the colour channels decide.
    if (ChannelDistance(actual | 0xff000000u, expected | 0xff000000u) <= tolerance)
        return ::testing::AssertionSuccess();
    char text[64];
    std::snprintf(text, sizeof text, "%06X, expected %06X", actual & 0xffffffu,
                  expected & 0xffffffu);
    return ::testing::AssertionFailure() << text;
}

std::filesystem::path FailureDir() {
    const char* env = std::getenv("QELO_GOLDEN_DIR");
    // An empty variable counts as unset.
    std::filesystem::path dir = env != nullptr && *env != '\0'
                                    ? std::filesystem::path(env)
                                    : std::filesystem::current_path() / "golden-failures";
    // A folder that cannot be made is not reported here; it shows when WritePng fails to open its
    // file.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

bool WritePng(const plat::Image& image, const std::filesystem::path& path) {
    std::vector<uint8_t> png;
    try {
        png = EncodePng(image);
    } catch (const std::exception&) {
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

::testing::AssertionResult ImagesNear(const plat::Image& actual, const plat::Image& expected,
                                      int tolerance, const std::string& name) {
    // Sizes are compared first because the loop reads both pictures at the same coordinates. No
    // difference picture can be drawn in this case.
    if (actual.width != expected.width || actual.height != expected.height) {
        return ::testing::AssertionFailure()
               << name << ": " << actual.width << "x" << actual.height << ", expected "
               << expected.width << "x" << expected.height
               << Keep(name, actual, &expected, nullptr);
    }
    plat::Image diff;
    // Starts opaque black; only mismatching pixels are painted red.
    diff.Reset(actual.width, actual.height, 0xff000000u);
    int mismatches = 0;
    std::ostringstream first;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const uint32_t a = actual.At(x, y);
            const uint32_t e = expected.At(x, y);
            // A difference equal to the tolerance still passes.
            if (ChannelDistance(a, e) <= tolerance) continue;
            diff.Row(y)[x] = 0xffff0000u;
            // The count goes on past kReported, so the message gives the full total but lists the
            // first five pixels.
            if (mismatches++ < kReported) {
                first << " (" << x << "," << y << ") " << Hex(a) << " expected " << Hex(e) << ";";
            }
        }
    }
    if (mismatches == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << ": " << mismatches << " pixels differ by more than " << tolerance << ":"
           << first.str() << Keep(name, actual, &expected, &diff);
}

::testing::AssertionResult PixelsNear(const plat::Image& actual,
                                      const std::vector<ExpectedPixel>& expected, int tolerance,
                                      const std::string& name) {
    int mismatches = 0;
    std::ostringstream first;
    for (const ExpectedPixel& p : expected) {
        // A listed pixel outside the picture is a mismatch, and this test keeps At from being
        // called for it.
        const bool inside = p.x >= 0 && p.y >= 0 && p.x < actual.width && p.y < actual.height;
        if (inside && ChannelDistance(actual.At(p.x, p.y), p.argb) <= tolerance) continue;
        if (mismatches++ < kReported) {
            first << " (" << p.x << "," << p.y << ") "
                  << (inside ? Hex(actual.At(p.x, p.y)) : std::string("outside")) << " expected "
                  << Hex(p.argb) << ";";
        }
    }
    if (mismatches == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << mismatches << " of " << expected.size()
                                         << " pixels differ by more than " << tolerance << ":"
                                         << first.str() << Keep(name, actual, nullptr, nullptr);
}

}  // namespace golden
