// Path helpers for the program's Windows-shaped GBK paths.  Every scan walks
// GBK characters, so a trail byte of 0x5C is never taken for a separator.
#pragma once

#include <string>
#include <string_view>

namespace plat::path {

// '\' read as '/' (per character).
std::string to_slashes(std::string_view gbk);
// True when a path must not be used: empty, or with a drive prefix ("C:"),
// so an unset folder setting never becomes the root folder.
bool is_refused(std::string_view gbk);
// folder + '/' + name, with exactly one separator between them.
std::string join(std::string_view folder, std::string_view name);
// The part after the last separator ('/' or '\').
std::string_view file_name(std::string_view gbk);
// Everything up to and including the last separator ("" when none).
std::string_view parent_folder(std::string_view gbk);
// Offset of the last separator, or npos; used by the helpers above.
size_t last_separator(std::string_view gbk);

}  // namespace plat::path
