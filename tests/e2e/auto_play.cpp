// Automatic play has one owner, the server.  The own seat lets its clock run
// out on the first question: the server plays the seat from then on and says
// so, through the rest of the game and into the next one, and 托管中 shows
// exactly while it does (checked after every step, once the client has taken
// every notice).  取消托管 hands the seat back, and the rest of the game is
// played by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "shell/game_table_wnd.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"

namespace auto_play {

constexpr int kOwnChair = 0;

size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

class AutoPlayWatch {
 public:
  explicit AutoPlayWatch(test::LocalGame& game) : game_(game) {}
  // The client against the server, once it has taken everything sent.
  void Check() {
    ASSERT_TRUE(game_.Settle());
    const bool server = game_.server().AutoPlay(kOwnChair);
    auto* wnd = dynamic_cast<CGameTableWnd*>(game_.app().GetAppTableWnd());
    const bool shown = wnd && wnd->autoPlaying && wnd->autoPlaying->IsVisible();
    const bool mark = game_.view().AutoPlayOn != 0;
    if ((mark != server || shown != server) && mismatches_++ == 0)
      ADD_FAILURE() << "the server " << (server ? "plays" : "does not play")
                    << " the seat; the client's mark " << mark << ", 托管中 shown " << shown
                    << "\n"
                    << game_.DescribeTable();
    seenOn_ = seenOn_ || server;
  }
  bool SeenOn() const { return seenOn_; }

 private:
  test::LocalGame& game_;
  int mismatches_ = 0;
  bool seenOn_ = false;
};

TEST(LocalGameAutoPlay, ATimeOutHandsTheSeatToTheServerIntoTheNextGame) {
  test::LocalGameOptions options;
  options.roomFlags = 0;
  options.seed = 11;
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[kOwnChair].userId, &why)) << why;
  CGameView& view = game.view();
  AutoPlayWatch watch(game);
  const auto resultShown = [&] { return view.ResultBoard && view.ResultBoard->IsVisible(); };

  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            5000, "the start button"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));

  // ---- game 1: nothing done; the first question's clock runs out ----
  ASSERT_TRUE(game.RunUntil(
      [&] {
        watch.Check();
        return game.server().AutoPlay(kOwnChair);
      },
      180000, "the server playing the seat after a time-out"));
  ASSERT_TRUE(game.RunUntil(
      [&] {
        watch.Check();
        return resultShown();
      },
      600000, "the first result board"));
  EXPECT_EQ(Count(game.app().SystemLines(), "游戏托管已启动"), 1u);

  // ---- game 2: played by the server from the deal on ----
  // Started without a mouse press, as a robot-mode client starts: a press
  // anywhere on the table ends auto-play, as its line says.
  view.OnStartButton();
  const int playsBefore = game.server().PlaysMade();
  ASSERT_TRUE(game.RunUntil(
      [&] {
        watch.Check();
        return game.server().PlaysMade() >= playsBefore + 12;
      },
      300000, "twelve plays of the second game"));
  EXPECT_TRUE(game.server().AutoPlay(kOwnChair)) << "auto-play carried into the next game";
  EXPECT_EQ(Count(game.app().SystemLines(), "游戏托管已启动"), 1u) << "said once, when it began";

  // ---- 取消托管: the seat is the player's again, to the end ----
  ASSERT_TRUE(game.ClickButton(view.AutoPlayButton));
  ASSERT_TRUE(game.RunUntil(
      [&] {
        watch.Check();
        return !game.server().AutoPlay(kOwnChair);
      },
      5000, "the server letting the seat go"));
  test::LocalGame::SeatPolicy policy;
  ASSERT_TRUE(game.RunUntil(
      [&] {
        watch.Check();
        if (!game.server().AutoPlay(kOwnChair)) game.ActForOwnSeat(policy);
        return resultShown() && game.server().Results().size() == 2;
      },
      600000, "the second result board"));
  EXPECT_TRUE(watch.SeenOn());
  EXPECT_EQ(Count(game.app().SystemLines(), "游戏托管已解除"), 1u);
  EXPECT_EQ(game.server().RefusalCount(), 0);
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

}  // namespace auto_play
