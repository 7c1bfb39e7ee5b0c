// Starting programs and handing URLs and folders to the desktop's opener.
// Programs start from an argument vector, never through a shell; arguments
// are GBK here and UTF-8 for the child.  A reaper collects every child.
// Headless, each start is journalled (kind spawn or open_url) and nothing
// starts, unless a test allows real starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
// refused with a log line.  False too when no opener (xdg-open) starts; what
// the opener does then is not waited for.
bool open_with_default_handler(std::string_view url_or_folder);

// A child watched to its end (watch_exit).  Its notice is never called once
// the watch is gone: destroying it while the notice runs on the reaper's
// thread waits for that call to return (unless it is that call).
class ExitWatch {
 public:
  explicit ExitWatch(uint64_t id) : id_(id) {}
  ~ExitWatch();
  ExitWatch(const ExitWatch&) = delete;
  ExitWatch& operator=(const ExitWatch&) = delete;

 private:
  uint64_t id_;  // 0: told already
};
// Tells `ended` the exit code of a child that spawn started (128 + the
// signal that ended it) once it ends, however long it runs: on the process
// reaper's thread, or at once on the calling thread when it has ended and
// nobody asked yet.  Null (a log line) for a child not started here.  The
// reaper is one thread for every child; shutdown() stops and joins it.
std::unique_ptr<ExitWatch> watch_exit(Pid pid, std::function<void(int code)> ended);
// open_with_default_handler, then the opener watched to its end, however
// long it takes (xdg-open on a desktop without a browser fails after
// seconds): `done(false)` when it ends with a failure, `done(true)` when it
// ends well.  Refused, or no opener started: `done(false)` at once, null.
// Headless with starts not real: journalled, `done(true)` at once, null.
std::unique_ptr<ExitWatch> open_with_default_handler_watched(
    std::string_view url_or_folder, std::function<void(bool opened)> done);
// Waits up to `ms` (real time) for a child that spawn started to end: its
// exit code, or 128 + the signal that ended it; nullopt when it still runs
// (or was never started: headless starts are not real).  Answers once a
// child, and not for a watched one.
std::optional<int> wait_for_exit(Pid pid, uint32_t ms);
// Whether `pid` is a child spawn started that the reaper has not collected
// yet: another reaper of this process (a subreaper's sweep) leaves it alone,
// or its end would be lost to its watch.
bool is_reaped_here(Pid pid);
// Starts the program itself again with the tail split by the command-line rule.
bool relaunch_self(std::string_view command_tail);

// Headless: real programs start too (the hall stand-in's tests).
void allow_real_processes(bool allow);
// Whether starts are real: always on the interactive backend.
bool real_processes_allowed();

}  // namespace plat
