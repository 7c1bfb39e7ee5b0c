#include "platform/registry.h"

#include <algorithm>

#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace plat {
namespace {

std::string store_path() { return folders().config + "registry.ini"; }

std::string_view value_name(std::string_view name) { return name.empty() ? "@" : name; }

// Key paths are written with either separator; one spelling keeps one
// section.  '/' is never part of a GBK character, so bytes swap safely.
std::string section_of(std::string_view key_path) {
  std::string s(key_path);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

}  // namespace

bool registry_set(std::string_view key_path, std::string_view name, std::string_view value) {
  // A value already stored as it is costs no rewrite of the store (the
  // program registers its file type at every start).
  if (registry_get(key_path, name) == std::optional<std::string>(std::string(value))) return true;
  fs::create_directories(folders().config);
  // Quoted, so blanks and quotes at either end come back as they were.
  std::string v = "\"" + std::string(value) + "\"";
  return write_profile_string(section_of(key_path), value_name(name), v.c_str(), store_path());
}

std::optional<std::string> registry_get(std::string_view key_path, std::string_view name) {
  return profile_value(section_of(key_path), value_name(name), store_path());
}

}  // namespace plat
