// The local game as the user runs it, in three processes on the test's X
// display: the game server, the hall stand-in in its session mode and the
// client that the stand-in starts.  Their output lines are read against
// real-time deadlines; whatever still runs when the object goes is ended.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace test {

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

  // The first line of the server's output (its log joined) or of the
  // stand-in's that contains `text`, read up to `ms` for; "" when none came.
  // The default bound only ends a failing run: a loaded machine is slow.
  std::string ServerLine(const std::string& text, int ms = 60000);
  std::string HallLine(const std::string& text, int ms = 60000);
  const std::vector<std::string>& server_lines() const { return server_lines_; }
  const std::vector<std::string>& hall_lines() const { return hall_lines_; }

  // The client's exit status once it ended within `ms`, for a client whose
  // stand-in is gone (it is then the test's child); nullopt while it runs.
  std::optional<int> WaitForOrphanedClient(int ms);

 private:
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

// Elapsed real time in milliseconds since an arbitrary start.
int64_t NowMs();

}  // namespace test
