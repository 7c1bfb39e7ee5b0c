// Internal to the platform layer: turns the program's GBK paths into OS paths
// and finds existing entries whatever the case of their ASCII letters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat::detail {

// Absolute, UTF-8, '/'-separated, without '.', '..' or empty components.
// nullopt for a refused path (empty, drive prefix) or one that is not GBK.
std::optional<std::string> os_path(std::string_view gbk_path);

// The existing entry at `os_abs`: each component is tried as spelled, then
// looked up in its folder's listing under ASCII case folding.
std::optional<std::string> find_existing(const std::string& os_abs);

// Like find_existing for the part that exists; the rest keeps the caller's
// spelling (a new file is created as it was named).
std::string resolve_for_create(const std::string& os_abs);

// True when `os_abs` is `folder_os` or below it; `rest` gets the part below.
bool is_under(const std::string& os_abs, const std::string& folder_os, std::string* rest);

void clear_listing_cache();

}  // namespace plat::detail
