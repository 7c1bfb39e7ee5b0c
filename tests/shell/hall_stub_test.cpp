// The hall stand-in's own duties: starting the client with a hall line and
// answering web-sign requests.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "shell/hall_cipher.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace hall_stub_test {

using Bytes = std::vector<uint8_t>;

// memcpy reads the four bytes in the machine's own order and at any alignment. There is no bounds
// check, so a caller must know that at + 4 lies inside b.
uint32_t word(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(HallStubTest, StartsTheClientWithItsHandleInField3) {
  test::HeadlessPlatform platform;
  test::TempFolder files;
  // A stand-in client that writes down its arguments, one a line.
  const std::string client = files / "client.sh";
  // The script leaves its arguments beside itself, in client.sh.args, and ends with 3, so the exit
  // code seen below can be told from an ordinary success.
  test::write_text(client, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit 3\n");
  ::chmod(client.c_str(), 0755);

  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  // Field 3, counted from 0, goes in as 0 and must come out as the stub's handle. The blanks,
  // "$(x)" and ";" in the last field would change if a shell parsed the line, and the script's
  // single output line shows that it arrived as one argument.
  hall.run("spawn " + client + " 1001|127.0.0.1|7|0|0|5000|3|2|0|0|Tavrel table $(x); y");
  EXPECT_EQ(hall.wait_for("spawned").substr(0, 8), "spawned ");
  hall.run("wait-exit within 10000");
  EXPECT_EQ(hall.wait_for("exit"), "exit 3");
  EXPECT_EQ(test::read_text(client + ".args"),
            "1001|127.0.0.1|7|" + std::to_string(hall.handle()) +
                "|0|5000|3|2|0|0|Tavrel table $(x); y\n");
}

// The wait dialog's side of a web-sign request: it posts 0x910C with its
// window and a token, and the hall answers with copy-data 14.
TEST(HallStubTest, AnswersAWebSignRequestEchoingItsToken) {
  test::HeadlessPlatform platform;
  struct Dialog : plat::WindowProc {
    std::vector<Bytes> answers;
    intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t l) override {
      if (id != plat::msg::copy_data) return 0;
      const auto* d = reinterpret_cast<const plat::CopyData*>(l);
      // The bytes are copied out here, so the test can look at them after the handler has
      // returned.
      if (d->kind == 14) answers.emplace_back(d->bytes, d->bytes + d->size);
      return 1;
    }
  } dialog;
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  const plat::Hwnd w = plat::create_window(plat::WindowClass{"wait"}, p, &dialog);

  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  hall.run("answer-sign too early");
  EXPECT_EQ(hall.wait_for("error"), "error no sign request");
  hall.run("user 5000");
  ASSERT_TRUE(plat::post_message(hall.handle(), 0x910C, w, 0xBEEF));
  hall.run("expect post 0x910C within 5000");
  EXPECT_EQ(hall.wait_for("expected"), "expected post 0x910C");
  hall.run("answer-sign sign text 42");
  plat::Deadline until(10000);
  // The answer reaches on_message only while this thread pumps, so the test has to run the loop
  // itself. The deadline ends it after ten seconds if nothing comes.
  while (dialog.answers.empty() && !until.passed()) {
    plat::wait_message(10);
    plat::pump();
  }
  EXPECT_EQ(hall.wait_for("sent sign"), "sent sign 1");
  ASSERT_EQ(dialog.answers.size(), 1u);
  auto plain = DecipherHallRecord(dialog.answers[0]);
  ASSERT_TRUE(plain.has_value());
  // The deciphered record has the user id at 0, the text at 8 and the echoed token in its last
  // word, at 268 (268 + 4 = 272).
  ASSERT_EQ(plain->size(), 272u);
  EXPECT_EQ(word(*plain, 0), 5000u);
  EXPECT_STREQ(reinterpret_cast<const char*>(plain->data() + 8), "sign text 42");
  EXPECT_EQ(word(*plain, 268), 0xBEEFu);
}

}  // namespace hall_stub_test
