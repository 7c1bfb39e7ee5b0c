// Starting the interactive backend: on a display it is chosen by itself; a
// display that cannot be opened makes init answer false with a log line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/init.h"
#include "platform/screen.h"
#include "platform/log.h"
#include "tests/support/test_folders.h"

namespace sdl_start_test {

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

 private:
  const char* name_;
  std::string old_;
};

TEST(SdlStart, ADisplayChoosesTheInteractiveBackend) {
  test::TestFolders folders;
  ASSERT_TRUE(plat::init());
  EXPECT_EQ(plat::current_backend(), plat::Backend::sdl);
  EXPECT_EQ(plat::screen_depth(), 32);  // whatever the X visual's depth
  plat::shutdown();
}

TEST(SdlStart, ADisplayThatCannotBeOpenedFailsWithALogLine) {
  test::TestFolders folders;
  std::vector<std::string> lines;
  plat::LogSink previous = plat::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
  {
    ScopedEnv display("DISPLAY", ":97531");
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    plat::InitOptions options;
    options.backend = plat::Backend::sdl;
    EXPECT_FALSE(plat::init(options));
  }
  plat::set_log_sink(previous);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("display cannot be opened"), std::string::npos) << lines.back();
  EXPECT_EQ(plat::current_backend(), plat::Backend::automatic);
}

}  // namespace sdl_start_test
