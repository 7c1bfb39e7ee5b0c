// The local game as the user runs it, in three processes on the test's X
// display: the game server, the hall stand-in in its session mode and the
// client that the stand-in starts.  Their output lines are read against
// real-time deadlines; whatever still runs when the object goes is ended.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace test {

// Elapsed real time in milliseconds since an arbitrary start.
int64_t NowMs();

// The time a process takes for something, as it would take it on a quiet
// machine: the real time since the clock started, less the time the
// process's main thread spent waiting for a CPU (the kernel's scheduler
// statistics).  A program that sleeps, waits for a box or for an answer
// takes that time on any machine; one that only waits its turn on a loaded
// machine does not.  Read it (Sample) often while the process runs: its
// statistics go with it.
class ProcessClock {
 public:
  explicit ProcessClock(int pid);
  // Notes how long the main thread has waited for a CPU so far; false once
  // the process has ended (a zombie or gone), and the clock stops then.
  bool Sample();
  // Milliseconds from the start to now (or to the end first seen), less
  // the waits for a CPU sampled.
  int64_t ElapsedMs() const;
  int64_t CpuWaitMs() const { return (waited_ns_ - first_ns_) / 1000000; }

 private:
  int pid_;
  int64_t start_ms_;
  int64_t end_ms_ = -1;
  int64_t first_ns_ = 0, waited_ns_ = 0;
};

class LocalGameProcesses {
 public:
  // Starts the server with `server_options` and waits for its port.  With
  // `table` (a table description's text) the server and the stand-in both
  // read it, so the client's room is the server's.
  explicit LocalGameProcesses(const std::vector<std::string>& server_options,
                              const std::string& table = "");
  ~LocalGameProcesses();
  LocalGameProcesses(const LocalGameProcesses&) = delete;
  LocalGameProcesses& operator=(const LocalGameProcesses&) = delete;

  int port() const { return port_; }
  // Starts the stand-in on a hall folder of its own, which starts the client;
  // false when either did not start.  `hall_options` go to the stand-in (a
  // table file the server reads too: "--table", FILE).
  bool StartClient(const std::vector<std::string>& hall_options = {});
  int client_pid() const { return client_pid_; }
  int hall_pid() const { return hall_pid_; }
  // The client's program folder, this game's alone (with a '/'): links to
  // what the build put beside the client, and the program ini, logs and
  // settings the client and the stand-in write, which games running side
  // by side do not share.
  std::string program_folder() const { return folder_ / "program/"; }

  // The first line of the server's output (its log joined) or of the
  // stand-in's that contains `text`, read up to `ms` for; "" when none came.
  // The default bound only ends a failing run: a loaded machine is slow.
  std::string ServerLine(const std::string& text, int ms = 60000);
  std::string HallLine(const std::string& text, int ms = 60000);
  const std::vector<std::string>& server_lines() const { return server_lines_; }
  const std::vector<std::string>& hall_lines() const { return hall_lines_; }

  // The client's exit status once it ended within `ms`, for a client whose
  // stand-in is gone (it is then the test's child); nullopt while it runs.
  // With `clock`, the clock is read while the client runs.
  std::optional<int> WaitForOrphanedClient(int ms, ProcessClock* clock = nullptr);

 private:
  void ReportFailure() const;
  static std::string Find(ChildProcess& process, std::vector<std::string>& lines,
                          const std::string& text, int ms);

  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> hall_;
  TempFolder folder_;
  std::string table_file_;
  int port_ = 0;
  int client_pid_ = 0;
  int hall_pid_ = 0;
  bool client_reaped_ = false;
  std::vector<std::string> server_lines_;
  std::vector<std::string> hall_lines_;
};

}  // namespace test
