// Background HTTP downloads and FTP uploads that can be cancelled: one
// transfer, one worker thread; a download's body is handed over in pieces as
// it arrives.  Both backends run this same code (headless tests point it at
// loopback servers).
//
// Limits: up to 5 redirects, 10 s to connect, a transfer that moves no byte
// for 30 s fails, proxies come from the environment (http_proxy, no_proxy),
// only http and https for downloads and ftp for uploads, and URL bytes of
// 0x80 and more are percent-encoded.  An HTTP status of 400 or more is a
// failure.  Uploads are binary, in active mode (the server connects back),
// anonymous without a user.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace plat {

enum class TransferResult {
  done,       // the whole body came
  failed,     // no connection, a refused status, a stall, a bad URL
  stopped,    // the chunk function asked to stop
  cancelled,  // cancel() was called
};

struct TransferOutcome {
  TransferResult result = TransferResult::failed;
  long status = 0;    // the HTTP status when one came
  std::string error;  // why, for a log line
};

// Where an upload goes.
struct FtpTarget {
  std::string server;       // "host" or "host:port" (port 21 when none)
  std::string remote_path;  // GBK, below the login folder; '/' separates folders
  std::string user;         // "" logs in anonymously
  std::string password;
};

// Called on the worker thread with each piece of the body, in order, in any
// size; false stops the transfer.
using ChunkFn = std::function<bool(std::span<const uint8_t> piece)>;
// Called once on the worker thread when the transfer ends, however it ends.
using DoneFn = std::function<void(const TransferOutcome& outcome)>;

class Transfer {
 public:
  // Starts a GET of `url` (GBK bytes) on a worker thread.  Null when no
  // thread could be started (then neither function is called).
  static std::shared_ptr<Transfer> http_get(std::string url, ChunkFn on_chunk, DoneFn on_done);
  // Starts storing the local file `local_path` (GBK, the program's paths) on
  // an FTP server.  A server text that is no host (blanks, '/', '@', control
  // bytes, a bad port) or a file that cannot be opened fails the transfer.
  static std::shared_ptr<Transfer> ftp_put(FtpTarget to, std::string local_path, DoneFn on_done);

  // Cancels and joins the worker, which sees the cancel within about a
  // second (also once the program is ending: Thread::join).
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // The worker ends within about a second, on_done telling `cancelled`
  // unless the transfer had already ended.
  void cancel();
  // Waits up to `ms` (real time) for on_done to have returned.
  bool wait_for(uint32_t ms);
  bool finished() const;

  // The URL as sent: bytes of 0x80 and more (and spaces) percent-encoded.
  static std::string encode_url(std::string_view url);
  // The upload's URL: "ftp://host:port/" and the remote path with every byte
  // but letters, digits, "-._~" and '/' percent-encoded; "" for a server
  // text that is no host.
  static std::string ftp_url(const FtpTarget& to);

  struct State;

 private:
  Transfer(std::shared_ptr<State> state, std::unique_ptr<class Thread> thread);
  static std::shared_ptr<Transfer> Start(const char* name, std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
  std::unique_ptr<class Thread> thread_;
};

namespace detail {
// Loads curl and runs its global set-up, once per process (the first
// transfer calls it, on the thread that starts it).
void init_transfers();
}  // namespace detail

}  // namespace plat
