#include "panels/chat_markup.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kTwipsPerPixel = 15;  // 1440 twips an inch, 96 pixels an inch

// "s=": the number in twentieths of a point, as pixels.
bool ApplyTwipsKey(MarkupTarget& target, std::string_view tag) {
  const size_t at = tag.find("s=");
  if (at == std::string_view::npos) return false;
  const int64_t pixels = ReadMarkupNumber64(tag.substr(at + 2)) / kTwipsPerPixel;
  target.Format().size =
      static_cast<int32_t>(std::clamp<int64_t>(pixels, INT32_MIN, target.MaxFontSize()));
  return true;
}

// Bold text, whether this tag or an earlier one made it bold, is one pixel
// larger.
void ApplyBoldStep(MarkupTarget& target) {
  MarkupFormat& format = target.Format();
  if (!(format.style & MARKUP_STYLE_BOLD)) return;
  format.size = static_cast<int32_t>(
      std::min<int64_t>(int64_t{format.size} + 1, target.MaxFontSize()));
}

// "e=l" and "url=l": the text after the tag up to the next "<>" becomes a
// link to itself, and the scan moves past it and its "<>" (which then resets
// nothing).  Nothing happens unless the first '<' after the tag stands right
// before the first '>'.
void LinkFollowingText(MarkupTarget& target, std::string_view tag, ChatScan& scan) {
  // Only a bracketed tag has text after it: its view ends at the '>'.
  if (tag.data()[tag.size()] != '>') return;
  const char* rest = scan.resume ? scan.resume : tag.data() + tag.size() + 1;
  const char* open = std::strchr(rest, '<');
  if (!open || std::strchr(rest, '>') != open + 1) return;
  const std::string_view text(rest, static_cast<size_t>(open - rest));
  AppendMarkupLink(target, text, text, {});
  scan.resume = open + 2;
}

}  // namespace

bool ApplyChatFormatTag(MarkupTarget& target, std::string_view tag, ChatScan& scan) {
  if (tag.find("notify") != std::string_view::npos) return true;
  bool taken = ApplyStyleKeys(target, tag);
  taken |= ApplyTwipsKey(target, tag);
  taken |= ApplySizeKey(target, tag);
  // A colour code ("#" and a letter) grows nothing: players may write them,
  // and in a bold line (a highlighted account's) every code would make the
  // rest of the line one pixel larger, up to the cap, over the lines around.
  if (!(tag.size() == 2 && tag[0] == '#')) ApplyBoldStep(target);
  taken |= ApplyFaceKey(target, tag);
  const bool links = (target.ViewFlags() & MARKUP_VIEW_LINKS) != 0;
  for (std::string_view key : {std::string_view("e=l"), std::string_view("url=l")}) {
    if (tag.find(key) == std::string_view::npos) continue;
    taken = true;
    if (links) LinkFollowingText(target, tag, scan);
  }
  ApplyLinkKeys(target, tag, taken);
  return taken;
}

std::string_view ChatEmoticonCode(std::string_view tag) {
  // A tag such as "a#" has no code: reading four bytes would leave it.
  if (tag.size() < 5) return {};
  return tag.substr(1, 4);
}
