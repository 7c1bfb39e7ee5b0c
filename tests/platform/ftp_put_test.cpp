// FTP uploads against a loopback pyftpdlib server: a binary file arrives
// byte for byte under its remote name, the URL is built from the server
// text, and an unreachable server, a server text that is no host and a
// missing file fail.
#include <gtest/gtest.h>

#include <string>

#include "platform/gbk.h"
#include "platform/transfer.h"
#include "tests/support/ftp_server.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace ftp_put_test {

plat::TransferOutcome Put(const plat::FtpTarget& to, const std::string& local) {
  plat::TransferOutcome result;
  auto transfer =
      plat::Transfer::ftp_put(to, local, [&](const plat::TransferOutcome& o) { result = o; });
  EXPECT_TRUE(transfer && transfer->wait_for(30000));
  return result;
}

class FtpPutTest : public ::testing::Test {
 protected:
  test::HeadlessPlatform platform;
  test::TempFolder root;
};

TEST_F(FtpPutTest, StoresTheFileByteForByte) {
  test::FtpServer server(root.path());
  ASSERT_NE(server.port(), 0) << "pyftpdlib did not start";
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 % 256);
  bytes += "\r\n\n\r";  // text mode would change these
  const std::string local = platform.folders().program() + "replay.tvrep";
  test::write_text(local, bytes);

  const plat::TransferOutcome outcome =
      Put({server.address(), "赛 #1.tvrep", "", ""}, local);
  EXPECT_EQ(outcome.result, plat::TransferResult::done) << outcome.error;
  // Names reach the server in UTF-8, as every name leaves the program.
  EXPECT_EQ(test::read_text(root / plat::gbk::to_utf8("赛 #1.tvrep")), bytes);
}

TEST_F(FtpPutTest, FailuresEndTheTransfer) {
  const std::string local = platform.folders().program() + "a.tvrep";
  test::write_text(local, "abc");
  // Nothing listens on a port just given up.
  uint16_t closed = 0;
  {
    test::FtpServer gone(root.path());
    closed = gone.port();
  }
  const std::string nowhere = "127.0.0.1:" + std::to_string(closed);
  EXPECT_EQ(Put({nowhere, "a.tvrep", "", ""}, local).result, plat::TransferResult::failed);
  EXPECT_EQ(Put({"evil/host", "a.tvrep", "", ""}, local).result, plat::TransferResult::failed);
  test::FtpServer server(root.path());
  EXPECT_EQ(Put({server.address(), "b.tvrep", "", ""}, local + ".missing").result,
            plat::TransferResult::failed);
  EXPECT_FALSE(test::file_exists(root / "b.tvrep"));
}

TEST(FtpUrlTest, ServerTextAndRemotePath) {
  struct Case {
    const char* server;
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"files.example", "a.tvrep", "ftp://files.example:21/a.tvrep"},
      {"127.0.0.1:2121", "in/a b.tvrep", "ftp://127.0.0.1:2121/in/a%20b.tvrep"},
      {"h", "x?#%.tvrep", "ftp://h:21/x%3F%23%25.tvrep"},
      {"h", "录", "ftp://h:21/%E5%BD%95"},
      {"", "a", ""},
      {"h:0", "a", ""},
      {"h:65536", "a", ""},
      {"h:", "a", ""},
      {"user@h", "a", ""},
      {"h/x", "a", ""},
      {"h x", "a", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::Transfer::ftp_url({c.server, c.path, "", ""}), c.url) << c.server;
}

}  // namespace ftp_put_test
