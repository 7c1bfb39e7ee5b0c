/*
 * Checks small value helpers with no engine object or platform behind them: a growing byte buffer,
 * comma and quote parsing, zlib round trips and integer geometry. The buffer tests build up state
 * call by call, so the order of their appends, skips and seeks matters. The parsing, zlib and
 * rotation tests mostly run tables of inputs with expected results. Failure is part of the
 * contract too: a rejected zlib stream must give null and a size of 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/grow_buffer.h"
#include "engine/core/text_field.h"
#include "engine/core/zlib_buffer.h"

namespace data_helpers_test {

TEST(GrowBuffer, DoublesWhenTheNextAppendWouldFillIt) {
  CGrowBuffer buffer;
  const std::string twenty(20, 'a'), twelve(12, 'b'), eleven(11, 'c');
  buffer.Append(twenty.data(), 20);
  EXPECT_EQ(buffer.GetCapacity(), 32u);
  // Append returns the position after the new bytes, here 20 + 11 = 31, not the number of bytes
  // added.
  EXPECT_EQ(buffer.Append(eleven.data(), 11), 31);  // 31 < 32: no growth
  EXPECT_EQ(buffer.GetCapacity(), 32u);
  buffer.Reset();
  buffer.Append(twenty.data(), 20);
  // The comparison is "reaches", not "exceeds": an exact fit of 32 in 32 already doubles the
  // storage to 64.
  EXPECT_EQ(buffer.Append(twelve.data(), 12), 32);  // 20 + 12 >= 32
  EXPECT_EQ(buffer.GetCapacity(), 64u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetData()), 32), twenty + twelve);
  // An offset equal to the length, 32, is still accepted as the end position; one past it gives
  // null.
  EXPECT_NE(buffer.GetAt(32), nullptr);
  EXPECT_EQ(buffer.GetAt(33), nullptr);
}

TEST(GrowBuffer, SkipThenAppendStaysInsideTheStorage) {
  CGrowBuffer buffer;
  buffer.Append("head", 4);
  buffer.Skip(100);  // far past the capacity of 32
  buffer.Append("tail", 4);
  // The write starts at 4 + 100 = 104 and ends at 108, so growth has to count the skipped gap and
  // not just the 4 bytes appended.
  ASSERT_GE(buffer.GetCapacity(), 108u);
  EXPECT_EQ(std::memcmp(buffer.GetData() + 104, "tail", 4), 0);
  // Seek moves the cursor back, never past the length; growth keeps it.
  buffer.Seek(2);
  const std::string big(200, 'z');
  // Writing resumes at offset 2: "he" survives and the z bytes replace "ad".
  buffer.Append(big.data(), big.size());
  EXPECT_EQ(std::memcmp(buffer.GetData(), "hezz", 4), 0);
}

TEST(TextFields, SplitByCommaKeepsInnerEmptyPieces) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  // A comma closes the piece before it, and what follows the last comma counts only if it is not
  // empty. So "a,b," gives two pieces, "," gives one empty piece and "" gives none.
  const Case cases[] = {{"a,,b", {"a", "", "b"}},
                        {"a,b,", {"a", "b"}},
                        {"", {}},
                        {",", {""}},
                        {"\xD6\xD0,x", {"\xD6\xD0", "x"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<TextField> fields;
    EXPECT_EQ(SplitByComma(c.text, fields), int(c.pieces.size()));
    std::vector<std::string> strings;
    EXPECT_EQ(SplitToStrings(c.text, strings), int(c.pieces.size()));
    EXPECT_EQ(strings, c.pieces);
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].text, c.pieces[i]);
      EXPECT_EQ(fields[i].kind, 5);
    }
  }
  std::vector<TextField> fields{{"x", 1, 0}};
  // The result is the size of the whole vector, 1 + 2 = 3, not the number of pieces added.
  EXPECT_EQ(SplitByComma("y,z", fields), 3);  // appends to what is there
  // Empty text is the exception: it returns 0 although the vector still holds its three fields.
  EXPECT_EQ(SplitByComma("", fields), 0);
  EXPECT_EQ(fields.size(), 3u);
}

TEST(TextFields, ValueReaders) {
  struct Case {
    const char* text;
    int as_bool, as_int;
  };
  // The bool reader knows the upper-case words and otherwise falls back to the number, so 7 stays
  // 7 rather than becoming 1, and "true" reads as 0. Number parsing skips leading blanks and stops
  // at the first non-digit.
  const Case cases[] = {{"TRUE", 1, 0}, {"FALSE", 0, 0}, {"true", 0, 0},
                        {"7", 7, 7},    {" -12x", -12, -12}};
  for (const Case& c : cases) {
    const TextField f{c.text, 5, 0};
    EXPECT_EQ(TagValueToBool(f), c.as_bool) << c.text;
    EXPECT_EQ(TagValueToInt(f), c.as_int) << c.text;
    EXPECT_EQ(TagValueToString(f), c.text);
  }
  EXPECT_EQ(ParseQuotedValue("face=\"宋体\" x"), "宋体");
  // The value runs from the first quote to the last, so inner quotes are kept. With fewer than two
  // quotes the whole text comes back.
  EXPECT_EQ(ParseQuotedValue("a\"b\"c\"d"), "b\"c");
  EXPECT_EQ(ParseQuotedValue("one\"quote"), "one\"quote");
  EXPECT_EQ(ParseQuotedValue("plain"), "plain");
}

TEST(Zlib, RoundTripsIncludingEmptyInput) {
  for (const std::string& text : {std::string(), std::string("x"), std::string(5000, 'q')}) {
    uint32_t packed_size = 12345;
    auto packed = ZlibCompressBuffer(&packed_size, text.data(), uint32_t(text.size()));
    ASSERT_NE(packed, nullptr);
    ASSERT_GT(packed_size, 0u);
    // The size goes in as the expected plain length and comes back as the length produced. For
    // empty text it is 0, yet the pointer must not be null, because null is how failure is told.
    uint32_t size = uint32_t(text.size());
    auto plain = ZlibUncompressBuffer(&size, packed.get(), packed_size);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.get()), size), text);
  }
}

TEST(Zlib, CorruptOrTruncatedDataAnswerNull) {
  const std::string text(1000, 'k');
  uint32_t packed_size = 0;
  auto packed = ZlibCompressBuffer(&packed_size, text.data(), uint32_t(text.size()));
  std::vector<uint8_t> bytes(packed.get(), packed.get() + packed_size);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    uint32_t expected;
  };
  std::vector<uint8_t> corrupt = bytes;
  corrupt[packed_size / 2] ^= 0xFF;
  const Case cases[] = {
      {"truncated", std::vector<uint8_t>(bytes.begin(), bytes.end() - 4), 1000},
      {"corrupt", corrupt, 1000},
      {"expected size too small", bytes, 999},
      {"garbage", {1, 2, 3, 4, 5}, 10},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, since the call overwrites it. Expecting 999 for 1000 bytes must
    // fail outright, not return a shortened result.
    uint32_t size = c.expected;
    EXPECT_EQ(ZlibUncompressBuffer(&size, c.data.data(), uint32_t(c.data.size())), nullptr)
        << c.what;
    EXPECT_EQ(size, 0u) << c.what;
  }
}

TEST(Geometry, RotatePointAndProducts) {
  struct Case {
    int px, py, cx, cy;
    double angle;
    int flag;
    int x, y;
  };
  // Screen y grows downwards, so a clockwise quarter turn takes (10, 0) to (0, 10). In the third
  // case the offset from the centre is (10, 0); half a turn makes it (-10, 0), and adding the
  // centre (5, 7) gives (-5, 7).
  const Case cases[] = {
      {10, 0, 0, 0, 90, 0, 0, 10},      // clockwise on screen
      {10, 0, 0, 0, 90, 1, 0, -10},     // anticlockwise
      {15, 7, 5, 7, 180, 0, -5, 7},     // about another centre
      {3, 4, 0, 0, 0, 0, 3, 4},         // 0 degrees: the point itself
      {10, 0, 0, 0, 45, 0, 7, 7},       // 7.07 rounds to 7
      {-10, 0, 0, 0, 45, 0, -7, -7},    // half away from zero on the negative side
  };
  for (const Case& c : cases) {
    const RotatedPoint p = RotatePoint(c.px, c.py, c.cx, c.cy, c.angle, c.flag);
    EXPECT_EQ(p.x, c.x) << c.px << "," << c.py << " by " << c.angle;
    EXPECT_EQ(p.y, c.y) << c.px << "," << c.py << " by " << c.angle;
  }
  EXPECT_DOUBLE_EQ(Cross(0, 0, 1, 0, 0, 1), 1);
  // With the first pair at zero this is 2 * 4 + 3 * 5 = 23.
  EXPECT_DOUBLE_EQ(Dot(0, 0, 2, 3, 4, 5), 23);
  int32_t quad[4];
  EXPECT_EQ(SetQuad(quad, 1, 2, 3, 4), quad);
  EXPECT_EQ(quad[3], 4);
}

}  // namespace data_helpers_test
