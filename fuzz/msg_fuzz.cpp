// Any bytes as a dialogue file: the loader must refuse it, or accept only a
// table whose scripts lie after it and walk, instruction by instruction,
// inside the file to an opcode 0, with every text ending within its size and
// 255 bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/msg.h"
#include "game/msg_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MsgFileInf file;
    if (!file.Load(std::vector<uint8_t>(data, data + size))) {
        if (file.IsLoaded() || file.ScriptOffset(0) != -1) std::abort();
        return 0;
    }
    const size_t n = file.Size();
    const uint8_t* bytes = file.Data();
    const size_t table = static_cast<size_t>(file.ScriptCount()) * msgfmt::kEntrySize;
    if (file.ScriptCount() < 1 || table > n || file.ScriptOffset(file.ScriptCount()) != -1)
        std::abort();
    for (int s = 0; s < file.ScriptCount(); ++s) {
        const long offset = file.ScriptOffset(s);
        if (offset < static_cast<long>(table) || offset >= static_cast<long>(n)) std::abort();
        size_t ip = static_cast<size_t>(offset);
        for (;;) {
            if (ip + msgfmt::kHeaderSize > n) std::abort();
            const uint8_t op = bytes[ip + 2];
            const size_t args = bytes[ip + 3];
            if (ip + msgfmt::kHeaderSize + args > n) std::abort();
            if (msgfmt::IsTextOp(op) &&
                msgfmt::DecodeText(bytes + ip + msgfmt::kHeaderSize, args).size() >
                    msgfmt::kMaxText)
                std::abort();
            if (op == msgfmt::kEnd) break;
            ip += msgfmt::kHeaderSize + args;
        }
    }
    return 0;
}
