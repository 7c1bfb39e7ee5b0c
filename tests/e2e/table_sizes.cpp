// The table as a player sees it at the window sizes players use: maximised
// on 1280 x 1024 and on 1920 x 1080, restored (1050 x 600, the side bar
// opened), and maximised on 1024 x 768.  A whole game runs against the local
// server; during the game (the own turn, then with auto-play on) and at its
// end the window's drawn objects are checked for what a player would see as
// untidy: side-bar panels over one another, anything over the lowest row of
// the own hand, a button reaching out of the window, a line through the chat
// input's text row.  The checks read object rectangles, not the skin's
// pixels (the empty input row excepted, which must be one colour).  On a
// failure the window's picture is written as a PNG under render-failures/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/engine_object.h"
#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/rich_edit.h"
#include "panels/system_input_bar.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/game_wnd.h"
#include "tests/e2e/local_game.h"
#include "tests/support/png_writer.h"

namespace {

struct SizeCase {
  const char* name;
  int width, height;  // the client area wanted
  bool restored;      // the window restored from a 1280 x 1024 work area
};

// The headless desktop keeps a panel of 40 pixels along the bottom.
constexpr int kPanelHeight = 40;

bool Overlaps(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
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
    plat::set_screen_size(plat::Size{work_w, work_h + kPanelHeight});
  }

  test::LocalGame game;

  CGameWnd* Window() {
    return dynamic_cast<CGameWnd*>(game.app().GetMainFrame()->GetRootObject());
  }
  CObjectModule* Objects() {
    return dynamic_cast<CObjectModule*>(
        game.app().GetMainFrame()->GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  }

  // Brings the window to the case's size: restored by the fit button, the
  // side bar opened by its arrow.
  void Size() {
    CGameWnd* wnd = Window();
    ASSERT_NE(wnd, nullptr);
    if (case_.restored) {
      ASSERT_TRUE(game.ClickButton(wnd->btnFit));
      CEngineObject* splitter = wnd->FindObjectByName("SplitterBar");
      ASSERT_NE(splitter, nullptr);
      EngineEvent press{splitter->GetId(), 80000004, 0, 0};
      splitter->OnEvent(&press);
      game.Step(50);
    }
    EXPECT_EQ(wnd->GetViewWidth(), case_.width);
    EXPECT_EQ(wnd->GetViewHeight(), case_.height);
  }

  // Every check; the faults found, one a line.
  std::vector<std::string> Check(bool empty_input) {
    std::vector<std::string> faults;
    game.Step(50);
    CGameWnd* wnd = Window();
    const int W = int(wnd->GetViewWidth()), H = int(wnd->GetViewHeight());
    const std::vector<CObjectModule::DrawnObject> drawn = Objects()->DrawnObjects();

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
            Overlaps(pictures[i].second, pictures[j].second))
          faults.push_back("button " + Name(pictures[i].first) + " " + Text(pictures[i].second) +
                           " over button " + Name(pictures[j].first) + " " +
                           Text(pictures[j].second));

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
            if (Overlaps(x.bounds, y.bounds))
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
        if (!of_hand && Draws(o) && Overlaps(drawn[i].bounds, band))
          faults.push_back("the own hand's lowest row " + Text(band) + " is under " + Name(o) +
                           " " + Text(drawn[i].bounds));
      }
    }

    // The chat input's text row: an empty field shows one colour, with no
    // line through it.
    auto* input = dynamic_cast<CSystemInputBar*>(wnd->FindObjectByName("InputBar"));
    CRichEdit* field = input ? input->GetInputField() : nullptr;
    if (empty_input && field && field->IsVisible() && field->GetRight() <= W) {
      const std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(game.app().GetMainWnd());
      if (screen && screen->depth == 32) {
        const int left = int(field->GetLeft()) + 2, right = int(field->GetRight()) - 2;
        const int top = int(field->GetTop()) + 2, bottom = int(field->GetBottom()) - 2;
        std::map<uint32_t, int> colours;
        for (int y = std::max(0, top); y < std::min(screen->height, bottom); ++y)
          for (int x = std::max(0, left); x < std::min(screen->width, right); ++x) {
            uint32_t p;
            std::memcpy(&p, &screen->bytes[(size_t(y) * screen->width + x) * 4], 4);
            ++colours[p & 0xFFFFFF];
          }
        if (colours.size() > 1)
          faults.push_back("the empty chat input shows " + std::to_string(colours.size()) +
                           " colours in its text row");
      }
    }
    return faults;
  }

  // The faults as one message, with the window's picture kept.
  std::string Report(const std::vector<std::string>& faults, const std::string& moment) {
    std::ostringstream out;
    for (const std::string& f : faults) out << "\n  " << f;
    const std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(game.app().GetMainWnd());
    if (screen && screen->depth == 32) {
      std::vector<uint8_t> bgra = screen->bytes;
      for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 0xFF;
      out << "\n  the window: "
          << test::WriteFailurePng(std::string("table_") + case_.name + "_" + moment,
                                   bgra.data(), screen->width, screen->height);
    }
    return out.str();
  }

  void Play() {
    std::string why;
    ASSERT_TRUE(game.StartClient(10001, &why)) << why;
    ASSERT_NO_FATAL_FAILURE(Size());
    CGameView& view = game.view();
    ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                              5000, "the start button"));
    std::vector<std::string> faults = Check(true);
    EXPECT_TRUE(faults.empty()) << Report(faults, "start");
    ASSERT_TRUE(game.ClickButton(view.StartButton));

    // The own turn, by hand: the hand, the plates and the turn buttons.
    test::LocalGame::SeatPolicy policy;
    ASSERT_TRUE(game.RunUntil(
        [&] {
          if (view.ThrowButton && view.ThrowButton->IsVisible() && !game.OwnHand().empty())
            return true;
          game.ActForOwnSeat(policy);
          return false;
        },
        60000, "the own turn"));
    faults = Check(true);
    EXPECT_TRUE(faults.empty()) << Report(faults, "turn");

    // Auto-play on: its button now reads 取消托管; the game runs to its end.
    ASSERT_TRUE(game.ClickButton(view.AutoPlayButton));
    game.Step(50);
    ASSERT_TRUE(view.AutoPlayOn);
    faults = Check(true);
    EXPECT_TRUE(faults.empty()) << Report(faults, "auto");
    ASSERT_TRUE(game.RunUntil([&] { return view.ResultBoard && view.ResultBoard->IsVisible(); },
                              600000, "the result board"));
    faults = Check(true);
    EXPECT_TRUE(faults.empty()) << Report(faults, "end");
  }

 private:
  SizeCase case_;
};

TEST(TableAtEverySize, Maximised1280x1024) { TableAtSize({"1280x1024", 1280, 1024, false}).Play(); }
TEST(TableAtEverySize, Maximised1920x1080) { TableAtSize({"1920x1080", 1920, 1080, false}).Play(); }
TEST(TableAtEverySize, Restored1050x600) { TableAtSize({"1050x600", 1050, 600, true}).Play(); }
TEST(TableAtEverySize, Maximised1024x768) { TableAtSize({"1024x768", 1024, 768, false}).Play(); }

}  // namespace
