#include "platform/file_chooser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/event.h"
#include "platform/gbk.h"
#include "platform/init.h"
#include "platform/journal.h"
#include "platform/layer_reset.h"
#include "platform/log.h"
#include "platform/path_resolver.h"
#include "platform/process.h"
#include "platform/serviced_wait.h"
#include "platform/terminate_signal.h"
#include "platform/timer.h"

extern char** environ;

namespace plat {
namespace {

constexpr const char* kChooserProgram = "yad";
// A path longer than this is no answer a chooser gives.
constexpr size_t kMaxAnswerBytes = 16 << 10;

std::mutex g_chooser_mutex;
std::deque<std::optional<std::string>> g_answers;

std::optional<std::optional<std::string>> next_scripted_answer() {
  std::lock_guard<std::mutex> lock(g_chooser_mutex);
  if (g_answers.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(g_answers.front());
  g_answers.pop_front();
  return answer;
}

void journal(Hwnd owner, std::string_view folder, const std::optional<std::string>& answer) {
  JournalEntry e;
  e.kind = JournalKind::file_chooser;
  e.owner = owner;
  e.text = std::string(folder);
  e.detail = answer.value_or("");
  Journal::record(std::move(e));
}

// Where the chooser opens: the folder (when it exists) and the offered name.
std::string start_path(const FileFilter& filter, std::string_view folder) {
  std::string start;
  if (auto os = detail::os_path(folder)) {
    if (auto found = detail::find_existing(*os)) start = *found + "/";
  }
  return start + gbk::to_utf8(filter.file_name);
}

struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's standard output
};

// The chooser program as found on PATH; empty when it is nowhere.
std::string find_on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return "";
}

// The chooser dies with the program (the parent's death signal, set before it
// runs and kept across exec), so it is forked rather than spawned; between
// fork and exec the child makes only calls that are safe in a signal handler.
// It starts as from a shell: no signal blocked, none of the program's
// signals handled or ignored, standard input empty, no other descriptor.
std::optional<Child> start_chooser(const std::vector<std::string>& args) {
  const std::string program = find_on_path(kChooserProgram);
  if (program.empty()) {
    log_line("file chooser: cannot start %s (%s); answered as cancelled", kChooserProgram,
             std::strerror(ENOENT));
    return std::nullopt;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    log_line("file chooser: no pipe: %s", std::strerror(errno));
    return std::nullopt;
  }
  std::vector<std::string> argv_text;
  argv_text.push_back(kChooserProgram);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t parent = getpid();
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the program went before the line above
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGPIPE, SIGXFSZ})
      sigaction(signal_number, &default_action, nullptr);
    const int nothing = open("/dev/null", O_RDONLY);
    if (dup2(pipe_fds[1], STDOUT_FILENO) < 0 || nothing < 0 || dup2(nothing, STDIN_FILENO) < 0)
      _exit(127);
    fcntl(STDOUT_FILENO, F_SETFD, 0);  // kept across exec even where it was the pipe itself
    close_range(3, ~0u, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close(pipe_fds[1]);
  if (pid < 0) {
    close(pipe_fds[0]);
    log_line("file chooser: cannot start %s (%s); answered as cancelled", kChooserProgram,
             std::strerror(fork_error));
    return std::nullopt;
  }
  return Child{pid, pipe_fds[0]};
}

// Reads the child's output to its end and collects it; the UI thread keeps
// servicing the window system meanwhile.  The exit code, or -1.
int finish_chooser(const Child& child, std::string& output) {
  bool open = true;
  int code = -1;
  bool reaped = false;
  detail::serviced_wait(kInfinite, [&](uint32_t ms) {
    if (open) {
      pollfd p{child.out, POLLIN, 0};
      const int n = poll(&p, 1, int(ms));
      if (n > 0) {
        char buffer[4096];
        const ssize_t got = read(child.out, buffer, sizeof buffer);
        if (got > 0) {
          if (output.size() < kMaxAnswerBytes) output.append(buffer, size_t(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          open = false;
        }
      } else if (n < 0 && errno != EINTR) {
        open = false;
      }
      return false;
    }
    int status = 0;
    const pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      reaped = true;
    } else if (r < 0 && errno != EINTR) {
      reaped = true;
    } else {
      pollfd none{-1, 0, 0};
      poll(&none, 0, int(ms < 5 ? ms : 5));
    }
    return reaped;
  });
  // Cut short by a terminate signal: nobody will choose.
  if (!reaped) {
    kill(child.pid, SIGKILL);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    code = -1;
  }
  close(child.out);
  return code;
}

std::optional<std::string> run_chooser(const FileFilter& filter, std::string_view folder) {
  auto child = start_chooser(file_chooser_arguments(filter, start_path(filter, folder)));
  if (!child) return std::nullopt;
  std::string output;
  const int code = finish_chooser(*child, output);
  if (code != 0) return std::nullopt;  // cancelled or closed
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.empty() || output.find('\n') != std::string::npos ||
      output.find('\0') != std::string::npos) {
    log_line("file chooser: no single path in its answer");
    return std::nullopt;
  }
  std::string chosen = gbk::from_utf8(output);
  // A name with no GBK form would come back as another name, or none.
  if (gbk::to_utf8(chosen) != output) {
    log_line("file chooser: %s has no GBK form and cannot be opened", output.c_str());
    return std::nullopt;
  }
  return chosen;
}

}  // namespace

FileFilter FileFilter::parse(std::string_view pairs) {
  FileFilter filter;
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = 0; i < pairs.size();) {
    const size_t n = std::max<size_t>(1, gbk::char_size(pairs, i));
    if (n == 1 && pairs[i] == '|') {
      fields.push_back(field);
      field.clear();
    } else {
      field.append(pairs.substr(i, n));
    }
    i += n;
  }
  if (!field.empty()) fields.push_back(field);
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (fields[i].empty()) break;  // the closing "||"
    filter.entries.push_back({fields[i], fields[i + 1]});
  }
  return filter;
}

std::vector<std::string> file_chooser_arguments(const FileFilter& filter,
                                                const std::string& start_path_utf8) {
  std::vector<std::string> args = {"--file", "--title=" + gbk::to_utf8("打开")};
  if (!start_path_utf8.empty()) args.push_back("--filename=" + start_path_utf8);
  for (const FileFilter::Entry& e : filter.entries) {
    std::string patterns = gbk::to_utf8(e.patterns);
    for (char& c : patterns)
      if (c == ';') c = ' ';
    // The name may not hold the separator yad reads between the two.
    std::string name = gbk::to_utf8(e.name);
    for (char& c : name)
      if (c == '|') c = '/';
    args.push_back("--file-filter=" + name + " | " + patterns);
  }
  return args;
}

std::optional<std::string> choose_file_to_open(Hwnd owner, const FileFilter& filter,
                                               std::string_view folder) {
  if (!on_ui_thread()) {
    log_line("file chooser asked from another thread: cancelled");
    return std::nullopt;
  }
  // Nothing of the program's runs while the chooser is up.
  detail::ModalScope modal;
  if (detail::terminating()) {
    log_line("file chooser not shown, the program is ending");
    journal(owner, folder, std::nullopt);
    return std::nullopt;
  }
  if (auto scripted = next_scripted_answer()) {
    journal(owner, folder, *scripted);
    return *scripted;
  }
  if (!real_processes_allowed()) {
    journal(owner, folder, std::nullopt);
    return std::nullopt;
  }
  return run_chooser(filter, folder);
}

void queue_file_chooser_answer(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(g_chooser_mutex);
  g_answers.push_back(std::move(path));
}

namespace detail {
void reset_file_chooser() {
  std::lock_guard<std::mutex> lock(g_chooser_mutex);
  g_answers.clear();
}
}  // namespace detail

}  // namespace plat
