#include "pack/lzss.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/memctrl.h"

namespace {

constexpr int kWindowBits = 13;
constexpr int kWindowSize = 1 << kWindowBits;  // 8192
constexpr int kWindowMask = kWindowSize - 1;
constexpr int kMaxMatch = 18;  // 4-bit length + 3
constexpr int kMinMatch = 3;

// ---------------------------------------------------------------------------
// Decoder
//
// The stream addresses an 8192-byte ring by absolute position, the first
// output byte going to position 1. Output byte j therefore sits at position
// (j + 1) mod 8192, and a copy from position P while the next byte goes to
// position w reads the byte written d = (w - P) mod 8192 bytes earlier (8192
// when P == w, the byte about to be replaced). So the decoder copies straight
// out of its own output; bytes from before the start read as the ring's
// initial zeros.

// Bits are consumed from the top of a 64-bit buffer; bits past the input
// read as zero, so a cut stream still meets an end marker.
class BitReader {
  public:
    BitReader(const uint8_t* input, int size) : next_(input), end_(input + size) {}

    // Makes at least 57 bits available.
    inline void Refill() {
        if (end_ - next_ >= 8) {
            uint64_t word;
            std::memcpy(&word, next_, 8);
            bits_ |= __builtin_bswap64(word) >> count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
        } else {
            while (count_ <= 56) {
                uint64_t byte = next_ < end_ ? *next_++ : 0;
                bits_ |= byte << (56 - count_);
                count_ += 8;
            }
        }
    }
    inline bool Low() const { return count_ < 18; }
    inline uint64_t Peek() const { return bits_; }
    inline void Skip(int n) {
        bits_ <<= n;
        count_ -= n;
    }

  private:
    const uint8_t* next_;
    const uint8_t* end_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

// Copies `length` bytes from `distance` back. The caller has checked that
// the copy fits; `room` is the space left from `out` to the output's end, and
// short copies may write up to 32 bytes when there is room for them (the
// extra bytes are overwritten by later output).
inline void CopyMatch(uint8_t* out, const uint8_t* base, ptrdiff_t distance, int length,
                      ptrdiff_t room) {
    ptrdiff_t at = (out - base) - distance;
    if (at >= 0 && room >= 32) {
        const uint8_t* src = base + at;
        if (distance >= 16) {
            std::memcpy(out, src, 16);
            if (length > 16) std::memcpy(out + 16, src + 16, 16);
        } else if (distance == 1) {
            std::memset(out, src[0], 16);
            if (length > 16) std::memset(out + 16, src[0], 2);
        } else if (distance >= 8) {
            std::memcpy(out, src, 8);
            std::memcpy(out + 8, src + 8, 8);
            if (length > 16) std::memcpy(out + 16, src + 16, 8);
        } else {
            // A short repeating pattern: each 8-byte move is right in its
            // first `distance` bytes, and the next one starts there.
            for (int i = 0; i < length; i += static_cast<int>(distance)) {
                uint64_t chunk;
                std::memcpy(&chunk, src + i, 8);
                std::memcpy(out + i, &chunk, 8);
            }
        }
        return;
    }
    // Near the output's end, or reaching back before the first byte.
    for (int i = 0; i < length; ++i, ++at) out[i] = at < 0 ? 0 : base[at];
}

LzssStatus Decode(const uint8_t* input, int inputSize, uint8_t* output, int outputSize) {
    BitReader reader(input, inputSize);
    uint8_t* out = output;
    uint8_t* const end = output + outputSize;
    for (;;) {
        // One refill covers the longest token (18 bits) and often several.
        if (reader.Low()) reader.Refill();
        uint64_t bits = reader.Peek();
        if (bits >> 63) {
            if (out == end) return LzssStatus::Overlong;
            *out++ = static_cast<uint8_t>(bits >> 55);
            reader.Skip(9);
            continue;
        }
        int position = static_cast<int>(bits >> 50) & kWindowMask;
        if (position == 0) return out == end ? LzssStatus::Ok : LzssStatus::Short;
        int length = static_cast<int>((bits >> 46) & 15) + kMinMatch;
        reader.Skip(18);
        if (length > end - out) return LzssStatus::Overlong;
        int next = static_cast<int>((out - output + 1) & kWindowMask);
        int distance = (next - position) & kWindowMask;
        if (distance == 0) distance = kWindowSize;
        CopyMatch(out, output, distance, length, end - out);
        out += length;
    }
}

// ---------------------------------------------------------------------------
// Encoder state: the window (with its first bytes mirrored past the end so a
// 18-byte comparison never wraps) and the binary tree over window positions.
// Position 0 means "none"; node kHead's larger child is the root.

constexpr int kHead = kWindowSize;
constexpr int kMirror = kMaxMatch - 1;

struct Encoder {
    uint8_t window[kWindowSize + kMirror] = {};
    uint16_t parent[kWindowSize + 1] = {};
    uint16_t smaller[kWindowSize + 1] = {};
    uint16_t larger[kWindowSize + 1] = {};
    int matchPosition = 0;

    uint8_t* out = nullptr;
    int outLength = 0;
    uint32_t bitBuffer = 0;
    int bitCount = 0;

    void Store(int position, uint8_t byte) {
        window[position] = byte;
        if (position < kMirror) window[kWindowSize + position] = byte;
    }

    // Most significant bit first; a byte is stored once its eighth bit is set.
    void PutBits(uint32_t value, int count) {
        bitBuffer = bitBuffer << count | value;
        bitCount += count;
        while (bitCount >= 8) {
            bitCount -= 8;
            out[outLength++] = static_cast<uint8_t>(bitBuffer >> bitCount);
        }
    }

    // Points the link that names `from` in `from`'s parent at `to`.
    void Relink(int from, int to) {
        int up = parent[from];
        if (larger[up] == from)
            larger[up] = static_cast<uint16_t>(to);
        else
            smaller[up] = static_cast<uint16_t>(to);
    }

    // `to` takes the place of `from`, with its parent and children.
    void Replace(int from, int to) {
        parent[to] = parent[from];
        smaller[to] = smaller[from];
        larger[to] = larger[from];
        if (smaller[to]) parent[smaller[to]] = static_cast<uint16_t>(to);
        if (larger[to]) parent[larger[to]] = static_cast<uint16_t>(to);
        Relink(from, to);
        parent[from] = 0;
    }

    // Inserts position r and answers the longest match among the positions
    // already in the tree (matchPosition tells where); among equal lengths
    // the node met last wins, and an 18-byte match replaces that node.
    int InsertAndFind(int r) {
        if (r == 0) return 0;
        int best = 0;
        int node = larger[kHead];
        if (node == 0) {
            larger[kHead] = static_cast<uint16_t>(r);
            parent[r] = kHead;
            smaller[r] = larger[r] = 0;
            return 0;
        }
        const uint8_t* key = window + r;
        for (;;) {
            const uint8_t* other = window + node;
            int i = 0;
            while (i < kMaxMatch && key[i] == other[i]) ++i;
            if (i >= best) {
                best = i;
                matchPosition = node;
                if (best == kMaxMatch) {
                    Replace(node, r);
                    return best;
                }
            }
            uint16_t* link = key[i] < other[i] ? &smaller[node] : &larger[node];
            if (*link == 0) {
                *link = static_cast<uint16_t>(r);
                parent[r] = static_cast<uint16_t>(node);
                smaller[r] = larger[r] = 0;
                return best;
            }
            node = *link;
        }
    }

    void Delete(int p) {
        if (parent[p] == 0) return;
        if (smaller[p] && larger[p]) {
            int q = smaller[p];
            while (larger[q]) q = larger[q];
            Delete(q);
            Replace(p, q);
            return;
        }
        int child = smaller[p] ? smaller[p] : larger[p];
        Relink(p, child);
        if (child) parent[child] = parent[p];
        parent[p] = 0;
    }

    void Encode(const uint8_t* input, int inputSize) {
        int next = 0;
        int ahead = 0;
        while (ahead < kMaxMatch && next < inputSize) Store(1 + ahead++, input[next++]);
        larger[kHead] = 1;
        parent[1] = kHead;
        int pos = 1;
        int matchLength = 0;
        matchPosition = 0;
        while (ahead > 0) {
            if (matchLength > ahead) matchLength = ahead;
            int advance;
            if (matchLength >= kMinMatch) {
                PutBits(static_cast<uint32_t>(matchPosition) << 4 | (matchLength - kMinMatch),
                        1 + kWindowBits + 4);
                advance = matchLength;
            } else {
                PutBits(0x100u | window[pos], 9);
                advance = 1;
            }
            while (advance-- > 0) {
                int incoming = (pos + kMaxMatch) & kWindowMask;
                Delete(incoming);
                if (next < inputSize)
                    Store(incoming, input[next++]);
                else
                    --ahead;
                pos = (pos + 1) & kWindowMask;
                if (ahead > 0) matchLength = InsertAndFind(pos);
            }
        }
        // End marker; its zeros in a last partial byte are left out.
        PutBits(0, 1 + kWindowBits);
    }
};

}  // namespace

uint8_t* LzssDecompress(const uint8_t* input, int inputSize, uint8_t* output, int outputSize,
                        LzssStatus* status) {
    LzssStatus result;
    uint8_t* buffer = nullptr;
    if (outputSize < 0) {
        result = LzssStatus::Overlong;
    } else if (inputSize < 0 || (!input && inputSize > 0)) {
        result = LzssStatus::Short;
    } else {
        buffer = output;
        if (!buffer) {
            // A success is never null, even for an empty result.
            buffer = static_cast<uint8_t*>(
                MemCtrlInf::Malloc(std::max(outputSize, 1), "LzssDecompress"));
        }
        if (!buffer) {
            result = LzssStatus::NoMemory;
        } else {
            result = Decode(input, inputSize, buffer, outputSize);
            if (result != LzssStatus::Ok) {
                if (!output) MemCtrlInf::Free(buffer);
                buffer = nullptr;
            }
        }
    }
    if (status) *status = result;
    return buffer;
}

uint8_t* LzssCompress(const uint8_t* input, int inputSize, int* outputSize) {
    if (inputSize < 0 || (!input && inputSize > 0)) return nullptr;
    // All literals cost 9 bits a byte plus the 14-bit marker: 2 bytes per
    // input byte hold that, and the marker alone needs one byte more than
    // an empty input's 0.
    size_t capacity = std::max<size_t>(2 * static_cast<size_t>(inputSize), 2);
    auto* out = static_cast<uint8_t*>(MemCtrlInf::Malloc(capacity, "LzssCompress"));
    if (!out) return nullptr;
    Encoder* encoder = MemCtrlInf::New<Encoder>(MEM_TAG(Encoder));
    if (!encoder) {
        MemCtrlInf::Free(out);
        return nullptr;
    }
    encoder->out = out;
    encoder->Encode(input, inputSize);
    *outputSize = encoder->outLength;
    MemCtrlInf::Delete(encoder);
    return out;
}
