#include "net/net_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(EnsureUuidString, FillsAnEmptyBufferOnly) {
  char text[32];
  std::memset(text, 'Z', sizeof text);
  text[0] = '\0';
  ASSERT_EQ(EnsureUuidString(text), 1);
  ASSERT_EQ(std::strlen(text), 30u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))
        << i << ": " << text[i];
  }

  char again[32] = {};
  ASSERT_EQ(EnsureUuidString(again), 1);
  EXPECT_STRNE(text, again);  // fresh ids each time

  const std::string before(text, sizeof text);
  EXPECT_EQ(EnsureUuidString(text), 0);
  EXPECT_EQ(std::string(text, sizeof text), before);
}

}  // namespace
