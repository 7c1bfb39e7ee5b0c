// The table window's match screens on a headless engine with the default
// skin: the countdown and its texts, the fee, the final states that close
// the client by themselves, the tables still playing, the match end and
// result queued one at a time, and the result dialog with its lines and
// buttons.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/event_sequencer.h"
#include "engine/widgets/glyph_text_control.h"
#include "engine/widgets/rich_item.h"
#include "engine/widgets/rich_text_view.h"
#include "net/game_channel.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "shell/game_table_wnd.h"
#include "shell/match_records.h"
#include "shell/match_texts.h"
#include "tests/support/card_test_app.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/widget_test_bed.h"

namespace game_table_wnd_match_test {

using test::AppLog;

// Each engine in these tests, the fixture's and those of the two standalone tests, is made at this
// size.
constexpr int kW = 1024, kH = 768;

class MatchChannel : public CGameChannel {
 public:
  // The channel writes to the application's own log, so requests and view events stand in one list
  // and their order can be checked. It does not own the log, which must outlive it.
  explicit MatchChannel(AppLog* log) : log_(log) {}
  int Request201161() override {
    log_->push_back("201161");
    return 1;
  }
  int Request201221() override {
    log_->push_back("201221");
    return 1;
  }

 private:
  AppLog* log_;
};

class MatchApp : public test::CardTestApp {
 public:
  // The log belongs to the base class and so exists before the requests member takes its address.
  MatchApp() : requests(&log) { requests.SetGameApp(this); }
  MatchChannel requests;
  // Stays zero until the fixture makes a real window; the final states' close is counted on that
  // window.
  plat::Hwnd main = 0;
  CGameChannel* GetGameChannel() override { return &requests; }
  plat::Hwnd GetMainWnd() override { return main; }
  // No blank is added after "text": the one seen in the expected entries is the first character of
  // the text itself.
  void ShowSystemText(const char* text) override { log.push_back(std::string("text") + text); }
  bool EnterMatch() override {
    log.push_back("enter match");
    return true;
  }
  void UpdateMatchRanking() override { log.push_back("ranking"); }
};

// A game view or side-bar host that logs the client's events "Name id p1".
class LogView : public CViewObject {
 public:
  LogView(const char* name, AppLog* log) : name_(name), log_(log) {}
  uint32_t OnEvent(EngineEvent* e) override {
    // Only ids from 80000000 to 80999999 are logged. Logged or not, the event still goes on to the
    // base class, so the engine's own handling is unchanged.
    if (e->id >= 80000000 && e->id < 81000000)
      log_->push_back(name_ + " " + std::to_string(e->id) + " " + std::to_string(e->p1));
    return CViewObject::OnEvent(e);
  }

 private:
  std::string name_;
  AppLog* log_;
};

// A glyph text that remembers what it was given.
class Label : public CGlyphTextControl {
 public:
  std::string text;
  // Null is remembered as an empty string, while the base still gets the pointer as it came. The
  // remembered text survives Hide, so tests check visibility separately.
  void SetText(const char* t) override {
    text = t ? t : "";
    CGlyphTextControl::SetText(t);
  }
};

class MatchTableWnd : public CGameTableWnd {
 public:
  explicit MatchTableWnd(MatchApp* app) : CGameTableWnd(app), log_(&app->log) {}
  void LoadSkins() override {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      LoadPackMemory(pack.data(), uint32_t(pack.size()));
  }
  // Two logging views stand in for the real children. The wait objects are not made here, so a
  // test can run the window without them.
  void CreateChildren() override {
    SetSubSystem(new LogView("SubSystem", log_));
    SetGameView(new LogView("MainGame", log_));
  }
  void ShowMessageBoard(const char* text, uint32_t colour, int size) override {
    // The colour is written in decimal, so white, 0xFFFFFF, appears as 16777215 in the expected
    // entries.
    log_->push_back("board " + std::string(text) + " " + std::to_string(colour) + " " +
                    std::to_string(size));
  }
  void RequestMatchInfo() override { log_->push_back("match info"); }

  // The match wait objects as the window makes them in match mode.
  void MakeWaitObjects() {
    // Must run after the engine has taken the window, since it loads skin pictures and adds
    // objects. It fills the window's own members, which the screens under test use.
    const ImageFrameRecord wait = LoadResource("animation_WaitArrangeTable", 0);
    waitAnimation = CreateImage(&wait);
    waitAnimation->SetTopmost();
    eventSequencer = new CEventSequencer;
    AddObject(eventSequencer);
    // Each label is held twice: as a Label, to read the text back, and through the window's
    // member, which the screens write to. Both point to one object.
    countdown = MakeLabel("比赛倒计时:天时分秒小", "word_waitmatchstart");
    countdownText = countdown;
    btnSignUp = MakeButton("btn_signup", kTableEventSignUp);
    btnGiveUp = MakeButton("btn_giveup", kTableEventGiveUp);
    fee = MakeLabel("比赛倒计时:天时分秒小报名费银两通宝", "word_waitmatchstart");
    feeText = fee;
    // The fee is attached to the sign-up button; the sign-up test expects it 10 to the right of
    // the button and at the same height.
    btnSignUp->AddChild(fee, 0x180A3);
    round = MakeLabel("定局淘汰第轮", "word_washturn");
    roundText = round;
    tables = MakeLabel("还有桌游戏中前名晋级，", "word_resttable");
    tablesLeftText = tables;
    // Runs last, when all the wait objects exist and have been assigned.
    LayoutChildren();
  }

  Label* countdown = nullptr;
  Label* fee = nullptr;
  Label* round = nullptr;
  Label* tables = nullptr;

 private:
  // The digits are a second strip shared by all labels; the words differ by label. The label ends
  // hidden, so finding it visible later proves that a screen showed it.
  Label* MakeLabel(const char* words, const char* picture) {
    auto* label = new Label;
    AddObject(label);
    label->Create(40, 42, 0x12);
    label->AddGlyphStrip(words, picture);
    label->AddGlyphStrip("0123456789", "digit_waitmatchstart");
    label->Hide();
    return label;
  }
  CButtonControl* MakeButton(const char* picture, uint32_t id) {
    auto* button = new CButtonControl;
    AddObject(button);
    const ImageFrameRecord frame = LoadResource(picture, 0);
    // The record names this window as the receiver and the table event as the id. The result tests
    // read the same id back through GetNotify to tell which button was made.
    const ControlNotifyRecord notify{GetId(), id, 0, 0};
    button->Create(&frame, &notify, 4, 0);
    button->Hide();
    return button;
  }
  // Set by the constructor, before CreateChildren hands it to the two views. Not owned.
  AppLog* log_;
};

// The main window, as far as a close posted to it goes.
class CloseCounter : public plat::WindowProc {
 public:
  int closes = 0;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
    // Only the close message is counted; anything else is ignored.
    if (id == plat::msg::close) ++closes;
    return 0;
  }
};

class MatchScreensTest : public testing::Test {
 protected:
  // The members are already built when this body runs, so the engine holds the window and its
  // children exist before the wait objects are added.
  MatchScreensTest() {
    plat::WindowParams params;
    params.kind = plat::WindowKind::message_only;
    app.main = plat::create_window(plat::WindowClass{"main"}, params, &main_proc);
    // The own user is 501 on chair 0. Result writes the same 501 into its records, which is how a
    // result finds the own chair.
    app.SeatOwnUser(501, 0);
    wnd->MakeWaitObjects();
    // Drops whatever the set-up logged, so that each test starts from an empty list.
    app.log.clear();
  }
  // The body runs before the members are destroyed, so the window goes while its message handler
  // and the platform are still alive.
  ~MatchScreensTest() override { plat::destroy_window(app.main); }

  // Empties the log as it returns it: each check sees only what was logged since the previous one.
  AppLog Take() {
    AppLog out;
    out.swap(app.log);
    return out;
  }
  MatchRecordBlock& match() { return app.GetMatchRecordBlock(); }

  // The order of these members matters. They are destroyed in reverse, so the engine goes first,
  // while the application whose log its window points to still exists, and the platform goes last.
  test::HeadlessPlatform platform;
  CloseCounter main_proc;
  MatchApp app;
  MatchTableWnd* wnd = new MatchTableWnd(&app);  // owned by the engine
  test::WidgetEngine engine{kW, kH, wnd};
};

// ---- the countdown --------------------------------------------------------------

TEST_F(MatchScreensTest, ATickCountsDownAndWritesTheLargestUnitsFromTheFirstThatIsNotZero) {
  // The second is taken off before the text is written: 3725 becomes 3724, which is 1 hour, 2
  // minutes and 4 seconds. Units above the first that is not zero are left out, those below it are
  // written even as 0, and the seconds always appear.
  struct Case {
    int32_t left;
    const char* shown;
  } const cases[] = {
      {3725, "比赛倒计时:1小时2分4秒"},
      {60, "比赛倒计时:59秒"},
      {3601, "比赛倒计时:1小时0分0秒"},
      {86401, "比赛倒计时:1天0小时0分0秒"},
      {1, "比赛倒计时:0秒"},
  };
  for (const Case& c : cases) {
    match().secondsLeft = c.left;
    wnd->OnCountdownTick();
    EXPECT_EQ(wnd->countdown->text, c.shown) << c.left;
    EXPECT_EQ(match().secondsLeft, c.left - 1);
    EXPECT_TRUE(wnd->countdownText->IsVisible());
  }
}

TEST_F(MatchScreensTest, TheGiveUpButtonGoesInTheLastMinute) {
  wnd->btnGiveUp->Show();
  // The limit is tested on the value after the tick: at 61 the button stays, at 60 it goes.
  match().secondsLeft = 62;
  wnd->OnCountdownTick();
  EXPECT_TRUE(wnd->btnGiveUp->IsVisible()) << "62 to 61";
  wnd->OnCountdownTick();
  EXPECT_FALSE(wnd->btnGiveUp->IsVisible()) << "61 to 60";
}

TEST_F(MatchScreensTest, ACountdownOfNSecondsTicksAtOnceAndNMoreTimesThenStopsAndHides) {
  // The start itself takes the first second, hence 2 at once. The timer then gives 1 and 0, and
  // its third tick hides the label without taking the count below zero.
  match().secondsLeft = 3;
  wnd->StartCountdown();
  EXPECT_EQ(wnd->countdown->text, "比赛倒计时:2秒");
  std::vector<std::string> shown;
  // Moves the checks 100 ms past each full second, so that none falls on the same moment as a
  // tick.
  engine.RunFor(100);
  for (int s = 0; s < 5; ++s) {
    engine.RunFor(1000);
    shown.push_back(wnd->countdownText->IsVisible() ? wnd->countdown->text : "hidden");
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"比赛倒计时:1秒", "比赛倒计时:0秒", "hidden",
                                             "hidden", "hidden"}));
  EXPECT_EQ(match().secondsLeft, 0);
}

TEST_F(MatchScreensTest, ACountdownWithNoTimeLeftShowsZeroAndOnceTheMatchRunsNothing) {
  // A start with nothing left still shows the label, with the fixed text for a finished countdown.
  match().secondsLeft = 0;
  wnd->StartCountdown();
  EXPECT_EQ(wnd->countdown->text, kCountdownOver);
  EXPECT_TRUE(wnd->countdownText->IsVisible());

  // From state 500 on a running countdown stops at its next tick.
  match().secondsLeft = 100;
  wnd->StartCountdown();
  match().stateCode = 500;
  engine.RunFor(1100);
  EXPECT_FALSE(wnd->countdownText->IsVisible());
  // Only the tick made by the start was counted, 100 to 99. The timer's tick found state 500 and
  // hid the label instead of counting.
  EXPECT_EQ(match().secondsLeft, 99);
  // Cleared so that any text written by the second start would be seen.
  wnd->countdown->text.clear();
  wnd->StartCountdown();
  EXPECT_EQ(wnd->countdown->text, "");
}

// ---- sign-up --------------------------------------------------------------------

TEST_F(MatchScreensTest, RegisteringStartsTheCountdownPlacesGiveUpAndWelcomesThePlayer) {
  // The start's own tick makes the 10 a 9 in the text below.
  match().secondsLeft = 10;
  match().matchValue = 77;
  match().nextGradePoints = 300;
  // The welcome line is worked out from this chair: 300 less the 120 in word25 leaves 180 points,
  // and the grade shown is value 3 plus one.
  ChairRecord* own = app.GetChairRecord(0);
  own->userId = 501;
  own->value = 3;
  own->word25 = 120;
  own->word66 = 300;
  wnd->UpdateMatchSignUp(nullptr, 0);
  EXPECT_EQ(wnd->countdown->text, "比赛倒计时:9秒");
  // The whole list is compared, so the order counts too: the game view hears the events before the
  // side bar, and the text comes last. The match value 77 travels as p1 of event 80000028.
  EXPECT_EQ(Take(), (AppLog{
                        "MainGame 80000030 0", "MainGame 80000028 77", "SubSystem 80000030 0",
                        "SubSystem 80000028 77", "SubSystem 80000082 0",
                        "text <z=tv系统通知><c=527845> 欢迎加入比赛,您还需要获得:\r\n"
                        "<c=16711680>180段位分<c=527845>升入<z=bit_Duan,4><m=wzf加油>\r\n",
                    }));
  // Bottom-left corner of the game view.
  RECT view{};
  // The position is checked against the view's rectangle rather than fixed numbers, so it holds
  // for another engine size.
  wnd->gameView->GetViewRect(&view);
  EXPECT_TRUE(wnd->btnGiveUp->IsVisible());
  EXPECT_EQ(wnd->btnGiveUp->GetLeft(), view.left);
  EXPECT_EQ(wnd->btnGiveUp->GetBottom(), view.bottom);
}

TEST_F(MatchScreensTest, SignUpOfferedShowsTheButtonUnderThePictureAndTheFeeBesideIt) {
  match().feeKind = kMatchFeeCoin;
  match().feeAmount = 5;
  wnd->ShowNoSignUp(nullptr, 0);
  const ImageFrameRecord picture = wnd->LoadResource("animation_NoSignUp", 0);
  // The width of the wait animation is compared with the newly loaded picture to show that the
  // screen exchanged it.
  EXPECT_EQ(wnd->waitAnimation->GetWidth(), picture.width);
  EXPECT_TRUE(wnd->waitAnimation->IsVisible());
  CButtonControl* button = wnd->btnSignUp;
  EXPECT_TRUE(button->IsVisible());
  EXPECT_EQ(button->GetX(), wnd->waitAnimation->GetX());
  EXPECT_EQ(button->GetY(), wnd->waitAnimation->GetBottom() + button->GetHeight());
  EXPECT_EQ(wnd->fee->text, "报名费5通宝\r\n");
  EXPECT_TRUE(wnd->feeText->IsVisible());
  // The text's place is measured on the label's canvas, not on the control.
  EXPECT_EQ(wnd->fee->GetCanvas()->GetLeft(), button->GetRight() + 10);
  EXPECT_EQ(wnd->fee->GetY(), button->GetY());

  // No fee, no fee text; the self-cancel picture stops the countdown.
  wnd->fee->text = "untouched";
  match().feeAmount = 0;
  match().secondsLeft = 50;
  wnd->StartCountdown();
  wnd->ShowSelfCancel(nullptr, 0);
  EXPECT_EQ(wnd->fee->text, "untouched");
  EXPECT_FALSE(wnd->countdownText->IsVisible());
  engine.RunFor(2000);
  // 50 became 49 at the start; two more seconds change nothing, so the timer is stopped and not
  // merely hidden.
  EXPECT_EQ(match().secondsLeft, 49);
}

// Needs no engine, as the formatter works on its two arguments alone. A kind it does not know
// gives an empty text.
TEST(MatchTexts, FeeTextsByKind) {
  EXPECT_EQ(FormatFeeText(kMatchFeeSilver, 200), "报名费200两\r\n");
  EXPECT_EQ(FormatFeeText(kMatchFeeCoin, 5), "报名费5通宝\r\n");
  EXPECT_EQ(FormatFeeText(3, 5), "");
}

TEST_F(MatchScreensTest, SignUpAnswersClearTheScreenShowTheBoardAndEnterAgain) {
  // Both answers must leave the same screen and differ only in the board's text, so one body
  // serves them both.
  for (const char* board : {"恭喜您，报名成功！", "您已退赛！"}) {
    // Everything is shown first; otherwise the hidden checks below would pass without the handler
    // doing anything.
    wnd->btnSignUp->Show();
    wnd->btnGiveUp->Show();
    wnd->feeText->Show();
    wnd->waitAnimation->Show();
    match().secondsLeft = 30;
    wnd->StartCountdown();
    if (std::string(board) == "您已退赛！")
      wnd->OnWithdrawn();
    else
      wnd->OnSignUpOk();
    // The members have different pointer types, so each is cast to the common base to form one
    // list.
    for (CEngineObject* o : {static_cast<CEngineObject*>(wnd->btnSignUp),
                             static_cast<CEngineObject*>(wnd->btnGiveUp),
                             static_cast<CEngineObject*>(wnd->feeText),
                             static_cast<CEngineObject*>(wnd->waitAnimation),
                             static_cast<CEngineObject*>(wnd->countdownText)})
      EXPECT_FALSE(o->IsVisible()) << board;
    EXPECT_EQ(Take(), (AppLog{"board " + std::string(board) + " 16777215 16", "enter match"}));
    engine.RunFor(2000);
    // Only the start's own tick was counted, 30 to 29.
    EXPECT_EQ(match().secondsLeft, 29) << "the countdown stopped";
  }
}

// ---- final states ---------------------------------------------------------------

TEST_F(MatchScreensTest, EveryFinalStateShowsItsPictureAndClosesTheClientFifteenSecondsLater) {
  using Screen = void (CGameTableWnd::*)(const uint8_t*, uint32_t);
  struct Case {
    // The first six screens take a record pointer and a length and fit one member pointer type.
    // ShowSystemCancel takes nothing, so its row holds null and the loop calls it by name.
    Screen screen;
    const char* picture;
  } const cases[] = {
      {&CGameTableWnd::ShowWashout, "bit_Washout"},
      {&CGameTableWnd::ShowMatchLate, "bit_MatchLate"},
      {&CGameTableWnd::ShowMatchStarted, "bit_MatchStarted"},
      {&CGameTableWnd::ShowWaitSignUpCheck, "bit_WaitSignUpCheck"},
      {&CGameTableWnd::ShowSystemRejected, "bit_SystemRejected"},
      {&CGameTableWnd::ShowMatchEndPicture, "bit_MatchEnd"},
      {nullptr, "bit_SystemCancel"},
  };
  for (const Case& c : cases) {
    // The count and the picture are reset for each case, so a close or a visible picture left by
    // the previous one cannot satisfy the checks.
    main_proc.closes = 0;
    wnd->waitAnimation->Hide();
    if (c.screen)
      (wnd->*c.screen)(nullptr, 0);
    else
      wnd->ShowSystemCancel();
    EXPECT_TRUE(wnd->waitAnimation->IsVisible()) << c.picture;
    const ImageFrameRecord picture = wnd->LoadResource(c.picture, 0);
    EXPECT_EQ(wnd->waitAnimation->GetImage()->GetImageRecord(), picture.image) << c.picture;
    // The two runs end 50 ms before and 50 ms after the fifteen seconds: 14950, then 15050. The
    // close must fall between them, and just once.
    engine.RunFor(14950);
    EXPECT_EQ(main_proc.closes, 0) << c.picture;
    engine.RunFor(100);
    EXPECT_EQ(main_proc.closes, 1) << c.picture;
  }
}

// ---- between the games ------------------------------------------------------------

std::vector<uint8_t> TablesLeft(int32_t flag, int32_t tables, int32_t places, const char* text) {
  // Counts bytes, not characters, which matters for the Chinese texts.
  const size_t n = std::strlen(text);
  // The layout is 16 bytes left at zero, three 32-bit numbers at 16, 20 and 24, and the text from
  // 28. The vector starts zeroed, so the extra byte ends the text.
  std::vector<uint8_t> r(28 + n + 1);
  std::memcpy(&r[16], &flag, 4);
  std::memcpy(&r[20], &tables, 4);
  std::memcpy(&r[24], &places, 4);
  std::memcpy(r.data() + 28, text, n);
  return r;
}

TEST_F(MatchScreensTest, TablesLeftGoToTheLabelAndTheTextToTheChatOrTheWaitPicture) {
  auto show = [&](const std::vector<uint8_t>& r) { wnd->ShowTablesLeft(r.data(), uint32_t(r.size())); };
  // With flag 0 the text is a chat line, sent as a system notice. Two places also add the clause
  // on who advances.
  show(TablesLeft(0, 3, 2, "第二轮开始"));
  EXPECT_EQ(wnd->tables->text, " 还有3桌游戏中，前2名晋级");
  EXPECT_TRUE(wnd->tablesLeftText->IsVisible());
  EXPECT_EQ(Take(), AppLog{"text <z=tv系统通知><c=255> 第二轮开始"});

  // With flag 1 the text names the picture for the wait animation and nothing goes to the chat.
  // With 0 places the label leaves out the advancing clause.
  show(TablesLeft(1, 3, 0, "animation_WaitFinal"));
  EXPECT_EQ(wnd->tables->text, "还有3桌游戏中");
  EXPECT_EQ(wnd->waitAnimation->GetImage()->GetImageRecord(),
            wnd->LoadResource("animation_WaitFinal", 0).image);
  EXPECT_EQ(Take(), AppLog{});

  // No tables: the label stays; an empty text says nothing; a short record
  // or the match's end changes nothing.
  show(TablesLeft(0, 0, 5, ""));
  EXPECT_EQ(wnd->tables->text, "还有3桌游戏中");
  // One table and one place would alter the label, and "x" would reach the chat. Unchanged results
  // therefore show that both the record of 27 bytes, one less than its fixed part, and the one in
  // state 600 were ignored.
  const std::vector<uint8_t> r = TablesLeft(0, 1, 1, "x");
  wnd->ShowTablesLeft(r.data(), 27);
  match().stateCode = 600;
  show(r);
  EXPECT_EQ(wnd->tables->text, "还有3桌游戏中");
  EXPECT_EQ(Take(), AppLog{});
}

TEST_F(MatchScreensTest, TheRoundDelayAsksForTheTableOnlyWhileAGamePlays) {
  EngineEvent e{wnd->GetId(), kTableEventRoundDelay, 0, 0};
  // The event counts as handled even when no game plays and no request goes out.
  EXPECT_EQ(wnd->OnEvent(&e), 1u);
  EXPECT_EQ(Take(), AppLog{});
  app.SetGamePlaying();
  wnd->OnEvent(&e);
  EXPECT_EQ(Take(), AppLog{"201161"});
  wnd->OnReplayEvent3();
  EXPECT_EQ(Take(), AppLog{"MainGame 80000003 0"});
}

// ---- the match end and the result ------------------------------------------------------

std::vector<uint8_t> Result(int32_t rank, int32_t silver, int32_t tickets, int32_t points,
                            int32_t prizes, const char* prize_text) {
  // The record is 224 bytes, as the sequence test shows. The arguments do not follow the order of
  // the fields: points lie at 24, tickets at 28 and silver at 32.
  std::vector<uint8_t> r(kMatchResultBytes);
  auto put = [&](size_t at, int32_t v) { std::memcpy(&r[at], &v, 4); };
  put(0, 9001);
  put(12, 501);
  put(16, 7);
  put(20, rank);
  put(24, points);
  put(28, tickets);
  put(32, silver);
  put(36, prizes);
  // The field runs from 44 to 179, and a longer text would be overwritten by the numbers that
  // follow. The end mark comes from the zeroed vector.
  std::memcpy(&r[44], prize_text, std::strlen(prize_text));
  // The grade and the two values after it are what the own chair takes over as value, word25 and
  // word66.
  put(180, 4);
  put(184, 20);
  put(188, 400);
  return r;
}

// The text view's lines with their colour changes written as markup.
std::vector<std::string> Lines(CRichTextView* view) {
  // Starts with one line, so n breaks give n + 1 entries: an otherwise empty text with two breaks
  // yields three empty strings.
  std::vector<std::string> lines{""};
  // Text in white needs no markup at the start; from there a mark is written only where the colour
  // changes.
  uint32_t colour = 0xFFFFFF;
  for (RichItem* i = view->GetFirstItem(); i; i = i->next) {
    if (i->flags & RICH_ITEM_LINE_BREAK) {
      lines.emplace_back();
      continue;
    }
    // The assignment inside the call both writes the new colour and keeps it for the next item.
    if (i->colour != colour) lines.back() += "<c=" + std::to_string(colour = i->colour) + ">";
    lines.back() += i->content.bytes;
  }
  return lines;
}

class MatchResultTest : public MatchScreensTest {
 protected:
  void ShowResult(const std::vector<uint8_t>& r) { wnd->ShowMatchResult(r.data(), uint32_t(r.size())); }
};

TEST_F(MatchResultTest, NothingWonShowsTheRankTwoEmptyLinesAndTheExchangeButton) {
  ChairRecord* own = app.GetChairRecord(0);
  // Must equal the user id in the record for the grade checks on this chair below.
  own->userId = 501;
  ShowResult(Result(3, 0, 0, 0, 0, ""));
  ASSERT_NE(wnd->matchResultDlg, nullptr);
  EXPECT_TRUE(wnd->matchResultDlg->IsVisible());
  EXPECT_EQ(wnd->matchResultDlg->GetZ(), 60000.0);
  EXPECT_EQ(Lines(wnd->resultText), (std::vector<std::string>{"", "", ""}));
  ASSERT_NE(wnd->resultAction, nullptr);
  // With nothing won the action button offers the exchange; the prize test gets the award in its
  // place.
  EXPECT_EQ(wnd->resultAction->GetNotify().id, kTableEventExchange);
  EXPECT_EQ(wnd->resultClose->GetNotify().id, kTableEventQuitBoardOk);
  EXPECT_EQ(wnd->resultAction->GetBottom(), wnd->matchResultDlg->GetBottom() - 10);
  EXPECT_EQ(wnd->resultClose->GetX(), wnd->matchResultDlg->GetRight() - 20);
  // The application keeps the rank and value; the own chair takes the grade.
  EXPECT_EQ(app.GetLastMatchRank(), 3);
  EXPECT_EQ(app.GetLastMatchResultValue(), 7);
  EXPECT_EQ(own->value, 4);
  EXPECT_EQ(own->word25, 20);
  EXPECT_EQ(own->word66, 400);
  EXPECT_EQ(wnd->awardId, 9001);
  // Event 80000053 announces the record's arrival and comes first; 80000052 closes the list, after
  // the ranking and the match info request.
  EXPECT_EQ(Take(), (AppLog{"MainGame 80000053 0", "ranking", "match info", "MainGame 80000052 0"}));

  // The rank's glyphs are drawn into the dialog over its picture.
  CCanvasObject* plain = wnd->CreateCanvas(360, 300, 0xFF00FF);
  const ImageFrameRecord back = wnd->LoadResource("MatchResultDlg", 0);
  plain->DrawImage(&back, 0, 0, -1, -1, 0, 1.0);
  int changed = 0;
  // The area is 160 by 40, or 6400 pixels, of which more than 200 must differ. A count is used so
  // the test does not depend on exact glyph shapes.
  for (int y = 30; y < 70; ++y)
    for (int x = 100; x < 260; ++x)
      changed += test::WidgetEngine::CanvasPixel(wnd->matchResultDlg, x, y) !=
                 test::WidgetEngine::CanvasPixel(plain, x, y);
  EXPECT_GT(changed, 200);

  // The shade lies over the table at 50000 and takes its clicks.
  ASSERT_NE(wnd->resultShade, nullptr);
  EXPECT_TRUE(wnd->resultShade->IsVisible());
  EXPECT_EQ(wnd->resultShade->GetZ(), 50000.0);
  EXPECT_TRUE(wnd->resultShade->IsInputEnabled());
  EXPECT_DOUBLE_EQ(wnd->resultShade->GetAlpha(), 0.7);

  // Hides the two objects without destroying them; both pointers are still used afterwards.
  wnd->HideMatchBoards();
  EXPECT_FALSE(wnd->matchResultDlg->IsVisible());
  EXPECT_FALSE(wnd->resultShade->IsVisible());
}

TEST_F(MatchResultTest, PrizesShowTheirLinesAsMarkupAndTheAwardButton) {
  ShowResult(Result(1, 5000, -5, 30, 1, "<c=255>MP3一台"));
  // The plus sign is fixed text before the number, so -5 tickets read "+-5". The prize's own
  // colour 255 ends with its line, and the amounts return to white. An empty line sets the points
  // apart.
  EXPECT_EQ(Lines(wnd->resultText),
            (std::vector<std::string>{"", "  <c=255>MP3一台", "<c=16777215>  银两   +5000",
                                      "  奖券   +-5", "", "  <c=16776960>段位分   +30"}));
  EXPECT_EQ(wnd->resultAction->GetNotify().id, kTableEventAward);
}

TEST_F(MatchResultTest, AResultWhileTheDialogShowsIsOnlyKept) {
  ShowResult(Result(2, 0, 0, 0, 0, ""));
  CButtonControl* close = wnd->resultClose;
  // Object ids are never given twice; a new button may take a freed one's address.
  const uint32_t closeId = close->GetId();
  Take();
  std::vector<uint8_t> second = Result(9, 100, 0, 0, 0, "");
  // Changes the lowest byte of the award id, so the kept copy can be told from the first result.
  second[0] = 0x55;
  ShowResult(second);
  EXPECT_EQ(wnd->lastResult[0], 0x55);
  EXPECT_EQ(app.GetLastMatchRank(), 2);
  EXPECT_EQ(wnd->resultClose, close);
  // The arrival is still announced, but the ranking, the match info request and the second event
  // are left out.
  EXPECT_EQ(Take(), AppLog{"MainGame 80000053 0"});

  // Shown again after it was hidden: new buttons, one of each.
  wnd->HideMatchBoards();
  // Now that the dialog is hidden, the same record is shown in full and its rank 9 replaces the 2.
  ShowResult(second);
  EXPECT_NE(wnd->resultClose->GetId(), closeId);
  EXPECT_EQ(app.GetLastMatchRank(), 9);
}

TEST_F(MatchResultTest, AShortResultIsDropped) {
  const std::vector<uint8_t> r = Result(2, 0, 0, 0, 0, "");
  // One byte under the minimum, and then no record at all: the dialog is never created and not
  // even the arrival event is sent.
  wnd->ShowMatchResult(r.data(), kMatchResultMinBytes - 1);
  wnd->ShowMatchResult(nullptr, 0);
  EXPECT_EQ(wnd->matchResultDlg, nullptr);
  EXPECT_EQ(Take(), AppLog{});
}

// A window that logs the sequencer's deliveries and what its handlers got.
class SequencedWnd : public MatchTableWnd {
 public:
  using MatchTableWnd::MatchTableWnd;
  AppLog seen;
  // Logs the length and the first byte, enough to tell which record came and whether it came
  // whole. It reads that byte unchecked, so it must be given a record that is not empty.
  void OnMatchEnd(const uint8_t* p, uint32_t n) override {
    seen.push_back("end " + std::to_string(n) + " " + std::to_string(p[0]));
  }
  void ShowMatchResult(const uint8_t* p, uint32_t n) override {
    seen.push_back("result " + std::to_string(n) + " " + std::to_string(p[0]));
  }
};

TEST(MatchSequence, TheEndAndTheResultComeOneAtATimeEachWithItsOwnCopy) {
  test::HeadlessPlatform platform;
  MatchApp app;
  // Built by hand because the fixture makes a MatchTableWnd. The order is the same: platform,
  // application, window, engine.
  auto* wnd = new SequencedWnd(&app);
  test::WidgetEngine engine{kW, kH, wnd};
  wnd->MakeWaitObjects();
  std::vector<uint8_t> end(40, 0), result = Result(1, 0, 0, 0, 0, "");
  // Different first bytes mark the two records; they are wiped after scheduling.
  end[0] = 27;
  result[0] = 29;
  wnd->ScheduleMatchEnd(end.data(), uint32_t(end.size()));
  wnd->ScheduleMatchResult(result.data(), uint32_t(result.size()));
  end[0] = result[0] = 0;  // the copies are the sequencer's
  // The end has already been taken up and only the result is still queued.
  EXPECT_EQ(wnd->eventSequencer->GetQueuedCount(), 1u) << "the result waits for the end";
  engine.RunFor(1000);
  EXPECT_EQ(wnd->seen, (AppLog{"end 40 27", "result 224 29"}));
  EXPECT_EQ(wnd->eventSequencer->GetQueuedCount(), 0u);
}

// ---- the match begins, rounds, the match ends ---------------------------------------

TEST_F(MatchScreensTest, TheMatchBeginsWithItsAnimationFadingOutThenAsksForTheTable) {
  // Discards earlier sounds, so that the count below covers this screen alone.
  engine.TakeSounds();
  wnd->btnSignUp->Show();
  wnd->OnMatchBegin(nullptr, 0);
  // The bed names only its own sounds; the skin's play unnamed.
  EXPECT_EQ(engine.TakeSounds().size(), 1u) << "Snd_GameStart";
  EXPECT_EQ(Take(), AppLog{"SubSystem 80000025 0"});
  EXPECT_FALSE(wnd->btnSignUp->IsVisible());
  EXPECT_FALSE(wnd->waitAnimation->IsVisible());
  ASSERT_NE(wnd->placedBoard, nullptr);
  EXPECT_TRUE(wnd->placedBoard->IsVisible());
  EXPECT_EQ(wnd->placedBoard->GetImage()->GetImageRecord(),
            wnd->LoadResource("animation_MatchBegin", 0).image);
  // Long enough for the whole group: the animation, its fade, the request and the return of the
  // wait picture.
  engine.RunFor(6000);
  EXPECT_EQ(Take(), AppLog{"201221"});
  EXPECT_EQ(wnd->placedBoard->GetAlpha(), 0.0);
  EXPECT_TRUE(wnd->waitAnimation->IsVisible()) << "the group's last step";
}

TEST_F(MatchScreensTest, AMatchEndCancelsTheBeginAndShowsItsOwnAnimation) {
  engine.TakeSounds();
  wnd->OnMatchBegin(nullptr, 0);
  // Stops while the begin group is still under way, which is the case to be cancelled.
  engine.RunFor(100);
  const std::vector<uint8_t> end(40, 0);
  wnd->ScheduleMatchEnd(end.data(), uint32_t(end.size()));
  // The group is dropped at once when the end is scheduled, without waiting for a timer.
  EXPECT_EQ(wnd->beginGroup, nullptr);
  // The same six seconds in which an undisturbed begin sends request 201221.
  engine.RunFor(6000);
  EXPECT_EQ(Take(), AppLog{"SubSystem 80000025 0"}) << "no request 201221";
  EXPECT_EQ(engine.TakeSounds().size(), 2u) << "Snd_GameStart, Snd_GameWin";
  EXPECT_FALSE(wnd->waitAnimation->IsVisible());
  EXPECT_TRUE(wnd->placedBoard->IsVisible());
  // Begin and end share this board, so the end must set it back to full opacity whatever the
  // begin's fade had done to it.
  EXPECT_EQ(wnd->placedBoard->GetAlpha(), 1.0);
  EXPECT_EQ(wnd->placedBoard->GetImage()->GetImageRecord(),
            wnd->LoadResource("animation_MatchEnd", 0).image);
}

TEST_F(MatchScreensTest, ARoundShowsForTwoSecondsAndAsksForTheTableFifteenSecondsLater) {
  match().round = 2;
  // Without a playing game the round delay would pass without a request.
  app.SetGamePlaying();
  wnd->waitAnimation->Show();
  wnd->ShowMatchRound();
  EXPECT_FALSE(wnd->waitAnimation->IsVisible());
  EXPECT_EQ(wnd->round->text, "定局淘汰第2轮");
  EXPECT_TRUE(wnd->roundText->IsVisible());
  EXPECT_EQ(Take(), AppLog{"MainGame 80000002 0"});
  engine.RunFor(2100);
  EXPECT_FALSE(wnd->roundText->IsVisible());
  // 2100 and 12850 make 14950 ms, just before the fifteen seconds; the next 200 ms pass them, and
  // the request must appear there.
  engine.RunFor(12850);
  EXPECT_EQ(Take(), AppLog{});
  engine.RunFor(200);
  EXPECT_EQ(Take(), AppLog{"201161"});

  // Before the first round there is no round to show.
  match().round = 0;
  wnd->round->text.clear();
  wnd->ShowMatchRound();
  EXPECT_EQ(wnd->round->text, "");
}

// Outside match mode the wait objects do not exist: every screen skips what
// it would touch, and a final state still closes the client.
TEST(MatchWithoutWaitObjects, EveryScreenSkipsWhatIsMissing) {
  test::HeadlessPlatform platform;
  MatchApp app;
  auto* wnd = new MatchTableWnd(&app);
  test::WidgetEngine engine{kW, kH, wnd};
  app.log.clear();
  // Time left and a fee are set so that the countdown and the fee text would both have work to do
  // if their labels existed.
  app.GetMatchRecordBlock().secondsLeft = 5;
  app.GetMatchRecordBlock().feeAmount = 5;
  wnd->UpdateMatchSignUp(nullptr, 0);
  wnd->ShowNoSignUp(nullptr, 0);
  wnd->ShowSelfCancel(nullptr, 0);
  wnd->ShowWashout(nullptr, 0);
  wnd->ShowSystemCancel();
  wnd->OnCountdownTick();
  const std::vector<uint8_t> tables = TablesLeft(1, 3, 2, "animation_WaitFinal");
  wnd->ShowTablesLeft(tables.data(), uint32_t(tables.size()));
  wnd->ScheduleMatchEnd(nullptr, 0);
  wnd->HideMatchBoards();
  // Without its label the countdown does not run: neither the starts nor the direct tick takes a
  // second off.
  EXPECT_EQ(app.GetMatchRecordBlock().secondsLeft, 5);
  // Five view events and one chat line, all from the registering call; the other screens log
  // nothing.
  EXPECT_EQ(app.log.size(), 6u) << "the registered events and the welcome line only";
}

// ---- the records -------------------------------------------------------------------

TEST(MatchRecords, TextsStayWithinTheirFieldAndTheBytesReceived) {
  // Filled throughout with 'A', so no zero ends the text and only the field's 136 bytes, 44 to
  // 179, can limit it.
  std::vector<uint8_t> r(kMatchResultBytes, 'A');
  // Bytes 134 and 135 are the field's last two. The pair just fits, so the character is kept whole
  // after 134 letters.
  r[44 + 134] = char(0xB5);  // a lead byte where the field ends
  r[44 + 135] = char(0xDA);
  MatchResultRecord result;
  ASSERT_TRUE(ReadMatchResult(r.data(), uint32_t(r.size()), result));
  EXPECT_EQ(result.prizeText, std::string(134, 'A') + "\xB5\xDA");
  r[44 + 135] = 'A';
  r[44 + 134] = 'A';
  // The second half would lie outside the field, so the lone lead byte is dropped and 135 letters
  // remain.
  r[44 + 135] = char(0xB5);  // a lead byte cut off by the field's end
  ASSERT_TRUE(ReadMatchResult(r.data(), uint32_t(r.size()), result));
  EXPECT_EQ(result.prizeText, std::string(135, 'A'));
  EXPECT_FALSE(ReadMatchResult(r.data(), kMatchResultMinBytes - 1, result));
  EXPECT_TRUE(ReadMatchResult(r.data(), kMatchResultMinBytes, result));

  TablesLeftRecord tables;
  std::vector<uint8_t> t = TablesLeft(1, 2, 3, "animation_WaitFinal");
  // The full record is 28 + 19 + 1 = 48 bytes. Given as 42, it leaves 14 for the text, which ends
  // at "animation_Wait" although the buffer goes on.
  ASSERT_TRUE(ReadTablesLeft(t.data(), uint32_t(t.size()) - 6, tables));
  EXPECT_EQ(tables.text, "animation_Wait");
  EXPECT_EQ(tables.pictureFlag, 1);
  EXPECT_EQ(tables.tablesPlaying, 2);
  EXPECT_EQ(tables.placesAdvance, 3);
  // The fixed part alone is a valid record with an empty text; one byte less is refused.
  ASSERT_TRUE(ReadTablesLeft(t.data(), 28, tables));
  EXPECT_EQ(tables.text, "");
  EXPECT_FALSE(ReadTablesLeft(t.data(), 27, tables));
}

// The fuzz target's seeds: the first byte picks the reader (0 the result,
// 1 the tables left).  Written when TAVREL_WRITE_CORPUS names a folder;
// otherwise the stored seeds must equal them.
TEST(MatchRecords, SeedCorpus) {
  // The seeds are held as strings built from iterators, so the zero bytes in the records are kept.
  auto seed = [](uint8_t kind, const std::vector<uint8_t>& r) {
    std::string s(1, char(kind));
    return s.append(r.begin(), r.end());
  };
  const std::vector<uint8_t> prize = Result(1, 5000, 2, 30, 1, "<c=255>MP3一台");
  const std::pair<const char*, std::string> seeds[] = {
      {"result_nothing", seed(0, Result(3, 0, 0, 0, 0, ""))},
      {"result_prize", seed(0, prize)},
      {"result_short", seed(0, std::vector<uint8_t>(prize.begin(), prize.begin() + 191))},
      {"tables_line", seed(1, TablesLeft(0, 3, 2, "第二轮开始"))},
      {"tables_picture", seed(1, TablesLeft(1, 3, 0, "animation_WaitFinal"))},
  };
  // Writing does not replace the comparison: the test goes on to check the stored seeds, so the
  // source folder must be set in either case.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS"))
    for (const auto& [name, bytes] : seeds) test::write_text(std::string(write_to) + "/" + name, bytes);
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // Stops here when the variable is missing, as a string cannot be built from null.
  ASSERT_NE(source, nullptr);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/match_records/" + name), bytes)
        << name;
}

}  // namespace game_table_wnd_match_test
