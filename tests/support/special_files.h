// Entries that stand where the program expects a regular file (a named pipe,
// a folder, a device, a socket), and a bounded run of a reader that a named
// pipe could hold for ever.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace test {

enum class SpecialFile { fifo, folder, device, socket };

const char* NameOf(SpecialFile kind);

// Makes the entry at `os_path` (its folder must exist); a device is a
// symbolic link to /dev/zero, so the name keeps the file's suffix.  True
// when it was made.
bool MakeSpecialFile(const std::string& os_path, SpecialFile kind);

// True when the entry at `os_path` is still of `kind` (nothing replaced it).
bool IsSpecialFile(const std::string& os_path, SpecialFile kind);

// Runs `call` and tells whether it came back by itself.  A call still inside
// after `ms` waits on the named pipe at `os_path`, if that is one: it is let
// go by opening the pipe's other end (so a failing test ends rather than
// hangs) and counts as blocked.
bool ReturnsWithoutWaiting(const std::string& os_path, const std::function<void()>& call,
                           uint32_t ms = 60000);

}  // namespace test
