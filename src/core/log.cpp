#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/locktable.h"
#include "platform/host.h"

LogInf g_log;

namespace {

constexpr size_t kLineSize = 1024;  // a line is at most 1023 characters; longer ones are cut
constexpr size_t kBoxLimit = 8000;  // characters shown in the message box

// Cuts a UTF-8 text to at most `limit` code points.
std::string CutCodePoints(const std::string& text, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == limit) {
            return text.substr(0, i);
        }
    }
    return text;
}

// QELO_LOG_STDERR=1 echoes every line to stderr as it is written, so a test
// driving the real program can follow it without an error box.
bool EchoToStderr() {
    static const bool echo = [] {
        const char* value = std::getenv("QELO_LOG_STDERR");
        return value && *value && *value != '0';
    }();
    return echo;
}

}  // namespace

void LogInf::Append(const char* format, va_list args) {
    char line[kLineSize] = {};
    vsnprintf(line, sizeof line, format, args);
    text_ += line;
    if (EchoToStderr()) {
        std::fputs(line, stderr);
        std::fflush(stderr);
    }
}

void LogInf::Printf(const char* format, ...) {
    auto guard = LockSlotGuard(kLockLog);
    va_list args;
    va_start(args, format);
    Append(format, args);
    va_end(args);
}

void LogInf::ErrorPrintf(const char* format, ...) {
    auto guard = LockSlotGuard(kLockLog);
    va_list args;
    va_start(args, format);
    Append(format, args);
    va_end(args);
    error_ = true;
}

void LogInf::Clear() {
    auto guard = LockSlotGuard(kLockLog);
    text_.clear();
}

std::string LogInf::Text() const {
    auto guard = LockSlotGuard(kLockLog);
    return text_;
}

void LogInf::ShowOnError(plat::Host& host) {
    std::string shown;
    {
        auto guard = LockSlotGuard(kLockLog);
        if (!text_.empty())
            text_ += "---------------------------------------------------------- \r\n";
        if (!error_) return;
        shown = CutCodePoints(text_, kBoxLimit);
    }
    host.ShowErrorBox("log", shown);
}
