// The side bar's chat bar, "ChatBox": the chat display over its skinned
// background ("SystemChatBox1" on top, "SystemChatBox2" repeated below it),
// and the emoticon board that the bar's emoticon button opens, filled from
// the face index "表情索引.text".  The bar host writes into the display
// through it: a line, a notice with its links, a clear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/panel_object.h"

class CChatBox;
class CEmoticonBoard;
class CGameAppBase;

// The board's focus loss, sent to the bar (p2 the mouse state).
constexpr uint32_t CHATBAR_EVENT_BOARD_LOST = 80001000;
constexpr uint32_t CHATBAR_DISPLAY_FLAGS = 0x40F;
constexpr uint32_t CHATBAR_COLOUR_KEY = 0xFF00FF;
constexpr int32_t CHATBAR_FONT_CAP = 30;
constexpr int32_t CHATBAR_NOTICE_FONT_CAP = 3000;
constexpr int32_t CHATBAR_FONT_CAP_AFTER_NOTICE = 300;
constexpr int32_t CHATBAR_LINE_SPACING = 5;
// The least height the side bar keeps for the bar: three whole lines of the
// chat (a line led by the 16-pixel notice picture, with its spacing) in the
// text area, which is 7 pixels lower than the bar.
constexpr int32_t CHATBAR_MIN_LINES = 3;
constexpr int32_t CHATBAR_MIN_LINE_HEIGHT = 16 + CHATBAR_LINE_SPACING;
constexpr int32_t CHATBAR_TEXT_SPARE_HEIGHT = 7;
constexpr int32_t CHATBAR_MIN_HEIGHT =
    CHATBAR_MIN_LINES * CHATBAR_MIN_LINE_HEIGHT + CHATBAR_TEXT_SPARE_HEIGHT;
constexpr int32_t CHATBAR_BOARD_COLUMNS = 10;
constexpr int32_t CHATBAR_BOARD_ROWS = 8;
constexpr int32_t CHATBAR_BOARD_CELL = 32;
constexpr int32_t CHATBAR_BOARD_MARGIN = 2;
constexpr double CHATBAR_BOARD_DEPTH = 10000.0;
// The board's right edge this far inside the side bar's.
constexpr int32_t CHATBAR_BOARD_RIGHT_INSET = 50;

inline constexpr const char* kChatBarName = "ChatBox";
inline constexpr const char* kChatBarTopPicture = "SystemChatBox1";
inline constexpr const char* kChatBarBodyPicture = "SystemChatBox2";
inline constexpr const char* kEmoticonIndexName = "表情索引.text";
inline constexpr const char* kEmoticonButtonName = "系统栏表情按钮";

// One face of the index: its picture name and its number.
struct EmoticonIndexEntry {
  std::string name;
  int32_t number = 0;
  bool operator==(const EmoticonIndexEntry&) const = default;
};

// The face index: '|'-separated "name=number" entries.  An entry without '='
// is skipped, except the last, which is then a name with the number of the
// entry before it (0 when there is none).  Numbers read as the C library's
// decimal reading does (leading blanks and sign, digits, saturated); an
// empty name is no face.
std::vector<EmoticonIndexEntry> ParseEmoticonIndex(std::string_view text);

class CSystemChatBox : public CPanelObject {
 public:
  void OnCreate() override { Build(); }
  // The application whose URL opener takes the display's links.
  void SetApp(CGameAppBase* app) { app_ = app; }

  virtual void Build();
  // The board's focus loss; every other event is the engine's.
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void LayoutDisplay();
  virtual void ShowEmoticonBoard();
  virtual void LoadEmoticonIndex();
  virtual void PlaceEmoticonBoard();
  virtual void Clear();
  virtual void AppendText(const char* text);
  // A notice with its links on, its sizes up to 3000; after it every text's
  // sizes are capped at 300.
  virtual void ResetDisplay(const char* text);

  CChatBox* GetDisplay() const { return display_; }
  CEmoticonBoard* GetBoard() const { return board_; }

 private:
  CChatBox* display_ = nullptr;
  CEmoticonBoard* board_ = nullptr;
  CGameAppBase* app_ = nullptr;
};
