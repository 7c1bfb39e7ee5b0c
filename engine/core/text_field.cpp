#include "engine/core/text_field.h"

#include <cstdlib>

namespace {

// ',' and '"' are below 0x40, so they never occur as the trail byte of a GBK
// character and a plain byte scan is safe.
template <typename Add>
void SplitPieces(std::string_view text, Add add) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      add(text.substr(start));
      return;
    }
    add(text.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace

int SplitByComma(std::string_view text, std::vector<TextField>& fields) {
  if (text.empty()) return 0;  // whatever the list already holds
  SplitPieces(text, [&](std::string_view piece) { fields.push_back({std::string(piece), 5, 0}); });
  return int(fields.size());
}

int SplitToStrings(std::string_view text, std::vector<std::string>& strings) {
  SplitPieces(text, [&](std::string_view piece) { strings.emplace_back(piece); });
  return int(strings.size());
}

std::string TagValueToString(const TextField& field) { return field.text; }

int TagValueToInt(const TextField& field) { return std::atoi(field.text.c_str()); }

int TagValueToBool(const TextField& field) {
  if (field.text == "TRUE") return 1;
  if (field.text == "FALSE") return 0;
  return TagValueToInt(field);
}

std::string ParseQuotedValue(std::string_view text) {
  const size_t first = text.find('"');
  const size_t last = text.rfind('"');
  if (first == std::string_view::npos || first == last) return std::string(text);
  return std::string(text.substr(first + 1, last - first - 1));
}
