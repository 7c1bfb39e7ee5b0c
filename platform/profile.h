// Ini files read and written the way the system's callers expect of the
// profile-file API: names match without ASCII case (first match wins), values
// are trimmed and lose matching quotes, ';' lines are comments, CRLF or LF,
// every call reads the file again, and a write changes only the one line.
// A bare file name lives in system_folder(); other paths resolve without case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The leading decimal integer of the value (sign allowed, saturating); 0 when
// the value has no digits; `def` when the file, section or key is missing or
// the value is empty.
int profile_int(std::string_view sect, std::string_view key, int def, std::string_view file);

// Copies the value (or `def`) into `out`: at most size - 1 bytes, cut on a GBK
// character boundary, NUL-ended.  Returns the bytes copied.
size_t profile_string(std::string_view sect, std::string_view key, std::string_view def,
                      char* out, size_t size, std::string_view file);

// The value, or nullopt when the file, section or key is missing.
std::optional<std::string> profile_value(std::string_view sect, std::string_view key,
                                         std::string_view file);

// Sets key = value, creating file and section as needed; a null value
// deletes the key.  The file is replaced atomically; CRLF for new lines.
// Refuses names and values that would break the file's lines.
bool write_profile_string(std::string_view sect, std::string_view key, const char* value,
                          std::string_view file);

// How many profile writes this process has made (successful or not).  A
// caller that keeps a value read from a profile reads it again when this
// changes.
uint64_t profile_writes();

// The same on text in memory (the file functions are built on these).
namespace profile_text {
std::optional<std::string_view> find(std::string_view text, std::string_view sect,
                                     std::string_view key);
// nullopt when the names or the value cannot be written.
std::optional<std::string> edit(std::string_view text, std::string_view sect,
                                std::string_view key, const char* value);
int parse_int(std::string_view value);
}  // namespace profile_text

}  // namespace plat
