// The host's lines as the table raises them, read back from the chat
// display: the welcome, user and table events with their side effects, the
// server's records (short bodies refused), other players' chat shown as
// text, the own chat's limits and flood check on the manual clock, the
// emoticon picks and the screenshot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/widgets/rich_edit.h"
#include "panels/chat_box.h"
#include "panels/system_bar_host.h"
#include "panels/system_chat_box.h"
#include "panels/system_input_bar.h"
#include "panels/user_list_bar.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "tests/panels/system_bar_fixture.h"

namespace system_bar_chat_test {

using test::HostApp;
using test::HostScene;

std::vector<uint8_t> Words(std::initializer_list<int32_t> words, std::string_view text = {}) {
  std::vector<uint8_t> out;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(w) >> (8 * i)));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  return out;
}

struct ChatScene : HostScene {
  explicit ChatScene(const std::function<void(HostApp&)>& setup = {}) : HostScene(setup) {
    Place(380, 25, 250, 700);
    app.SeatOwnUser(1001, 0, "Me");
    app.GetTableInfo().tableNo = 4;
    app.GetCommandLine().tableNo = 4;
    Seat(1, 1002, "Bob");
  }
  UserRecord* Seat(int chair, int32_t id, const char* name) {
    UserRecord* u = app.GetSeatUser(chair);
    std::memset(u, 0, sizeof *u);
    u->userId = id;
    u->chair = chair;
    u->tableNo = 4;
    std::strncpy(u->nickname, name, sizeof u->nickname - 1);
    return u;
  }
  CChatBox* Display() {
    return dynamic_cast<CSystemChatBox*>(host()->FindBar("ChatBox"))->GetDisplay();
  }
  CSystemInputBar* Input() { return dynamic_cast<CSystemInputBar*>(host()->FindBar("InputBar")); }
  // The display's text: characters as bytes, line breaks as '\n', objects
  // as '@'; and whether any item is a link.
  std::string Text() {
    std::string out;
    for (RichItem* i = Display()->GetFirstItem(); i; i = i->next) {
      if (i->flags & RICH_ITEM_OBJECT) out += '@';
      else if (i->flags & RICH_ITEM_LINE_BREAK) out += '\n';
      else out += i->content.bytes;
    }
    return out;
  }
  bool AnyLink() {
    for (RichItem* i = Display()->GetFirstItem(); i; i = i->next)
      if (i->flags & (RICH_ITEM_LINK | RICH_ITEM_LINK_FIRST)) return true;
    return false;
  }
  uint32_t RaiseBody(uint32_t id, const std::vector<uint8_t>& body) {
    return Raise(id, uintptr_t(body.data()), body.size());
  }
  // The player lets the onlooker see his cards, through the user list's menu.
  void AllowLookOn(int32_t user_id) {
    auto* users = dynamic_cast<CUserListBar*>(host()->FindBar("UserListBar"));
    users->Refresh();
    CUserListBlock* block = users->GetBlock();
    for (int32_t i = 0; i < block->GetRowCount(); ++i)
      if (block->GetRowUserId(i) == user_id) block->SelectRow(i);
    EngineEvent pick{block->GetId(), USERLIST_EVENT_LOOK_ON, 0, 0};
    block->OnEvent(&pick);
    ASSERT_TRUE(block->IsLookOnAllowed(user_id));
  }
  void Type(const char* text) {
    Input()->InsertText(text);
    ASSERT_NE(Input()->HasInputText(), 0);
  }
};

// ---- table lines --------------------------------------------------------------------

TEST(SystemBarChat, TheWelcomeLineAndTheFirstRefresh) {
  ChatScene s;
  std::strcpy(s.app.GetRoomInfo().roomName, "新手房");
  std::strcpy(s.app.GetRoomInfo().locationText, "大厅");
  s.host()->OnInitDone();
  EXPECT_EQ(s.Text(), " 欢迎来到 新手房\n 您的位置：大厅 第5桌\n");
}

TEST(SystemBarChat, UsersComingAndGoing) {
  ChatScene s;
  UserRecord* bob = s.app.GetSeatUser(1);
  s.Raise(SYSTEMBAR_EVENT_USER_ENTER, uintptr_t(bob));
  EXPECT_EQ(s.Text(), " Bob进入第5桌 \n");
  s.app.AddRoundScores(std::vector<int32_t>{1, 2, 3, 4, 5, 6});
  s.Raise(SYSTEMBAR_EVENT_USER_LEAVE, uintptr_t(bob));
  EXPECT_EQ(s.Text(), " Bob进入第5桌 \n Bob离开第5桌 \n");
  // The record is cleared whole, and the score history with it.
  const std::vector<uint8_t> zero(sizeof(UserRecord), 0);
  EXPECT_EQ(std::memcmp(bob, zero.data(), zero.size()), 0);
  EXPECT_EQ(s.app.GetScoreHistory().counter, 0u);

  // Onlookers: a highlighted one comes and goes without a line; leaving ends
  // his look-on permission either way.
  UserRecord* ann = s.app.GetLookerUser(0);
  ann->userId = 2001;
  std::strcpy(ann->nickname, "Ann");
  auto* users = dynamic_cast<CUserListBar*>(s.host()->FindBar("UserListBar"));
  s.AllowLookOn(2001);
  s.Display()->Clear();
  s.Raise(SYSTEMBAR_EVENT_LOOKER_ENTER, uintptr_t(ann));
  s.Raise(SYSTEMBAR_EVENT_LOOKER_LEAVE, uintptr_t(ann));
  EXPECT_EQ(s.Text(), " Ann进入旁观 \n Ann退出旁观 \n");
  EXPECT_FALSE(users->GetBlock()->IsLookOnAllowed(2001));
  ann->flags = 0x1000;
  s.AllowLookOn(2001);
  s.Display()->Clear();
  s.Raise(SYSTEMBAR_EVENT_LOOKER_ENTER, uintptr_t(ann));
  s.Raise(SYSTEMBAR_EVENT_LOOKER_LEAVE, uintptr_t(ann));
  EXPECT_EQ(s.Text(), "");
  EXPECT_FALSE(users->GetBlock()->IsLookOnAllowed(2001));

  s.Display()->Clear();
  s.Raise(SYSTEMBAR_EVENT_RANDOM_TABLE);
  s.Raise(SYSTEMBAR_EVENT_TABLE_CHANGED);
  EXPECT_EQ(s.Text(), " 您已经被随机分配到第5桌\n 您已经被换到第5桌\n");
}

TEST(SystemBarChat, ServerRecordsBecomeLinesAndShortOnesNone) {
  ChatScene s;
  s.RaiseBody(SYSTEMBAR_EVENT_NOTICE, Words({0, 0, 0, 0}, "维护"));
  s.RaiseBody(SYSTEMBAR_EVENT_LOTTERY_BROADCAST, Words({0, 0, 0, 0, 2}, std::string(32, 's')));
  s.RaiseBody(SYSTEMBAR_EVENT_DEPOSIT, Words({1002, 0, 2, 300, 1200, 0, 0}));
  EXPECT_EQ(s.Text(), " @ 维护\n @ Bob存入300两银子到保险箱, 现有1200两银子 \n");
  s.Display()->Clear();
  // Bodies shorter than their records, and missing ones: nothing.
  for (uint32_t id : {SYSTEMBAR_EVENT_NOTICE, SYSTEMBAR_EVENT_LOTTERY_STATE,
                      SYSTEMBAR_EVENT_LOTTERY_PROGRESS, SYSTEMBAR_EVENT_LOTTERY_RESULT,
                      SYSTEMBAR_EVENT_LOTTERY_BROADCAST, SYSTEMBAR_EVENT_MEMBER_SKILL,
                      SYSTEMBAR_EVENT_CHAT_NOTICE, SYSTEMBAR_EVENT_USER_MESSAGE,
                      SYSTEMBAR_EVENT_DEPOSIT}) {
    const std::vector<uint8_t> body(80, 'x');
    const uint32_t need = id == SYSTEMBAR_EVENT_NOTICE ? 16 : id == SYSTEMBAR_EVENT_DEPOSIT ? 20 : 24;
    s.Raise(id, uintptr_t(body.data()), need - 1);
    s.Raise(id, 0, 80);
  }
  EXPECT_EQ(s.Text(), "");
}

TEST(SystemBarChat, AMemberSkillLineForEachMemberWithPointsBack) {
  ChatScene s;
  s.app.GetSeatUser(0)->flags = 1;
  s.app.GetSeatUser(1)->flags = 1;
  s.Seat(2, 1003, "Cat")->flags = 0;
  s.RaiseBody(SYSTEMBAR_EVENT_MEMBER_SKILL,
              Words({1, 1001, 1002, 1003, 0, 0, 0, 0, 0, 0, 30, 40, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.Text(), " @Bob发动会员积分保护卡技能，补回30分\n");
  s.Display()->Clear();
  s.RaiseBody(SYSTEMBAR_EVENT_MEMBER_SKILL,
              Words({0, 1001, 1002, 1003, 0, 0, 0, 0, 0, 0, 30, 40, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.Text(), "");
}

// ---- other players' chat ------------------------------------------------------------

TEST(SystemBarChat, OtherPlayersTextShowsAsTextWithNoLink) {
  ChatScene s;
  for (const char* hostile : {"<e=l>temp<>", "<url=http://x>", "<s=300>"}) {
    SCOPED_TRACE(hostile);
    s.Display()->Clear();
    s.RaiseBody(SYSTEMBAR_EVENT_USER_MESSAGE, Words({1002, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, hostile));
    s.RaiseBody(SYSTEMBAR_EVENT_CHAT_NOTICE, Words({1002, 0, 8, 0, 0, 0, 0, 0, 0}, hostile));
    // The same words in the server's form: its head, the words, a line end.
    const std::string served = std::string("<c=0>") + hostile + "\r\n";
    s.RaiseBody(SYSTEMBAR_EVENT_CHAT_NOTICE, Words({1002, 0, 8, 0, 0, 0, 0, 0, 0}, served.c_str()));
    EXPECT_EQ(s.Text(), std::string(" Bob说: ") + hostile + "\n Bob说: " + hostile + "\n Bob说: " +
                            hostile + "\n");
    EXPECT_FALSE(s.AnyLink());
    for (RichItem* i = s.Display()->GetFirstItem(); i; i = i->next) EXPECT_LE(i->height, 17);
  }
  // The own chat comes back as "我说"; an unknown sender's shows nothing, a
  // server's kind 2 stays markup.
  s.Display()->Clear();
  s.RaiseBody(SYSTEMBAR_EVENT_CHAT_NOTICE, Words({1001, 0, 8, 0, 0, 0, 0, 0, 0}, "ok"));
  s.RaiseBody(SYSTEMBAR_EVENT_CHAT_NOTICE, Words({4444, 0, 8, 0, 0, 0, 0, 0, 0}, "who"));
  s.RaiseBody(SYSTEMBAR_EVENT_CHAT_NOTICE, Words({0, 0, 2, 0, 0, 0, 0, 0, 0}, "<c=255>公告"));
  s.RaiseBody(SYSTEMBAR_EVENT_USER_MESSAGE, Words({4444, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "x"));
  EXPECT_EQ(s.Text(), " 我说: ok\n公告 说: x\n");
}

// ---- own chat ---------------------------------------------------------------------------

TEST(SystemBarChat, OwnChatIsCutAndSent) {
  ChatScene s;
  s.Type("abc");
  s.host()->SendChatText(std::string(70, 'a').c_str());
  EXPECT_EQ(s.Input()->HasInputText(), 0) << "the field is cleared";
  s.platform.clock().advance(2000);
  s.host()->SendChatText((std::string(59, 'b') + "中文").c_str());
  EXPECT_EQ(s.app.sent.chats, (std::vector<std::string>{std::string(60, 'a'), std::string(59, 'b')}));
  // Online the own line waits for the server's chat notice.
  EXPECT_EQ(s.Text(), "");
  // Empty texts go nowhere.
  s.platform.clock().advance(2000);
  s.host()->SendChatText("");
  EXPECT_EQ(s.app.sent.chats.size(), 2u);
}

TEST(SystemBarChat, AMembersLongChatEchoesWholeOffline) {
  ChatScene s;
  s.app.SetOffline(true);
  s.app.GetSeatUser(0)->flags = 1;
  const std::string text(200, 'm');
  s.host()->SendChatText(text.c_str());
  ASSERT_EQ(s.app.sent.chats.size(), 1u);
  EXPECT_EQ(s.app.sent.chats[0], text);  // the request itself carries its first 61 bytes
  EXPECT_EQ(s.Text(), "@我说: " + text + "\n");
}

TEST(SystemBarChat, TheFloodCheckHoldsAMessageUnder2000Ms) {
  const struct {
    const char* name;
    uint32_t gap;
    uint32_t flags;
    bool offline;
    size_t sent;
  } cases[] = {
      {"1999 ms", 1999, 0, false, 1}, {"2000 ms", 2000, 0, false, 2},
      {"highlighted", 10, 0x1000, false, 2}, {"offline", 10, 0, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChatScene s;
    s.app.SetOffline(c.offline);
    s.app.GetSeatUser(0)->flags = c.flags;
    // The first message is never held, whatever the tick; the second is
    // sent across the tick counter's wrap (the clock starts just below it).
    s.platform.clock().set_tick(0xFFFFFC00u);
    s.host()->SendChatText("one");
    s.platform.clock().advance(c.gap);
    s.Type("two");
    s.host()->SendChatText("two");
    EXPECT_EQ(s.app.sent.chats.size(), c.sent);
    // A held text stays in the field.
    EXPECT_EQ(s.Input()->HasInputText() != 0, c.sent == 1);
  }
}

TEST(SystemBarChat, EmoticonPicksGoToTheFieldOrStraightOut) {
  ChatScene s;
  s.Raise(SYSTEMBAR_EVENT_PICK_FACE, uintptr_t("#嗯哈"));
  EXPECT_EQ(s.app.sent.chats, std::vector<std::string>{"#嗯哈"});
  s.Raise(SYSTEMBAR_EVENT_PICK_FACE_TO_FIELD, uintptr_t("#嗯哈"));
  EXPECT_NE(s.Input()->HasInputText(), 0);
  s.platform.clock().advance(5000);
  s.Raise(SYSTEMBAR_EVENT_PICK_FACE, uintptr_t("#嗯哈"));  // the field has text: into it
  EXPECT_EQ(s.app.sent.chats.size(), 1u);
}

// ---- screenshot -----------------------------------------------------------------------

TEST(SystemBarChat, TheScreenshotLineOnlyWhenTheFileIsSaved) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "program folder" : "per-user overlay");
    ChatScene s;
    plat::force_program_folder_writable(writable);
    s.h.Frames(2);
    s.Raise(SYSTEMBAR_EVENT_SCREENSHOT);
    const plat::Folders& f = plat::folders();
    const std::string folder = (writable ? f.program : f.data) + "temp\\";
    const std::string name = "vrsk_1001_2024315_203000.jpg";  // the harness's clock
    EXPECT_TRUE(plat::fs::exists(folder + name)) << folder + name;
    EXPECT_EQ(s.Text(), " @ 游戏截图已保存到临时目录\n");
    EXPECT_TRUE(s.AnyLink());
    plat::force_program_folder_writable(std::nullopt);
  }
  // On a full disk no file is left and one line says what to do.
  {
    ChatScene s;
    s.h.Frames(2);
    plat::fs::simulate_full_disk(plat::folders().program);
    s.Raise(SYSTEMBAR_EVENT_SCREENSHOT);
    plat::fs::simulate_full_disk("");
    const std::string folder = plat::folders().program + "temp";
    EXPECT_TRUE(plat::fs::list_dir(folder).empty());
    const std::string text = s.Text();
    EXPECT_NE(text.find("游戏截图未能保存到"), std::string::npos) << text;
    EXPECT_NE(text.find("请腾出磁盘空间后再截图"), std::string::npos) << text;
    EXPECT_EQ(text.find("已保存"), std::string::npos) << text;
  }
  // Without a window to capture: no line.
  ChatScene s;
  plat::set_main_window(0);
  s.Raise(SYSTEMBAR_EVENT_SCREENSHOT);
  EXPECT_EQ(s.Text(), "");
}

}  // namespace system_bar_chat_test
