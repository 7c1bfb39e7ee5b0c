// The local game as three real processes on an Xvfb server: the game server,
// the hall stand-in in its session mode and the client with the interactive
// backend.  What the table shows once the game runs, read from the X
// server's pixels; how the client says hello, enters, leaves on a terminate
// signal and follows its hall when the hall dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/display/x_screen.h"
#include "tests/e2e_display/local_game_processes.h"
#include "tests/e2e_display/table_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/png_writer.h"
#include "tests/tools/game_server/server_client.h"
#include "tools/game_server/request_handler.h"

namespace local_game_display_test {

// The size xvfb-run gives the screen (tests/e2e_display/CMakeLists.txt):
// TAVREL_E2E_SCREEN ("1920x1080"), 1280 x 1024 when unset.  The client's
// window fills it; with TAVREL_E2E_RESTORE set it is restored first (a
// double click on the top bar).
struct ScreenSize {
  int w = 1280, h = 1024;
  ScreenSize() {
    if (const char* s = std::getenv("TAVREL_E2E_SCREEN")) std::sscanf(s, "%dx%d", &w, &h);
  }
};
const ScreenSize kScreen;
const int kW = kScreen.w, kH = kScreen.h;
bool Restored() { return std::getenv("TAVREL_E2E_RESTORE") != nullptr; }
std::string SizeName() {
  return std::to_string(kW) + "x" + std::to_string(kH) + (Restored() ? "_restored" : "");
}
// The client looks for its hall once a second, up to 150 ms later when it
// waits for a frame of the table to wake it.
constexpr int kHallCheckMs = 1150;
// How long a screen or a line is waited for: a bound that only ends a
// failing run, since a loaded machine is slow.
constexpr int kWaitMs = 120000;

bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr; }

test::Screen ReadScreen() {
  return test::Screen{kW, kH, test::ReadXScreen(kW, kH)};
}

// Clicks at (x, y), then moves the pointer to the screen's bottom-right
// corner, where nothing answers it: no button stays lit and no tip shows in
// the screenshots that follow.
void Click(int x, int y, int times = 1) {
  test::ChildProcess xdotool({"xdotool", "mousemove", std::to_string(x), std::to_string(y),
                              "click", "--repeat", std::to_string(times), "--delay", "80", "1",
                              "mousemove", std::to_string(kW - 1), std::to_string(kH - 1)},
                             60);
  xdotool.stop(60000);
}

// The client plays its own seat through the server's automatic play: once
// Start is clicked the deal comes, then the plays, every chair's in turn.
TEST(LocalGameOnXvfb, TheTableShowsThePlatesTheOwnHandAndThePlays) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const test::SkinColours skin;
  ASSERT_FALSE(skin.felt.empty());
  ASSERT_FALSE(skin.plate.empty());
  ASSERT_FALSE(skin.face_only.empty());
  ASSERT_FALSE(skin.start_buttons.empty());

  test::LocalGameProcesses game({"--seed", "3", "--flags", "0x20", "--robot-delay", "150",
                        "--auto-play", "0"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("enter request", kWaitMs), "") << "the client did not sit down";

  // The start button, found by its picture.
  test::Screen screen;
  const auto find_start = [&] {
    std::optional<test::Box> start;
    for (const test::SkinFrame& frame : skin.start_buttons)
      if (!start) start = test::FindFrame(screen, frame);
    return start;
  };
  std::optional<test::Box> start;
  for (const int64_t end = test::NowMs() + kWaitMs; !start && test::NowMs() < end;) {
    screen = ReadScreen();
    start = find_start();
  }
  if (!start) {
    ADD_FAILURE() << "no start button; the screen: "
                  << KeepScreenshot("local_game_no_start.png", screen);
    return;
  }
  if (Restored()) {
    // The top bar's double click restores the window (1050 x 600 at the
    // remembered place, its side bar folded); the start button is found
    // again.
    Click(300, 10, 2);
    start.reset();
    for (const int64_t end = test::NowMs() + kWaitMs; !start && test::NowMs() < end;) {
      screen = ReadScreen();
      start = find_start();
    }
    ASSERT_TRUE(start) << "no start button once restored: "
                       << KeepScreenshot("local_game_restored_no_start.png", screen);
  }
  Click(start->cx(), start->cy());
  int64_t clicked = test::NowMs();

  // Read until the table shows everything at once.  A click that came
  // before the window took input is given again.
  test::TableReading reading;
  const auto shown = [&] {
    // The felt covers most of the table; the own hand is many cards' faces
    // (a card shows its index, about 150 pixels of ink); two plays lie on
    // the table.
    return reading.seats && reading.felt_share >= 0.2 && reading.hand_faces >= 2000 &&
           reading.hand_backs == 0 && reading.played_cards >= 2;
  };
  for (const int64_t end = test::NowMs() + kWaitMs; test::NowMs() < end;) {
    screen = ReadScreen();
    reading = test::ReadTable(screen, skin);
    if (shown()) break;
    if (reading.hand_faces == 0 && test::NowMs() - clicked > 3000 && (start = find_start())) {
      Click(start->cx(), start->cy());
      clicked = test::NowMs();
    }
  }
  const std::string kept = KeepScreenshot("local_game_table_" + SizeName() + ".png", screen);
  EXPECT_TRUE(shown()) << reading.Describe() << "; the screen: " << kept;
  EXPECT_NE(kept, "");
}

// At the table before any game: a terminate signal is the window's close,
// the leave rules let the player go, the hall gets the status record and
// the client ends with 0.
TEST(LocalGameOnXvfb, ATerminateSignalLeavesTheTableAndTellsTheHall) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  test::LocalGameProcesses game({"--seed", "3"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  // The server's log: the connection's hello, the version check, the enter.
  EXPECT_NE(game.ServerLine("connection 1: hello", kWaitMs), "");
  EXPECT_NE(game.ServerLine("connection 1: version check, answered 4.0"), "");
  EXPECT_NE(game.ServerLine("connection 1: enter request, user 10001 chair 0: code 210200"), "");
  // The client asked its hall for the entry data, and got it.
  EXPECT_NE(game.HallLine("post 0x9105"), "");
  EXPECT_NE(game.HallLine("sent entry"), "");

  ASSERT_EQ(::kill(game.client_pid(), SIGTERM), 0);
  const std::string status = game.HallLine("status ");
  // Code: the main window, as a leave sends it (a failed start sends 0).
  EXPECT_EQ(status.rfind("status 2 code ", 0), 0u) << status;
  EXPECT_EQ(status.find("status 2 code 0 "), std::string::npos) << status;
  EXPECT_NE(status.find("user 10001 table 1 chair 0 looker 0 disconnected 0 game 53"),
            std::string::npos)
      << status;
  EXPECT_EQ(game.HallLine("client exit "), "client exit 0");
  EXPECT_NE(game.ServerLine("connection 1 closed"), "");
  for (const std::string& line : game.server_lines())
    EXPECT_EQ(line.find("refused"), std::string::npos) << line;
}

// During a game: a terminate signal opens no box (nobody would answer it);
// the client sends its leave request, saves its settings and ends with 0
// within two seconds (of its own: the time it waited for a CPU on a loaded
// machine not counted).  Runs on whichever backend the environment gives:
// ctest runs it on Xvfb and again without a display (headless).
TEST(LocalGameProcess, ATerminateSignalDuringAGameEndsTheClientWithinTwoSeconds) {
  test::LocalGameProcesses game({"--seed", "3", "--auto-play", "0", "--auto-start", "--narrate"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("enter request, user 10001 chair 0", kWaitMs), "");
  // The game runs: its cards are dealt and the first plays are made.
  ASSERT_NE(game.ServerLine("game 1: the cards are dealt", kWaitMs), "");
  ASSERT_NE(game.ServerLine(" plays", kWaitMs), "");

  test::ProcessClock clock(game.client_pid());
  ASSERT_EQ(::kill(game.client_pid(), SIGTERM), 0);
  for (const int64_t end = test::NowMs() + kWaitMs; clock.Sample() && test::NowMs() < end;)
    ::usleep(2000);
  EXPECT_EQ(game.HallLine("client exit "), "client exit 0");
  const int64_t took = clock.ElapsedMs();
  EXPECT_LE(took, 2000) << "the client ended " << took << " ms after the signal (and waited "
                        << clock.CpuWaitMs() << " ms more for a CPU)";
  // The leave went out and the connection closed; no box waited for an answer.
  EXPECT_NE(game.ServerLine("connection 1 closed"), "");

  // The settings file, written as the program ends, is whole.
  const std::string ini = game.program_folder() + "vrsk.ini";
  std::ifstream in(ini);
  ASSERT_TRUE(in.good()) << ini;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[GAMESET]"), std::string::npos) << text;
  for (const char* key : {"SoundEffect=", "Music=", "RejectKanPaiAsk=", "RejectPassSound=",
                          "LikeReMaind=", "UnLikeTip=", "ShowRestCard="})
    EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
}

// The hall dies: the client sees its window gone at a hall check and ends
// (the time it waited for a CPU on a loaded machine not counted).
TEST(LocalGameOnXvfb, TheClientEndsWithinTwoHallChecksOfTheHallsDeath) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  test::LocalGameProcesses game({"--seed", "3"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("enter request", kWaitMs), "");

  test::ProcessClock clock(game.client_pid());
  ASSERT_EQ(::kill(game.hall_pid(), SIGKILL), 0);
  // The client's end itself (its engine, threads and display) takes a moment
  // after the check that finds the hall gone.
  constexpr int kEndingMs = 2000;
  const std::optional<int> code = game.WaitForOrphanedClient(kWaitMs, &clock);
  clock.Sample();
  const int64_t took = clock.ElapsedMs();
  ASSERT_TRUE(code.has_value()) << "the client still runs " << took << " ms after its hall died";
  EXPECT_EQ(*code, 0);
  EXPECT_LE(took, 2 * kHallCheckMs + kEndingMs)
      << "and it waited " << clock.CpuWaitMs() << " ms more for a CPU";
}

// Another chair's chat line: the server relays it and the client's chat box,
// right of the table, shows it.  The screen is read until it stands still
// before the line and until it changed after it.
TEST(LocalGameOnXvfb, AChatLineAppearsInTheChatBox) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  const test::SkinColours skin;
  ASSERT_FALSE(skin.start_buttons.empty());
  test::LocalGameProcesses game({"--seed", "3"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("enter request", kWaitMs), "");

  // The table drawn: its start button found; then a screen that stands still.
  test::Screen screen;
  std::optional<test::Box> start;
  for (const int64_t end = test::NowMs() + kWaitMs; !start && test::NowMs() < end;) {
    screen = ReadScreen();
    for (const test::SkinFrame& frame : skin.start_buttons)
      if (!start) start = test::FindFrame(screen, frame);
  }
  ASSERT_TRUE(start) << "no start button; the screen: "
                     << KeepScreenshot("chat_no_start.png", screen);
  test::Screen before = ReadScreen();
  bool still = false;
  for (const int64_t end = test::NowMs() + kWaitMs; !still && test::NowMs() < end;) {
    const test::Screen again = ReadScreen();
    still = again.rgb == before.rgb;
    before = again;
  }
  ASSERT_TRUE(still) << "the screen never stood still: " << KeepScreenshot("chat_moving.png", before);

  test::ServerClient other;
  ASSERT_TRUE(other.Connect(uint16_t(game.port())));
  ASSERT_TRUE(other.Request(game_server::kRequestVersion, {}));
  const auto entered = other.Request(game_server::kRequestEnter,
                                     test::ServerClient::EnterRecord(10004, 1001, 1, 3, false));
  ASSERT_TRUE(entered && entered->code == game_server::kEnterBeforeGame);
  game_server::Bytes chat(128, 0);
  const int32_t prefix[] = {10004, 1001, 1, 3};
  for (size_t i = 0; i < 4; ++i) game_server::SetBodyWord(chat, i, prefix[i]);
  const std::string line = "Hello from chair four, good luck everyone";
  std::copy(line.begin(), line.end(), chat.begin() + 48);
  ASSERT_TRUE(other.Send(game_server::kRequestChat, chat));

  // Changed pixels right of the table (the side bar's chat box): a line of
  // text is some hundreds of them.
  const int sideFrom = start->cx() + 400;
  int changed = 0;
  for (const int64_t end = test::NowMs() + kWaitMs; changed < 200 && test::NowMs() < end;) {
    screen = ReadScreen();
    changed = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = std::min(sideFrom, kW); x < kW; ++x)
        changed += screen.at(x, y) != before.at(x, y);
  }
  EXPECT_GE(changed, 200) << "the chat box did not change; the screen: "
                          << KeepScreenshot("chat_line.png", screen);
  EXPECT_NE(game.ServerLine("connection 2: enter request"), "");
  for (const std::string& l : game.server_lines())
    EXPECT_EQ(l.find("refused"), std::string::npos) << l;
}

// The server drops the players' connections mid-game: the client says so,
// ends and starts itself again; the stand-in keeps its session for it, and
// the new client comes back into the running game.
TEST(LocalGameOnXvfb, ADroppedClientStartsAgainAndReturnsToTheGame) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  test::LocalGameProcesses game({"--seed", "3", "--robot-delay", "150", "--deal-pause", "500",
                                 "--auto-play", "0", "--auto-start", "--drop-after", "6"});
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("enter request, user 10001 chair 0: code 210200", kWaitMs), "");
  ASSERT_NE(game.ServerLine("connection 1 dropped", kWaitMs), "");
  // The client's box about the lost connection counts down, then it ends.
  EXPECT_NE(game.HallLine("client relaunched", kWaitMs), "");
  EXPECT_NE(game.ServerLine("enter request, user 10001 chair 0: code 210210", kWaitMs), "")
      << "the client did not come back into the running game";
}

// A tribute room played twice through, the own chair played by the server
// (its automatic play): under the first game's result board no clock stands
// on the table; in the second game the server makes the own chair's return
// of tribute, and the 还贡 button, shown for a moment, does not stay.
TEST(LocalGameOnXvfb, NoReturnButtonAfterTheServersReturnAndNoClockUnderTheResultBoard) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
  if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const test::SkinColours skin;
  ASSERT_FALSE(skin.start_buttons.empty());
  ASSERT_FALSE(skin.return_buttons.empty());
  ASSERT_FALSE(skin.result_ok.empty());
  ASSERT_FALSE(skin.clock_digits.empty());
  // Seed 5: chair 0 takes the first place in game 1, so it receives the
  // last place's tribute in game 2 and returns a card.
  test::LocalGameProcesses game({"--seed", "5", "--robot-delay", "100", "--deal-pause", "500",
                                 "--auto-play", "0", "--narrate"},
                                "flags 0x20\n");
  ASSERT_GT(game.port(), 0) << "the server did not start";
  ASSERT_TRUE(game.StartClient());
  ASSERT_NE(game.ServerLine("enter request", kWaitMs), "") << "the client did not sit down";

  const test::Box whole{0, 0, kW, kH};
  test::Screen screen;
  // Presses start (found by its picture) until `started` comes from the
  // server; the press may come before the window takes input.
  const auto start_game = [&](const std::string& started) {
    for (const int64_t end = test::NowMs() + kWaitMs; test::NowMs() < end;) {
      screen = ReadScreen();
      std::optional<test::Box> start;
      for (const test::SkinFrame& frame : skin.start_buttons)
        if (!start) start = test::FindFrame(screen, frame);
      if (start) Click(start->cx(), start->cy());
      if (game.ServerLine(started, 3000) != "") return true;
    }
    return false;
  };
  ASSERT_TRUE(start_game("game 1: the cards are dealt"))
      << "game 1 did not start: " << KeepScreenshot("tribute_no_start.png", screen);
  ASSERT_NE(game.ServerLine("game 1 over", 2 * kWaitMs), "");

  // The result board (its OK button) shows; no clock digit on the table.
  std::optional<test::Box> ok;
  for (const int64_t end = test::NowMs() + kWaitMs; !ok && test::NowMs() < end;) {
    screen = ReadScreen();
    ok = test::FindAnyFrame(screen, skin.result_ok, whole);
  }
  ASSERT_TRUE(ok) << "no result board: " << KeepScreenshot("tribute_no_result.png", screen);
  // Over the next seconds too: a turn handed on after the last play must
  // not bring the clock back.
  const test::TableReading board_reading = test::ReadTable(screen, skin);
  const test::Box table = board_reading.seats ? board_reading.table : whole;
  for (const int64_t end = test::NowMs() + 3000; test::NowMs() < end;) {
    screen = ReadScreen();
    const std::vector<test::Box> digits = test::FindClockDigits(screen, skin, table);
    if (!digits.empty()) {
      ADD_FAILURE() << "a clock digit at (" << digits[0].left << "," << digits[0].top
                    << ") under the result board: "
                    << KeepScreenshot("tribute_clock_under_result.png", screen);
      break;
    }
  }

  // Game 2: the own chair's return is made by the server.
  Click(ok->cx(), ok->cy());
  ASSERT_TRUE(start_game("game 2: the cards are dealt"))
      << "game 2 did not start: " << KeepScreenshot("tribute_no_second_game.png", screen);
  // Chair 0 returns to the last place, chair 5 (the other return goes to
  // chair 4).
  ASSERT_NE(game.ServerLine("returns to chair 5", kWaitMs), "") << "the own chair made no return";
  // The return's cards fly, then the questions and play go on: a moment
  // after the return no 还贡 button shows, and once a card is played no
  // question's yes or no either.  The client shows what the server did a
  // little later, on a loaded machine up to seconds later: a button counts as
  // staying once it still shows kLagMs after the server moved on.
  constexpr int kLagMs = 5000;
  const int64_t returned = test::NowMs();
  const size_t lines_at_return = game.server_lines().size();
  int64_t first_play = 0;
  for (const int64_t end = returned + kLagMs + 8000; test::NowMs() < end;) {
    screen = ReadScreen();
    game.ServerLine("game 2 over", 50);  // reads what the server said since
    const auto& lines = game.server_lines();
    if (!first_play &&
        std::any_of(lines.begin() + ptrdiff_t(lines_at_return), lines.end(),
                    [](const std::string& l) { return l.find(" plays ") != std::string::npos; }))
      first_play = test::NowMs();
    const bool playing = first_play && test::NowMs() - first_play > kLagMs;
    if (const std::optional<test::Box> button = test::FindAnyFrame(screen, skin.return_buttons, whole);
        button && test::NowMs() - returned > kLagMs) {
      ADD_FAILURE() << "the 还贡 button stays at (" << button->left << "," << button->top
                    << "): " << KeepScreenshot("tribute_return_button_stays.png", screen);
      break;
    }
    if (const std::optional<test::Box> question = test::FindAnyFrame(screen, skin.question_buttons, whole);
        question && playing) {
      ADD_FAILURE() << "a question's button at (" << question->left << "," << question->top
                    << ") while cards are played: "
                    << KeepScreenshot("tribute_question_in_play.png", screen);
      break;
    }
  }
  for (const std::string& l : game.server_lines())
    EXPECT_EQ(l.find("refused"), std::string::npos) << l;
}

}  // namespace local_game_display_test
