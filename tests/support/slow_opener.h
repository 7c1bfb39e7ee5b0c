// A stand-in for the desktop's page opener, first on PATH while it lives: an
// xdg-open that takes a while and then ends as a desktop without a browser
// does (exit code 3), or, for an address holding "opens-well", ends well.
// Its delay in seconds is the test's parameter TAVREL_SLOW_OPENER_SECONDS
// (default 6: past the five seconds after which openers still running
// were once taken as having opened the page; xdg-open without a browser took
// up to ten).  Tests wait for what its end brings, never for the delay.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace test {

class SlowOpener {
 public:
  explicit SlowOpener(const std::string& folder) {
    const std::string bin =
        folder + (folder.empty() || folder.back() != '/' ? "/" : "") + "slow-opener-bin";
    const std::string script = bin + "/xdg-open";
    write_text(script, "#!/bin/sh\nsleep " + std::to_string(Seconds()) +
                           "\ncase \"$1\" in *opens-well*) exit 0 ;; esac\nexit 3\n");
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
  }
  ~SlowOpener() { ::setenv("PATH", old_path_.c_str(), 1); }
  SlowOpener(const SlowOpener&) = delete;
  SlowOpener& operator=(const SlowOpener&) = delete;

  static int Seconds() {
    const char* text = std::getenv("TAVREL_SLOW_OPENER_SECONDS");
    const int n = text ? std::atoi(text) : 6;
    return n >= 0 ? n : 6;
  }

 private:
  std::string old_path_;
};

}  // namespace test
