// The talk at a local table and leaving it mid-game, with the real client at
// one chair and protocol-level clients at the others and as an onlooker.  A
// chat line and an emoticon sent through the side bar reach all six chairs
// and the onlooker, the sender's own line among them; a line from another
// chair shows in the client's chat box.  A player asks to leave a running
// game with a reason: the other player sees the request, the robots agree,
// the leaver's connection closes and the robots finish the game in its seat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/rich_edit.h"
#include "panels/chat_box.h"
#include "panels/emoticon_code_table.h"
#include "panels/exit_reason_box.h"
#include "panels/system_bar_host.h"
#include "panels/system_chat_box.h"
#include "shell/game_table_wnd.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "tests/e2e/local_game.h"
#include "tests/tools/game_server/server_client.h"

namespace gs = game_server;

namespace table_talk {

constexpr int32_t kLooker = 20001;

gs::Bytes Prefix(int32_t user, int chair, size_t bytes = 32) {
  gs::Bytes b(bytes, 0);
  gs::SetBodyWord(b, 0, user);
  gs::SetBodyWord(b, 1, 1001);
  gs::SetBodyWord(b, 2, 1);
  gs::SetBodyWord(b, 3, chair);
  return b;
}

// A protocol-level client of the local table, entered.
std::unique_ptr<test::ServerClient> Seat(test::LocalGame& game, int32_t user, int chair,
                                         bool looker) {
  auto c = std::make_unique<test::ServerClient>();
  EXPECT_TRUE(c->Connect(game.server().Port()));
  EXPECT_TRUE(c->Request(gs::kRequestVersion, {}));
  auto r = c->Request(gs::kRequestEnter, test::ServerClient::EnterRecord(user, 1001, 1, chair, looker));
  EXPECT_TRUE(r && r->code != gs::kEnterFailed);
  return c;
}

// The chat box's text: characters as bytes, line breaks as '\n', objects
// (emoticons) as '@'.
std::string ChatText(test::LocalGame& game) {
  auto* host = dynamic_cast<CSystemBarHost*>(game.app().GetSubSystem());
  auto* bar = host ? dynamic_cast<CSystemChatBox*>(host->FindBar("ChatBox")) : nullptr;
  if (!bar || !bar->GetDisplay()) return {};
  std::string out;
  for (RichItem* i = bar->GetDisplay()->GetFirstItem(); i; i = i->next) {
    if (i->flags & RICH_ITEM_OBJECT) out += '@';
    else if (i->flags & RICH_ITEM_LINE_BREAK) out += '\n';
    else out += i->content.bytes;
  }
  return out;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The chat notice from `sender` with `text`, read by a protocol client.
bool GotChat(test::ServerClient& c, int32_t sender, const std::string& text) {
  for (;;) {
    const std::optional<gs::Notice> n = c.WaitFor(gs::kNoticeChat, 5000);
    if (!n) return false;
    if (gs::BodyWord(n->body, 0) != sender || gs::BodyWord(n->body, 2) != gs::kChatKindPlayer)
      continue;
    const char* got = reinterpret_cast<const char*>(n->body.data() + gs::kChatHeadBytes);
    return std::string(gs::kChatHead) + text + "\r\n" ==
           std::string(got, strnlen(got, n->body.size() - gs::kChatHeadBytes));
  }
}

void Raise(test::LocalGame& game, uint32_t id, const char* text) {
  CEngineObject* host = game.app().GetSubSystem();
  ASSERT_NE(host, nullptr);
  EngineEvent e{0, id, uintptr_t(text), 0};
  host->OnEvent(&e);
}

TEST(LocalGameTalk, AChatLineAndAnEmoticonReachEverybodyAtTheTable) {
  test::LocalGameOptions options;
  options.table.lookers.push_back(gs::TableLooker{kLooker, 0, "looker"});
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  std::vector<std::unique_ptr<test::ServerClient>> others;
  for (int chair = 1; chair < 6; ++chair)
    others.push_back(Seat(game, options.table.seats[size_t(chair)].userId, chair, false));
  others.push_back(Seat(game, kLooker, 0, true));
  const int32_t own = game.userId();

  // A line typed and sent through the side bar (its phrase path sends it as
  // the input bar does).
  Raise(game, SYSTEMBAR_EVENT_PHRASE, "hello table");
  ASSERT_TRUE(game.RunUntil([&] { return ChatText(game).find("hello table") != std::string::npos; },
                            5000, "the own line back in the chat box"));
  EXPECT_EQ(Occurrences(ChatText(game), "我说: "), 1u);
  for (auto& c : others) EXPECT_TRUE(GotChat(*c, own, "hello table"));
  // The line ends there, and the words show in the bubble beside the own seat.
  EXPECT_NE(ChatText(game).find("hello table\n"), std::string::npos) << ChatText(game);
  CGamePlayerBoard* own_board = game.view().GameBoardOfChair(0);
  ASSERT_NE(own_board, nullptr);
  ASSERT_NE(own_board->chatBubble, nullptr);
  EXPECT_TRUE(own_board->chatBubble->IsVisible());

  // An emoticon picked on the board, past the chat bar's interval.
  game.Step(2100);
  const std::string face = EmoticonCodeTable[20];
  Raise(game, SYSTEMBAR_EVENT_PICK_FACE, face.c_str());
  ASSERT_TRUE(game.RunUntil([&] { return Occurrences(ChatText(game), "我说: ") == 2; }, 5000,
                            "the emoticon's line"));
  for (auto& c : others) EXPECT_TRUE(GotChat(*c, own, face));

  // Another chair's line shows in the client's chat box, under its name.
  gs::Bytes chat = Prefix(options.table.seats[3].userId, 3, 128);
  std::memcpy(chat.data() + 48, "good luck", 9);
  ASSERT_TRUE(others[2]->Send(gs::kRequestChat, chat));
  ASSERT_TRUE(game.RunUntil([&] { return ChatText(game).find("good luck") != std::string::npos; },
                            5000, "the other chair's line"));
  EXPECT_NE(ChatText(game).find(gs::NameGbk(options.table.seats[3].name) + "说: "),
            std::string::npos)
      << ChatText(game);
  EXPECT_EQ(game.server().RefusalCount(), 0);
}

TEST(LocalGameTalk, APlayerLeavesMidGameAndTheRobotsFinishIt) {
  test::LocalGameOptions options;
  options.roomFlags = 0;
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  CGameView& view = game.view();
  // The other player leaves its seat to the server's auto-play but watches.
  const int32_t otherUser = options.table.seats[3].userId;
  std::unique_ptr<test::ServerClient> other = Seat(game, otherUser, 3, false);
  ASSERT_TRUE(other->Send(gs::kRequestGameMessage,
                          test::ServerClient::GameMessage(gs::kMsgAutoPlayOn, {3})));
  ASSERT_TRUE(other->Send(gs::kRequestStart, Prefix(otherUser, 3)));
  std::vector<gs::Notice> seen;
  const auto drain = [&] {
    while (std::optional<gs::Notice> n = other->Next(1)) seen.push_back(std::move(*n));
  };

  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            5000, "the start button"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));
  ASSERT_TRUE(game.RunUntil(
      [&] {
        drain();
        return game.server().PlaysMade() >= 3;
      },
      120000, "three plays"));

  // The close asks to leave with a reason: the reason box, then its OK.
  auto* wnd = dynamic_cast<CGameTableWnd*>(game.app().GetAppTableWnd());
  ASSERT_NE(wnd, nullptr);
  wnd->OnExitRequest();
  auto* box = dynamic_cast<CExitReasonBox*>(wnd->forceExitBox);
  ASSERT_NE(box, nullptr) << "the reason box";
  ASSERT_NE(box->GetReasonInput(), nullptr);
  box->GetReasonInput()->InsertMarkup("家里有事");
  box->OnOk();
  ASSERT_TRUE(game.RunUntil(
      [&] {
        drain();
        return !game.server().Snapshot(game.userId()).userConnected;
      },
      10000, "the leaver's connection closed"));

  // The other player saw the request with its reason; the four robots and
  // the chair the server plays for it agree.
  drain();
  const auto request = std::find_if(seen.begin(), seen.end(), [](const gs::Notice& n) {
    return n.id == gs::kNoticeExitRequest;
  });
  ASSERT_NE(request, seen.end()) << [&] {
    std::string all;
    for (const std::string& l : game.ServerLog()) all += l + "\n";
    for (const std::string& l : game.ClientLog()) all += l + "\n";
    return all;
  }();
  EXPECT_EQ(gs::BodyWord(request->body, 0), game.userId());
  EXPECT_STREQ(reinterpret_cast<const char*>(request->body.data() + 20), "家里有事");
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const gs::Notice& n) { return n.id == gs::kNoticeExitAnswer; }),
            5);
  const std::vector<std::string> log = game.ServerLog();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.find("chair 0 left the game") != std::string::npos;
  }));

  // The robots play the seat to the game's end; the other player sees it.
  ASSERT_TRUE(game.RunUntil(
      [&] {
        drain();
        return !game.server().Results().empty();
      },
      600000, "the game's end"));
  drain();
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [](const gs::Notice& n) { return n.id == gs::kNoticeRoundOver; }));
  EXPECT_FALSE(std::any_of(seen.begin(), seen.end(), [](const gs::Notice& n) {
    return n.id == gs::kNoticePlayerOffline;
  }));
  EXPECT_EQ(game.server().RefusalCount(), 0);
}

}  // namespace table_talk
