// The run log: a text buffer of start-up facts and errors, shown to the user at
// exit when an error was logged. It never goes to a file.
#pragma once

#include <cstdarg>
#include <string>

namespace plat {
class Host;
}

class LogInf {
  public:
    // One printf-style line (writers end their lines with "\r\n").
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same, and marks the run as failed.
    void ErrorPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Empties the text; the error flag stays.
    void Clear();
    // At exit: closes the log with a dashed line and, if an error was logged,
    // shows the whole text in a message box titled "log".
    void ShowOnError(plat::Host& host);

    bool HasError() const { return error_; }
    std::string Text() const;

  private:
    void Append(const char* format, va_list args);

    std::string text_;
    bool error_ = false;
};

extern LogInf g_log;

// The error line of a data file that is missing or fails its checks.
inline constexpr const char* kBrokenData = "データが壊れています\r\n";

// The debug trace: compiled to nothing in this build.
template <class... Args>
inline void DebugTrace(const char*, Args&&...) {}
