/*
 * Drives the plat:: functions while a test::HeadlessPlatform is alive and compares what they
 * return with the folders, clock, journal and log lines that object exposes. The object must be
 * built before the calls, because they reach process-wide state that it sets up and its destructor
 * puts back. Tests that look at what outlives it therefore hold it in an inner block and check
 * after the brace. The init test at the end builds none.
 */
#include "tests/support/headless_platform.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "platform/system_info.h"

namespace headless_platform_test {

using plat::Buttons;
using plat::Icon;
using plat::JournalKind;

TEST(HeadlessPlatformTest, SetsUpAndPutsBackTheWholeLayer) {
  std::string program;
  std::vector<uint32_t> draws;
  {
    test::HeadlessPlatform hp({0xFFFFFFF0u, {2023, 12, 31, 23, 59, 59, 990, 0}, 42});
    program = plat::folders().program;
    EXPECT_EQ(program, hp.folders().program());
    EXPECT_TRUE(plat::is_headless());
    EXPECT_EQ(plat::Clock::tick_ms(), 0xFFFFFFF0u);
    // Both values roll over: tick 0xFFFFFFF0 + 32 passes 2^32 and leaves 0x10, and 23:59:59.990
    // plus 32 ms is 00:00:00.022 on 1 January 2024.
    plat::Clock::sleep_ms(32);
    EXPECT_EQ(plat::Clock::tick_ms(), 0x10u);
    EXPECT_EQ(plat::Clock::local_time().year, 2024);
    draws = {plat::random15(), plat::random15()};
    // Exactly one entry also shows that reading the clock, looking up folders and drawing random
    // numbers are not journalled.
    ASSERT_EQ(hp.journal().size(), 1u);
    EXPECT_EQ(hp.journal()[0].kind, JournalKind::sleep);
    EXPECT_EQ(hp.journal()[0].values, std::vector<int64_t>{32});
    plat::message_box(0, "x", "", Buttons::ok, Icon::none);  // left behind on purpose
  }
  EXPECT_FALSE(plat::is_headless());
  EXPECT_TRUE(plat::Journal::entries().empty());
  EXPECT_NE(plat::folders().program, program);
  test::HeadlessPlatform again({0, {}, 42});
  EXPECT_EQ(draws, (std::vector<uint32_t>{plat::random15(), plat::random15()}));  // same seed
}

// What a test left queued on its thread reaches neither the next test nor
// its loop: a quit posted at the end, a thread message whose payload is
// freed by its dropper; nor does the quit code the loop last took.
TEST(HeadlessPlatformTest, PostedMessagesAndTheQuitCodeGoWithTheLayer) {
  bool dropped = false;
  {
    test::HeadlessPlatform hp;
    plat::post_quit_message(3);
    EXPECT_FALSE(plat::pump());
    EXPECT_EQ(plat::last_quit_code(), 3);
    // The dropper writes to a local by reference, so the flag is declared outside the block and
    // outlives the layer. Nothing pumps after this post, which leaves the teardown to run the
    // dropper.
    ASSERT_TRUE(plat::post_thread_message(plat::current_thread_id(), 0x8123, 1, 2,
                                          [&](const plat::Msg&) { dropped = true; }));
    plat::post_quit_message(4);
  }
  EXPECT_TRUE(dropped);
  test::HeadlessPlatform again;
  EXPECT_EQ(plat::queued_message_count(), 0u);
  EXPECT_EQ(plat::last_quit_code(), std::nullopt);
  // A quit left in the queue would make this return false, as the first pump above did.
  EXPECT_TRUE(plat::pump());
}

TEST(HeadlessPlatformTest, MessageBoxesAreJournalledAndAnswered) {
  test::HeadlessPlatform hp;
  struct Case {
    Buttons buttons;
    // Counts from zero within the button set: 1 in yes_no means No.
    int default_button;
    int want;
  } defaults[] = {
      {Buttons::ok, 0, plat::answer_ok},          {Buttons::ok_cancel, 1, plat::answer_cancel},
      {Buttons::yes_no, 0, plat::answer_yes},     {Buttons::yes_no, 1, plat::answer_no},
      {Buttons::yes_no_cancel, 2, plat::answer_cancel},
      {Buttons::ok_cancel, 5, plat::answer_ok},  // past the set: the first button
  };
  for (const Case& c : defaults)
    EXPECT_EQ(plat::message_box(7, "t", "c", c.buttons, Icon::question, c.default_button), c.want);

  // Discards the entries of the boxes in the table, so that the count below covers just the next
  // two.
  hp.take_journal();
  hp.answer_next_box(plat::answer_no);
  EXPECT_EQ(plat::message_box(3, "模块出错", "", Buttons::yes_no, Icon::stop), plat::answer_no);
  // The prepared answer served one box; this one falls back to its first button, Yes.
  EXPECT_EQ(plat::message_box(3, "again", "Cap", Buttons::yes_no, Icon::stop), plat::answer_yes);
  auto boxes = hp.take_journal();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].kind, JournalKind::message_box);
  EXPECT_EQ(boxes[0].owner, 3u);
  EXPECT_EQ(boxes[0].text, "模块出错");
  EXPECT_EQ(boxes[0].detail, "\xB4\xED\xCE\xF3");  // the default caption, GBK
  // Order of the values: button set, icon, default button index, answer given.
  EXPECT_EQ(boxes[0].values, (std::vector<int64_t>{int64_t(Buttons::yes_no), int64_t(Icon::stop),
                                                   0, plat::answer_no}));
  EXPECT_EQ(boxes[1].detail, "Cap");
  EXPECT_EQ(boxes[1].tick, hp.clock().tick());
}

TEST(HeadlessPlatformTest, BoxFromAnotherThreadIsLoggedAndDefaulted) {
  test::HeadlessPlatform hp;
  hp.answer_next_box(plat::answer_cancel);  // not for this box
  int answer = 0;
  // Joining before the checks makes the thread's write to the answer visible here.
  std::thread([&] { answer = plat::message_box(0, "bg", "", Buttons::yes_no, Icon::none, 1); })
      .join();
  EXPECT_EQ(answer, plat::answer_no);
  EXPECT_TRUE(hp.journal().empty());
  ASSERT_EQ(hp.log_lines().size(), 1u);
  EXPECT_NE(hp.log_lines()[0].find("bg"), std::string::npos);
}

TEST(HeadlessPlatformTest, UuidsFollowTheSeedWithoutShiftingRandomDraws) {
  // Each run builds its own platform, so its draws start afresh from the seed.
  auto run = [](uint64_t seed, bool take_uuids) {
    test::HeadlessPlatform platform({.seed = seed});
    std::vector<std::array<uint8_t, 16>> uuids;
    if (take_uuids) uuids = {plat::new_uuid(), plat::new_uuid()};
    return std::pair(uuids, plat::random15());
  };
  auto [first, draw] = run(3, true);
  auto [again, draw_again] = run(3, true);
  auto [other, other_draw] = run(4, true);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_NE(first[0], first[1]);
  for (const auto& u : first) {
    EXPECT_EQ(u[6] >> 4, 4) << "version 4";
    EXPECT_EQ(u[8] >> 6, 2) << "RFC variant";
  }
  EXPECT_EQ(run(3, false).second, draw) << "UUIDs do not take from the program's generator";
}

TEST(HeadlessPlatformTest, OverlaySwitch) {
  test::HeadlessPlatform hp;
  hp.folders().make_program_folder_read_only();
  // The write succeeds under the program path, yet the file lands in the data folder.
  ASSERT_TRUE(plat::fs::write_file_atomic(plat::folders().program + "x.ini", std::string_view("1")));
  EXPECT_TRUE(test::file_exists(hp.folders().data() + "x.ini"));
  EXPECT_FALSE(test::file_exists(hp.folders().program() + "x.ini"));
}

TEST(InitTest, InteractiveBackendIsNotAvailableYet) {
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  EXPECT_FALSE(plat::init(options));
  // A refused init must not leave the requested backend recorded as current.
  EXPECT_EQ(plat::current_backend(), plat::Backend::automatic);
}

}  // namespace headless_platform_test
