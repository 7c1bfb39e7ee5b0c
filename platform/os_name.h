// The one place where file names change encoding: the program's paths are
// GBK, names on disk are UTF-8.  Everything in the layer that touches a file
// name goes through these two calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat::detail {

// GBK path -> bytes for the OS.  nullopt when the text is not valid GBK.
std::optional<std::string> to_os_name(std::string_view gbk);
// Name from the OS -> GBK.  nullopt when it has no exact GBK form (such a
// name is left out rather than turned into '?').
std::optional<std::string> from_os_name(std::string_view os);

}  // namespace plat::detail
