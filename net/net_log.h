// The network library's daily log: one file a day beside the program, named
// after the log ("Game20150309.log"), each line stamped with the local date
// and time.  Lines are GBK inside the program and UTF-8 in the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

inline constexpr uint32_t kLogFlagCrLf = 0x8;         // end each line with "\r\n"
inline constexpr uint32_t kLogFlagDailyFile = 0x80000;  // write lines to the daily file
inline constexpr uint32_t kLogDefaultFlags = 0x80008;
inline constexpr const char* kLogDefaultName = "ZEBLog";
inline constexpr size_t kLogNameBytes = 64;     // with its NUL
inline constexpr size_t kLogFormatBytes = 4096;  // one formatted text, with its NUL

// A given name (null or empty: keep) and non-zero flags replace the current
// ones.
void LogInit(const char* name, uint32_t flags);
void LogTerm();

// Formats a printf-style text and writes it as one line, under the log lock.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds the stamped line and writes it.  The caller holds the log lock (only
// LogPrintf calls it).
void LogWrite(const char* text);

// Tests: while a capture is installed every line (GBK, with its stamp and
// ending) goes to it instead of the file.  It runs under the log lock, so it
// must not log.  Returns the previous capture; an empty function removes it.
using LogCapture = std::function<void(std::string_view line)>;
LogCapture SetLogCapture(LogCapture capture);
