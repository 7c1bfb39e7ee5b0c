// The return of tribute as the X server shows it, at the window sizes
// players use (maximised on 1920 x 1080, 1280 x 1024 and 1024 x 768,
// restored to 1050 x 600): a whole tribute game against the local server in
// this process, the client in a real SDL window on the manual clock.  While
// the own seat owes its return, the 还贡 button's picture and the turn
// clock's digits both show and do not meet; the own seat raises a card and
// presses the button, and for half a second of game time after the notice
// that ends the returns neither the button nor a clock digit is on the
// table.  The screenshots are kept under screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_object.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "rules/card_codes.h"
#include "table/game/game_messages.h"
#include "table/game/game_wnd.h"
#include "table/game/result_board.h"
#include "tests/display/x_screen.h"
#include "tests/e2e/local_game.h"
#include "tests/e2e_display/table_picture.h"

namespace tribute_on_screen_test {

constexpr int kOwn = 2;
constexpr uint32_t kGameMessageNotice = 229500;
constexpr int64_t kHalfSecond = 500;

// The X server's screen as xvfb-run made it (TAVREL_E2E_SCREEN).
std::optional<plat::Size> XScreen() {
  const char* s = std::getenv("TAVREL_E2E_SCREEN");
  plat::Size size{};
  if (!s || std::sscanf(s, "%dx%d", &size.width, &size.height) != 2) return std::nullopt;
  return size;
}


bool Meet(const test::Box& a, const test::Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const test::Box& b) {
  return "(" + std::to_string(b.left) + "," + std::to_string(b.top) + ")-(" +
         std::to_string(b.right) + "," + std::to_string(b.bottom) + ")";
}

class TributeOnScreen {
 public:
  TributeOnScreen(const char* name, bool restored) : name_(name), restored_(restored) {}

  void Run() {
    if (!screen_) GTEST_SKIP() << "no X screen (the test runs under xvfb-run)";
    test::KeepDisplayLibrariesLoaded();
    test::LocalGameOptions options;
    options.backend = plat::Backend::sdl;
    options.seed = 3;
    options.afterDeal = [](CCardRulesTable& rules, int gameNumber) {
      if (gameNumber == 1) test::GiveHand(rules, kOwn, test::StrongHand());
    };
    options.dispatchWatch = [this](uint32_t id, const uint8_t* body, uint32_t length) {
      if (id != kGameMessageNotice || length < 20 + sizeof(ReturnTributeNotice)) return;
      uint32_t message = 0;
      std::memcpy(&message, body + 8, 4);
      ReturnTributeNotice n;
      std::memcpy(&n, body + 20, sizeof n);
      if (message == kGameMessageReturnTribute && n.returnsOver && game_)
        endedAt_ = int64_t(game_->ManualMsElapsed());
    };
    game_.emplace(options);
    test::LocalGame& game = *game_;
    std::string why;
    ASSERT_TRUE(game.StartClient(options.table.seats[kOwn].userId, &why)) << why;
    auto* wnd = dynamic_cast<CGameWnd*>(game.app().GetMainFrame()->GetRootObject());
    ASSERT_NE(wnd, nullptr);
    if (restored_) {
      // Restored from the maximised window (1050 x 600), its side bar opened.
      ASSERT_TRUE(game.ClickButton(wnd->btnFit));
      CEngineObject* splitter = wnd->FindObjectByName("SplitterBar");
      ASSERT_NE(splitter, nullptr);
      EngineEvent press{splitter->GetId(), 80000004, 0, 0};
      splitter->OnEvent(&press);
      game.Step(50);
    }
    CGameView& view = game.view();

    // Game 1 by hand; game 2 started.
    test::LocalGame::SeatPolicy policy;
    for (int g = 0; g < 2; ++g) {
      ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                                10000, "the start button"));
      ASSERT_TRUE(game.ClickButton(view.StartButton));
      if (g == 1) break;
      ASSERT_TRUE(game.RunUntil(
          [&] {
            game.ActForOwnSeat(policy);
            return view.ResultBoard && view.ResultBoard->IsVisible();
          },
          600000, "the result board"));
      ASSERT_TRUE(game.ClickButton(view.ResultOkButton()));
    }

    // The own return owed: the button and the clock's digits, apart.
    ASSERT_TRUE(game.RunUntil([&] { return view.ReturnButton && view.ReturnButton->IsVisible(); },
                              30000, "the 还贡 button"));
    game.Step(50);
    const test::Screen owed = StillScreen();
    Keep(owed, "owed");
    const test::Box whole{0, 0, owed.width, owed.height};
    const std::optional<test::Box> button = test::FindAnyFrame(owed, skin_.return_buttons, whole);
    const std::vector<test::Box> digits = test::FindClockDigits(owed, skin_, whole);
    ASSERT_TRUE(button) << "no 还贡 button on the screen: " << Failure(owed, "owed");
    EXPECT_FALSE(digits.empty()) << "no clock digit on the screen: " << Failure(owed, "owed");
    for (const test::Box& d : digits)
      EXPECT_FALSE(Meet(d, *button)) << "a clock digit " << Text(d) << " under the button "
                                     << Text(*button) << ": " << Failure(owed, "owed");

    // The own seat raises its highest card that may be returned and presses.
    std::vector<int32_t> hand = game.OwnHand();
    std::sort(hand.begin(), hand.end());
    int32_t raised = -1;
    for (auto it = hand.rbegin(); it != hand.rend() && raised < 0; ++it)
      if (GetCardRank(*it) > 1 && GetCardRank(*it) < kSmallJokerRank) raised = *it;
    ASSERT_TRUE(game.ClickCard(raised));
    ASSERT_TRUE(game.ClickButton(view.ReturnButton));

    // Half a second of game time after the notice that ends the returns: no
    // button, no digit of a payment's clock on the table (the 宣点 question
    // that follows asks the own seat with a clock of its own).
    ASSERT_TRUE(game.RunUntil([&] { return endedAt_ >= 0; }, 30000, "the last return"));
    int checks = 0;
    while (int64_t(game.ManualMsElapsed()) - endedAt_ <= kHalfSecond) {
      const int32_t phases = game.app().GetGameTableState().GetPhaseFlags();
      if (!(phases & kQuestionOrPlayPhases)) {
        ++checks;
        test::Screen shown = Shown();
        const test::Box all{0, 0, shown.width, shown.height};
        const auto left = [&](const test::Screen& s) {
          return test::FindAnyFrame(s, skin_.return_buttons, all).has_value() ||
                 !test::FindClockDigits(s, skin_, all).empty();
        };
        // A picture still on its way reads as what stood before: only a
        // still screen counts.
        if (left(shown)) shown = StillScreen();
        if (left(shown)) {
          ADD_FAILURE() << int64_t(game.ManualMsElapsed()) - endedAt_
                        << " ms after the last return the button or a clock digit stands: "
                        << Failure(shown, "after");
          break;
        }
      }
      game.Step(20);
    }
    EXPECT_GT(checks, 0);
    Keep(Shown(), "after");
    ASSERT_TRUE(game.Settle());
    const std::vector<int> own = game.server().ChairCards(kOwn);
    EXPECT_EQ(std::count(own.begin(), own.end(), raised), 0) << "the raised card went";
  }

 private:
  // The window's client area as the X server shows it, 0xRRGGBB.
  test::Screen Shown() {
    const plat::Hwnd w = game_->app().GetMainWnd();
    auto* wnd = dynamic_cast<CGameWnd*>(game_->app().GetMainFrame()->GetRootObject());
    const plat::Point at = plat::client_to_screen(w, plat::Point{0, 0});
    return test::ReadXArea(screen_->width, screen_->height, at.x, at.y,
                           int(wnd->GetViewWidth()), int(wnd->GetViewHeight()));
  }
  // Read until two readings agree (the X server shows what was drawn).
  test::Screen StillScreen() {
    return test::StillScreen([this] { return Shown(); }, 10000, [] { plat::pump(); });
  }
  void Keep(const test::Screen& s, const std::string& moment) {
    test::KeepScreenshot("tribute_" + name_ + "_" + moment + ".png", s);
  }
  std::string Failure(const test::Screen& s, const std::string& moment) {
    return test::KeepScreenshot("tribute_" + name_ + "_" + moment + "_failed.png", s);
  }

  std::string name_;
  bool restored_;
  const std::optional<plat::Size> screen_ = XScreen();
  const test::SkinColours skin_;
  std::optional<test::LocalGame> game_;
  int64_t endedAt_ = -1;
};

TEST(TributeOnScreen, Maximised1920x1080) { TributeOnScreen("1920x1080", false).Run(); }
TEST(TributeOnScreen, Maximised1280x1024) { TributeOnScreen("1280x1024", false).Run(); }
TEST(TributeOnScreen, Restored1050x600) { TributeOnScreen("1050x600", true).Run(); }
TEST(TributeOnScreen, Maximised1024x768) { TributeOnScreen("1024x768", false).Run(); }

}  // namespace tribute_on_screen_test
