// Starting programs and handing URLs and folders to the desktop's opener.
// Programs start from an argument vector, never through a shell; arguments
// are GBK here and UTF-8 for the child.  A reaper collects every child.
// Headless, each start is journalled (kind spawn or open_url) and nothing
// starts, unless a test allows real starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using Pid = int;

// `exe` is a path, or a bare name looked up in PATH.  nullopt (and a log
// line) when it cannot start.
std::optional<Pid> spawn(std::string_view exe, const std::vector<std::string>& args);
// Only http:// and https:// URLs and existing folders; anything else is
// refused with a log line.  False too when no opener (xdg-open) starts, and,
// given `wait_ms`, when the opener ends within that time (real time) with a
// failure (a desktop without a browser).  Still running then counts as opened.
bool open_with_default_handler(std::string_view url_or_folder, uint32_t wait_ms = 0);
// Waits up to `ms` (real time) for a child that spawn started to end: its
// exit code, or 128 + the signal that ended it; nullopt when it still runs
// (or was never started: headless starts are not real).  Answers once a child.
std::optional<int> wait_for_exit(Pid pid, uint32_t ms);
// Starts the program itself again with the tail split by the command-line rule.
bool relaunch_self(std::string_view command_tail);

// Headless: real programs start too (the hall stand-in's tests).
void allow_real_processes(bool allow);
// Whether starts are real: always on the interactive backend.
bool real_processes_allowed();

}  // namespace plat
