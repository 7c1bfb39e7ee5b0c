/*
 * Creates the chat display once, fits it and its two-picture background to the bar, and passes
 * text on to it; the text methods do nothing until Build has an attached display.
 * ShowEmoticonBoard makes the emoticon board on its first call, places it and has the index parsed
 * into faces. From then on the emoticon button's checked mark is the shared state:
 * ShowEmoticonBoard reads it to choose between showing and hiding, and OnEvent clears it when the
 * board loses the focus.
 */
#include "panels/system_chat_box.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/core/input_module.h"
#include "engine/core/name_key.h"
#include "engine/core/resource_module.h"
#include "engine/widgets/button_control.h"
#include "panels/chat_box.h"
#include "panels/emoticon_board.h"
#include "panels/system_bar_host.h"
#include "panels/whole_pixels.h"
#include "shell/game_table_wnd.h"

namespace {

constexpr uint32_t kDisplayLink = 0x1BC0AB;
constexpr int32_t kCreateWidth = 100, kCreateHeight = 50;
constexpr int32_t kChatTextTop = 3;
constexpr int32_t kTextSpareWidth = 12, kTextSpareHeight = CHATBAR_TEXT_SPARE_HEIGHT;

// The C library's decimal reading: blanks, a sign, digits; saturated.
int32_t Decimal(std::string_view text) {
  const std::string s(text);
  errno = 0;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

// Given "a=5|b|c" the result is a with 5 and c with 5: b has no '=' and is not last, so it is
// dropped, while c takes over the number before it.
std::vector<EmoticonIndexEntry> ParseEmoticonIndex(std::string_view text) {
  std::vector<EmoticonIndexEntry> out;
  int32_t previous = 0;
  size_t at = 0;
  // The test allows at == size, so text ending in '|' gets one more pass over an empty entry,
  // which adds nothing and ends the loop.
  while (at <= text.size()) {
    const size_t bar = text.find('|', at);
    const bool last = bar == std::string_view::npos;
    const std::string_view entry = text.substr(at, last ? std::string_view::npos : bar - at);
    const size_t equals = entry.find('=');
    if (equals != std::string_view::npos) {
      // The number is remembered even when the name is empty: "=7|x" yields only x, with 7.
      previous = Decimal(entry.substr(equals + 1));
      if (equals > 0) out.push_back({std::string(entry.substr(0, equals)), previous});
    } else if (last && !entry.empty()) {
      out.push_back({std::string(entry), previous});
    }
    if (last) break;
    at = bar + 1;
  }
  return out;
}

void CSystemChatBox::Build() {
  if (display_) return;  // built once
  SetName(kChatBarName);
  auto* display = new CChatBox;
  AddObject(display);
  // Until it is attached the new object belongs to this method; display_ stays null on failure, so
  // a later Build can try again.
  if (!display->IsAttached()) {
    delete display;
    return;
  }
  display_ = display;
  display_->SetApp(app_);
  display_->Create(kCreateWidth, kCreateHeight, CHATBAR_DISPLAY_FLAGS, 512);
  display_->SetBackgroundColour(CHATBAR_COLOUR_KEY);
  display_->Show();
  display_->SetMaxFontSize(CHATBAR_FONT_CAP);
  display_->SetDefaultFontSize(CHATBOX_DEFAULT_SIZE);
  display_->SetTextColour(0);
  display_->SetLineSpacing(CHATBAR_LINE_SPACING);
  AddChild(display_, kDisplayLink);
  LayoutDisplay();
}

void CSystemChatBox::LayoutDisplay() {
  PlaceEmoticonBoard();
  if (!display_) return;
  const int32_t W = Truncated(GetWidth()), H = Truncated(GetHeight());
  display_->MoveTo(GetX(), GetY());
  display_->SetZ(GetZ() + 0.001);
  if (W > 0 && H > 0) {
    display_->SetBackgroundSize(W, H);
    const ImageFrameRecord top = LoadResource(kChatBarTopPicture, 0);
    const ImageFrameRecord body = LoadResource(kChatBarBodyPicture, 0);
    // Without a top picture the body starts at 0. With a top of 20, a body of 50 and H of 130, the
    // loop draws at 20, 70 and 120.
    const int32_t h1 = top.image ? top.height : 0;
    if (top.image) display_->DrawBackgroundPicture(&top, 0, 0, W, h1);
    // A picture of no height would never reach the bottom.
    if (body.image && body.height > 0)
      for (int32_t y = h1; y < H; y += body.height)
        display_->DrawBackgroundPicture(&body, 0, y, W, body.height);
  }
  display_->SetTextOffset(0, kChatTextTop);
  // A bar too low for one row of text shows no text: the text area would
  // keep its earlier size and spill over the bars above.
  if (W - kTextSpareWidth < 1 || H - kTextSpareHeight < 1) {
    display_->Hide();
    display_->Invalidate();
    return;
  }
  display_->ResizeTextArea(W - kTextSpareWidth, H - kTextSpareHeight);
  // Undoes the Hide of an earlier layout that was too small, but a hidden bar must not bring its
  // display up.
  if (IsVisible()) display_->Show();
  display_->Invalidate();
}

uint32_t CSystemChatBox::OnEvent(EngineEvent* event) {
  if (!event || event->id != CHATBAR_EVENT_BOARD_LOST) return CPanelObject::OnEvent(event);
  auto* button = dynamic_cast<CButtonControl*>(FindObjectByName(kEmoticonButtonName));
  if (!board_ || !board_->IsVisible()) {
    if (button) button->SetChecked(false);
    return 1;
  }
  // A press on the button itself is the button's own toggle.
  const auto* mouse = reinterpret_cast<const MouseState*>(event->p2);
  // Were the mark cleared for a press on the button, ShowEmoticonBoard would find it unchecked and
  // show the board again instead of hiding it. The right and bottom edges are outside, and a
  // missing mouse state counts as a press elsewhere.
  const bool on_button = button && mouse && mouse->x >= button->GetLeft() &&
                         mouse->x < button->GetRight() && mouse->y >= button->GetTop() &&
                         mouse->y < button->GetBottom();
  if (!on_button) {
    if (button) button->SetChecked(false);
    board_->Hide();
    board_->Invalidate();
  }
  return 1;
}

// After the first call the button's mark, not the board's visibility, decides. Without a button
// each call shows the board.
void CSystemChatBox::ShowEmoticonBoard() {
  auto* button = dynamic_cast<CButtonControl*>(FindObjectByName(kEmoticonButtonName));
  if (!board_) {
    auto* board = new CEmoticonBoard;
    AddObject(board);
    if (!board->IsAttached()) {
      delete board;
      return;
    }
    board_ = board;
    board_->Create(CHATBAR_BOARD_COLUMNS, CHATBAR_BOARD_ROWS, CHATBAR_BOARD_CELL,
                   CHATBAR_BOARD_MARGIN);
    board_->Show();
    board_->SetInputOwner(true);
    board_->Invalidate();
    board_->AddListener(ORVALIS_EVENT_FOCUS_LOST, GetId(), CHATBAR_EVENT_BOARD_LOST, 0, 0);
    PlaceEmoticonBoard();
    // Read only when the board is made; later openings reuse its faces.
    LoadEmoticonIndex();
    SetFocusObject(board_->GetBody()->GetId());
    if (button) button->SetChecked(true);
  } else if (!button || !button->IsChecked()) {
    board_->Show();
    PlaceEmoticonBoard();
    SetFocusObject(board_->GetBody()->GetId());
    if (button) button->SetChecked(true);
  } else {
    // Hidden before the focus goes, so that a focus-loss event finds no visible board and only
    // clears the mark.
    board_->Hide();
    SetFocusObject(0);
    button->SetChecked(false);
  }
  board_->Invalidate();
}

void CSystemChatBox::LoadEmoticonIndex() {
  if (!board_) return;
  CResourceModule* resources = GetResourceModule();
  if (!resources) return;
  const NameKey key = MakeNameKey(kEmoticonIndexName);
  const ResourceEntry* entry = resources->HasEntry(key) ? resources->GetData(key) : nullptr;
  if (entry && entry->data) {
    const std::string_view text(reinterpret_cast<const char*>(entry->data.get()), entry->size);
    for (const EmoticonIndexEntry& face : ParseEmoticonIndex(text))
      board_->AddFace(face.name.c_str(), ("#" + face.name).c_str(), face.number);
  }
  board_->DrawPage();
  resources->ReleaseData(key);
}

void CSystemChatBox::PlaceEmoticonBoard() {
  if (!board_) return;
  RECT side{};
  GetSubSystemRect(&side);
  auto* host = dynamic_cast<CSystemBarHost*>(FindObjectByName(kSystemBarHostName));
  const int32_t input = host ? host->GetInputBarHeight() : 0;
  board_->SetZ(CHATBAR_BOARD_DEPTH);
  // MoveTo takes the centre. With a side right edge of 1000 and a board 300 wide, x is 1000 - 150
  // - 50 = 800, so the board ends at 950; vertically it rests on the input bar.
  board_->MoveTo(Truncated(side.right - board_->GetWidth() / 2 - CHATBAR_BOARD_RIGHT_INSET),
                 Truncated(side.bottom - input - board_->GetHeight() / 2));
  board_->Invalidate();
}

void CSystemChatBox::Clear() {
  if (!display_) return;
  display_->Clear();
  // The bars forget the cleared text too: lines written next start at the top.
  display_->UpdateScrollBars();
}

void CSystemChatBox::AppendText(const char* text) {
  if (!display_ || !text) return;
  display_->ResetFormat();
  display_->InsertMarkup(text);
  display_->UpdateScrollBars();
}

void CSystemChatBox::ResetDisplay(const char* text) {
  if (!display_ || !text) return;
  display_->ResetFormat();
  const bool links = (display_->GetViewFlags() & RICHVIEW_FLAG_400) != 0;
  // Turned on only when it was off, and turned back only then, so a display that already had the
  // flag keeps it.
  if (!links) display_->SetFlag400(true);
  display_->SetMaxFontSize(CHATBAR_NOTICE_FONT_CAP);
  display_->InsertMarkup(text);
  display_->UpdateScrollBars();
  if (!links) display_->SetFlag400(false);
  display_->SetMaxFontSize(CHATBAR_FONT_CAP_AFTER_NOTICE);
}
