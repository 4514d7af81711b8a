// Code page 932 through iconv. A handle is opened per call: conversions run
// on any thread and an iconv handle keeps state.
#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <utility>

#include "platform/cp932.h"
#include "platform/font.h"

namespace plat {

namespace {

constexpr const char* kCp932 = "CP932";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the text; at a byte sequence iconv refuses, `bad` is told the
    // rest of the input and answers how many bytes to skip and what to write.
    template <class OnBad>
    std::string Run(std::string_view text, OnBad bad) {
        std::string out;
        char buffer[256];
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buffer, static_cast<size_t>(o - buffer));
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ, or EINVAL for a sequence cut off at the end.
            const auto [skip, replacement] = bad(std::string_view(in, inLeft));
            out.append(replacement);
            in += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        // Any shift state back to the initial one.
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        return out;
    }

  private:
    iconv_t cd_;
};

// Bytes of the UTF-8 sequence at the start of the text when it is a whole,
// valid one; else 1.
size_t Utf8SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    if (n > text.size()) return 1;
    const std::u32string decoded = DecodeUtf8(text.substr(0, n));
    return decoded.size() == 1 && decoded[0] != 0xFFFD ? n : 1;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view text) {
    Converter converter("UTF-8", kCp932);
    if (!converter.Ok()) {
        // No converter: ASCII survives, anything else is unknown.
        std::string out;
        for (char c : text) {
            if (static_cast<unsigned char>(c) < 0x80) {
                out.push_back(c);
            } else {
                out.append(kReplacement);
            }
        }
        return out;
    }
    return converter.Run(text, [](std::string_view) {
        return std::pair<size_t, std::string_view>{1, kReplacement};
    });
}

std::string Utf8ToCp932(std::string_view text) {
    Converter converter(kCp932, "UTF-8");
    if (!converter.Ok()) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            const size_t n = Utf8SequenceLength(text.substr(i));
            out.push_back(n == 1 && static_cast<unsigned char>(text[i]) < 0x80 ? text[i] : '?');
            i += n;
        }
        return out;
    }
    return converter.Run(text, [](std::string_view rest) {
        return std::pair<size_t, std::string_view>{Utf8SequenceLength(rest), "?"};
    });
}

size_t Cp932Truncate(std::string_view text, size_t limit) {
    const size_t end = std::min(limit, text.size());
    size_t i = 0;
    while (i < end) {
        const size_t n = IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i + n > end) break;
        i += n;
    }
    return i;
}

}  // namespace plat
