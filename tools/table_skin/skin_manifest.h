// The default skin's table: every picture and sound the table window and the
// shell load by name, each row saying how the skin tool draws it.  Later
// panels add their rows here; there is one table and one tool.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Which pack of the skin folder an entry goes into.
enum class SkinPack { frame, common };

// How a picture is drawn (skin_painter.cpp draws each kind).
enum class SkinKind {
  bar,        // a vertical gradient with a dark bottom line (tiled along the top bar)
  border,     // solid with an inner light line (stretched over a border)
  ornament,   // a rounded plate with the caption, on transparency
  tile,       // a felt pattern (tiled over the table)
  halo,       // a soft light ellipse fading into transparency
  corner,     // a quarter ring; the caption "LT", "RT", "LB" or "RB" turns it
  icon,       // a disc with the caption
  button,     // four frames: normal, hover, pressed, disabled
  tab,        // a page tab's four frames: not chosen (muted, lower), hover, chosen (held
              // down: bright, taller, open at the bottom into its page), disabled
  badge,      // one rounded plate with the caption (a picture inside a text line)
  board,      // a framed panel with its caption as a title
  text,       // the caption on transparency, as a board's picture of words
  glyphs,     // one frame per character of the caption, each cell the size given
  grades,     // frame i is a badge with the number i
  animation,  // frames of a turning ring of dots with the caption beside it
  progress,   // frame 0 the track, frame 1 its fill
  arrow,      // a narrow plate with a triangle, "R" right or else left; frame 1 lit
  dialog,     // frame 0 a border round a transparent hole under a title band, frame 1
              // the centre's colour (a framed panel's template)
  rows,       // list rows: frame 0 lit, then the colour light and dark, then paler
              // light and dark
  card_back,  // a card's back: a lattice inside a white margin
  card_faces, // 54 card faces, frame f: suit f / 13 (diamonds, clubs, hearts, spades),
              // rank f % 13 (the two to the ace); 52 the small joker, 53 the big one
  plate,      // a name plate: frame 0 plain, 1 lit (the turn), 2 lighter (the pointer)
  field,      // a text field's ground: the colour inside a one-pixel frame of the accent
  track,      // a scroll bar's track: solid, with light caps at both ends of its length
  thumb,      // a scroll bar's thumb: three frames (normal, hover, pressed) of a rounded
              // plate whose caps stay and whose middle stretches along its length
  face,       // an emoticon: every frame the disc with the caption, a light going
              // round its rim from frame to frame
};

struct SkinRow {
  const char* name;  // the resource name without ".imge" (GBK)
  SkinKind kind;
  int width, height;  // of one frame
  int frames;  // 0: as the kind has them (button 4, glyphs one a character)
  uint32_t colour, accent;  // COLORREF (0x00BBGGRR)
  const char* caption;  // GBK; may be empty
  SkinPack pack;
};

// A named sound: a short tone played by the engine's sound module.
struct SkinSound {
  const char* name;  // the resource name without ".sound"
  double frequency;
  double seconds;
  SkinPack pack;
};

std::span<const SkinRow> SkinPictures();
std::span<const SkinSound> SkinSounds();
// The chat bar's face index ("表情索引.text" in the common pack): one
// "name=number" entry a code of the emoticon code table, '|' between them.
std::string EmoticonIndexText();
inline constexpr const char* kEmoticonIndexResource = "表情索引.text";
// The frames a row has once drawn.
int SkinFrameCount(const SkinRow& row);
