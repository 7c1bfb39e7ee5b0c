// tavrel_hall: a stand-in for the game hall, for tests and for trying the
// client by hand.  It publishes the hall's frame class on the bus and prints
// "hall <handle>".  It runs one of two ways.
//
// tavrel_hall --session --port N [--table FILE] [--folder DIR]
//             [--client PROGRAM] [--user ID] [--title TEXT]
//             [--relaunch-wait MS]
//   plays the hall of a local game: the game server's table (its description
//   file, or the server's default table) seen by user ID (default: the user of
//   chair 0).  It prepares a hall folder of its own under DIR (default: the
//   data folder's "session/"), starts the client (default:
//   the "tavrel" beside the tools folder) with its own config and data folders
//   and a '|' line pointing at the game server on 127.0.0.1 port N, answers
//   0x9105 (or 0x9118) with the entry data of the server's table and every
//   web-sign request, prints each status record, and ends with the client,
//   with its exit code.  A client that ended without a status record but
//   left a new process of the client's program running (it lost its
//   connection and started itself again) is followed: the hall waits MS
//   (default 20000) for the new one to announce itself, and as long as it
//   still runs.  It serves the client's web pages (资讯, adverts,
//   商城, 帮助) on 127.0.0.1 and names that server as the room's web host and
//   in the host list.  Its lines: "pages <资讯 page URL>", "folder <hall
//   folder>", "line <command line>", "spawned <pid>", "post 0x<msg> <w> <l>", "sent entry <bytes>
//   <answer>", "sent sign <answer>", "status ...", "client exit <code>".
//
// tavrel_hall (no arguments) runs a script read line by line from standard
// input while it keeps answering the bus:
//   spawn <program> <line>            start the client with the '|' line as its
//                                     one argument; field 3 becomes our handle
//   expect post <msg> within <ms>     wait for a message (posted or sent)
//   expect copydata <kind> within <ms>
//   copydata <kind> @<file> [within <ms>]   send the file's bytes, enciphered
//                                     (kinds 2 and 5 go plain), to the client
//   post <msg> [<w> [<l>]]            post to the client
//   answer <n>                        what copy-data to the hall answers (1)
//   user <id>                         the user id of sign answers
//   answer-sign <text>                answer the last web-sign request (0x910C)
//                                     with copy-data 14 to the window in its
//                                     wParam, echoing its token
//   sleep <ms>                        stop answering for a while (prints
//                                     "sleeping <ms>" first, "slept <ms>" after)
//   hold                              stop answering until the next line,
//                                     "release" (prints "holding", "released")
//   forward <window> [within <ms>]    from now on, while it handles copy-data,
//                                     send it on (same kind and bytes) to
//                                     <window>, wait and answer with that
//                                     answer (-1 for none); prints "forwarded
//                                     <kind> <answer>" or "failed forward
//                                     <kind>"; window 0 ends forwarding
//   die                               end at once by SIGKILL, leaving the bus
//                                     files behind as a crash does
//   wait-exit [within <ms>]           wait for the spawned client to end
//
// The client is the window named by the last 0x9105 or 0x9118 post.  Every
// message the hall gets is printed as one line: "post 0x<msg> <w> <l>" or
// "copydata <kind> <from> <size> <hex bytes, deciphered>"; each command
// answers with a line of its own ("expected ...", "missed ...", "sent ...",
// "failed ...", "error ...").  The hall ends when its input ends.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "shell/hall_cipher.h"
#include "shell/hall_messages.h"
#include "tools/hall_stub/hall_session.h"
#include "tools/hall_stub/session_pages.h"

namespace {

constexpr uint32_t kGameStart = 0x9105;
constexpr uint32_t kMatchStart = 0x9118;
constexpr uint32_t kWebSign = 0x910C;
constexpr uint32_t kHallShowUser = 0x9108;   // the client asks for a user's card
constexpr uint32_t kCopyUserClicked = 7;     // the user's record, as a hall click sends it
constexpr uint32_t kSignAnswerKind = 14;
constexpr uint32_t kCopyDataTimeoutMs = 5000;
// How long a session's client may take to answer what the hall sends it (its
// entry, a sign answer, a user's card): a client starting on a loaded machine
// may run its loop only seconds after it asked.  The wait ends at once when
// the client ends.
constexpr uint32_t kClientAnswerMs = 60000;
// How long a session waits for a client that ended without a word to come
// back (it lost its connection and starts itself again).
constexpr uint32_t kRelaunchWaitMs = 20000;
constexpr uint32_t kRelaunchStartMs = 180000;
// How long a status record the client sent as it ended may take to arrive
// once its end was seen.
constexpr uint32_t kLateRecordMs = 500;
constexpr uint32_t kScriptWake = plat::msg::app + 1;  // a thread message: a line waits
constexpr uint32_t kClientEndedWake = plat::msg::app + 2;  // a thread message: the client ended
constexpr size_t kSignTextSize = 260;

// One write a line: a page opener's thread says its lines too.
void say(const std::string& line) {
  const std::string whole = line + '\n';
  std::fwrite(whole.data(), 1, whole.size(), stdout);
  std::fflush(stdout);
}

std::string hex_message(uint32_t id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", id);
  return buf;
}

std::string hex_bytes(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The status record travels plain; every other record is enciphered.
bool plain_kind(uint32_t kind) { return kind == 2 || kind == 5; }

std::optional<uint32_t> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (*end != '\0' || v < INT32_MIN || v > UINT32_MAX) return std::nullopt;
  return uint32_t(v);
}

// Whether a client of this process still runs: in a session the hall is the
// reaper of its clients, so a client that started itself again (and whose
// parent, the client before it, has ended) is its child.  Only a child
// running `program` (a path with every link resolved) is a client: whatever
// else a client leaves behind (a browser it opened) comes here too.  The
// children that have ended are collected here; those the hall started
// itself (the client, page openers) are collected by the platform.
bool HasLiveClient(const std::filesystem::path& program) {
  bool live = false;
  std::error_code error;
  for (const std::filesystem::directory_entry& task :
       std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    for (int pid = 0; children >> pid;) {
      int status = 0;
      // The platform's own children (a page opener it watches) are its to
      // collect; the others came here when their parents ended.
      if (!plat::is_reaped_here(pid) && ::waitpid(pid, &status, WNOHANG) != 0) continue;
      std::error_code unreadable;
      const std::filesystem::path exe =
          std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", unreadable);
      if (!unreadable && exe == program) live = true;
    }
  }
  return live;
}

// Lines of standard input, read by a thread of their own.
class ScriptReader {
 public:
  explicit ScriptReader(plat::ThreadId main) {
    thread_ = plat::Thread::start("script", [this, main] {
      char* line = nullptr;
      size_t cap = 0;
      ssize_t n;
      while ((n = getline(&line, &cap, stdin)) >= 0) {
        std::string text(line, size_t(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        push(std::move(text), false);
        plat::post_thread_message(main, kScriptWake, 0, 0);
      }
      std::free(line);
      push({}, true);
      plat::post_thread_message(main, kScriptWake, 0, 0);
      return 0u;
    });
  }
  // The hall ends once its input ended: the reader has returned then.
  ~ScriptReader() { thread_->join(); }
  // The next line; nullopt when none waits.  `ended` once input ended.
  std::optional<std::string> next(bool& ended) {
    std::lock_guard lock(mutex_);
    ended = ended_ && lines_.empty();
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

 private:
  void push(std::string line, bool end) {
    std::lock_guard lock(mutex_);
    if (end)
      ended_ = true;
    else
      lines_.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::deque<std::string> lines_;
  bool ended_ = false;
  std::unique_ptr<plat::Thread> thread_;
};

// The web address of a text the client hands the hall to open (copy-data
// kCopyText, kind "open"), deciphered; nullopt for anything else.
std::optional<std::string> PageToOpen(uint32_t kind, const std::optional<std::vector<uint8_t>>& plain) {
  if (kind != kCopyText || !plain || plain->size() < sizeof(HallTextMessage)) return std::nullopt;
  HallTextMessage text{};
  std::memcpy(&text, plain->data(), sizeof text);
  if (text.kind != int32_t(kHallTextOpenUrl)) return std::nullopt;
  text.text[sizeof text.text - 1] = '\0';
  return SessionPageAddress(text.text);
}

// What the hall answers by itself in a session.
struct Session {
  game_server::TableDescription table;
  SessionSeat seat;
  std::string title;
  std::string web_host = kSessionServerAddress;  // where its pages are served
};

class Hall : public plat::WindowProc {
 public:
  bool open() {
    plat::WindowParams p;
    p.kind = plat::WindowKind::message_only;
    p.title = "hall";
    self_ = plat::create_window(plat::WindowClass{"RaziZuduFrame"}, p, this);
    return self_ != 0 && plat::publish_class(self_, "RaziZuduFrame");
  }
  plat::Hwnd self() const { return self_; }
  void set_script(ScriptReader* script) { script_ = script; }

  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
    if (id == plat::msg::copy_data) {
      const auto* data = reinterpret_cast<const plat::CopyData*>(l);
      std::span<const uint8_t> bytes(data->bytes, data->size);
      std::optional<std::vector<uint8_t>> plain;
      if (!plain_kind(data->kind)) plain = DecipherHallRecord(bytes);
      // Printed once the answer is on its way: a reader of our output may be
      // the sender, waiting for the answer before it reads.
      if (session_ && plain_kind(data->kind)) {
        later_.push_back(DescribeStatusRecord(data->kind, bytes));
        status_seen_ = true;
      } else if (const std::optional<std::string> url =
                     session_ ? PageToOpen(data->kind, plain) : std::nullopt) {
        // A page the client hands the hall (商城, 投诉): the desktop's browser
        // opens it, as the hall would.
        later_.push_back("open " + *url);
        pages_due_.emplace_back(*url, plat::Hwnd(w));
      } else
        later_.push_back("copydata " + std::to_string(data->kind) + " " + std::to_string(w) +
                         " " + std::to_string(data->size) + " " +
                         hex_bytes(plain ? *plain : bytes));
      got_.push_back({true, data->kind});
      if (forward_to_) {
        auto answer = plat::send_copy_data(forward_to_, self_, data->kind, bytes, forward_ms_);
        later_.push_back(answer ? "forwarded " + std::to_string(data->kind) + " " +
                                      std::to_string(*answer)
                                : "failed forward " + std::to_string(data->kind));
        return answer.value_or(-1);
      }
      return copy_answer_;
    }
    if (id < plat::msg::user) return 0;  // our own window's create, size and destroy
    say("post " + hex_message(id) + " " + std::to_string(w) + " " + std::to_string(l));
    if (id == kGameStart || id == kMatchStart) {
      client_ = plat::Hwnd(w);
      ++starts_;
    }
    if (id == kMatchStart) user_id_ = uint32_t(l);
    if (id == kWebSign) sign_ = {plat::Hwnd(w), uint32_t(l)};
    if (session_ && (id == kGameStart || id == kMatchStart)) entry_due_ = id;
    if (session_ && id == kWebSign) sign_due_ = true;
    if (session_ && id == kHallShowUser) show_user_due_ = {plat::Hwnd(w), int32_t(l)};
    got_.push_back({false, id});
    return 0;
  }

  // ---- session ------------------------------------------------------------
  void start_session(Session* session) {
    session_ = session;
    user_id_ = session->seat.userId;
  }
  bool spawn_client(const std::string& program, const std::string& line) {
    std::error_code error;
    client_program_ = std::filesystem::canonical(program, error);
    child_ = plat::spawn(program, {line});
    say(child_ ? "spawned " + std::to_string(*child_) : "failed spawn " + program);
    if (!child_) return false;
    // The client's end wakes the session's loop: no look in turns for it.
    child_ended_ = std::make_shared<ChildEnd>();
    child_watch_ = plat::watch_exit(*child_, [end = child_ended_,
                                              main = plat::current_thread_id()](int code) {
      {
        std::lock_guard lock(end->mutex);
        end->code = code;
      }
      plat::post_thread_message(main, kClientEndedWake, 0, 0);
    });
    return true;
  }
  // Sends what the client asked for since the last call; the client's exit
  // code once it ended.
  std::optional<int> serve_session() {
    if (entry_due_) {
      const bool match = entry_due_ == kMatchStart;
      entry_due_ = 0;
      const std::vector<uint8_t> entry =
          match ? BuildSessionMatchEntry(session_->table, session_->seat, session_->title,
                                         session_->web_host)
                : BuildSessionGameEntry(session_->table, session_->web_host);
      auto answer = plat::send_copy_data(client_, self_, 1, EncipherHallRecord(entry),
                                         kClientAnswerMs);
      say(answer ? "sent entry " + std::to_string(entry.size()) + " " + std::to_string(*answer)
                 : "failed entry");
    }
    if (sign_due_) {
      sign_due_ = false;
      answer_sign("local", kClientAnswerMs);
    }
    if (show_user_due_) {
      // The hall's card of a user is the client's own detail board here.
      const auto [to, user] = *show_user_due_;
      show_user_due_.reset();
      const std::vector<uint8_t> record = BuildSessionUserRecord(session_->table, user);
      if (record.empty()) {
        say("no user " + std::to_string(user));
      } else {
        auto answer = plat::send_copy_data(to, self_, kCopyUserClicked,
                                           EncipherHallRecord(record), kClientAnswerMs);
        say(answer ? "sent user " + std::to_string(user) : "failed user " + std::to_string(user));
      }
    }
    if (child_) {
      if (!child_watch_) return plat::wait_for_exit(*child_, 0);
      std::lock_guard lock(child_ended_->mutex);
      return child_ended_->code;
    }
    // A client that started itself again is followed by its window.
    return client_ && plat::is_window(client_) ? std::nullopt : std::optional<int>(0);
  }

  // The client ended without a word to its hall: one that lost its
  // connection starts itself again and asks for its entry.  True when a new
  // client asked within `ms` (its entry goes at the next serve_session).
  // The new client may have asked (and had its entry) before the end of the
  // one before it was seen here: on a loaded machine it starts while this
  // process waits its turn.  A client starts the new one before it ends, so
  // when its end is seen here the new one runs as this hall's child (the
  // hall being its reaper): a client that left none ended by itself and is
  // not waited for, nor is one ended by a signal (`code` 128 + the signal).
  // The new client is waited for as long as it runs, up to
  // kRelaunchStartMs, as a slow start is no failed one.  A status record
  // that comes meanwhile (sent as the client ended, it may be handled here
  // after its end was seen) ends the wait.
  bool await_relaunch(uint32_t ms, int code) {
    // The record a client sends as it ends may still be on its way through
    // the bus when its end is seen here: what our own client left in the
    // bus is read to its end (the bus answers when), then run.  One that
    // started itself again is no child of ours: its record is looked for a
    // little longer.
    if (child_) {
      for (const plat::Deadline longest{kClientAnswerMs};
           !status_seen_ && !plat::bus_heard_all_from(*child_) && !longest.passed();) {
        plat::wait_message(2);
        drain();
      }
      drain();
    }
    for (const plat::Deadline late{kLateRecordMs};
         !child_ && code <= 128 && !status_seen_ && !late.passed();) {
      plat::wait_message(20);
      drain();
    }
    if (status_seen_) return false;
    child_.reset();
    child_watch_.reset();
    ++clients_ended_;
    if (starts_ > clients_ended_) return true;
    client_ = 0;
    if (code > 128 || !HasLiveClient(client_program_)) return false;
    const plat::Deadline deadline{ms};
    const plat::Deadline longest{kRelaunchStartMs};
    for (;;) {
      plat::wait_message(100);
      drain();
      if (starts_ > clients_ended_ && client_) return true;
      if (status_seen_) return false;
      if (deadline.remaining_ms() > 0 && HasLiveClient(client_program_)) continue;
      if (longest.remaining_ms() == 0 || !HasLiveClient(client_program_)) return false;
    }
  }

  // One script line; false ends the hall.
  void run(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    const std::string rest = line.size() > verb.size() ? trim(line.substr(verb.size())) : "";
    if (verb.empty() || verb[0] == '#') return;
    if (verb == "spawn" && !args.empty()) return spawn(args[0], trim(rest.substr(args[0].size())));
    if (verb == "expect" && args.size() == 4 && args[2] == "within") return expect(args);
    if (verb == "copydata" && (args.size() == 2 || (args.size() == 4 && args[2] == "within")))
      return copydata(args);
    if (verb == "post" && !args.empty() && args.size() <= 3) return post(args);
    if (verb == "answer" && args.size() == 1 && number(args[0])) {
      copy_answer_ = int32_t(*number(args[0]));
      return say("ok answer");
    }
    if (verb == "user" && args.size() == 1 && number(args[0])) {
      user_id_ = *number(args[0]);
      return say("ok user");
    }
    if (verb == "answer-sign") return answer_sign(rest);
    if (verb == "sleep" && args.size() == 1 && number(args[0])) {
      say("sleeping " + args[0]);
      plat::Deadline until(*number(args[0]));
      while (!until.passed()) ::usleep(1000 * std::min<uint32_t>(until.remaining_ms(), 50));
      return say("slept " + args[0]);
    }
    if (verb == "hold" && args.empty()) {
      say("holding");
      for (bool ended = false; !ended;) {
        if (auto next = script_ ? script_->next(ended) : std::nullopt) {
          if (*next == "release") break;
          say("error " + *next);
        }
        ::usleep(1000);
      }
      return say("released");
    }
    if (verb == "forward" && (args.size() == 1 || (args.size() == 3 && args[1] == "within")) &&
        number(args[0])) {
      forward_to_ = *number(args[0]);
      forward_ms_ = args.size() == 3 ? number(args[2]).value_or(0) : kCopyDataTimeoutMs;
      return say("ok forward");
    }
    if (verb == "die") {
      std::fflush(stdout);
      ::raise(SIGKILL);
    }
    if (verb == "wait-exit" && (args.empty() || (args.size() == 2 && args[0] == "within")))
      return wait_exit(args.empty() ? 10000 : number(args[1]).value_or(0));
    say("error " + line);
  }

  // Handles what waits for the hall: sent messages, posts.
  void drain() {
    plat::Msg m;
    for (;;) {
      const bool got = plat::peek_message(m);  // runs sent messages first
      for (const std::string& line : later_) say(line);
      later_.clear();
      // Opened once said: the opener's own line comes after.
      for (const auto& [url, client] : pages_due_) OpenPage(url, client);
      pages_due_.clear();
      if (!got) return;
      if (m.hwnd) plat::dispatch_message(m);
    }
  }

 private:
  struct Got {
    bool copy;
    uint32_t id;  // message, or copy-data kind
  };

  static std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  }

  // The desktop's opener, watched to its end however long it takes (it may
  // take seconds to fail): a page it cannot open (no browser) is told to the
  // client that asked (kHallPageNotOpened, no address in it), which says so
  // in its chat as for a page it opens itself.
  void OpenPage(const std::string& url, plat::Hwnd client) {
    auto watch = plat::open_with_default_handler_watched(url, [url, client](bool opened) {
      if (opened) return;
      say("not opened " + url);
      if (client) plat::post_message(client, kHallPageNotOpened, 0, 1);
    });
    if (watch) openers_.push_back(std::move(watch));
  }

  // Pumps until `done` or the time is up.
  bool wait_until(const std::function<bool()>& done, uint32_t ms) {
    plat::Deadline until(ms);
    for (;;) {
      drain();
      if (done()) return true;
      if (until.passed()) return false;
      plat::wait_message(std::min<uint32_t>(until.remaining_ms(), 20));  // `done` may not be a message
    }
  }

  void spawn(const std::string& program, const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line + "|") {
      if (c == '|') {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    if (line.empty()) fields.clear();
    while (fields.size() < 4) fields.push_back("0");
    fields[3] = std::to_string(self_);
    if (fields.size() > 5) user_id_ = number(fields[5]).value_or(user_id_);
    std::string joined;
    for (size_t i = 0; i < fields.size(); ++i) joined += (i ? "|" : "") + fields[i];
    child_ = plat::spawn(program, {joined});
    say(child_ ? "spawned " + std::to_string(*child_) : "failed spawn");
  }

  void expect(const std::vector<std::string>& args) {
    const bool copy = args[0] == "copydata";
    auto id = number(args[1]);
    auto ms = number(args[3]);
    if ((!copy && args[0] != "post") || !id || !ms) return say("error expect");
    const std::string what = args[0] + " " + (copy ? args[1] : hex_message(*id));
    auto match = [&] {
      for (auto it = got_.begin(); it != got_.end(); ++it)
        if (it->copy == copy && it->id == *id) {
          got_.erase(it);
          return true;
        }
      return false;
    };
    say((wait_until(match, *ms) ? "expected " : "missed ") + what);
  }

  void copydata(const std::vector<std::string>& args) {
    auto kind = number(args[0]);
    const uint32_t ms = args.size() == 4 ? number(args[3]).value_or(0) : kCopyDataTimeoutMs;
    if (!kind || args[1].size() < 2 || args[1][0] != '@') return say("error copydata");
    auto bytes = plat::fs::read_file(args[1].substr(1));
    if (!bytes) return say("error cannot read " + args[1].substr(1));
    std::vector<uint8_t> record = plain_kind(*kind) ? *bytes : EncipherHallRecord(*bytes);
    auto answer = plat::send_copy_data(client_, self_, *kind, record, ms);
    say(answer ? "sent copydata " + args[0] + " " + std::to_string(*answer)
               : "failed copydata " + args[0]);
  }

  void post(const std::vector<std::string>& args) {
    auto id = number(args[0]);
    auto w = args.size() > 1 ? number(args[1]) : std::optional<uint32_t>(0);
    auto l = args.size() > 2 ? number(args[2]) : std::optional<uint32_t>(0);
    if (!id || !w || !l) return say("error post");
    const bool ok = plat::post_message(client_, *id, *w, *l);
    say((ok ? "sent post " : "failed post ") + hex_message(*id));
  }

  // The answer record: user id, a word not read, the text (260 bytes with
  // its NUL), the request's token.
  void answer_sign(const std::string& text, uint32_t ms = kCopyDataTimeoutMs) {
    if (!sign_) return say("error no sign request");
    std::vector<uint8_t> record(4 + 4 + kSignTextSize + 4, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) record[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, user_id_);
    std::copy_n(text.begin(), std::min(text.size(), kSignTextSize - 1), record.begin() + 8);
    put32(8 + kSignTextSize, sign_->second);
    auto answer = plat::send_copy_data(sign_->first, self_, kSignAnswerKind,
                                       EncipherHallRecord(record), ms);
    say(answer ? "sent sign " + std::to_string(*answer) : "failed sign");
  }

  void wait_exit(uint32_t ms) {
    if (!child_) return say("error nothing spawned");
    std::optional<int> code;
    wait_until([&] { return (code = plat::wait_for_exit(*child_, 0)).has_value(); }, ms);
    if (!code) code = plat::wait_for_exit(*child_, 0);
    say(code ? "exit " + std::to_string(*code) : "failed wait-exit");
  }

  plat::Hwnd self_ = 0;
  plat::Hwnd client_ = 0;
  uint32_t user_id_ = 0;
  intptr_t copy_answer_ = 1;
  plat::Hwnd forward_to_ = 0;  // where copy-data goes on to
  uint32_t forward_ms_ = kCopyDataTimeoutMs;
  ScriptReader* script_ = nullptr;  // for "hold"
  std::optional<std::pair<plat::Hwnd, uint32_t>> sign_;
  std::deque<Got> got_;
  std::vector<std::string> later_;
  std::vector<std::pair<std::string, plat::Hwnd>> pages_due_;  // to open, for a client
  std::vector<std::unique_ptr<plat::ExitWatch>> openers_;     // the pages being opened
  std::optional<plat::Pid> child_;
  struct ChildEnd {
    std::mutex mutex;
    std::optional<int> code;
  };
  std::shared_ptr<ChildEnd> child_ended_;       // told by the reaper
  std::unique_ptr<plat::ExitWatch> child_watch_;  // a session's client
  std::filesystem::path client_program_;  // what a session's clients run
  Session* session_ = nullptr;
  uint32_t entry_due_ = 0;  // 0x9105 or 0x9118 not answered yet
  bool sign_due_ = false;
  std::optional<std::pair<plat::Hwnd, int32_t>> show_user_due_;  // 0x9108: window, user
  bool status_seen_ = false;  // the client told its hall it leaves
  size_t starts_ = 0;          // clients that announced themselves
  size_t clients_ended_ = 0;   // clients whose end was seen
};

struct SessionOptions {
  std::string folder;
  std::string client;
  std::string table;
  int32_t user = -1;
  long port = -1;
  std::string title = "Tavrel";
  uint32_t relaunch_wait_ms = kRelaunchWaitMs;
};

std::optional<SessionOptions> ParseSessionOptions(int argc, char** argv) {
  SessionOptions o;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (arg == "--folder") {
      o.folder = value;
    } else if (arg == "--client") {
      o.client = value;
    } else if (arg == "--table") {
      o.table = value;
    } else if (arg == "--title") {
      o.title = value;
    } else if (arg == "--user" && number(value)) {
      o.user = int32_t(*number(value));
    } else if (arg == "--port" && number(value)) {
      o.port = long(*number(value));
    } else if (arg == "--relaunch-wait" && number(value)) {
      o.relaunch_wait_ms = *number(value);
    } else {
      return std::nullopt;
    }
  }
  if (o.port <= 0 || o.port > 65535) return std::nullopt;
  return o;
}

int RunSession(Hall& hall, const SessionOptions& options) {
  Session session;
  session.table = game_server::DefaultTableDescription();
  std::string error;
  if (!options.table.empty() &&
      !game_server::LoadTableDescription(options.table, session.table, error)) {
    say("error " + error);
    return 2;
  }
  session.title = options.title;
  const int32_t user = options.user >= 0 ? options.user : session.table.seats[0].userId;
  auto seat = FindSessionSeat(session.table, user);
  if (!seat) {
    say("error user " + std::to_string(user) + " has no place at the server's table");
    return 2;
  }
  session.seat = *seat;

  // The web pages the client's panels ask for; the room names their server.
  const auto pages = SessionPageServer::Start(kSessionGameKind);
  std::vector<std::string> web_hosts;
  if (pages) {
    session.web_host = pages->host();
    web_hosts = {pages->host(), "localhost:" + std::to_string(pages->port())};
    say("pages http://" + pages->host() + SessionNewsPath(kSessionGameKind));
  } else {
    say("error no page server");
  }

  const SessionFolders folders = MakeSessionFolders(
      options.folder.empty() ? plat::folders().data + "session/" : options.folder);
  std::string failed;
  // The hall's program as the shared ini names it: this file, wherever
  // TAVREL_PROGRAM_DIR (the client's program folder) points.
  std::error_code unreadable;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", unreadable);
  if (!PrepareSessionFolders(folders, self, &failed, web_hosts)) {
    say("error cannot write " + failed);
    return 1;
  }
  say("folder " + folders.hall);

  // The client keeps its settings and shared ini in the session's folders.
  ::setenv("TAVREL_CONFIG_DIR", folders.config.c_str(), 1);
  ::setenv("TAVREL_DATA_DIR", folders.data.c_str(), 1);
  const std::string line =
      BuildSessionCommandLine(*seat, hall.self(), options.title, uint16_t(options.port));
  say("line " + line);
  const std::string client =
      options.client.empty() ? plat::folders().program + "../tavrel" : options.client;
  if (pages) {
    // The client's program ini (in its program folder) names the session's
    // 商城 and 帮助 pages.
    const char* program_dir = std::getenv("TAVREL_PROGRAM_DIR");
    std::string folder = program_dir && *program_dir ? program_dir
                                                     : client.substr(0, client.rfind('/') + 1);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string ini = folder + kSessionClientIni;
    say(NameSessionPages(ini, pages->host()) ? "pages named in " + ini
                                             : "error cannot write " + ini);
  }
  // A client that starts itself again is the child of the client before it,
  // which ends: it comes to the hall (await_relaunch follows it).
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  hall.start_session(&session);
  if (!hall.spawn_client(client, line)) return 1;
  for (;;) {
    hall.drain();
    if (auto code = hall.serve_session()) {
      if (hall.await_relaunch(options.relaunch_wait_ms, *code)) {
        say("client relaunched");
        continue;
      }
      hall.drain();
      say("client exit " + std::to_string(*code));
      return *code;
    }
    plat::wait_message(100);  // the client's end is no message
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool session = argc > 1 && std::string_view(argv[1]) == "--session";
  std::optional<SessionOptions> session_options;
  if (session) session_options = ParseSessionOptions(argc, argv);
  if ((session && !session_options) || (!session && argc > 1)) {
    std::fprintf(stderr,
                 "usage: tavrel_hall                 (a script on standard input)\n"
                 "       tavrel_hall --session --port N [--table FILE] [--folder DIR]\n"
                 "                   [--client PROGRAM] [--user ID] [--title TEXT]\n"
                 "                   [--relaunch-wait MS]\n");
    return 2;
  }
  plat::InitOptions options;
  options.backend = plat::Backend::headless;
  if (!plat::init(options)) return 1;
  plat::allow_real_processes(true);
  Hall hall;
  if (!hall.open()) {
    say("error cannot publish the hall's window");
    return 1;
  }
  say("hall " + std::to_string(hall.self()));
  if (session) {
    const int code = RunSession(hall, *session_options);
    plat::destroy_window(hall.self());
    plat::shutdown();
    return code;
  }
  ScriptReader script(plat::current_thread_id());
  hall.set_script(&script);
  for (;;) {
    hall.drain();
    bool ended = false;
    if (auto line = script.next(ended)) {
      hall.run(*line);
      continue;
    }
    if (ended) break;
    plat::wait_message(plat::kInfinite);
  }
  plat::destroy_window(hall.self());
  plat::shutdown();
  return 0;
}
