// A helper program started by a test (a loopback peer, a proxy), with its
// standard output readable line by line.  The program runs under `timeout` so
// that it stops by itself even when the test dies; the object stops it when
// it goes (end of input first, then a terminate signal).
#pragma once

#include <string>
#include <vector>

namespace test {

class ChildProcess {
 public:
  // argv[0] is looked up in PATH.  `limit_seconds` bounds the program's life.
  // With `with_errors` its standard error joins its output.
  explicit ChildProcess(const std::vector<std::string>& argv, int limit_seconds = 120,
                        bool with_errors = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  // True once the program has ended by itself (`stop` still collects it).
  bool ended() const;
  // The `timeout` process the program runs under (the program is its child);
  // -1 when none is running.
  int pid() const { return pid_; }
  // The next line of the program's output without its line end; "" when none
  // came within `ms`.
  std::string read_line(int ms = 10000);
  // Writes to the program's input.
  bool write(const std::string& text);
  // Closes the program's input, waits up to `ms` for it to end, then sends a
  // terminate signal; returns its exit status (-1 when it did not end).
  int stop(int ms = 5000);

 private:
  int pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  std::string pending_;
};

// Where the project's sources are (the tests' environment names it).
std::string source_dir();
// The Debian python3 (the scripts install its packages there).
std::string python3();
// True when `program` can be found in PATH.
bool have_program(const std::string& program);
// The parent of process `pid`, read from /proc; 0 when it cannot be read.
int parent_of(int pid);

}  // namespace test
