// The chat's inline pictures (the 系统 badges of the table's lines) as the
// X server shows them after a whole game: the chat pane fills with badge
// lines before the game and overflows through it, then every picture that
// the object module draws for the chat must stand over its own item's box,
// cut to the pane, inside its own line's rows, and no picture whose line
// left the pane may be drawn; every solid text pixel of the chat's text
// canvas must show on the screen (no picture lies over another line's
// text).  The same after the window is restored to 1050 x 600 (the side bar
// opened) and maximised again.  A whole game against the local server in
// this process, the client in a real SDL window on the manual clock
// (TAVREL_E2E_SCREEN, set by tests/e2e_display/CMakeLists.txt); without it
// the same runs on the headless backend.  Screenshots are kept under
// screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_object.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/core/rect.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/rich_inline_object.h"
#include "panels/chat_box.h"
#include "panels/system_chat_box.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "table/game/game_wnd.h"
#include "tests/display/x_screen.h"
#include "tests/e2e/local_game.h"
#include "tests/e2e_display/table_picture.h"

namespace chat_pictures_on_screen_test {

// The X server's screen as xvfb-run made it; none without it: headless.
std::optional<plat::Size> XScreen() {
  const char* s = std::getenv("TAVREL_E2E_SCREEN");
  plat::Size size{};
  if (!s || std::sscanf(s, "%dx%d", &size.width, &size.height) != 2) return std::nullopt;
  return size;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

class ChatPictures {
 public:
  void Run() {
    test::LocalGameOptions options;
    if (screen_) {
      test::KeepDisplayLibrariesLoaded();
      options.backend = plat::Backend::sdl;
      // Parked where nothing answers it: a hovered link would show its
      // picture over the chat.
      ASSERT_TRUE(test::ParkXPointer());
    }
    game_.emplace(options);
    // The headless desktop: 1280 x 1024 above its panel of 40 pixels.
    if (!screen_) plat::set_screen_size(plat::Size{1280, 1024 + 40});
    test::LocalGame& game = *game_;
    std::string why;
    ASSERT_TRUE(game.StartClient(10001, &why)) << why;
    CGameView& view = game.view();
    ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                              10000, "the start button"));
    // Badge lines enough to fill the pane before the game; the game's own
    // lines push them out through it.
    for (int i = 1; i <= 12; ++i)
      game.app().ShowSystemText(
          (" <z=tv系统通知> <c=255>第" + std::to_string(i) + "行\r\n").c_str());
    ASSERT_TRUE(game.ClickButton(view.StartButton));
    test::LocalGame::SeatPolicy policy;
    ASSERT_TRUE(game.RunUntil(
        [&] {
          game.ActForOwnSeat(policy);
          return view.ResultBoard && view.ResultBoard->IsVisible();
        },
        600000, "the result board"));
    // Two more badge lines: pictures in the pane as well as above it.
    game.app().ShowSystemText(" <z=tv系统通知> 本局结束\r\n");
    game.app().ShowSystemText(" <z=tv系统通知> <c=255>再来一局\r\n");
    Check("end");

    // Restored to 1050 x 600 with the side bar opened, and maximised again.
    CGameWnd* wnd = Window();
    ASSERT_TRUE(game.ClickButton(wnd->btnFit));
    game.Step(50);
    if (!ChatShown()) {
      ASSERT_NO_FATAL_FAILURE(ToggleSideBar());
    }
    EXPECT_EQ(wnd->GetViewWidth(), 1050);
    EXPECT_EQ(wnd->GetViewHeight(), 600);
    Check("restored");
    ASSERT_TRUE(game.ClickButton(wnd->btnFit));
    game.Step(50);
    if (!ChatShown()) {
      ASSERT_NO_FATAL_FAILURE(ToggleSideBar());
    }
    EXPECT_EQ(wnd->GetViewWidth(), 1280);
    Check("maximised");
  }

 private:
  CGameWnd* Window() {
    return dynamic_cast<CGameWnd*>(game_->app().GetMainFrame()->GetRootObject());
  }
  CObjectModule* Objects() {
    return dynamic_cast<CObjectModule*>(
        game_->app().GetMainFrame()->GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  }
  CChatBox* Chat() {
    auto* bar = dynamic_cast<CSystemChatBox*>(Window()->FindObjectByName("ChatBox"));
    return bar && bar->IsVisible() ? bar->GetDisplay() : nullptr;
  }
  // A folded side bar stands beyond the window's right edge.
  bool ChatShown() {
    CChatBox* chat = Chat();
    return chat && chat->GetTextRect().right <= int32_t(Window()->GetViewWidth());
  }

  void ToggleSideBar() {
    CEngineObject* splitter = Window()->FindObjectByName("SplitterBar");
    ASSERT_NE(splitter, nullptr);
    EngineEvent press{splitter->GetId(), 80000004, 0, 0};
    splitter->OnEvent(&press);
    game_->Step(50);
  }

  // The window's client area as the screen shows it, 0xRRGGBB.
  test::Screen Shown() {
    const plat::Hwnd w = game_->app().GetMainWnd();
    if (screen_) {
      const plat::Point at = plat::client_to_screen(w, plat::Point{0, 0});
      return test::ReadXArea(screen_->width, screen_->height, at.x, at.y,
                             int(Window()->GetViewWidth()), int(Window()->GetViewHeight()));
    }
    return test::HeadlessScreen(w);
  }
  // Read until two readings agree: the X server shows what was drawn.
  test::Screen StillScreen() {
    return test::StillScreen([this] { return Shown(); }, 60000, [] { plat::pump(); });
  }

  // The faults of the chat's pictures and text at this moment, one a line.
  std::vector<std::string> Faults(const test::Screen& shown, int* pictures) {
    std::vector<std::string> faults;
    CChatBox* chat = Chat();
    if (!chat) return {"no chat pane"};
    if (chat->GetContentHeight() <= chat->GetTextAreaHeight())
      faults.push_back("the chat pane does not overflow");
    RECT view_rect;
    Objects()->GetViewRect(&view_rect);
    const std::vector<CObjectModule::DrawnObject> drawn = Objects()->DrawnObjects();
    // The pane in the window's client coordinates.
    RECT pane = chat->GetTextRect();
    pane = RECT{pane.left - view_rect.left, pane.top - view_rect.top,
                pane.right - view_rect.left, pane.bottom - view_rect.top};
    const int32_t scroll_x = chat->GetScrollX(), scroll_y = chat->GetScrollY();
    std::map<int32_t, int32_t> line_bottoms;  // line top -> the bottom of its items
    for (RichItem* item = chat->GetFirstItem(); item; item = item->next)
      if (!(item->flags & RICH_ITEM_HIDDEN))
        line_bottoms[item->line_top] =
            std::max(line_bottoms[item->line_top], int32_t(item->y + item->height));
    const auto client = [&](int32_t x, int32_t y) {
      return std::pair<int32_t, int32_t>{pane.left + x - scroll_x, pane.top + y - scroll_y};
    };
    for (RichItem* item = chat->GetFirstItem(); item; item = item->next) {
      if (!(item->flags & RICH_ITEM_OBJECT) || (item->flags & RICH_ITEM_HIDDEN)) continue;
      CEngineObject* picture = chat->FindObjectById(item->content.object_id);
      if (!picture) continue;
      auto* inline_picture = dynamic_cast<CRichInlineObject*>(picture);
      CEngineObject* part = inline_picture ? inline_picture->GetImageObject() : picture;
      const auto found = std::find_if(drawn.begin(), drawn.end(),
                                      [&](const auto& d) { return d.object == part; });
      const auto [left, top] = client(item->x, item->y);
      const RECT box{left, top, left + item->width, top + item->height};
      const RECT in_pane = IntersectRect(box, pane);
      const std::string which = "the picture of the line at " + std::to_string(item->line_top) +
                                " (scroll " + std::to_string(scroll_y) + ")";
      if (item->y < item->line_top || item->y + item->height > line_bottoms[item->line_top])
        faults.push_back(which + " reaches out of its line's rows");
      if (IsRectEmpty(in_pane)) {
        if (found != drawn.end() && !IsRectEmpty(found->bounds))
          faults.push_back(which + ", out of the pane, is drawn at " + Text(found->bounds));
        continue;
      }
      ++*pictures;
      if (found == drawn.end())
        faults.push_back(which + " is not drawn; its box in the pane is " + Text(in_pane));
      else if (std::memcmp(&found->bounds, &in_pane, sizeof in_pane) != 0)
        faults.push_back(which + " is drawn at " + Text(found->bounds) + ", its box in the pane is " +
                         Text(in_pane));
    }
    // Every solid pixel of the chat's text shows on the screen as the text
    // canvas has it: no picture hides a character.
    CCanvasObject* text = chat->GetTextCanvas();
    if (shown.rgb.empty()) return faults;
    int hidden = 0, solid = 0;
    std::string first_hidden;
    for (int y = 0; y < text->GetPixelHeight(); ++y)
      for (int x = 0; x < text->GetPixelWidth(); ++x) {
        if (text->GetPixelAlpha(x, y) != 0xFF) continue;
        const uint32_t c = text->GetPixelColour(x, y);  // a COLORREF
        const uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        const int sx = pane.left + x, sy = pane.top + y;
        if (sx < 0 || sy < 0 || sx >= shown.width || sy >= shown.height) continue;
        ++solid;
        const uint32_t s = shown.at(sx, sy);
        bool near = true;
        for (int shift : {0, 8, 16})
          near = near && std::abs(int(s >> shift & 0xFF) - int(rgb >> shift & 0xFF)) <= 3;
        if (near) continue;
        if (hidden++ == 0) {
          char where[96];
          std::snprintf(where, sizeof where, " at (%d,%d), row %d of the text: 0x%06X, not 0x%06X",
                        sx, sy, y + scroll_y, s, rgb);
          first_hidden = where;
        }
      }
    if (hidden > 0)
      faults.push_back(std::to_string(hidden) + " of the chat's " + std::to_string(solid) +
                       " solid text pixels do not show, the first" + first_hidden);
    if (solid == 0) faults.push_back("the chat shows no text");
    return faults;
  }

  void Check(const std::string& moment) {
    SCOPED_TRACE(moment);
    game_->Step(50);
    const test::Screen shown = StillScreen();
    test::KeepScreenshot("chat_pictures_" + moment + ".png", shown);
    int pictures = 0;
    const std::vector<std::string> faults = Faults(shown, &pictures);
    std::ostringstream report;
    for (const std::string& f : faults) report << "\n  " << f;
    if (!faults.empty())
      report << "\n  the window: "
             << test::KeepScreenshot("chat_pictures_" + moment + "_failed.png", shown);
    EXPECT_TRUE(faults.empty()) << moment << ":" << report.str();
    EXPECT_GT(pictures, 0) << moment << ": no picture in the chat pane";
  }

  const std::optional<plat::Size> screen_ = XScreen();
  std::optional<test::LocalGame> game_;
};

TEST(ChatPicturesOnScreen, AfterAWholeGameAndAResize) { ChatPictures().Run(); }

}  // namespace chat_pictures_on_screen_test
