#include "platform/font_table.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>

#include "platform/gbk.h"

namespace plat {
namespace {

struct PinnedFace {
  const char* face;    // GBK
  const char* family;  // fontconfig family
};

// The one face table.  Debian packages no rounded Chinese face, so 幼圆 is
// drawn in the 黑体 font.
constexpr PinnedFace kPinnedFaces[] = {
    {"宋体", "AR PL UMing CN"},      // fonts-arphic-uming
    {"黑体", "WenQuanYi Zen Hei"},   // fonts-wqy-zenhei
    {"幼圆", "WenQuanYi Zen Hei"},   // fonts-wqy-zenhei
};
constexpr const char* kFallbackFamily = "AR PL UMing CN";

std::mutex g_fontconfig_mutex;  // fontconfig's default configuration is shared

FcConfig* config() {
  static FcConfig* const c = [] {
    FcInit();
    return FcConfigGetCurrent();
  }();
  return c;
}

// Whether the font covers common Chinese characters (中, 文, 字).
bool covers_chinese(FcPattern* font) {
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) return false;
  return FcCharSetHasChar(chars, 0x4E2D) && FcCharSetHasChar(chars, 0x6587) &&
         FcCharSetHasChar(chars, 0x5B57);
}

FontFile file_of(FcPattern* font) {
  FontFile f;
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch && path)
    f.path = reinterpret_cast<const char*>(path);
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) f.index = index;
  return f;
}

// fontconfig's best match for a family name asked for Chinese text; empty
// when that match does not cover Chinese.
std::string matched_chinese_family(const std::string& family_utf8) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_utf8.c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcConfigSubstitute(config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config(), pattern, &result);
  std::string family;
  if (match && covers_chinese(match)) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      family = reinterpret_cast<const char*>(name);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

}  // namespace

std::string_view pinned_family(std::string_view face_gbk) {
  for (const auto& row : kPinnedFaces)
    if (face_gbk == row.face) return row.family;
  return {};
}

FontChoice find_font(std::string_view face_gbk) {
  std::lock_guard lock(g_fontconfig_mutex);
  FontChoice choice;
  choice.family = std::string(pinned_family(face_gbk));
  if (choice.family.empty() && !face_gbk.empty())
    choice.family = matched_chinese_family(gbk::to_utf8(face_gbk));
  if (choice.family.empty()) choice.family = kFallbackFamily;

  // Every installed member of the family: the upright one nearest regular
  // weight, a bold one, an italic one.
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(choice.family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(config(), pattern, objects);
  int best_regular = 1 << 30, best_bold = 1 << 30, best_italic = 1 << 30;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    const bool bold = weight >= FC_WEIGHT_DEMIBOLD;
    FontFile file = file_of(font);
    if (file.path.empty()) continue;
    int* best = nullptr;
    int distance = 0;
    if (slant != FC_SLANT_ROMAN) {
      if (bold) continue;
      best = &best_italic, distance = std::abs(weight - FC_WEIGHT_REGULAR);
    } else if (bold) {
      best = &best_bold, distance = std::abs(weight - FC_WEIGHT_BOLD);
    } else {
      best = &best_regular, distance = std::abs(weight - FC_WEIGHT_REGULAR);
    }
    if (distance >= *best) continue;
    *best = distance;
    (slant != FC_SLANT_ROMAN ? choice.italic : bold ? choice.bold : choice.regular) = file;
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return choice;
}

}  // namespace plat
