/*
 * Runs a program with its input and output on pipes, and offers small helpers for finding
 * programs, sources and parent processes. The constructor starts the program under `timeout`;
 * read_line and write then talk to it through the two pipe ends kept here. ended looks without
 * collecting the exit status, so that stop can still fetch it. After stop the pid and both
 * descriptors are -1, and later calls answer as if there were no child.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, int limit_seconds,
                           bool with_errors) {
  std::vector<std::string> full = {"timeout", "-s", "KILL", std::to_string(limit_seconds)};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  // These pointers lead into the strings of full, which must not change until the spawn is done.
  for (auto& a : full) args.push_back(a.data());
  args.push_back(nullptr);

  int in_pipe[2], out_pipe[2];
  // Close-on-exec keeps the child from inheriting spare pipe ends. If it held the write end of its
  // own input, it would never see that input end. The copies made by dup2 below do not carry the
  // flag.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  if (with_errors) posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "timeout", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  // While this side held the write end, reading would never reach the end of the output.
  close(out_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    return;
  }
  pid_ = pid;
  in_fd_ = in_pipe[1];
  out_fd_ = out_pipe[0];
}

ChildProcess::~ChildProcess() { stop(2000); }

// Bytes after the newline wait in pending_ for the next call. The limit ms applies to each wait
// for more bytes, not to the whole line. Timeout, end of output and a blank line all give "".
std::string ChildProcess::read_line(int ms) {
  for (;;) {
    const size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (out_fd_ < 0) return "";
    pollfd p{out_fd_, POLLIN, 0};
    const int n = poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    char buf[4096];
    const ssize_t got = read(out_fd_, buf, sizeof buf);
    if (got <= 0) return "";
    pending_.append(buf, size_t(got));
  }
}

bool ChildProcess::write(const std::string& text) {
  if (in_fd_ < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(in_fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool ChildProcess::ended() const {
  if (pid_ <= 0) return true;
  siginfo_t info{};
  // WNOWAIT: looked at, not collected.
  return waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

int ChildProcess::stop(int ms) {
  if (pid_ <= 0) return -1;
  // Closing the input first lets a program that reads to its end finish by itself.
  if (in_fd_ >= 0) close(in_fd_);
  in_fd_ = -1;
  int status = 0;
  bool ended = false;
  // Looks every 10 ms, the first time at once, so ms 0 still gives one look.
  for (int waited = 0; waited <= ms; waited += 10) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended = true;
      break;
    }
    usleep(10000);
  }
  if (!ended) {
    kill(pid_, SIGTERM);  // `timeout` passes it on to the program
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
  // An exit code is given only for a child that ended by itself in time; a forced end gives -1.
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string source_dir() {
  const char* dir = std::getenv("TAVREL_SOURCE_DIR");
  return dir ? std::string(dir) + "/" : std::string("./");
}

std::string python3() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool have_program(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all = path;
  size_t start = 0;
  // For "/bin:/usr/bin" (13 characters) start goes 0, 5, 14, and 14 ends the loop.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const std::string candidate = all.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

int parent_of(int pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  // "pid (name) state ppid ...": the name may hold spaces and brackets.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 4 >= stat.size()) return 0;
  // From the bracket it is four characters to the parent's id: in "7 (a b) S 42" they are ") S ",
  // and atoi reads 42.
  return std::atoi(stat.c_str() + name_end + 4);
}

}  // namespace test
