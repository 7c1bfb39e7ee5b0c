// The side bar's host in a table window: the bars it makes for each room,
// the column they stand in for each rectangle, the bar buttons, and where
// each event goes (bars, lines, freed texts).
#include "panels/system_bar_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/text_list.h"
#include "engine/widgets/tool_tip.h"
#include "panels/advert_bar.h"
#include "panels/chat_box.h"
#include "panels/emoticon_board.h"
#include "panels/popup_menu.h"
#include "panels/system_bar_lines.h"
#include "panels/system_chat_box.h"
#include "panels/system_input_bar.h"
#include "panels/system_match_list_bar.h"
#include "panels/user_list_bar.h"
#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/journal.h"
#include "tests/panels/system_bar_fixture.h"

namespace system_bar_host_test {

using test::HostApp;
using test::HostScene;

constexpr int32_t kL = 380, kT = 25, kW = 250;

struct Box {
  double x, y, width, height;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << std::setprecision(17) << "(" << b.x << "," << b.y << " " << b.width << "x" << b.height << ")";
}
// To a millionth: a bar scaled to its size may come out a rounding step off.
Box BoxOf(CEngineObject* o) {
  auto r = [](double v) { return std::round(v * 1e6) / 1e6; };
  return o ? Box{r(o->GetX()), r(o->GetY()), r(o->GetWidth()), r(o->GetHeight())}
           : Box{-1, -1, -1, -1};
}

// ---- the column --------------------------------------------------------------

struct LayoutCase {
  const char* name;
  std::function<void(HostApp&)> room;
  int32_t height;
  int32_t advert;  // 0: no advert bar (match mode)
  int32_t users;   // the user list's height, or the match list's in match mode
  int32_t chat;    // < 1: the chat bar hidden
};

int32_t Advert(int chairs) { return std::max(chairs, 4) * 26 + 28 + 22 + 1 + test::kHostScroll; }
int32_t Users(int rows) { return test::kHostHeader + test::kHostScroll + rows * test::kHostRow; }
// The user rows a side bar of `height` keeps beside the chat's least height.
int LowRows(int32_t height) {
  return std::clamp((height - Advert(6) - 62 - 1 - CHATBAR_MIN_HEIGHT - Users(0)) / test::kHostRow,
                    1, 7);
}

TEST(SystemBarHost, TheBarsStackInTheRectangleForEveryRoom) {
  const LayoutCase cases[] = {
      {"six chairs", nullptr, 700, Advert(6), Users(7), 700 - Advert(6) - Users(7) - 62 - 1},
      {"three chairs take four rows of scores", [](HostApp& a) { a.player_count = 3; }, 700,
       Advert(4), Users(4), 700 - Advert(4) - Users(4) - 62 - 1},
      {"seated at a random table", [](HostApp& a) { a.Room(false, kRoomOptionRandomTables); },
       700, Advert(6), Users(2), 700 - Advert(6) - Users(2) - 62 - 1},
      {"looking on at a random table",
       [](HostApp& a) {
         a.Room(false, kRoomOptionRandomTables);
         a.GetCommandLine().looker = 1;
       },
       700, Advert(6), Users(7), 700 - Advert(6) - Users(7) - 62 - 1},
      {"match mode", [](HostApp& a) { a.SetMatchMode(true); }, 700, 0, test::kHostMatchList,
       700 - test::kHostMatchList - 62},
      // A low side bar: the user list gives up rows (it scrolls), down to one,
      // to keep the chat's least height, three whole lines.
      {"low: fewer user rows", nullptr, 500, Advert(6), Users(LowRows(500)),
       500 - Advert(6) - Users(LowRows(500)) - 62 - 1},
      {"too small for the chat even with one row", nullptr, 300, Advert(6), Users(1), 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostScene s(c.room);
    s.Place(kL, kT, kW, c.height);
    CSystemBarHost* host = s.host();
    const double cx = kL + kW / 2;
    EXPECT_EQ(host->GetChatBoxHeight(), c.chat < 1 ? c.height - c.advert - c.users - 63 : c.chat);
    if (c.advert) {
      EXPECT_EQ(host->GetAdvertBarHeight(), c.advert);
      EXPECT_EQ(BoxOf(host->FindBar("AdvertBar")),
                (Box{cx, double(kT + c.advert / 2), kW - 2.0, double(c.advert)}));
      EXPECT_EQ(BoxOf(host->FindBar("UserListBar")),
                (Box{cx, double(kT + c.users / 2 + c.advert), kW - 2.0, double(c.users)}));
      const int32_t strip = c.advert + 2 + c.users;
      EXPECT_EQ(BoxOf(host->GetStrip()), (Box{cx, double(kT + strip / 2), kW, double(strip)}));
      EXPECT_TRUE(host->GetStrip()->IsVisible());
      EXPECT_EQ(host->FindBar("MatchListBar"), nullptr);
    } else {
      EXPECT_EQ(host->FindBar("AdvertBar"), nullptr);
      EXPECT_EQ(host->FindBar("UserListBar"), nullptr);
      EXPECT_EQ(host->GetStrip(), nullptr);
      EXPECT_EQ(BoxOf(host->FindBar("MatchListBar")),
                (Box{cx, double(kT + c.users / 2), kW, double(c.users)}));
    }
    CEngineObject* chat = host->FindBar("ChatBox");
    ASSERT_NE(chat, nullptr);
    if (c.chat < 1) {
      EXPECT_FALSE(chat->IsVisible());
    } else {
      EXPECT_TRUE(chat->IsVisible());
      EXPECT_EQ(BoxOf(chat), (Box{double(kL + (kW + 1) / 2),
                                  double(kT + c.height - 62 - c.chat / 2), kW, double(c.chat)}));
    }
    EXPECT_EQ(BoxOf(host->FindBar("InputBar")),
              (Box{cx, double(kT + c.height - 31), kW + 1.0, 62}));
  }
}

TEST(SystemBarHost, TheStripIsItsPicturesThreeFrames) {
  HostScene s;
  s.Place(kL, kT, kW, 700);
  CCanvasObject* strip = s.host()->GetStrip();
  ASSERT_NE(strip, nullptr);
  const int h = strip->GetPixelHeight();
  EXPECT_EQ(strip->GetPixelWidth(), kW);
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(strip, 5, 2), test::SkinColour("bit_SystemBar", 2));
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(strip, 5, h / 2), test::SkinColour("bit_SystemBar", 1));
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(strip, 5, h - 2), test::SkinColour("bit_SystemBar", 0));
  EXPECT_EQ(strip->GetZ(), s.host()->GetZ());
}

// ---- the bar buttons ------------------------------------------------------------

TEST(SystemBarHost, FourBarButtonsOrFiveWhereTheRoomAllowsTheSafeBox) {
  const struct {
    const char* name;
    bool silver;
    uint32_t options;
    bool looker;
    int buttons;
  } cases[] = {
      {"a score room", false, SYSTEMBAR_SAFE_BOX_OPTION, false, 4},
      {"a silver room without the option", true, 0, false, 4},
      {"a silver room with it", true, SYSTEMBAR_SAFE_BOX_OPTION, false, 5},
      {"looking on there", true, SYSTEMBAR_SAFE_BOX_OPTION, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostScene s([&](HostApp& a) {
      a.Room(c.silver, c.options);
      a.GetCommandLine().looker = c.looker;
    });
    auto* bar = dynamic_cast<CSystemInputBar*>(s.host()->FindBar("InputBar"));
    ASSERT_NE(bar, nullptr);
    const uint32_t events[] = {19840396, 19840395, 19840397, 19840398, 19840399};
    int count = 0;
    for (int i = 0; i < INPUT_BAR_BUTTONS; ++i) {
      auto* button = dynamic_cast<CButtonControl*>(bar->GetBarButton(i));
      if (!button) continue;
      ASSERT_LT(count, 5);
      EXPECT_EQ(button->GetNotify().id, events[count]);
      EXPECT_EQ(button->GetNotify().target, s.host()->GetId());
      EXPECT_EQ(button->GetSound(1), "SndTouchButton");
      EXPECT_EQ(button->GetSound(2), "SndHitButton");
      ++count;
    }
    EXPECT_EQ(count, c.buttons);
    EXPECT_NE(s.host()->FindObjectByName("系统栏表情按钮"), nullptr);
    EXPECT_EQ(s.host()->FindObjectByName("系统栏划银按钮") != nullptr, c.buttons == 5);
    EXPECT_EQ(bar->GetDepositPopup() != nullptr, c.buttons == 5);
    // The ten quick phrases, in their order.
    ASSERT_NE(bar->GetPhraseList(), nullptr);
    EXPECT_EQ(bar->GetPhraseList()->GetItemCount(), 10);
  }
}

// The room's record comes from the hall after the bars are made, may come
// again and may change (the leave query's answer rewrites the room flags):
// the safe-box button, its menu and the user list's columns follow it each
// time, and a record that changes nothing changes nothing.
TEST(SystemBarHost, TheSafeBoxButtonAndTheColumnsFollowTheRoomsRecordWheneverItComes) {
  HostScene s;  // made before the record: a room of no kind
  s.Place(kL, kT, kW, 700);
  auto* bar = dynamic_cast<CSystemInputBar*>(s.host()->FindBar("InputBar"));
  auto* users = dynamic_cast<CUserListBar*>(s.host()->FindBar("UserListBar"));
  ASSERT_TRUE(bar && users);
  const auto buttons = [&] {
    std::vector<CEngineObject*> row;
    for (int i = 0; i < INPUT_BAR_BUTTONS; ++i)
      if (CEngineObject* b = bar->GetBarButton(i)) row.push_back(b);
    return row;
  };
  const auto kinds = [&] {
    std::vector<int32_t> k;
    for (const UserListColumn& c : users->GetColumns()) k.push_back(c.kind);
    return k;
  };
  const std::vector<int32_t> silver_kinds{0, 2, 1, 4, 3, 5}, score_kinds{0, 1, 3, 2, 5};
  ASSERT_EQ(buttons().size(), 4u);
  EXPECT_EQ(kinds(), score_kinds);

  // The record arrives: a silver room with the safe box.
  s.app.Room(true, SYSTEMBAR_SAFE_BOX_OPTION);
  s.host()->OnInitDone();
  s.h.Frames(2);
  std::vector<CEngineObject*> row = buttons();
  ASSERT_EQ(row.size(), 5u);
  CEngineObject* box_button = row[4];
  EXPECT_EQ(box_button, s.host()->FindObjectByName("系统栏划银按钮"));
  EXPECT_TRUE(box_button->IsVisible());
  EXPECT_EQ(s.h.ScreenPixel(int(box_button->GetX()), int(box_button->GetY())),
            test::SkinColour("tv保险箱按钮"));
  CPopupMenu* popup = bar->GetDepositPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(kinds(), silver_kinds);
  EXPECT_EQ(users->GetColumnCount(), 6);
  s.Raise(SYSTEMBAR_EVENT_SAFE_BOX);
  EXPECT_TRUE(popup->IsVisible());
  s.Raise(SYSTEMBAR_EVENT_SAFE_BOX);

  // The same record again, and a change elsewhere in it: nothing moves.
  s.host()->OnInitDone();
  s.app.TellRoomChanged();
  EXPECT_EQ(buttons(), row);
  EXPECT_EQ(bar->GetDepositPopup(), popup);
  EXPECT_EQ(kinds(), silver_kinds);

  // The flags change to a score room: the button and its menu go, the
  // columns take the score room's order.
  s.Raise(SYSTEMBAR_EVENT_SAFE_BOX);
  ASSERT_TRUE(popup->IsVisible());
  s.app.SetRoomFlags(0);
  EXPECT_EQ(buttons().size(), 4u);
  EXPECT_FALSE(box_button->IsVisible());
  EXPECT_FALSE(popup->IsVisible());
  EXPECT_EQ(kinds(), score_kinds);
  EXPECT_EQ(users->GetTotalWidth(), 138 + 60 + 80 + 60 + 80);
  // And back: the same button in its place again.
  s.app.SetRoomFlags(kRoomFlagSilver);
  EXPECT_EQ(buttons(), row);
  EXPECT_TRUE(box_button->IsVisible());

  // Looking on, the room allows no safe box.
  s.app.GetCommandLine().looker = 1;
  s.app.TellRoomChanged();
  EXPECT_EQ(buttons().size(), 4u);
  EXPECT_EQ(users->GetTotalWidth(), 138 + 60 + 60 + 80 + 80 + 80);
}

TEST(SystemBarHost, TheSafeBoxButtonOpensTheQuickDepositMenu) {
  HostScene s([](HostApp& a) { a.Room(true, SYSTEMBAR_SAFE_BOX_OPTION); });
  s.Place(kL, kT, kW, 700);
  auto* bar = dynamic_cast<CSystemInputBar*>(s.host()->FindBar("InputBar"));
  // The five buttons are drawn where the bar put them, over its picture.
  s.h.Frames(2);
  const char* pictures[] = {"btnFace", "tv清屏按钮", "tv截屏按钮", "tv投诉按钮", "tv保险箱按钮"};
  for (int i = 0; i < 5; ++i) {
    CEngineObject* button = bar->GetBarButton(i);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(s.h.ScreenPixel(int(button->GetX()), int(button->GetY())),
              test::SkinColour(pictures[i]))
        << pictures[i];
  }
  ASSERT_NE(bar->GetDepositPopup(), nullptr);
  EXPECT_FALSE(bar->GetDepositPopup()->IsVisible());
  s.Raise(SYSTEMBAR_EVENT_SAFE_BOX);
  EXPECT_TRUE(bar->GetDepositPopup()->IsVisible());
}

// The player's own click on the button, through the input module: the menu
// opens where the player sees it (its right edge 50 inside the side bar's,
// its bottom on the input bar) and stays open; a second click closes it.
TEST(SystemBarHost, AClickOnTheSafeBoxButtonOpensTheMenuAndASecondClosesIt) {
  HostScene s([](HostApp& a) { a.Room(true, SYSTEMBAR_SAFE_BOX_OPTION); });
  s.Place(kL, kT, kW, 700);
  auto* bar = dynamic_cast<CSystemInputBar*>(s.host()->FindBar("InputBar"));
  CEngineObject* button = bar->GetBarButton(4);
  ASSERT_NE(button, nullptr);
  CPopupMenu* popup = bar->GetDepositPopup();
  ASSERT_NE(popup, nullptr);
  s.h.MouseMove(int(button->GetX()), int(button->GetY()));
  s.h.Click(int(button->GetX()), int(button->GetY()));
  s.h.Frames(20);
  EXPECT_TRUE(popup->IsVisible());
  EXPECT_DOUBLE_EQ(popup->GetRight(), kL + kW - 50);
  EXPECT_DOUBLE_EQ(popup->GetBottom(), kT + 700 - test::kHostInput);
  s.h.Click(int(button->GetX()), int(button->GetY()));
  s.h.Frames(20);
  EXPECT_FALSE(popup->IsVisible());
}

// The pointer rests on a bar button, its tip up over it; a click opens the
// button's picker or menu, whose last row the tip would cover: the tip goes
// and stays away while that is open, the pointer going and coming back
// included; once it is closed, the tip shows again.
TEST(SystemBarHost, ATipNeverStandsOverWhatItsButtonOpened) {
  for (const int index : {0, 4}) {  // 表情 and 保险箱
    SCOPED_TRACE(index);
    HostScene s([](HostApp& a) { a.Room(true, SYSTEMBAR_SAFE_BOX_OPTION); });
    s.Place(kL, kT, kW, 700);
    auto* bar = dynamic_cast<CSystemInputBar*>(s.host()->FindBar("InputBar"));
    auto* button = dynamic_cast<CButtonControl*>(bar->GetBarButton(index));
    ASSERT_NE(button, nullptr);
    CToolTip* tip = s.host()->GetBarButtonTip(button);
    ASSERT_NE(tip, nullptr);
    const int x = int(button->GetX()), y = int(button->GetY());
    auto rest_on_button = [&] {
      s.h.MouseMove(kL + kW / 2, kT + 20);  // away, over the advert bar
      s.h.Frames(2);
      s.h.MouseMove(x, y);
      s.h.Frames(20);
    };
    rest_on_button();
    ASSERT_TRUE(tip->IsVisible());
    const int tx = int(tip->GetLeft()) + 1, ty = int(tip->GetTop()) + 1;
    // The tip's white (blended from its fade, one step short of it).
    auto tip_white = [&] {
      const uint32_t c = s.h.ScreenPixel(tx, ty);
      return (c & 0xFF) >= 0xF0 && (c >> 8 & 0xFF) >= 0xF0 && (c >> 16 & 0xFF) >= 0xF0;
    };
    EXPECT_TRUE(tip_white());

    s.h.Click(x, y);
    s.h.Frames(20);
    ASSERT_TRUE(button->IsChecked()) << "the picker or menu is open";
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_FALSE(tip_white());
    rest_on_button();
    ASSERT_TRUE(button->IsChecked());
    EXPECT_FALSE(tip->IsVisible());

    s.h.Click(x, y);  // closed again
    s.h.Frames(20);
    ASSERT_FALSE(button->IsChecked());
    rest_on_button();
    EXPECT_TRUE(tip->IsVisible());
  }
}

// Without a hall to hand it to (offline, or none there), the complaint
// button's page goes to the program's own opener, which tells the chat when
// the machine has no browser.
TEST(SystemBarHost, TheAdvicePageOpensItselfWithoutAHall) {
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline);
    HostScene s([offline](HostApp& a) { a.SetOffline(offline); });
    s.Place(kL, kT, kW, 700);
    s.Raise(SYSTEMBAR_EVENT_ADVICE);
    const std::string page = AdviceAddress(kAdviceWebHost, s.app.GetGameKind());
    // The opener is a thread of its own: its entry is waited for.
    plat::Deadline until(10000);
    plat::Event idle(plat::Reset::manual, false);
    bool opened = false;
    while (!opened && !until.passed()) {
      for (const plat::JournalEntry& e : s.platform.journal())
        opened = opened || (e.kind == plat::JournalKind::open_url && e.text == page);
      if (!opened) idle.wait_for(5);
    }
    EXPECT_TRUE(opened) << page;
  }
}

// ---- the router -------------------------------------------------------------------

TEST(SystemBarHost, EveryEventIsAnsweredAndUnknownOnesChangeNothing) {
  HostScene s;
  s.Place(kL, kT, kW, 700);
  auto* chat = dynamic_cast<CSystemChatBox*>(s.host()->FindBar("ChatBox"));
  chat->AppendText("x");
  const int items = chat->GetDisplay()->GetItemCount();
  for (uint32_t id : {80000023u, 80000024u, 80000027u, 80000029u, 80000040u, 80000056u,
                      80000062u, 80000065u, 80000078u, 80000081u, 19840400u, 12345u})
    EXPECT_EQ(s.Raise(id, 0, 0), 1u) << id;
  EXPECT_EQ(chat->GetDisplay()->GetItemCount(), items);
}

TEST(SystemBarHost, BarEventsReachTheirBars) {
  HostScene s;
  s.Place(kL, kT, kW, 700);
  auto* chat = dynamic_cast<CSystemChatBox*>(s.host()->FindBar("ChatBox"));
  // The system road: a line into the display, read back.
  s.app.ShowSystemText("<c=255>ab");
  EXPECT_EQ(chat->GetDisplay()->GetItemCount(), 2);
  s.Raise(SYSTEMBAR_EVENT_CLEAR);
  EXPECT_EQ(chat->GetDisplay()->GetItemCount(), 0);
  s.app.ShowSystemText("cd");
  s.Raise(SYSTEMBAR_EVENT_CLEAR_CHAT);
  EXPECT_EQ(chat->GetDisplay()->GetItemCount(), 0);
  // The player's details go to the server.
  s.Raise(SYSTEMBAR_EVENT_PLAYER_INFO, 1234);
  EXPECT_EQ(s.app.sent.details, std::vector<uint32_t>{1234});
  // The quick phrases open and close; a picked one is sent and its list hides.
  auto* input = dynamic_cast<CSystemInputBar*>(s.host()->FindBar("InputBar"));
  CTextList* phrases = input->GetPhraseList();
  s.Raise(SYSTEMBAR_EVENT_PHRASES);
  EXPECT_TRUE(phrases->IsVisible());
  s.Raise(SYSTEMBAR_EVENT_PHRASE, uintptr_t("快点吧"), uintptr_t(static_cast<CEngineObject*>(phrases)));
  EXPECT_FALSE(phrases->IsVisible());
  EXPECT_EQ(s.app.sent.chats, std::vector<std::string>{"快点吧"});
  // The emoticon button opens the chat bar's board.
  s.Raise(SYSTEMBAR_EVENT_EMOTICON);
  ASSERT_NE(chat->GetBoard(), nullptr);
  EXPECT_TRUE(chat->GetBoard()->IsVisible());
}

TEST(SystemBarHost, TheNoticeTheFieldAndTheUserListByEvent) {
  HostScene s;
  s.Place(kL, kT, kW, 700);
  auto* chat = dynamic_cast<CSystemChatBox*>(s.host()->FindBar("ChatBox"));
  // The downloaded notice: its link works.
  s.Raise(SYSTEMBAR_EVENT_NOTIFY_TEXT, uintptr_t("<url=http://n.example/>公告<>"));
  bool link = false;
  for (RichItem* i = chat->GetDisplay()->GetFirstItem(); i; i = i->next)
    link = link || (i->flags & RICH_ITEM_LINK_FIRST);
  EXPECT_TRUE(link);
  // Submitting the field sends what it holds.
  auto* input = dynamic_cast<CSystemInputBar*>(s.host()->FindBar("InputBar"));
  input->InsertText("hello");
  s.Raise(SYSTEMBAR_EVENT_SUBMIT);
  s.h.Frames(2);
  EXPECT_EQ(s.app.sent.chats, std::vector<std::string>{"hello"});
  EXPECT_EQ(input->HasInputText(), 0);
  // The user list fills from the records on its refresh.
  s.app.SeatOwnUser(1001, 0, "Me");
  auto* users = dynamic_cast<CUserListBar*>(s.host()->FindBar("UserListBar"));
  s.Raise(SYSTEMBAR_EVENT_REFRESH_USERS);
  EXPECT_EQ(users->GetBlock()->GetRowUserId(0), 1001);
}

TEST(SystemBarHost, HandedOverTextsAreFreedWithOrWithoutTheAdvertBar) {
  for (bool match : {false, true}) {
    SCOPED_TRACE(match ? "no advert bar" : "with the advert bar");
    HostScene s([&](HostApp& a) { a.SetMatchMode(match); });
    s.Place(kL, kT, kW, 700);
    // ASan finds a leak or a double free here.
    s.Raise(SYSTEMBAR_EVENT_ADVERT_URL, NewEventText("http://a.example/"));
    s.Raise(SYSTEMBAR_EVENT_SEND_TEXT, NewEventText("hi"));
    s.Raise(SYSTEMBAR_EVENT_ADVERT_URL, 0);
    s.Raise(SYSTEMBAR_EVENT_SEND_TEXT, 0);
    EXPECT_EQ(s.app.sent.chats, std::vector<std::string>{"hi"});
  }
}

TEST(SystemBarHost, MatchEventsReachTheMatchBar) {
  HostScene s([](HostApp& a) { a.SetMatchMode(true); });
  s.Place(kL, kT, kW, 700);
  auto* bar = dynamic_cast<CSystemMatchListBar*>(s.host()->FindBar("MatchListBar"));
  ASSERT_NE(bar, nullptr);
  s.Raise(SYSTEMBAR_EVENT_MATCH_START);
  EXPECT_NE(bar->GetTimerAction(), 0u);
  s.Raise(SYSTEMBAR_EVENT_MATCH_STOP);
  EXPECT_EQ(bar->GetTimerAction(), 0u);
  s.Raise(SYSTEMBAR_EVENT_SIGN_UP_COUNT, 17);
  EXPECT_NE(bar->GetLineText().find("17"), std::string::npos) << bar->GetLineText();
  // Without the bars of the other mode nothing happens.
  s.Raise(SYSTEMBAR_EVENT_REFRESH_USERS);
  s.Raise(SYSTEMBAR_EVENT_MATCH_ROWS);
}

}  // namespace system_bar_host_test
