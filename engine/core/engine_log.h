// The engine's two log files and its native boxes.
//   daily log "Game%d%02d%02d.log": every failure of the engine, one line each
//   run log   "GameRun.log": truncated when the engine starts, then its banner
// Both live in the program folder (the platform sends them to the per-user
// folder when that one cannot be written).  Lines are kept GBK inside the
// program and written as UTF-8 for the people who read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/message_queue.h"

// Messages longer than this are cut, on a character boundary.
constexpr size_t kEngineLogMessageMax = 1023;

void WriteGameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void StartRunLog();
void WriteRunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The lines as written, before the conversion to UTF-8 (tests, and callers
// that show a line elsewhere).
std::string FormatGameLogLine(std::string_view message);
std::string FormatRunLogLine(std::string_view message);
std::string GameLogFileName();  // of today's daily log, without folder

// "%s 由于以下错误而失败: %s" with the last system error, in a stop box.
void ShowLastErrorBox(std::string_view operation);
// A plain OK box over the engine's window, with the default caption.
void ShowEngineMessageBox(plat::Hwnd owner, std::string_view text);
