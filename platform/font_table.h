// Which installed font file draws a face the program names.  The three faces
// the program uses are pinned to Debian font packages; any other name (chat
// markup) goes to fontconfig's match for Chinese text when that match covers
// Chinese, else to the 宋体 row.
#pragma once

#include <string>
#include <string_view>

namespace plat {

struct FontFile {
  std::string path;  // empty: no installed file
  int index = 0;     // face index inside a collection
};

struct FontChoice {
  std::string family;  // fontconfig family (UTF-8)
  FontFile regular;
  FontFile bold;    // a bold member of the family, when installed
  FontFile italic;  // an italic member, when installed
};

// The fontconfig family of a pinned face ("宋体", "黑体", "幼圆"), else empty.
std::string_view pinned_family(std::string_view face_gbk);
// Resolves a face through the table and fontconfig.  Not cached.
FontChoice find_font(std::string_view face_gbk);

}  // namespace plat
