#include "platform/sdl/sdl_message_box.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/sent_call.h"
#include "platform/serviced_wait.h"
#include "platform/terminate_signal.h"

namespace plat::sdl {
namespace {

SDL_Window* (*g_owner_window)(uint32_t) = nullptr;

// SDL draws its box in a child process: it forks, the child shows the box
// (drawn with Xlib, or zenity run when X11's box fails) and writes the answer
// back, and SDL waits for the child in waitpid().  Three fork handlers, at
// work only while the UI thread is inside SDL's box, make each such child one
// of the program's own:
// - before the fork: a pipe for the child's process id;
// - in the child, before SDL's code: it dies with the program (the parent's
//   death signal, kept across exec), a terminate or interrupt signal ends it
//   again (it would inherit the program's handler, which only notes a
//   signal), and it hands its process id to the program through the pipe;
// - in the program, before SDL's waitpid(): the UI thread watches the child
//   in slices, servicing the windows meanwhile (exposure, the mirrored wait
//   window), and ends it when a terminate signal comes (at once for a child
//   started after one).  It only watches (waitid with WNOWAIT): SDL still
//   collects the child.
struct BoxChildWatch {
  pid_t parent = 0;
  int pid_pipe[2] = {-1, -1};
};
thread_local BoxChildWatch* t_box_watch = nullptr;

void ClosePidPipe(BoxChildWatch& w) {
  for (int& fd : w.pid_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

extern "C" void BoxBeforeFork() {
  if (BoxChildWatch* w = t_box_watch) {
    ClosePidPipe(*w);
    if (::pipe2(w->pid_pipe, O_CLOEXEC) != 0) w->pid_pipe[0] = w->pid_pipe[1] = -1;
  }
}

// The child of a program with other threads: only calls that are safe in a
// signal handler.
extern "C" void BoxChildAfterFork() {
  BoxChildWatch* w = t_box_watch;
  if (!w) return;
  t_box_watch = nullptr;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != w->parent) ::_exit(1);  // the program went before the line above
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  if (w->pid_pipe[1] >= 0) {
    const pid_t self = ::getpid();
    ssize_t written = ::write(w->pid_pipe[1], &self, sizeof self);
    (void)written;
  }
  for (int fd : w->pid_pipe)
    if (fd >= 0) ::close(fd);
}

// One step of the wait for the box: the windows serviced (exposure, the
// mirrored wait window) and what other threads and processes sent to the UI
// thread's windows answered, as a modal box's loop answers them: the hall's
// records (its entry data) do not wait for the player, nor time out, while a
// box is up.  Posted messages, timers and ticks still wait for the answer.
void ServiceBoxWait() {
  detail::service_while_waiting();
  detail::run_sent_calls();
}

// The child's process id, or 0 when none comes (a failed fork: the pipe ends).
pid_t ReadBoxChild(int fd) {
  pid_t pid = 0;
  size_t got = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, int(detail::kServicedSliceMs));
    if (n > 0) {
      const ssize_t r = ::read(fd, reinterpret_cast<char*>(&pid) + got, sizeof pid - got);
      if (r > 0) {
        got += size_t(r);
        if (got == sizeof pid) return pid;
        continue;
      }
      if (r == 0 || (errno != EINTR && errno != EAGAIN)) return 0;
    } else if (n < 0 && errno != EINTR) {
      return 0;
    }
    ServiceBoxWait();
  }
}

// Until the child has ended (left for SDL to collect).
void WatchBoxChild(pid_t child) {
  bool ended_by_signal = false;
  for (;;) {
    siginfo_t info{};
    const int r = ::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || info.si_pid == child) return;
    if (!ended_by_signal && detail::terminating()) {
      ::kill(child, SIGTERM);
      ended_by_signal = true;
    }
    ServiceBoxWait();
    ::poll(nullptr, 0, int(detail::kServicedSliceMs));  // a signal ends it early
  }
}

extern "C" void BoxParentAfterFork() {
  BoxChildWatch* w = t_box_watch;
  if (!w || w->pid_pipe[0] < 0) return;
  ::close(w->pid_pipe[1]);
  w->pid_pipe[1] = -1;
  const pid_t child = ReadBoxChild(w->pid_pipe[0]);
  ClosePidPipe(*w);
  if (child > 0) WatchBoxChild(child);
}

// Shows the box with the fork handlers at work.
int ShowWatchedBox(const SDL_MessageBoxData& data, int& answer) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    ::pthread_atfork(BoxBeforeFork, BoxParentAfterFork, BoxChildAfterFork);
  });
  BoxChildWatch watch;
  watch.parent = ::getpid();
  t_box_watch = &watch;
  const int result = SDL_ShowMessageBox(&data, &answer);
  t_box_watch = nullptr;
  ClosePidPipe(watch);
  return result;
}

// The texts are UTF-8 whatever the program's literals are.
const char* Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Button {
  int answer;
  const char8_t* text;
};

std::vector<Button> ButtonsOf(Buttons b) {
  const Button ok{answer_ok, u8"确定"}, cancel{answer_cancel, u8"取消"};
  const Button yes{answer_yes, u8"是"}, no{answer_no, u8"否"};
  switch (b) {
    case Buttons::ok: return {ok};
    case Buttons::ok_cancel: return {ok, cancel};
    case Buttons::yes_no: return {yes, no};
    case Buttons::yes_no_cancel: return {yes, no, cancel};
  }
  return {ok};
}

Uint32 IconFlags(Icon icon) {
  switch (icon) {
    case Icon::stop: return SDL_MESSAGEBOX_ERROR;
    case Icon::warning: return SDL_MESSAGEBOX_WARNING;
    case Icon::question:
    case Icon::information: return SDL_MESSAGEBOX_INFORMATION;
    case Icon::none: break;
  }
  return 0;
}

// Blocks the UI thread until answered: nothing of the program's runs, but
// its windows are still shown again when exposed.
int ShowBox(const MessageBoxRequest& r) {
  const int fallback = default_answer(r.buttons, r.default_button);
  const std::vector<Button> set = ButtonsOf(r.buttons);
  const size_t chosen = r.default_button >= 0 && size_t(r.default_button) < set.size()
                            ? size_t(r.default_button) : 0;
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < set.size(); ++i) {
    Uint32 flags = 0;
    if (i == chosen) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape answers cancel where there is one, and closes a lone OK box.
    if (set[i].answer == answer_cancel || set.size() == 1)
      flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back({flags, set[i].answer, Utf8(set[i].text)});
  }
  const std::string text = gbk::to_utf8(r.text);
  const std::string caption = gbk::to_utf8(r.caption);
  SDL_MessageBoxData data{};
  data.flags = IconFlags(r.icon);
#if SDL_VERSION_ATLEAST(2, 0, 12)
  data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
#endif
  data.window = g_owner_window ? g_owner_window(r.owner) : nullptr;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = int(buttons.size());
  data.buttons = buttons.data();
  int answer = 0;
  if (ShowWatchedBox(data, answer) != 0) {
    if (detail::terminating()) {
      log_line("message box taken down, the program is ending");
    } else {
      log_line("SDL_ShowMessageBox failed (%s): answered by default", SDL_GetError());
    }
    return fallback;
  }
  if (answer > 0) return answer;
  // Closed by the window manager without a button: as Escape would.
  for (const Button& b : set)
    if (b.answer == answer_cancel) return answer_cancel;
  return set.size() == 1 ? answer_ok : fallback;
}

struct SdlClipboard final : detail::ClipboardBackend {
  bool set_utf8(const std::string& text) override {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    log_line("SDL_SetClipboardText failed: %s", SDL_GetError());
    return false;
  }
  std::optional<std::string> get_utf8() override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out = text;
    SDL_free(text);
    return out;
  }
};

SdlClipboard g_clipboard;

}  // namespace

void install_message_box(SDL_Window* (*owner_window)(uint32_t hwnd)) {
  g_owner_window = owner_window;
  set_message_box_shower(&ShowBox);
}

void install_clipboard() { detail::set_clipboard_backend(&g_clipboard); }

void remove_dialogs() {
  set_message_box_shower(nullptr);
  detail::set_clipboard_backend(nullptr);
  g_owner_window = nullptr;
}

}  // namespace plat::sdl
