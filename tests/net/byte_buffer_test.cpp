/*
 * Exercises a byte queue that is appended to at the back, consumed from the front and prepended
 * to, comparing its contents with plain strings and watching its capacity.
 */
#include "net/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ByteBuffer, ReadIsBoundedBySizeAndRefusedAboveCapacity) {
  CByteBuffer b;
  EXPECT_EQ(b.Capacity(), 1024u);
  b.Append("abcd", 4);
  char out[2000] = {};
  EXPECT_EQ(b.Read(out, 2000), 0u);  // above the capacity: refused, nothing removed
  EXPECT_EQ(b.Size(), 4u);
  EXPECT_EQ(b.Consume(2000), 0u);
  // A count of 10 is above the 4 bytes held but within the 1024 capacity, so it is cut to 4
  // instead of refused.
  EXPECT_EQ(b.Read(out, 10), 4u);
  EXPECT_EQ(std::string(out, 4), "abcd");
  EXPECT_TRUE(b.Empty());
}

TEST(ByteBuffer, GrowsInKilobytesKeepsOrderAndNeverShrinks) {
  CByteBuffer b;
  std::string expect;
  for (int i = 0; i < 300; ++i) {
    const std::string piece = std::to_string(i) + ",";
    b.Append(piece.data(), piece.size());
    expect += piece;
    if (i % 7 == 0) {
      // At i = 0 only the two bytes "0," are held; string::erase clamps its count likewise, so
      // both sides end up empty.
      b.Consume(3);
      expect.erase(0, 3);
    }
  }
  b.Prepend("<<", 2);
  expect = "<<" + expect;
  ASSERT_EQ(b.Size(), expect.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), b.Size()), expect);
  EXPECT_EQ(b.Capacity() % 1024, 0u);
  const size_t capacity = b.Capacity();
  // Clear returns how many bytes it dropped.
  EXPECT_EQ(b.Clear(), expect.size());
  EXPECT_EQ(b.Capacity(), capacity);
  // Prepending into the room that consumed bytes left at the front.
  b.Append("0123456789", 10);
  b.Consume(6);
  b.Prepend("ab", 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), b.Size()), "ab6789");
  EXPECT_EQ(*b.Data(2), '6');
}
