// The table as a player sees it at the window sizes players use: maximised
// on 1280 x 1024 and on 1920 x 1080, restored (1050 x 600, the side bar
// opened), and maximised on 1024 x 768.  A whole game runs against the local
// server (in this process, on its own thread) with the real client in a real
// SDL window on the X server of xvfb-run, on the manual clock; before it,
// during it (the own turn, then with auto-play on) and at its end the
// window's drawn objects are checked for what a player would see as untidy:
// side-bar panels over one another, anything over the lowest row of the own
// hand, a button reaching out of the window or lying over another button or
// the turn clock, a line through the chat input's text row, a chat pane of
// fewer than three whole lines or with a line cut at its top, a scroll bar
// whose thumb or track shows a gap (the chat's long thumb among them) or
// whose thumb at the start leaves no row of track after the arrow, a turn
// clock digit that the screen shows short of its picture, the own chat
// bubble missing where the view is 600 pixels high or more or shown in a
// lower view, over a seat's plate, over a card or a board on the felt (the
// result board at the end) where a place clears them, or its words hidden.  The checks read
// object rectangles, not the skin's pixels; the empty input row is read in
// the X server's pixels and must be one colour, and the bubble's words must
// show there where its text canvas has them.  At the own turn the
// screenshot must also show the six plates at their seats and the own hand's
// faces.  Each moment's screenshot is kept under screenshots/; on a failure
// it is written under render-failures/ too.  Without TAVREL_E2E_SCREEN (no
// xvfb-run) the same runs on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/engine_object.h"
#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/core/rect.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/scroll_bar_control.h"
#include "panels/chat_box.h"
#include "panels/system_bar_host.h"
#include "panels/system_chat_box.h"
#include "panels/system_input_bar.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/player_board.h"
#include "table/game/game_player_board.h"
#include "table/game/game_wnd.h"
#include "table/game/seat_geometry.h"
#include "tests/display/x_screen.h"
#include "tests/e2e/local_game.h"
#include "tests/e2e_display/table_picture.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_folders.h"

namespace table_at_every_size_test {

struct SizeCase {
  const char* name;
  int width, height;  // the client area wanted
  bool restored;      // the window restored from a 1280 x 1024 work area
  bool bubble;        // the view is high enough for a chat bubble (600 pixels)
};

// The headless desktop keeps a panel of 40 pixels along the bottom.
constexpr int kPanelHeight = 40;

test::LocalGameOptions GameOptions() {
  test::LocalGameOptions options;
  if (test::XScreen()) {
    test::KeepDisplayLibrariesLoaded();
    options.backend = plat::Backend::sdl;
    // The X pointer would stand over the table once its window opens, and
    // what it hovers would reach the client in real time, between its
    // manual-clock steps: parked in the screen's bottom-right corner, on the
    // window's frame or outside it, where nothing answers it.
    EXPECT_TRUE(test::ParkXPointer());
  }
  return options;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

std::string Name(CEngineObject* o) {
  std::string name = o->GetName() ? o->GetName() : "";
  return "#" + std::to_string(o->GetId()) + " " + typeid(*o).name() +
         (name.empty() ? "" : " " + name) + " z " + std::to_string(o->GetZ());
}

// Only pictures and canvases put pixels on the screen; panels and views are
// places that hold them.
bool Draws(CEngineObject* o) {
  return dynamic_cast<CImageObject*>(o) || dynamic_cast<CCanvasObject*>(o);
}

// True when `o` is `ancestor` or lies under it (owner chain).
bool Under(CEngineObject* o, CEngineObject* ancestor) {
  for (CEngineObject* p = o; p; p = p->GetParent())
    if (p == ancestor) return true;
  return false;
}

class TableAtSize {
 public:
  explicit TableAtSize(const SizeCase& c) : case_(c) {
    const int work_w = c.restored ? 1280 : c.width, work_h = c.restored ? 1024 : c.height;
    if (!screen_) plat::set_screen_size(plat::Size{work_w, work_h + kPanelHeight});
  }

  // The skin's colours (painted on a platform of their own, before the
  // game's), for reading the screenshot.
  const test::SkinColours skin;
  const std::optional<plat::Size> screen_ = test::XScreen();
  test::LocalGame game{GameOptions()};

  CGameWnd* Window() {
    return dynamic_cast<CGameWnd*>(game.app().GetMainFrame()->GetRootObject());
  }
  CObjectModule* Objects() {
    return dynamic_cast<CObjectModule*>(
        game.app().GetMainFrame()->GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  }

  // Opens or folds the side bar by its arrow.
  void ToggleSideBar() {
    CEngineObject* splitter = Window()->FindObjectByName("SplitterBar");
    ASSERT_NE(splitter, nullptr);
    EngineEvent press{splitter->GetId(), 80000004, 0, 0};
    splitter->OnEvent(&press);
    game.Step(50);
  }

  // Brings the window to the case's size: restored by the fit button, the
  // side bar opened by its arrow.
  void Size() {
    CGameWnd* wnd = Window();
    ASSERT_NE(wnd, nullptr);
    if (case_.restored) {
      ASSERT_TRUE(game.ClickButton(wnd->btnFit));
      ASSERT_NO_FATAL_FAILURE(ToggleSideBar());
    }
    EXPECT_EQ(wnd->GetViewWidth(), case_.width);
    EXPECT_EQ(wnd->GetViewHeight(), case_.height);
  }

  // The buttons' checks over the drawn objects: inside the client area,
  // apart from each other and from the turn clock.  The faults found, one a
  // line.
  std::vector<std::string> ButtonFaults(const std::vector<CObjectModule::DrawnObject>& drawn) {
    std::vector<std::string> faults;
    CGameWnd* wnd = Window();
    const int W = int(wnd->GetViewWidth()), H = int(wnd->GetViewHeight());

    // Buttons lie wholly inside the client area.
    // (A button's picture is its body: what it draws is checked, whole,
    // before any clipping.)
    for (const auto& d : drawn) {
      if (!Draws(d.object)) continue;
      CButtonControl* button = nullptr;
      for (CEngineObject* p = d.object; p && !button; p = p->GetParent())
        button = dynamic_cast<CButtonControl*>(p);
      if (!button || !button->IsVisible()) continue;
      CEngineObject* o = d.object;
      const RECT r{int32_t(o->GetLeft()), int32_t(o->GetTop()), int32_t(o->GetRight()),
                   int32_t(o->GetBottom())};
      if (r.left < 0 || r.top < 0 || r.right > W || r.bottom > H)
        faults.push_back("button " + Name(button) + " at " + Text(r) + " reaches out of " +
                         std::to_string(W) + "x" + std::to_string(H));
    }

    // Buttons stand apart: no button's picture lies over another's.
    std::vector<std::pair<CButtonControl*, RECT>> pictures;
    for (const auto& d : drawn) {
      if (!Draws(d.object)) continue;
      CButtonControl* button = nullptr;
      for (CEngineObject* p = d.object; p && !button; p = p->GetParent())
        button = dynamic_cast<CButtonControl*>(p);
      if (button && button->IsVisible()) pictures.push_back({button, d.bounds});
    }
    for (size_t i = 0; i < pictures.size(); ++i)
      for (size_t j = i + 1; j < pictures.size(); ++j)
        if (pictures[i].first != pictures[j].first &&
            Overlap(pictures[i].second, pictures[j].second))
          faults.push_back("button " + Name(pictures[i].first) + " " + Text(pictures[i].second) +
                           " over button " + Name(pictures[j].first) + " " +
                           Text(pictures[j].second));

    // Nor over the turn clock, nor touching it: its digits stand clear of
    // the buttons and of the question boards (宣点, 革命, 要头) above them.
    CGameView& view = game.view();
    std::vector<std::pair<CEngineObject*, RECT>> clear = {pictures.begin(), pictures.end()};
    for (CEngineObject* board : {view.DeclareBoard, view.RevolutionBoard, view.ClaimLeadBoard})
      if (board && board->IsVisible())
        clear.push_back({board, RECT{int32_t(board->GetLeft()), int32_t(board->GetTop()),
                                     int32_t(board->GetRight()), int32_t(board->GetBottom())}});
    if (view.Clock && view.Clock->IsVisible())
      for (const auto& d : drawn) {
        if (!Draws(d.object) || !Under(d.object, view.Clock)) continue;
        const RECT around{d.bounds.left - 1, d.bounds.top - 1, d.bounds.right + 1,
                          d.bounds.bottom + 1};
        for (const auto& [object, picture] : clear)
          if (d.bounds.right > d.bounds.left && Overlap(around, picture))
            faults.push_back("the turn clock " + Text(d.bounds) + " touches " + Name(object) +
                             " " + Text(picture));
      }
    return faults;
  }

  // The plays stay in sight: the auto-play mark lies over no seat's played
  // cards, hand, plate or button, and no finish badge over a played card.
  // The faults found, one a line.
  std::vector<std::string> PlayFaults(const std::vector<CObjectModule::DrawnObject>& drawn) {
    std::vector<std::string> faults;
    CGameView& view = game.view();
    const auto owner = [](CEngineObject* o) -> CEngineObject* {
      for (CEngineObject* p = o; p; p = p->GetParent())
        if (dynamic_cast<CCardHandCtrl*>(p) || dynamic_cast<CPlayerBoard*>(p) ||
            dynamic_cast<CButtonControl*>(p))
          return p;
      return nullptr;
    };
    std::vector<CEngineObject*> badges;
    for (int32_t chair = 0; chair < 6; ++chair)
      if (CGamePlayerBoard* board = view.GameBoardOfChair(chair))
        if (board->finishBadge && board->finishBadge->IsVisible())
          badges.push_back(board->finishBadge);
    CEngineObject* mark = Window()->autoPlaying;
    if (mark && !mark->IsVisible()) mark = nullptr;
    // What lies under the mark and the badges, as drawn.
    struct Beneath {
      CEngineObject* object;
      RECT bounds;
      bool played;  // a played card; else a hand card, a plate or a button
    };
    std::vector<Beneath> under;
    std::vector<std::pair<CEngineObject*, RECT>> over;
    for (const auto& d : drawn) {
      if (!Draws(d.object) || d.bounds.right <= d.bounds.left || d.bounds.bottom <= d.bounds.top)
        continue;
      if (d.object == mark ||
          std::find(badges.begin(), badges.end(), d.object) != badges.end()) {
        over.push_back({d.object, d.bounds});
        continue;
      }
      CEngineObject* o = owner(d.object);
      if (!o || !o->IsVisible()) continue;
      auto* card = dynamic_cast<CCardHandCtrl*>(o);
      if (card && card->state != kCardPlayed && card->state != kCardInHand) continue;
      under.push_back({o, d.bounds, card && card->state == kCardPlayed});
    }
    for (const auto& [o, r] : over)
      for (const Beneath& u : under)
        if ((o == mark || u.played) && Overlap(r, u.bounds))
          faults.push_back(std::string(o == mark ? "the auto-play mark " : "a finish badge ") +
                           Text(r) + " over " + (u.played ? "the played card " : "") +
                           Name(u.object) + " " + Text(u.bounds));
    return faults;
  }

  // The chat pane: its text area holds three whole lines or more of the
  // lines it shows (scrolled to the newest), and starts below the user list.
  std::vector<std::string> ChatFaults() {
    std::vector<std::string> faults;
    CGameWnd* wnd = Window();
    auto* chat = dynamic_cast<CSystemChatBox*>(wnd->FindObjectByName("ChatBox"));
    if (!chat || !chat->IsVisible() || !chat->GetDisplay()) {
      faults.push_back("no chat pane");
      return faults;
    }
    CChatBox* display = chat->GetDisplay();
    const int32_t area = display->GetTextAreaHeight(), scroll = display->GetScrollY();
    std::map<int32_t, int32_t> lines;  // top -> height, as shown
    for (RichItem* item = display->GetFirstItem(); item; item = item->next)
      lines[item->y] = std::max(lines[item->y], int32_t(item->height));
    int whole = 0;
    for (const auto& [top, height] : lines) {
      if (top - scroll >= 0 && top - scroll + height <= area) ++whole;
      if (top < scroll && top + height > scroll)
        faults.push_back("a chat line is cut at the pane's top: " + std::to_string(top) + "+" +
                         std::to_string(height) + " at scroll " + std::to_string(scroll));
    }
    if (whole < 3)
      faults.push_back("the chat pane shows " + std::to_string(whole) +
                       " whole lines in its text area of " + std::to_string(area) + " pixels");
    CCanvasObject* text = display->GetTextCanvas();
    CEngineObject* users = wnd->FindObjectByName("UserListBar");
    if (text && users && users->IsVisible() && text->GetTop() < users->GetBottom())
      faults.push_back("the chat text starts at " + std::to_string(int(text->GetTop())) +
                       ", over the user list ending at " +
                       std::to_string(int(users->GetBottom())));
    return faults;
  }

  // The own seat's chat bubble's words as the screen shows them: how many
  // of the pixels its text canvas has in the words' colour show in it
  // (0xRRGGBB on the screen), and how many there are.
  std::pair<int, int> BubbleWordsShown(const test::Screen& shown) {
    CGamePlayerBoard* board = game.view().GameBoardOfChair(game.ownChair());
    CCanvasObject* words = board ? board->chatText : nullptr;
    if (!words || !board->chatBubble->IsVisible() || shown.rgb.empty()) return {0, 0};
    constexpr uint32_t kColour = 0x01CFFB, kRgb = 0xFBCF01;  // a COLORREF, and on the screen
    const auto near = [](uint32_t a, uint32_t b) {
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
      return true;
    };
    const int left = int(words->GetLeft()), top = int(words->GetTop());
    int on_screen = 0, all = 0;
    for (int y = 0; y < words->GetPixelHeight(); ++y)
      for (int x = 0; x < words->GetPixelWidth(); ++x) {
        if (words->GetPixelColour(x, y) != kColour) continue;
        ++all;
        const int sx = left + x, sy = top + y;
        if (sx >= 0 && sy >= 0 && sx < shown.width && sy < shown.height && near(shown.at(sx, sy), kRgb))
          ++on_screen;
      }
    return {on_screen, all};
  }

  // Whether the view is high enough for a chat bubble (600 pixels).
  bool BubbleView() const { return case_.bubble; }

  // The own player says something at the table (the side bar sends it, the
  // server sends it back): where the view is high enough for a bubble, it
  // runs until the bubble's words show on the screen.
  void Say(const char* words) {
    CEngineObject* host = game.app().GetSubSystem();
    ASSERT_NE(host, nullptr);
    EngineEvent phrase{0, SYSTEMBAR_EVENT_PHRASE, uintptr_t(words), 0};
    host->OnEvent(&phrase);
    if (!BubbleView()) return;
    // Within the bubble's five seconds.
    EXPECT_TRUE(game.RunUntil(
        [&] {
          const auto [on_screen, all] = BubbleWordsShown(Shown());
          return all > 0 && on_screen == all;
        },
        kChatShowMs - 1000, "the own chat bubble's words on the screen"));
  }

  // The own seat's chat bubble, when shown, lies over no seat's plate and
  // under no board on the felt, and every pixel of its words shows on the
  // screen; it lies over a board only where no place in the view clears the
  // plates and the boards (and then above it), over a card only where none
  // clears the cards too.
  std::vector<std::string> BubbleFaults(const test::Screen& shown) {
    std::vector<std::string> faults;
    CGameView& view = game.view();
    CGamePlayerBoard* board = view.GameBoardOfChair(game.ownChair());
    CEngineObject* bubble = board ? board->chatBubble : nullptr;
    if (!bubble || !bubble->IsVisible()) return faults;
    const RECT b{int32_t(bubble->GetLeft()), int32_t(bubble->GetTop()),
                 int32_t(bubble->GetRight()), int32_t(bubble->GetBottom())};
    RECT area;
    view.GetViewRect(&area);
    std::vector<RECT> clear;  // the plates, then the boards, then the cards
    const auto a_place_clears = [&] {
      return seat_geometry::NearestClearPlace(
                 POINT{int32_t(bubble->GetX()), int32_t(bubble->GetY())},
                 seat_geometry::kChatBubbleWidth, seat_geometry::kChatBubbleHeight, area, clear)
          .has_value();
    };
    for (int32_t chair = 0; chair < 6; ++chair) {
      CGamePlayerBoard* seat = view.GameBoardOfChair(chair);
      CEngineObject* plate = seat ? seat->GetPlate() : nullptr;
      if (!plate || !plate->IsVisible()) continue;
      // The side plates stand on end.
      const bool on_end = seat->GetSeat() % 3 != 0;
      const double w = on_end ? plate->GetHeight() : plate->GetWidth();
      const double h = on_end ? plate->GetWidth() : plate->GetHeight();
      const RECT p{int32_t(plate->GetX() - w / 2), int32_t(plate->GetY() - h / 2),
                   int32_t(plate->GetX() + w / 2), int32_t(plate->GetY() + h / 2)};
      if (Overlap(b, p))
        faults.push_back("the own chat bubble " + Text(b) + " covers the plate of chair " +
                         std::to_string(chair) + " " + Text(p));
      clear.push_back(p);
    }
    std::vector<CEngineObject*> felts;
    // Every board the felt shows (the result, question and return boards, the
    // prompts, the card counter, the settings board).
    for (CEngineObject* felt : view.ShownFeltBoards()) {
      if (!felt || !felt->IsVisible()) continue;
      clear.push_back(RECT{int32_t(felt->GetLeft()), int32_t(felt->GetTop()),
                           int32_t(felt->GetRight()), int32_t(felt->GetBottom())});
      felts.push_back(felt);
    }
    const bool boards_clearable = a_place_clears();
    for (size_t i = 0; i < felts.size(); ++i) {
      const RECT& r = clear[clear.size() - felts.size() + i];
      if (!Overlap(b, r)) continue;
      if (boards_clearable || bubble->GetZ() <= felts[i]->GetZ())
        faults.push_back("the own chat bubble " + Text(b) + " lies on " + Name(felts[i]) + " " +
                         Text(r));
    }
    if (const auto [on_screen, all] = BubbleWordsShown(shown); on_screen < all || all == 0)
      faults.push_back("the own chat bubble shows " + std::to_string(on_screen) + " of its " +
                       std::to_string(all) + " word pixels");
    std::vector<CCardHandCtrl*> cards;
    for (CCardHandCtrl* card : game.view().Cards) {
      if (!card || !card->IsVisible() || (card->state != kCardInHand && card->state != kCardPlayed))
        continue;
      cards.push_back(card);
      clear.push_back(RECT{int32_t(card->GetLeft()), int32_t(card->GetTop()),
                           int32_t(card->GetRight()), int32_t(card->GetBottom())});
    }
    // The turn's buttons and clock, which the bubble keeps clear of as of
    // the cards.
    for (CEngineObject* item : {static_cast<CEngineObject*>(view.StartButton),
                                static_cast<CEngineObject*>(view.PassButton),
                                static_cast<CEngineObject*>(view.HintButton),
                                static_cast<CEngineObject*>(view.ThrowButton),
                                static_cast<CEngineObject*>(view.Clock)})
      if (item && item->IsVisible())
        clear.push_back(RECT{int32_t(item->GetLeft()), int32_t(item->GetTop()),
                             int32_t(item->GetRight()), int32_t(item->GetBottom())});
    if (!a_place_clears()) return faults;
    for (CCardHandCtrl* card : cards) {
      const RECT c{int32_t(card->GetLeft()), int32_t(card->GetTop()), int32_t(card->GetRight()),
                   int32_t(card->GetBottom())};
      if (Overlap(b, c)) {
        faults.push_back("the own chat bubble " + Text(b) + " covers a card of chair " +
                         std::to_string(card->ownerChair) + " " + Text(c));
        break;
      }
    }
    return faults;
  }

  // Near enough on the screen: the blend of an opaque pixel may lose a step.
  static bool Near(uint32_t rgb, uint32_t colorref) {
    const uint32_t want = (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
    for (int shift : {0, 8, 16})
      if (std::abs(int((rgb >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 3) return false;
    return true;
  }

  // Where `part` is drawn in the window (unclipped), and its place in the
  // draw list (-1: not drawn).
  std::pair<RECT, int> DrawnAt(const std::vector<CObjectModule::DrawnObject>& drawn,
                               CEngineObject* part) {
    RECT view{};
    Objects()->GetViewRect(&view);
    RECT r = GetObjectBoundRect(part->Info());
    r = RECT{r.left - view.left, r.top - view.top, r.right - view.left, r.bottom - view.top};
    for (size_t i = 0; i < drawn.size(); ++i)
      if (drawn[i].object == part) return {r, int(i)};
    return {r, -1};
  }
  // Whether the window's pixel (x, y) lies under something drawn after the
  // `index`th drawn object.
  static bool Covered(const std::vector<CObjectModule::DrawnObject>& drawn, int index, int x,
                      int y) {
    for (size_t j = size_t(index) + 1; j < drawn.size(); ++j) {
      const RECT& b = drawn[j].bounds;
      if (Draws(drawn[j].object) && x >= b.left && x < b.right && y >= b.top && y < b.bottom)
        return true;
    }
    return false;
  }

  // Every scroll bar drawn, as the screen shows it along the line through
  // its middle: the thumb painted over its whole length (ends and middle)
  // and shown, the track painted where the thumb leaves it, and at the start
  // one row of track before the thumb.  The faults found, one a line.
  std::vector<std::string> ScrollBarFaults(const std::vector<CObjectModule::DrawnObject>& drawn,
                                           const test::Screen& shown) {
    std::vector<std::string> faults;
    std::vector<CScrollBarControl*> bars;
    for (const auto& d : drawn)
      for (CEngineObject* p = d.object; p; p = p->GetParent())
        if (auto* bar = dynamic_cast<CScrollBarControl*>(p)) {
          if (bar->IsVisible() && std::find(bars.begin(), bars.end(), bar) == bars.end())
            bars.push_back(bar);
          break;
        }
    for (CScrollBarControl* bar : bars) {
      CCanvasObject* thumb = bar->GetThumb();
      CCanvasObject* track = bar->GetTrack();
      // A bar with nothing to scroll has its thumb over the whole track.
      if (!thumb || !track || !thumb->IsVisible() || bar->GetTotal() <= bar->GetPage()) continue;
      const bool v = bar->IsVertical();
      const auto [t, thumb_index] = DrawnAt(drawn, thumb);
      const auto [k, track_index] = DrawnAt(drawn, track);
      if (thumb_index < 0 || track_index < 0) continue;
      const std::string name = Name(bar) + (v ? " (vertical)" : " (horizontal)") + " thumb " +
                               Text(t) + " track " + Text(k);
      // Along the middle line of each part.
      const auto check = [&](CCanvasObject* part, const RECT& r, int index, const char* what) {
        const int across = v ? part->GetPixelWidth() / 2 : part->GetPixelHeight() / 2;
        const int length = v ? part->GetPixelHeight() : part->GetPixelWidth();
        int bare = 0, unlike = 0;
        for (int i = 0; i < length; ++i) {
          const int x = v ? across : i, y = v ? i : across;
          const int sx = r.left + x, sy = r.top + y;
          if (part == track && (v ? sy >= t.top && sy < t.bottom : sx >= t.left && sx < t.right))
            continue;  // under the thumb
          if (part->GetPixelAlpha(x, y) != 255) {
            ++bare;
            continue;
          }
          if (Covered(drawn, index, sx, sy)) continue;  // the grip
          if (sx < 0 || sy < 0 || sx >= shown.width || sy >= shown.height ||
              !Near(shown.at(sx, sy), part->GetPixelColour(x, y)))
            ++unlike;
        }
        if (bare)
          faults.push_back(name + ": " + std::to_string(bare) + " of the " + what + "'s " +
                           std::to_string(length) + " pixels along it are unpainted");
        if (unlike)
          faults.push_back(name + ": " + std::to_string(unlike) + " of the " + what +
                           "'s pixels along it are not on the screen");
      };
      check(thumb, t, thumb_index, "thumb");
      check(track, k, track_index, "track");
      if (bar->GetPosition() <= 0 && (v ? t.top != k.top + 1 : t.left != k.left + 1))
        faults.push_back(name + ": at the start the thumb stands " +
                         std::to_string(v ? t.top - k.top : t.left - k.left) +
                         " pixels into the track, not 1");
    }
    return faults;
  }

  // The turn clock, when shown: its canvas holds each digit's picture whole
  // in the digit's cell, and the screen shows every opaque pixel of it.
  std::vector<std::string> ClockFaults(const std::vector<CObjectModule::DrawnObject>& drawn,
                                       const test::Screen& shown) {
    std::vector<std::string> faults;
    CNumberControl* clock = game.view().Clock;
    CCanvasObject* canvas = clock ? clock->GetCanvas() : nullptr;
    if (!canvas || !clock->IsVisible() || !canvas->IsVisible() || canvas->GetPixelWidth() <= 0)
      return faults;
    const auto [r, index] = DrawnAt(drawn, canvas);
    if (index < 0) return faults;
    const std::string text = std::to_string(clock->GetValue());
    const std::string name = "the turn clock \"" + text + "\" at " + Text(r) + " drawn in " + Text(drawn[size_t(index)].bounds) + " alpha " + std::to_string(canvas->Info().alpha) + " parent visible " + std::to_string(clock->IsVisible());
    // Each digit's cell against its picture (opaque pixels only).
    int cell_x = 0, cut = 0;
    for (char digit : text) {
      const ImageFrameRecord* glyph = clock->FindGlyph(uint8_t(digit));
      if (!glyph || !glyph->image || glyph->image->frames_per_row > 1) continue;
      const ImageRecord& image = *glyph->image;
      for (int y = 0; y < glyph->height && y < canvas->GetPixelHeight(); ++y)
        for (int x = 0; x < glyph->width && cell_x + x < canvas->GetPixelWidth(); ++x) {
          const size_t at = ((size_t(glyph->frame) * image.height + glyph->source_y + y) *
                                 image.width + glyph->source_x + x) * 4;
          if (at + 3 >= image.size || image.pixels[at + 3] != 255) continue;
          if (canvas->GetPixelAlpha(cell_x + x, y) != 255) ++cut;
        }
      cell_x += clock->GetGlyphWidth() / 2 + clock->GetSpacing() / 2;
    }
    if (cut) faults.push_back(name + ": " + std::to_string(cut) + " pixels of its digits' pictures are missing");
    int missing = 0, columns_short = 0;
    for (int x = 0; x < canvas->GetPixelWidth(); ++x) {
      bool column_short = false;
      for (int y = 0; y < canvas->GetPixelHeight(); ++y) {
        if (canvas->GetPixelAlpha(x, y) != 255) continue;
        const int sx = r.left + x, sy = r.top + y;
        if (Covered(drawn, index, sx, sy)) continue;
        if (sx < 0 || sy < 0 || sx >= shown.width || sy >= shown.height ||
            !Near(shown.at(sx, sy), canvas->GetPixelColour(x, y))) {
          ++missing;
          column_short = true;
        }
      }
      columns_short += column_short;
    }
    if (missing)
      faults.push_back(name + ": the screen lacks " + std::to_string(missing) + " of its pixels in " +
                       std::to_string(columns_short) + " columns");
    return faults;
  }

  // Every check over the drawn objects and `shown`, the window as the
  // screen shows it; the faults found, one a line.
  std::vector<std::string> Check(const test::Screen& shown) {
    CGameWnd* wnd = Window();
    const int W = int(wnd->GetViewWidth());
    const std::vector<CObjectModule::DrawnObject> drawn = Objects()->DrawnObjects();
    std::vector<std::string> faults = ButtonFaults(drawn);
    for (const std::string& f : PlayFaults(drawn)) faults.push_back(f);

    // The side bar's panels keep to themselves: nothing drawn for one bar
    // overlaps anything drawn for another.
    const char* const bars[] = {"AdvertBar", "UserListBar", "ChatBox", "InputBar"};
    std::map<int, std::vector<CObjectModule::DrawnObject>> by_bar;
    for (int b = 0; b < 4; ++b) {
      CEngineObject* bar = wnd->FindObjectByName(bars[b]);
      if (!bar || !bar->IsVisible()) continue;
      for (const auto& d : drawn)
        if (Draws(d.object) && Under(d.object, bar) && d.bounds.right > d.bounds.left &&
            d.bounds.bottom > d.bounds.top)
          by_bar[b].push_back(d);
    }
    for (auto a = by_bar.begin(); a != by_bar.end(); ++a)
      for (auto b = std::next(a); b != by_bar.end(); ++b)
        for (const auto& x : a->second)
          for (const auto& y : b->second)
            if (Overlap(x.bounds, y.bounds))
              faults.push_back(std::string(bars[a->first]) + " " + Name(x.object) + " " +
                               Text(x.bounds) + " over " + bars[b->first] + " " +
                               Name(y.object) + " " + Text(y.bounds));

    // The own hand's lowest row (the cards' lower 20 pixels, where their
    // counts stand) is covered by nothing drawn above the hand.
    CGameView& view = game.view();
    std::vector<CEngineObject*> hand;
    for (CCardHandCtrl* card : view.Cards)
      if (card && card->IsVisible() && card->state == 1 && card->ownerChair == game.ownChair())
        hand.push_back(card);
    if (!hand.empty()) {
      RECT band{int32_t(W), 0, 0, 0};
      for (CEngineObject* card : hand) {
        band.left = std::min<int32_t>(band.left, int32_t(card->GetLeft()));
        band.right = std::max<int32_t>(band.right, int32_t(card->GetRight()));
        band.bottom = std::max<int32_t>(band.bottom, int32_t(card->GetBottom()));
      }
      band.top = band.bottom - 20;
      size_t first = drawn.size();
      for (size_t i = 0; i < drawn.size(); ++i)
        for (CEngineObject* card : hand)
          if (first == drawn.size() && Under(drawn[i].object, card)) first = i;
      for (size_t i = first; i < drawn.size(); ++i) {
        CEngineObject* o = drawn[i].object;
        const bool of_hand = std::any_of(hand.begin(), hand.end(),
                                         [&](CEngineObject* card) { return Under(o, card); });
        if (!of_hand && Draws(o) && Overlap(drawn[i].bounds, band))
          faults.push_back("the own hand's lowest row " + Text(band) + " is under " + Name(o) +
                           " " + Text(drawn[i].bounds));
      }
    }

    // The chat pane shows at least three whole lines, below the user list.
    for (const std::string& f : ChatFaults()) faults.push_back(f);
    // The own chat bubble, when shown, lies over no card, plate or board,
    // its words in sight.
    for (const std::string& f : BubbleFaults(shown)) faults.push_back(f);

    // The chat input's text row, as the screen shows it: an empty field is
    // one colour, with no line through it.
    auto* input = dynamic_cast<CSystemInputBar*>(wnd->FindObjectByName("InputBar"));
    CRichEdit* field = input ? input->GetInputField() : nullptr;
    if (field && field->IsVisible() && field->GetRight() <= W) {
      const int left = int(field->GetLeft()) + 2, right = int(field->GetRight()) - 2;
      const int top = int(field->GetTop()) + 2, bottom = int(field->GetBottom()) - 2;
      std::map<uint32_t, int> colours;
      for (int y = std::max(0, top); y < std::min(shown.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(shown.width, right); ++x)
          ++colours[shown.at(x, y)];
      if (colours.size() > 1)
        faults.push_back("the empty chat input shows " + std::to_string(colours.size()) +
                         " colours in its text row " +
                         Text(RECT{left, top, right, bottom}));
    }
    return faults;
  }

  // The window's client area as the screen shows it, 0xRRGGBB: read from
  // the X server, or the headless backend's screen buffer.
  test::Screen Shown() {
    const plat::Hwnd w = game.app().GetMainWnd();
    if (screen_) {
      const plat::Point at = plat::client_to_screen(w, plat::Point{0, 0});
      CGameWnd* wnd = Window();
      return test::ReadXArea(screen_->width, screen_->height, at.x, at.y,
                             int(wnd->GetViewWidth()), int(wnd->GetViewHeight()));
    }
    return test::HeadlessScreen(w);
  }

  // The window as the screen shows it once two readings agree (the X
  // server has shown what the client sent), within a bound that only ends a
  // failing run.  Nothing of the client runs meanwhile: the game stands
  // where the manual clock has it.
  test::Screen StillScreen() {
    if (!screen_) return Shown();
    return test::StillScreen([this] { return Shown(); }, 20000);
  }

  static std::vector<uint8_t> Bgra(const test::Screen& shown) {
    std::vector<uint8_t> bgra(shown.rgb.size() * 4);
    for (size_t i = 0; i < shown.rgb.size(); ++i) {
      const uint32_t p = 0xFF000000u | shown.rgb[i];
      std::memcpy(&bgra[i * 4], &p, 4);
    }
    return bgra;
  }

  // Keeps the moment's screenshot under screenshots/ for a person to look at.
  void Keep(const test::Screen& shown, const std::string& moment) {
    if (shown.rgb.empty()) return;
    const std::string path = "screenshots/table_" + std::string(case_.name) + "_" + moment + ".png";
    test::write_text(path, "");  // makes the folder
    EXPECT_TRUE(test::WritePng(path, Bgra(shown).data(), shown.width, shown.height)) << path;
  }

  // The faults as one message, with the window's picture written.
  std::string Report(const std::vector<std::string>& faults, const test::Screen& shown,
                     const std::string& moment) {
    std::ostringstream out;
    for (const std::string& f : faults) out << "\n  " << f;
    if (!shown.rgb.empty())
      out << "\n  the window: "
          << test::WriteFailurePng(std::string("table_") + case_.name + "_" + moment,
                                   Bgra(shown).data(), shown.width, shown.height);
    return out.str();
  }

  // Checks the moment, keeps its screenshot and reports its faults.
  test::Screen CheckMoment(const std::string& moment) {
    game.Step(50);
    const test::Screen shown = StillScreen();
    std::vector<std::string> faults = Check(shown);
    Keep(shown, moment);
    // The scroll bars and the clock in the screen's pixels: what the last
    // step changed is drawn at the next engine tick, so a few ticks more
    // (well within a second of the clock) until the screen shows them as
    // drawn.
    test::Screen pixels = shown;
    for (int tick = 0;; ++tick) {
      const std::vector<CObjectModule::DrawnObject> drawn = Objects()->DrawnObjects();
      std::vector<std::string> seen = ScrollBarFaults(drawn, pixels);
      for (const std::string& f : ClockFaults(drawn, pixels)) seen.push_back(f);
      if (seen.empty()) break;
      if (tick == 40) {
        faults.insert(faults.end(), seen.begin(), seen.end());
        break;
      }
      game.Step(5);
      pixels = StillScreen();
    }
    EXPECT_TRUE(faults.empty()) << moment << ":" << Report(faults, pixels, moment);
    return shown;
  }

  void Play() {
    std::string why;
    ASSERT_TRUE(game.StartClient(10001, &why)) << why;
    ASSERT_NO_FATAL_FAILURE(Size());
    CGameView& view = game.view();
    ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                              5000, "the start button"));
    // Lines enough to scroll the chat pane.
    for (int i = 1; i <= 8; ++i)
      game.app().ShowSystemText(
          (" <z=tv系统通知> <c=255>第" + std::to_string(i) + "行\r\n").c_str());
    game.app().ShowSystemText(" 表情#嗯哈#大哭\r\n");  // faces in a line
    // Lines until the chat's scroll bar shows: its thumb then as long as it
    // gets; on a tall pane longer than its picture (40 rows), whose middle it
    // stretches.
    auto* chat = dynamic_cast<CSystemChatBox*>(Window()->FindObjectByName("ChatBox"));
    ASSERT_TRUE(chat && chat->GetDisplay());
    CChatBox* display = chat->GetDisplay();
    for (int i = 9; i <= 80 && !display->IsVerticalBarShown(); ++i)
      game.app().ShowSystemText((" <c=255>第" + std::to_string(i) + "行\r\n").c_str());
    ASSERT_TRUE(display->IsVerticalBarShown() && display->GetVerticalBar());
    if (display->GetVerticalBar()->GetTrack()->GetPixelHeight() >= 200) {
      EXPECT_GT(display->GetVerticalBar()->GetThumbLength(), 40) << "the chat's thumb is short";
    }
    CheckMoment("start");
    ASSERT_TRUE(game.ClickButton(view.StartButton));

    // Through the game by hand: at every own turn and question (each place
    // of the turn clock and each set of buttons the game comes to) the
    // buttons stand inside the window, apart from each other and from the
    // clock.
    test::LocalGame::SeatPolicy policy;
    std::vector<std::string> turn_faults;
    int turns = 0;
    const auto shown = [](CEngineObject* o) { return o && o->IsVisible(); };
    const auto watch = [&] {
      if (shown(view.ThrowButton) || shown(view.DeclareBoard) || shown(view.RevolutionBoard) ||
          shown(view.ClaimLeadBoard)) {
        ++turns;
        const std::vector<CObjectModule::DrawnObject> drawn = Objects()->DrawnObjects();
        std::vector<std::string> faults = ButtonFaults(drawn);
        for (const std::string& f : PlayFaults(drawn)) faults.push_back(f);
        for (const std::string& f : faults)
          if (turn_faults.size() < 8 &&
              std::find(turn_faults.begin(), turn_faults.end(), f) == turn_faults.end())
            turn_faults.push_back(f);
      }
    };

    // The own turn: the hand, the plates and the turn buttons.
    ASSERT_TRUE(game.RunUntil(
        [&] {
          watch();
          if (shown(view.ThrowButton) && !game.OwnHand().empty()) return true;
          game.ActForOwnSeat(policy);
          return false;
        },
        60000, "the own turn"));
    // The own player says something: the bubble by the own seat, where the
    // view is high enough for one, covers no card; in a lower view none
    // shows.
    ASSERT_NO_FATAL_FAILURE(Say("大家好，快点出牌吧！"));
    const test::Screen turn = CheckMoment("turn");
    {
      CGamePlayerBoard* own = view.GameBoardOfChair(game.ownChair());
      ASSERT_TRUE(own && own->chatBubble);
      EXPECT_EQ(own->chatBubble->IsVisible() != 0, BubbleView())
          << "the chat bubble shown: " << own->chatBubble->IsVisible();
    }
    // The screenshot shows the six plates at their seats round the felt and
    // the own hand's faces above the own plate.
    const test::TableReading reading = test::ReadTable(turn, skin);
    EXPECT_TRUE(reading.seats && reading.felt_share >= 0.2 && reading.hand_faces >= 2000 &&
                reading.hand_backs == 0)
        << reading.Describe() << Report({}, turn, "turn");

    // Auto-play on: its button now reads 取消托管.  Restored, the side bar
    // is then folded, as it is by default at that size (the view wider).
    ASSERT_TRUE(game.ClickButton(view.AutoPlayButton));
    game.Step(50);
    ASSERT_TRUE(view.AutoPlayOn);
    CheckMoment("auto");
    if (case_.restored) {
      ToggleSideBar();
      CheckMoment("auto_folded");
    }
    // Auto-play plays for the own seat twice, the mark over no play at
    // any step; then off again.
    std::vector<std::string> auto_faults;
    int own_plays = 0;
    bool own_row = false;
    ASSERT_TRUE(game.RunUntil(
        [&] {
          if (shown(view.ResultBoard)) return true;
          bool row = false;
          for (CCardHandCtrl* c : view.Cards)
            row = row || (c && c->IsVisible() && c->state == kCardPlayed &&
                          c->ownerChair == game.ownChair());
          if (row && !own_row) ++own_plays;
          own_row = row;
          for (const std::string& f : PlayFaults(Objects()->DrawnObjects()))
            if (auto_faults.size() < 8 &&
                std::find(auto_faults.begin(), auto_faults.end(), f) == auto_faults.end())
              auto_faults.push_back(f);
          return own_plays >= 2;
        },
        120000, "two plays by auto-play"));
    EXPECT_GE(own_plays, 1);
    EXPECT_TRUE(auto_faults.empty()) << "auto-play:" << Report(auto_faults, {}, "auto_play");
    if (!shown(view.ResultBoard)) {
      ASSERT_TRUE(game.ClickButton(view.AutoPlayButton));
      game.Step(50);
      ASSERT_FALSE(view.AutoPlayOn);
    }
    if (case_.restored) ToggleSideBar();

    // The game to its end by hand.
    ASSERT_TRUE(game.RunUntil(
        [&] {
          if (shown(view.ResultBoard)) return true;
          watch();
          game.ActForOwnSeat(policy);
          return false;
        },
        600000, "the result board"));
    EXPECT_GT(turns, 0);
    EXPECT_TRUE(turn_faults.empty()) << "own turns:" << Report(turn_faults, {}, "turns");
    // Words said over the result board: the bubble stands clear of it and
    // of the plates, its words on top.
    ASSERT_NO_FATAL_FAILURE(Say("再来一局！"));
    CheckMoment("end");
    // The chat's thumb at the start: a row of track after the arrow.
    if (CChatBox* display = chat->GetDisplay()) {
      display->ScrollToTop();
      CheckMoment("chat_top");
      display->ScrollToEnd();
    }
    if (case_.restored) {
      ToggleSideBar();
      CheckMoment("end_folded");
    }
  }

 private:
  SizeCase case_;
};

TEST(TableAtEverySize, Maximised1280x1024) { TableAtSize({"1280x1024", 1280, 1024, false, true}).Play(); }
TEST(TableAtEverySize, Maximised1920x1080) { TableAtSize({"1920x1080", 1920, 1080, false, true}).Play(); }
TEST(TableAtEverySize, Restored1050x600) { TableAtSize({"1050x600", 1050, 600, true, false}).Play(); }
TEST(TableAtEverySize, Maximised1024x768) { TableAtSize({"1024x768", 1024, 768, false, true}).Play(); }

}  // namespace table_at_every_size_test
