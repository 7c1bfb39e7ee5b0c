// Internal to the platform layer: the web engine in a host process of its
// own (tavrel_web_host, beside the engine module), and the messages between
// it and the client.  The host loads the module, opens the engine and runs
// it; the client's side (platform/web_engine_process.cpp) is a
// web_engine::Engine whose calls become messages and whose events come out
// of its pump, as the module's own would.  The engine's libraries (GTK,
// WebKit, JavaScriptCore and the GL driver they map) then take no memory in
// the client's process.
//
// Both ends include only this header and platform/web_engine.h.  A message
// is a 32-bit length, a type byte and fields: numbers as 64 bits, texts as a
// 32-bit length and their bytes, all in the machine's order (both ends are
// the same build on the same machine).  The host's end of the socket is
// descriptor 3; the host ends when the client's end closes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/web_engine.h"

namespace plat::web_engine::wire {

inline constexpr const char* kHostFile = "tavrel_web_host";
inline constexpr int kHostSocket = 3;
// A message longer than this is no message of ours: the connection ends.
inline constexpr uint32_t kMaxMessage = 64u << 20;

enum class Type : uint8_t {
  // Client to host.
  create = 1,   // page, parent window
  load,         // page, url, headers
  post,         // page, url, body, headers
  decide,       // page, decision, allow
  reload,       // page, from origin
  script,       // page, script id (the client's), script
  place,        // page, x, y, width, height, visible
  destroy,      // page
  // Host to client.
  ready = 32,   // ok, error
  created,      // page, ok, error
  destroyed,    // page
  on_decide,    // page, decision, url
  on_finished,  // page, url, status
  on_script,    // page, script id, ok, result
};

class Writer {
 public:
  explicit Writer(Type t) : bytes_(4, '\0') { bytes_ += char(t); }
  Writer& num(int64_t v) {
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
  }
  Writer& text(const std::string& s) {
    const uint32_t n = uint32_t(s.size());
    bytes_.append(reinterpret_cast<const char*>(&n), sizeof n);
    bytes_ += s;
    return *this;
  }
  Writer& texts(const std::vector<std::string>& list) {
    num(int64_t(list.size()));
    for (const std::string& s : list) text(s);
    return *this;
  }
  // The whole message, its length in front.
  const std::string& done() {
    const uint32_t n = uint32_t(bytes_.size() - 4);
    std::memcpy(bytes_.data(), &n, sizeof n);
    return bytes_;
  }

 private:
  std::string bytes_;
};

// Reads the fields of one message (without its length); a field past the
// end reads as zero or empty and marks the message bad.  The message must
// outlive the reader.
class Reader {
 public:
  explicit Reader(const std::string& message) : m_(message) {}
  Type type() const { return m_.empty() ? Type(0) : Type(uint8_t(m_[0])); }
  int64_t num() {
    int64_t v = 0;
    if (pos_ + sizeof v > m_.size()) {
      bad_ = true;
      return 0;
    }
    std::memcpy(&v, m_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  std::string text() {
    uint32_t n = 0;
    if (pos_ + sizeof n > m_.size()) {
      bad_ = true;
      return {};
    }
    std::memcpy(&n, m_.data() + pos_, sizeof n);
    pos_ += sizeof n;
    if (n > m_.size() - pos_) {
      bad_ = true;
      return {};
    }
    std::string s = m_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::vector<std::string> texts() {
    const int64_t n = num();
    if (n < 0) bad_ = true;  // no list is shorter than empty
    std::vector<std::string> list;
    for (int64_t i = 0; i < n && !bad_; ++i) list.push_back(text());
    return list;
  }
  bool bad() const { return bad_; }

 private:
  const std::string& m_;
  size_t pos_ = 1;
  bool bad_ = false;
};

// Takes the complete messages off the front of `buffer` (bytes as read from
// the socket) into `out`; false when a length is out of bounds.
inline bool take_messages(std::string& buffer, std::vector<std::string>& out) {
  size_t at = 0;
  while (buffer.size() - at >= 4) {
    uint32_t n = 0;
    std::memcpy(&n, buffer.data() + at, sizeof n);
    if (n == 0 || n > kMaxMessage) return false;
    if (buffer.size() - at - 4 < n) break;
    out.push_back(buffer.substr(at + 4, n));
    at += 4 + size_t(n);
  }
  buffer.erase(0, at);
  return true;
}

}  // namespace plat::web_engine::wire

namespace plat::detail {

// How long the host may take to make a page, in the program's time
// (plat::Clock), from the request on.
inline constexpr uint32_t kPageAnswerMs = 20000;

// The engine in its host process.  Nothing of the host is waited for: the
// host opens its engine while the client goes on, which `start` tells; a
// page is given at once, its calls sent in order behind its making, and
// whether it was made comes out of a later pump (PageEvents::made); a page
// dropped is gone at once.  A host that has not answered the making of a
// page within kPageAnswerMs is ended at a pump.  When the host ends (it
// died, did not answer in time, or its messages made no sense) the engine
// is ended: the host is reaped (ended first if it still ran), its pages are
// gone and its calls do nothing; the views drop their pages and the engine
// may then be deleted.
class EngineProcess : public web_engine::Engine {
 public:
  enum class Start { under_way, ready, failed };
  // [ui] Whether the host's engine opened, from what the host sent so far,
  // without waiting; the reason in *error when it failed.  While it is under
  // way the waker (set_waker) is called once the host next writes or ends.
  virtual Start start(std::string* error) = 0;
  // The host did not open its engine in time: it is ended with the engine's
  // processes it started, and its start failed.
  virtual void abandon_start() = 0;
  virtual bool ended() const = 0;
  // It was ended for not answering the making of a page in time.
  virtual bool unanswered() const = 0;
  // How it ended, for the log ("killed by signal 9", "exited with 1").
  virtual std::string end_reason() const = 0;
  virtual int pid() const = 0;
};

// Starts the host program `host` (which loads the module at `module` on
// `display`) and returns at once, its engine opening meanwhile; null with
// the reason in *error when the host cannot run.  The host is run as
// `host MODULE DISPLAY PARENT`, PARENT being this process's id.
EngineProcess* start_engine_process(const std::string& host, const std::string& module,
                                    const std::string& display, std::string* error);

}  // namespace plat::detail
