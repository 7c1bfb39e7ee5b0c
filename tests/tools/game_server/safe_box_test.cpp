// The local table's safe box through the request handler: a deposit, a take
// behind the protect password (a wrong answer first), the refusals the client
// shows as messages, and the balances read back after a restart.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "panels/num_key_pad_dlg.h"
#include "platform/file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/game_server/server_client.h"
#include "tools/game_server/request_handler.h"

namespace gs = game_server;

namespace safe_box_test {

// The same id stands in the box file SetUp writes, in the enter record and in word 0 of each
// request body built here, so they all mean one account.
constexpr int32_t kUser = 10001;

TEST(SafeBoxStore, ReadsItsLinesAndRefusesBadOnes) {
  std::map<int32_t, gs::SafeBoxAccount> accounts;
  std::string error;
  // Text after # is dropped, blank lines are skipped and the password is optional: user 10002 is
  // accepted with its word missing and ends with an empty password.
  ASSERT_TRUE(gs::CSafeBoxStore::Parse("# boxes\n10001 5000 12345678\n\n10002 0 # none\n", accounts,
                                       error))
      << error;
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[10001].silver, 5000);
  EXPECT_EQ(accounts[10001].password, "12345678");
  EXPECT_EQ(accounts[10002].password, "");
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"x 5\n", "line 1: bad user id"},
      {"10001 -5\n", "line 1: bad silver"},
      {"\n10001 5 12a4\n", "line 2: bad password"},
      {"10001 5 1234567\n", "line 1: bad password"},  // the key pad takes 8 to 16
      {"10001 5 12345678 more\n", "line 1: more than three words"},
      {"10001 5\n10001 6\n", "line 2: user id used twice"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(gs::CSafeBoxStore::Parse(b.text, accounts, error)) << b.text;
    EXPECT_EQ(error, b.error) << b.text;
  }
}

class SafeBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::fs::write_file_atomic(file(), std::string_view("10001 5000 12345678\n")));
    // This option bit opens the safe box for the room; with 0 in its place a deposit is answered
    // with 60042.
    Make(0x1000000);
  }
  std::string file() const { return folder / "safe_boxes.txt"; }
  // Builds a fresh server on the same box file. The old handler is destroyed with its clients, so
  // `client` has to be taken again from the new one, and only what was written to the file carries
  // over. The user enters at once because the transfers are made from its seat at chair 0.
  void Make(uint32_t roomOptions) {
    gs::TableDescription d = gs::DefaultTableDescription();
    d.roomOptions = roomOptions;
    gs::TableOptions o;
    o.safeBoxFile = file();
    handler = std::make_unique<gs::CRequestHandler>(d, o, nullptr);
    client = &handler->AddClient();
    const gs::Bytes enter = test::ServerClient::EnterRecord(kUser, 1001, 1, 0, false);
    ASSERT_EQ(Send(gs::kRequestEnter, enter), gs::kEnterBeforeGame);
  }
  uint32_t Send(uint32_t id, const gs::Bytes& data) {
    uint32_t code = 0;
    // `reply` holds the answer to the latest request only, so a helper must read it before the
    // next Send.
    reply.clear();
    handler->Handle(*client, id, data.data(), data.size(), true, code, reply);
    return code;
  }
  // The record as the client at `chair` sends it (the sender sits at 0).
  uint32_t Transfer(uint32_t id, int32_t amount, int32_t check = 0, int32_t chair = 0) {
    // The body is 112 bytes, or 28 words. The first seven are filled from the array, and word 21
    // (byte 84) gives the direction: 2 for a take, 1 for a deposit. The notice that follows a
    // transfer numbers them the other way round, 2 for stored and 1 for taken out.
    gs::Bytes b(112, 0);
    const int32_t words[] = {kUser, 0, 1001, 1, chair, amount, check};
    for (size_t i = 0; i < 7; ++i) gs::SetBodyWord(b, i, words[i]);
    gs::SetBodyWord(b, 21, id == gs::kRequestTakeFromSafeBox ? 2 : 1);
    return Send(id, b);
  }
  int32_t Box() {
    gs::Bytes q(76, 0);
    gs::SetBodyWord(q, 0, kUser);
    EXPECT_EQ(Send(gs::kRequestQuerySafeBox, q), gs::kDone);
    // A reply under 8 bytes has no word 1, so -1 is returned, a value that matches none of the
    // balances expected here.
    return reply.size() >= 8 ? gs::BodyWord(reply, 1) : -1;
  }
  int32_t Challenge() {
    gs::Bytes q(76, 0);
    gs::SetBodyWord(q, 0, kUser);
    EXPECT_EQ(Send(gs::kRequestSafeBoxPassword, q), gs::kDone);
    return reply.size() >= 8 ? gs::BodyWord(reply, 1) : 0;
  }

  test::TempFolder folder;
  std::unique_ptr<gs::CRequestHandler> handler;
  gs::ClientSlot* client = nullptr;
  gs::Bytes reply;
};

TEST_F(SafeBoxTest, ADepositAndATakeBehindThePasswordSurviveARestart) {
  EXPECT_EQ(Box(), 5000);
  EXPECT_EQ(Transfer(gs::kRequestSaveToSafeBox, 2000), gs::kDone);
  EXPECT_EQ(Box(), 7000);
  // The player starts with 10000, so the 2000 moved into the box leave 8000 in the game.
  EXPECT_EQ(handler->Table().TotalSilver(0), 8000);
  ASSERT_FALSE(client->outbox.empty());
  EXPECT_EQ(client->outbox.back().id, gs::kNoticeSilverChanged);
  EXPECT_EQ(gs::BodyWord(client->outbox.back().body, 2), 2);  // stored
  EXPECT_EQ(gs::BodyWord(client->outbox.back().body, 3), 2000);
  EXPECT_EQ(gs::BodyWord(client->outbox.back().body, 4), 8000);

  // A wrong answer first, then the right one to a new challenge.
  int32_t challenge = Challenge();
  EXPECT_EQ(Transfer(gs::kRequestTakeFromSafeBox, 500,
                     CNumKeyPadDlg::FoldPassword("87654321", challenge)),
            1011u);
  EXPECT_EQ(Box(), 7000);
  challenge = Challenge();
  EXPECT_EQ(Transfer(gs::kRequestTakeFromSafeBox, 500,
                     CNumKeyPadDlg::FoldPassword("12345678", challenge)),
            gs::kDone);
  EXPECT_EQ(Box(), 6500);
  EXPECT_EQ(handler->Table().TotalSilver(0), 8500);
  // This refers into the outbox, so its words are read before another request can add to it.
  const gs::Bytes& taken = client->outbox.back().body;
  EXPECT_EQ(gs::BodyWord(taken, 2), 1);  // taken out
  EXPECT_EQ(gs::BodyWord(taken, 3), 500);
  // An answer is good for one take only.
  EXPECT_EQ(Transfer(gs::kRequestTakeFromSafeBox, 500,
                     CNumKeyPadDlg::FoldPassword("12345678", challenge)),
            1011u);

  Make(0x1000000);  // the server again, on the same file
  // SetUp does not run again and the file is not rewritten, so 6500 can only come from what the
  // first server saved: 5000 + 2000 - 500.
  EXPECT_EQ(Box(), 6500);
}

TEST_F(SafeBoxTest, RefusalsChangeNothing) {
  // The answer is right, so the refusal of 5001 comes from the amount, one more than the box's
  // 5000, and not from the password.
  const int32_t right = CNumKeyPadDlg::FoldPassword("12345678", Challenge());
  EXPECT_EQ(Transfer(gs::kRequestTakeFromSafeBox, 5001, right), 60005u) << "past the box";
  EXPECT_EQ(Transfer(gs::kRequestSaveToSafeBox, 10001), 60005u) << "past the game's silver";
  EXPECT_EQ(Transfer(gs::kRequestSaveToSafeBox, 0), gs::kRefused) << "no amount";
  EXPECT_EQ(Transfer(gs::kRequestSaveToSafeBox, 100, 0, 3), gs::kRefused) << "another chair";
  EXPECT_EQ(Transfer(gs::kRequestTakeFromSafeBox, 100, right, -1), gs::kRefused) << "no chair";
  EXPECT_EQ(Box(), 5000);
  EXPECT_EQ(handler->Table().TotalSilver(0), 10000);
  // Wrong answers in a row lock the takes.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Transfer(gs::kRequestTakeFromSafeBox, 1, Challenge() + 1), 1011u);
  // This answer is right, yet it gets 60029 and not 1011: after three wrong ones the lock decides.
  EXPECT_EQ(Transfer(gs::kRequestTakeFromSafeBox, 1,
                     CNumKeyPadDlg::FoldPassword("12345678", Challenge())),
            60029u);
  // Ready for a game: no transfer.
  handler->Table().SetClient(1, true);  // another player, not ready: no game yet
  gs::Bytes start(32, 0);
  gs::SetBodyWord(start, 0, kUser);
  ASSERT_EQ(Send(gs::kRequestStart, start), gs::kDone);
  // Chair 1 is a client that is not ready, so no game has begun and the refusal below comes from
  // the player's own ready state.
  ASSERT_FALSE(handler->Table().Running());
  EXPECT_EQ(Transfer(gs::kRequestSaveToSafeBox, 10), 229600u);
  // A room without the option.
  Make(0);
  // The new handler starts without the ready state, leaving the room option as the reason for this
  // refusal. The balance can still be queried, and 5000 shows that no refused transfer reached the
  // file.
  EXPECT_EQ(Transfer(gs::kRequestSaveToSafeBox, 10), 60042u);
  EXPECT_EQ(Box(), 5000);
}

}  // namespace safe_box_test
