// The hall stand-in (the tavrel_hall tool) as a test's peer on the bus: it
// runs in a process of its own on the given bus folder, takes script lines
// and prints what it gets (see tools/hall_stub/hall_stub.cpp for both).
#pragma once

#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "tests/support/child_process.h"

namespace test {

class HallStub {
 public:
  // Starts the stand-in on `bus_folder` (the fixture's: TestFolders::bus())
  // and waits for its window.
  explicit HallStub(const std::string& bus_folder);
  HallStub(const HallStub&) = delete;
  HallStub& operator=(const HallStub&) = delete;

  // The hall's published window; 0 when it did not start.
  plat::Hwnd handle() const { return handle_; }
  // Hands it one script line.
  bool run(const std::string& script_line);
  // Its next output line starting with `prefix`, skipping others (all are
  // kept in lines()); "" when none came within `ms`.
  std::string wait_for(const std::string& prefix, int ms = 10000);
  const std::vector<std::string>& lines() const { return lines_; }
  // Ends its input and waits for it to end; its exit status.
  int stop(int ms = 5000) { return child_.stop(ms); }

  // Its process (the child of the time limit it runs under); 0 when unknown.
  int pid() const;

  // Where the tool was built.
  static std::string program();

 private:
  ChildProcess child_;
  plat::Hwnd handle_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace test
