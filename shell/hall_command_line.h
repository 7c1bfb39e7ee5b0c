// The hall's command line: up to 15 '|'-separated fields, the whole line
// optionally wrapped in double quotes; the line a relaunch passes to the next
// process; and the replay-file argument a file manager passes instead.
#pragma once

#include <string>
#include <string_view>

#include "shell/hall_records.h"

// The fewest fields a line from the hall has.
inline constexpr int kHallLineMinFields = 9;
// The most fields a line is split into; the rest of the line is ignored.
inline constexpr int kHallLineMaxFields = 30;

// Fills `out` from the line (any bytes): false, with `out` untouched, when it
// has fewer than 9 fields.  Numbers are decimal with an optional sign (a field
// that does not start with one gives 0; values past 32 bits saturate); the
// server address and the title are cut on a character boundary to 31 and 127
// bytes; a port of 0, or none, becomes `default_port`.
bool ParseHallCommandLine(std::string_view line, int default_port, HallCommandLine& out);

// The relaunch line: fields 0 to 14 of `cmd` in order, wrapped in double
// quotes.  Quotes inside the two texts become blanks, so the line parses back
// to the same fields.
std::string BuildRelaunchLine(const HallCommandLine& cmd);

// The replay argument of a whole command line: quotes become blanks, the line
// is trimmed, and the text after the program's own path (found anywhere in it)
// is the argument, trimmed.  Empty when the own path is absent.
std::string ReplayArgumentOf(std::string_view full_line, std::string_view own_path);
// True when the line's last five characters, quotes and blanks at its end
// left out, are "tvrep" (so only a lower-case extension switches to replay
// mode).
bool EndsWithReplayExtension(std::string_view full_line);
