// HTTP transfers against a loopback server: whole bodies in pieces, refused
// statuses, a receiver that stops, a cancel while the server stalls, and the
// URL's encoding.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "platform/socket.h"
#include "platform/transfer.h"
#include "tests/support/headless_platform.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"

namespace transfer_test {

// What one transfer handed over, filled on the worker thread.
struct Received {
  // Both callbacks take this on the worker thread. The tests read the fields without it, but only
  // once wait_for has returned true.
  std::mutex lock;
  std::string body;
  int pieces = 0;
  int done_calls = 0;
  plat::TransferOutcome outcome;
};

// Starts a GET whose callbacks hold r by reference, so r must outlive the transfer; the tests
// declare it first. A stop_after of 0 takes the whole body.
std::shared_ptr<plat::Transfer> Get(const std::string& url, Received& r, size_t stop_after = 0) {
  return plat::Transfer::http_get(
      url,
      [&r, stop_after](std::span<const uint8_t> piece) {
        std::lock_guard<std::mutex> hold(r.lock);
        r.body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        ++r.pieces;
        // Returning false ends the transfer. With stop_after 1, a first piece of any size above
        // zero already gives false, so no second piece may follow.
        return stop_after == 0 || r.body.size() < stop_after;
      },
      [&r](const plat::TransferOutcome& outcome) {
        std::lock_guard<std::mutex> hold(r.lock);
        r.outcome = outcome;
        ++r.done_calls;
      });
}

class TransferTest : public ::testing::Test {
 protected:
  test::HeadlessPlatform platform;
  test::TempFolder files;
};

TEST_F(TransferTest, FetchesTheWholeBodyAndRefusesMissingFiles) {
  std::string big(300000, '\0');
  // The bytes run 0, 7, 14 and repeat only after 251, so a piece lost, doubled or swapped shifts
  // the pattern unless its size is a multiple of 251.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 % 251);
  test::write_text(files / "big.bin", big);
  test::write_text(files / "empty.txt", "");
  test::HttpServer server(files.path());
  ASSERT_NE(server.port(), 0);
  const std::string base = "http://" + server.host() + "/";

  Received whole, empty, missing;
  // All three are started before any is waited for, each with its own Received, so they may
  // overlap without mixing counts.
  auto a = Get(base + "big.bin", whole);
  auto b = Get(base + "/empty.txt", empty);  // a double slash is still the file
  auto c = Get(base + "nothing.txt", missing);
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(a->wait_for(20000) && b->wait_for(20000) && c->wait_for(20000));

  EXPECT_EQ(whole.outcome.result, plat::TransferResult::done);
  EXPECT_EQ(whole.outcome.status, 200);
  EXPECT_EQ(whole.body, big);
  EXPECT_GT(whole.pieces, 1);
  EXPECT_EQ(empty.outcome.result, plat::TransferResult::done);
  EXPECT_EQ(empty.body, "");
  EXPECT_EQ(missing.outcome.result, plat::TransferResult::failed);
  // A refused status counts as failed, yet the outcome still carries the server's number.
  EXPECT_EQ(missing.outcome.status, 404);
  EXPECT_EQ(whole.done_calls + empty.done_calls + missing.done_calls, 3);
}

TEST_F(TransferTest, TheReceiverStopsATransfer) {
  test::write_text(files / "big.bin", std::string(500000, 'x'));
  test::HttpServer server(files.path());
  ASSERT_NE(server.port(), 0);
  Received r;
  auto t = Get("http://" + server.host() + "/big.bin", r, 1);
  ASSERT_TRUE(t && t->wait_for(20000));
  // A stop by the receiver has its own result, apart from failed and cancelled, and still reports
  // through the done callback once.
  EXPECT_EQ(r.outcome.result, plat::TransferResult::stopped);
  EXPECT_EQ(r.pieces, 1);
  EXPECT_EQ(r.done_calls, 1);
}

TEST_F(TransferTest, CancelEndsATransferToAStalledServer) {
  auto listener = plat::LoopbackListener::open();
  ASSERT_TRUE(listener.has_value());
  Received r;
  auto t = Get("http://127.0.0.1:" + std::to_string(listener->port()) + "/x", r);
  ASSERT_TRUE(t);
  // The accepted socket stays in a local until the test ends, so the connection is still held when
  // the cancel comes.
  plat::Socket peer = listener->accept(10000);  // takes the request, never answers
  // False means the time ran out: the transfer is still under way, so it is the cancel below that
  // ends it.
  EXPECT_FALSE(t->wait_for(200));
  t->cancel();
  ASSERT_TRUE(t->wait_for(5000));
  EXPECT_EQ(r.outcome.result, plat::TransferResult::cancelled);
  EXPECT_EQ(r.done_calls, 1);
}

TEST_F(TransferTest, AConnectionRefusedFails) {
  // Declared outside the block because the number is needed after the listener has gone.
  uint16_t port;
  {
    auto listener = plat::LoopbackListener::open();
    ASSERT_TRUE(listener.has_value());
    port = listener->port();
  }  // closed: nothing listens there now
  Received r;
  auto t = Get("http://127.0.0.1:" + std::to_string(port) + "/x", r);
  ASSERT_TRUE(t && t->wait_for(15000));
  EXPECT_EQ(r.outcome.result, plat::TransferResult::failed);
  EXPECT_FALSE(r.outcome.error.empty());
}

TEST(TransferUrlTest, HighBytesAndSpacesArePercentEncoded) {
  EXPECT_EQ(plat::Transfer::encode_url("http://h//notify/game/7.txt"),
            "http://h//notify/game/7.txt");
  // Each byte is encoded as it stands, with no conversion to UTF-8 first: C4 E3 gives %C4%E3. A
  // space becomes %20, not a plus sign.
  EXPECT_EQ(plat::Transfer::encode_url("http://h/a b\xC4\xE3.txt"), "http://h/a%20b%C4%E3.txt");
  // An escape already in the URL is kept: %41 does not turn into %2541.
  EXPECT_EQ(plat::Transfer::encode_url("http://h/?q=1&r=%41"), "http://h/?q=1&r=%41");
}

}  // namespace transfer_test
