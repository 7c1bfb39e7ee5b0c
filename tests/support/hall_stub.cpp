#include "tests/support/hall_stub.h"

#include <cstdlib>
#include <fstream>

namespace test {

std::string HallStub::program() {
#ifdef TAVREL_HALL_PROGRAM
  return TAVREL_HALL_PROGRAM;
#else
  return "tavrel_hall";
#endif
}

HallStub::HallStub(const std::string& bus_folder)
    : child_({"env", "TAVREL_BUS_DIR=" + bus_folder, program()}) {
  const std::string first = wait_for("hall ");
  // Skips the five characters of "hall " and reads the decimal number behind them.
  if (!first.empty()) handle_ = plat::Hwnd(std::strtoul(first.c_str() + 5, nullptr, 10));
}

int HallStub::pid() const {
  const std::string limit = std::to_string(child_.pid());
  std::ifstream children("/proc/" + limit + "/task/" + limit + "/children");
  int pid = 0;
  children >> pid;
  return pid;
}

bool HallStub::run(const std::string& script_line) { return child_.write(script_line + "\n"); }

std::string HallStub::wait_for(const std::string& prefix, int ms) {
  for (;;) {
    // Each read gets the full `ms`, so skipped lines lengthen the total wait.
    std::string line = child_.read_line(ms);
    if (line.empty()) return "";
    lines_.push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) return line;
  }
}

}  // namespace test
