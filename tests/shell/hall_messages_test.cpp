// The hall's records: the checked deciphering, the text record, the notice
// tag test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/hall_cipher.h"
#include "shell/hall_messages.h"
#include "shell/notify_download.h"
#include "tests/support/hall_record_writer.h"

namespace hall_messages_test {

using test::Bytes;

// The copy data only points at the caller's bytes, which must stay alive for the call.
std::optional<Bytes> Decipher(uint32_t kind, const Bytes& bytes) {
  plat::CopyData d{kind, uint32_t(bytes.size()), bytes.data()};
  return DecipherCopyData(d);
}

// The size must be a multiple of 16 and no less than the least size for the kind. For kind 4, 304
// is 19 whole blocks and still too short for 320, while the longer 336 passes. Kind 1 accepts even
// an empty record, kind 6 does not.
TEST(HallMessagesTest, DeciphersOnlyWholeBlocksOfAtLeastTheLayout) {
  struct Case {
    uint32_t kind;
    size_t size;
    bool ok;
  };
  for (const Case& c : {Case{1, 0, true}, Case{1, 17, false}, Case{1, 1024, true},
                        Case{4, 320, true}, Case{4, 304, false}, Case{4, 336, true},
                        Case{7, 320, true}, Case{7, 310, false}, Case{6, 16, true},
                        Case{6, 0, false}, Case{13, 32, true}, Case{13, 31, false}}) {
    const Bytes cipher(c.size, 0x5A);  // garbage deciphers to garbage of the same size
    const auto plain = Decipher(c.kind, cipher);
    EXPECT_EQ(plain.has_value(), c.ok) << c.kind << " " << c.size;
    if (plain) {
      EXPECT_EQ(plain->size(), c.size);
    }
  }
  const Bytes record = test::WriteUserLeft(11, 22, 33, 4);
  const auto plain = Decipher(6, EncipherHallRecord(record));
  ASSERT_TRUE(plain.has_value());
  // Equality with the whole record holds because its size is already a multiple of 16, so no
  // padding is added.
  EXPECT_EQ(*plain, record);
}

TEST(HallMessagesTest, TheTextRecordIsEncipheredTo544Bytes) {
  std::string long_text(300, 'a');
  // The pair takes indexes 254 and 255. A plain cut after 255 bytes would keep its first half, so
  // the text must end at 254.
  long_text[254] = '\xC4';  // a double-byte character across the 255-byte limit
  long_text[255] = '\xE3';
  for (const std::string& text : {std::string("http://shop/?id=5"), long_text}) {
    const Bytes cipher = BuildHallTextMessage(0x1234, 5000, 1001, 7, 1, text.c_str());
    ASSERT_EQ(cipher.size(), kHallTextCipherBytes);
    const auto plain = DecipherHallRecord(cipher);
    ASSERT_TRUE(plain.has_value());
    HallTextMessage m;
    // The bytes are copied into a structure rather than read in place, as a byte buffer need not
    // be aligned for it.
    std::memcpy(&m, plain->data(), sizeof m);
    EXPECT_EQ(m.mainWnd, 0x1234);
    EXPECT_EQ(m.userId, 5000);
    EXPECT_EQ(m.gameKind, 1001);
    EXPECT_EQ(m.hallSideId, 7);
    EXPECT_EQ(m.kind, 1);
    const std::string sent(m.text);
    EXPECT_EQ(sent, text.size() < 255 ? text : text.substr(0, 254));
    // What follows the structure up to 544 bytes is padding and must be zero.
    for (size_t i = sizeof m; i < plain->size(); ++i) EXPECT_EQ((*plain)[i], 0);
  }
}

TEST(NotifyTagTest, TheTagIsTestedWhateverThePieces) {
  using State = NotifyTagMatcher::State;
  struct Case {
    std::string body;
    size_t piece;
    State state;
  };
  // The piece sizes split the tag at different places. "<notify>X" in twos ends the tag exactly at
  // a piece's end, and "<notifyX" differs only in the tag's last character. A leading space is
  // refused, letter case is ignored.
  for (const Case& c : {Case{"<NOTIFY>news", 1, State::accepted},
                        Case{"<notify>news", 1023, State::accepted},
                        Case{"<NoTiFy>", 3, State::accepted}, Case{"hello", 1, State::refused},
                        Case{"", 1, State::refused}, Case{"<notif", 1, State::refused},
                        Case{"<notify>X", 2, State::accepted}, Case{"<notifyX", 2, State::refused}, Case{" <notify>", 4, State::refused}}) {
    NotifyTagMatcher m;
    // An empty body makes no Feed() call at all, so Finish() alone has to refuse it. The same goes
    // for "<notif", which matches as far as it goes but ends too early.
    for (size_t at = 0; at < c.body.size(); at += c.piece) {
      const size_t n = std::min(c.piece, c.body.size() - at);
      m.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.body.data()) + at, n));
    }
    EXPECT_EQ(m.Finish(), c.state) << c.body;
  }
}

}  // namespace hall_messages_test
