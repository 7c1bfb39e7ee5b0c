// What the system kept in the registry, in one ini file of the config folder
// (config/registry.ini): a section per key path, "@" for a key's default value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// An empty name or "@" is the key's default value.
bool registry_set(std::string_view key_path, std::string_view name, std::string_view value);
std::optional<std::string> registry_get(std::string_view key_path, std::string_view name);

}  // namespace plat
