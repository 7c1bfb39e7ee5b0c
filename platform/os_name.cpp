#include "platform/os_name.h"

#include "platform/gbk.h"

namespace plat::detail {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD: GBK has no such character
}

std::optional<std::string> to_os_name(std::string_view gbk) {
  std::string utf8 = gbk::to_utf8(gbk);
  if (utf8.find(kReplacement) != std::string::npos) return std::nullopt;
  return utf8;
}

std::optional<std::string> from_os_name(std::string_view os) {
  // Only a name that comes back byte for byte has a GBK form; anything else
  // (no GBK character, or not UTF-8 at all) would name another file.
  std::string text = gbk::from_utf8(os);
  if (gbk::to_utf8(text) != os) return std::nullopt;
  return text;
}

}  // namespace plat::detail
