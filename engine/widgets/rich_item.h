// The records of the rich-text view: one item per character, line break or
// inline object, the format the next character takes, and the table of font
// faces the items point into.
#pragma once

#include <cstdint>

// Item flags.  The style and link bits are those of the format state.
constexpr uint32_t RICH_ITEM_SINGLE_BYTE = 0x1;
constexpr uint32_t RICH_ITEM_DOUBLE_BYTE = 0x2;
constexpr uint32_t RICH_ITEM_OBJECT = 0x8;
constexpr uint32_t RICH_ITEM_ITALIC = 0x10;
constexpr uint32_t RICH_ITEM_UNDERLINE = 0x20;
constexpr uint32_t RICH_ITEM_BOLD = 0x80;
constexpr uint32_t RICH_ITEM_LINK_FIRST = 0x400;
constexpr uint32_t RICH_ITEM_LINK_LAST = 0x800;
constexpr uint32_t RICH_ITEM_LINE_BREAK = 0x1000;
constexpr uint32_t RICH_ITEM_LINK = 0x2000;
constexpr uint32_t RICH_ITEM_HIDDEN = 0x8000;

struct RichItem {
  int32_t x;          // left edge in text coordinates
  int32_t y;          // top of the item's own box
  uint16_t width;     // advance without the letter spacing
  uint16_t height;
  int32_t line_top;   // top of the line the item stands in
  int32_t extra_advance;
  uint32_t flags;
  union {
    char bytes[4];    // the character's bytes, the rest zero
    uint32_t object_id;
  } content;
  uint32_t colour;    // COLORREF
  const char* face;   // an entry of the view's face table
  RichItem* next;
};

constexpr int32_t RICH_FACE_NAME_SIZE = 32;

struct FormatState {
  int32_t size = 12;
  char face[RICH_FACE_NAME_SIZE] = {};
  uint32_t colour = 0x010101;
  uint32_t style = 0;
  int32_t letter_spacing = 0;
};

struct FontFaceTable {
  static constexpr int32_t kEntries = 20;
  char names[kEntries][RICH_FACE_NAME_SIZE] = {};
  int32_t count = 0;
};
