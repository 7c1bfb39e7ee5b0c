/*
 * Pure string work on GBK paths, with no disk access: file_name, parent_folder and join all cut or
 * glue at the offset last_separator finds.
 */
#include "platform/path.h"

#include <cstdint>

#include "platform/gbk.h"

namespace plat::path {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string to_slashes(std::string_view gbk) {
  std::string out(gbk);
  for (size_t i = 0; i < out.size(); ++i) {
    if (gbk::char_size(out, i) == 2) {
      ++i;
    } else if (out[i] == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

bool is_refused(std::string_view gbk) {
  return gbk.empty() || (gbk.size() >= 2 && is_ascii_letter(gbk[0]) && gbk[1] == ':');
}

size_t last_separator(std::string_view gbk) {
  size_t last = std::string_view::npos;
  // Walks from the front because only the bytes before it tell whether a byte is a lead or a
  // trail.
  for (size_t i = 0; i < gbk.size(); ++i) {
    if (gbk::char_size(gbk, i) == 2) {
      ++i;
    } else if (gbk[i] == '/' || gbk[i] == '\\') {
      last = i;
    }
  }
  return last;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  size_t sep = last_separator(folder);
  // With an empty folder, sep and size() - 1 are both npos and would compare equal.
  bool ends_with_separator = !folder.empty() && sep == folder.size() - 1;
  while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
  // An empty folder adds no slash, so "" and "/a" give the relative "a".
  if (!out.empty() && !ends_with_separator) out += '/';
  out += name;
  return out;
}

std::string_view file_name(std::string_view gbk) {
  size_t sep = last_separator(gbk);
  return sep == std::string_view::npos ? gbk : gbk.substr(sep + 1);
}

std::string_view parent_folder(std::string_view gbk) {
  size_t sep = last_separator(gbk);
  // Keeps the separator, so "a/b" splits into "a/" and "b".
  return sep == std::string_view::npos ? std::string_view() : gbk.substr(0, sep + 1);
}

}  // namespace plat::path
