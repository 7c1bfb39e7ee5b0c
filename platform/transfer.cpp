/*
 * Runs each HTTP download or FTP upload as one blocking curl call on a worker thread of its own.
 * http_get and ftp_put fill a State and hand it to Start, which loads curl and starts the worker;
 * Run then sets the options, performs the transfer and turns curl's code into an outcome. Owner
 * and worker share the State, and they meet in its cancel flag and its finished event. Curl's
 * callbacks read that flag, so a cancel takes effect inside the blocking call. The worker calls
 * on_done first and sets finished after it.
 */
#include "platform/transfer.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <type_traits>

#include "platform/event.h"
#include "platform/file_system.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/path_resolver.h"
#include "platform/thread.h"
#include "platform/thread_end.h"

namespace plat {

namespace {

constexpr long kMaxRedirects = 5;
// Used twice: for connecting to the server, and for the wait until an FTP server connects back.
constexpr long kConnectSeconds = 10;
constexpr long kStallSeconds = 30;

// curl (with its TLS, SSH, LDAP, Kerberos and HTTP/2 libraries: some thirty
// of them) is loaded at the first transfer, not at every start.
struct CurlLibrary {
  // decltype only names the type of curl's function and never uses the function itself, so these
  // lines need curl's header but no link to its library.
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  bool loaded = false;
};

CurlLibrary& curl_library() {
  static CurlLibrary lib;
  return lib;
}

// Loads the library and runs its global set-up, once; false when it cannot
// be loaded (said in the log once).
bool load_curl() {
  static std::once_flag once;
  std::call_once(once, [] {
    CurlLibrary& c = curl_library();
    // RTLD_NOW resolves the library's functions here, so a broken installation fails at this point
    // and not in the middle of a transfer. The handle is not closed after a successful load,
    // because the function pointers must stay valid as long as the process runs.
    void* handle = ::dlopen(TAVREL_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      log_line("no transfer library (%s): transfers fail", why ? why : "");
      return;
    }
    // Each field supplies the type its symbol is cast to. The && chain below stops at the first
    // missing name, and loaded then stays false, so the pointers already found are not used.
    auto find = [handle](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
      return fn != nullptr;
    };
    if (!(find(c.global_init, "curl_global_init") && find(c.easy_init, "curl_easy_init") &&
          find(c.easy_setopt, "curl_easy_setopt") && find(c.easy_perform, "curl_easy_perform") &&
          find(c.easy_getinfo, "curl_easy_getinfo") && find(c.easy_cleanup, "curl_easy_cleanup") &&
          find(c.easy_strerror, "curl_easy_strerror"))) {
      log_line("the transfer library lacks a function: transfers fail");
      return;
    }
    // The global set-up must come before the first easy_init. loaded is set last, and call_once
    // makes these writes visible to each thread that returns from load_curl.
    c.global_init(CURL_GLOBAL_DEFAULT);
    c.loaded = true;
  });
  return curl_library().loaded;
}

}  // namespace

// Held by shared_ptr from both the Transfer and the worker's lambda, so it lives until the later
// of the two lets go.
struct Transfer::State {
  std::string url;
  // An upload: the target and the local file (GBK).
  bool upload = false;
  FtpTarget ftp;
  std::string local_path;
  ChunkFn on_chunk;
  DoneFn on_done;
  // Atomic because the owner's thread sets it while the worker reads it inside curl's callbacks.
  std::atomic<bool> cancel{false};
  std::atomic<bool> stopped{false};
  Event finished{Reset::manual, false};
};

namespace {

// Curl takes a return value other than n as a write error and ends the transfer, so returning 0
// for a piece that has bytes is how both a cancel and a refusal get out.
size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
  auto* state = static_cast<Transfer::State*>(user);
  const size_t n = size * count;
  if (state->cancel.load()) return 0;
  if (state->on_chunk &&
      !state->on_chunk(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes), n))) {
    // Lets Run tell the receiver's refusal from a real write error, since curl reports the same
    // code for both.
    state->stopped = true;
    return 0;  // curl ends the transfer with a write error
  }
  return n;
}

// curl calls it about once a second even while nothing moves, so a cancel
// is seen within that time.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer::State*>(user)->cancel.load() ? 1 : 0;
}

// What every transfer shares: errors, signals, time limits, cancelling.
void SetCommonOptions(CURL* curl, Transfer::State& state, char* error) {
  curl_library().easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  // Without this curl may use signals for its time limits, which does not work in a program with
  // several threads.
  curl_library().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_library().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // Less than 1 byte a second for 30 seconds in a row counts as a stall and ends the transfer with
  // a timeout.
  curl_library().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_library().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // Curl calls the progress function only when NOPROGRESS is 0. Its nonzero return aborts the
  // transfer.
  curl_library().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_library().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_library().easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
}

void SetDownloadOptions(CURL* curl, Transfer::State& state, const std::string& url) {
  curl_library().easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_library().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed, so the protocols are limited for them separately; otherwise the first
  // URL's limit would not cover where a server points next.
  curl_library().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_library().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_library().easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Without it a 404 would count as success and its error page would reach on_chunk as if it were
  // the body.
  curl_library().easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_library().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_library().easy_setopt(curl, CURLOPT_WRITEDATA, &state);
}

// A return of 0 means end of file to curl, so a read error must be told apart from it; otherwise a
// file cut short would pass for a whole one.
size_t OnUploadRead(char* buffer, size_t size, size_t count, void* user) {
  auto* file = static_cast<std::FILE*>(user);
  const size_t n = std::fread(buffer, 1, size * count, file);
  return n == 0 && std::ferror(file) ? CURL_READFUNC_ABORT : n;
}

// Binary (curl's default), active mode, anonymous unless a user is given.
void SetUploadOptions(CURL* curl, Transfer::State& state, const std::string& url,
                      std::FILE* file, curl_off_t size) {
  curl_library().easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_library().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_library().easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_library().easy_setopt(curl, CURLOPT_READFUNCTION, &OnUploadRead);
  curl_library().easy_setopt(curl, CURLOPT_READDATA, file);
  curl_library().easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, size);
  curl_library().easy_setopt(curl, CURLOPT_FTPPORT, "-");  // the control connection's address
  curl_library().easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(kConnectSeconds * 1000));
  curl_library().easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  // Curl copies the strings it is given, but keeps the file and state pointers as they are, so
  // those two must outlive the handle.
  if (!state.ftp.user.empty()) {
    curl_library().easy_setopt(curl, CURLOPT_USERNAME, state.ftp.user.c_str());
    curl_library().easy_setopt(curl, CURLOPT_PASSWORD, state.ftp.password.c_str());
  }
}

std::FILE* OpenLocal(const std::string& gbk_path, curl_off_t* size) {
  const auto os = detail::os_path(gbk_path);
  const auto found = os ? detail::find_existing(*os) : std::nullopt;
  // Only a regular file is sent: a named pipe would hold the worker for ever.
  const int fd = found ? detail::open_regular(*found, O_RDONLY) : -1;
  // Once fdopen succeeds the stream owns the descriptor and fclose closes both; when it fails, the
  // descriptor still has to be closed by hand.
  std::FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (!file) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // The size is the offset at the end of the file. The second seek goes back to the start, as the
  // upload reads from the current position. An empty file gives 0 and is still sent.
  if (std::fseek(file, 0, SEEK_END) != 0 || (*size = ftello(file)) < 0 ||
      std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// Runs on the worker thread and blocks until the transfer ends. The early returns leave result at
// its default, failed. The server text and the local file are checked before a curl handle is
// made.
TransferOutcome Run(Transfer::State& state) {
  TransferOutcome outcome;
  std::string url;
  std::FILE* file = nullptr;
  curl_off_t size = 0;
  if (state.upload) {
    url = Transfer::ftp_url(state.ftp);
    if (url.empty()) {
      outcome.error = "the server is no host: " + state.ftp.server;
      return outcome;
    }
    file = OpenLocal(state.local_path, &size);
    if (!file) {
      outcome.error = "cannot open " + state.local_path;
      return outcome;
    }
  } else {
    url = Transfer::encode_url(state.url);
  }
  CURL* curl = load_curl() ? curl_library().easy_init() : nullptr;
  if (!curl) {
    if (file) std::fclose(file);
    outcome.error = "no transfer handle";
    return outcome;
  }
  char error[CURL_ERROR_SIZE] = {};
  SetCommonOptions(curl, state, error);
  if (state.upload)
    SetUploadOptions(curl, state, url, file, size);
  else
    SetDownloadOptions(curl, state, url);
  const CurlLibrary& c = curl_library();
  const CURLcode code = c.easy_perform(curl);
  // The status must be read before the cleanup frees the handle. The file is closed after it,
  // since the handle holds its pointer until then.
  c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
  c.easy_cleanup(curl);
  if (file) std::fclose(file);

  // The order decides the result: a cancel that comes after the last byte still reports done, and
  // a cancel wins over a stop when both flags are set.
  if (code == CURLE_OK) {
    outcome.result = TransferResult::done;
  } else if (state.cancel.load()) {
    outcome.result = TransferResult::cancelled;
    outcome.error = "cancelled";
  } else if (state.stopped.load()) {
    outcome.result = TransferResult::stopped;
    outcome.error = "stopped by the receiver";
  } else {
    outcome.result = TransferResult::failed;
    // Curl does not fill the error buffer for each failure; when it is empty, the general text for
    // the code is used.
    outcome.error = error[0] ? error : c.easy_strerror(code);
  }
  return outcome;
}

}  // namespace

std::shared_ptr<Transfer> Transfer::http_get(std::string url, ChunkFn on_chunk, DoneFn on_done) {
  auto state = std::make_shared<State>();
  state->url = std::move(url);
  state->on_chunk = std::move(on_chunk);
  state->on_done = std::move(on_done);
  return Start("http transfer", std::move(state));
}

std::shared_ptr<Transfer> Transfer::ftp_put(FtpTarget to, std::string local_path, DoneFn on_done) {
  auto state = std::make_shared<State>();
  state->upload = true;
  // Built before `to` is moved from, and without the user and password fields, as it goes to the
  // log.
  state->url = "ftp://" + to.server + "/" + to.remote_path;  // for log lines
  state->ftp = std::move(to);
  state->local_path = std::move(local_path);
  state->on_done = std::move(on_done);
  return Start("ftp upload", std::move(state));
}

std::shared_ptr<Transfer> Transfer::Start(const char* name, std::shared_ptr<State> state) {
  // Loads curl on the calling thread before the worker exists. A failed load does not stop the
  // start: Run then finds no handle, and on_done is told of the failure.
  detail::init_transfers();
  // The worker shares the state, so a transfer given up by its owner still
  // finds what it touches.
  auto thread = Thread::start(name, [state]() -> uint32_t {
    const TransferOutcome outcome = Run(*state);
    if (outcome.result == TransferResult::failed)
      log_line("transfer of %s failed: %s", state->url.c_str(), outcome.error.c_str());
    // finished is set only after on_done returns, so a successful wait means that the callback is
    // over too.
    if (state->on_done) state->on_done(outcome);
    state->finished.set();
    return 0;
  });
  if (!thread) return nullptr;
  return std::shared_ptr<Transfer>(new Transfer(std::move(state), std::move(thread)));
}

Transfer::Transfer(std::shared_ptr<State> state, std::unique_ptr<Thread> thread)
    : state_(std::move(state)), thread_(std::move(thread)) {}

// on_done may drop the last pointer to the Transfer, and then this runs on the worker itself. A
// thread cannot join itself, so it is detached; its lambda still holds the State.
Transfer::~Transfer() {
  cancel();
  // The worker sees the cancel within about a second and returns; it logs
  // and calls on_done, so it is joined (on its own thread, from on_done, it
  // is about to return anyway).
  if (thread_ && thread_->id() == current_thread_id())
    thread_->detach();
  else
    detail::join_told_thread(thread_, "a transfer");
}

// Only sets the flag and does not wait. OnBody sees it at the next piece, OnProgress at its next
// call.
void Transfer::cancel() { state_->cancel = true; }

bool Transfer::wait_for(uint32_t ms) { return state_->finished.wait_for(ms); }

bool Transfer::finished() const { return state_->finished.is_set(); }

// A '%' passes unchanged, so a URL that is already encoded is not encoded twice. A space (0x20)
// becomes "%20" and the byte 0xB0 becomes "%B0".
std::string Transfer::encode_url(std::string_view url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    const auto b = uint8_t(c);
    if (b >= 0x80 || b <= 0x20 || b == 0x7F) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Transfer::ftp_url(const FtpTarget& to) {
  // host[:port]: nothing that would change what the URL names.
  const std::string& server = to.server;
  // Splits at the last colon; without one, substr takes the whole text as the host. A host that
  // still contains a colon is refused below.
  const size_t colon = server.rfind(':');
  const std::string host = server.substr(0, colon);
  if (host.empty()) return "";
  for (const char c : host) {
    const auto b = uint8_t(c);
    if (!(std::isalnum(b) || c == '.' || c == '-' || c == '_')) return "";
  }
  long port = 21;
  if (colon != std::string::npos) {
    const std::string digits = server.substr(colon + 1);
    // At most five digits, so the sum below cannot pass 99999 or overflow. "2121" grows as 2, 21,
    // 212, 2121.
    if (digits.empty() || digits.size() > 5) return "";
    port = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return "";
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return "";
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "ftp://" + host + ":" + std::to_string(port) + "/";
  // The server sees the name in UTF-8, as every other name leaves us.
  for (const char c : gbk::to_utf8(to.remote_path)) {
    // The byte is made unsigned because isalnum is undefined for negative values. Unlike in
    // encode_url a '%' is escaped here, so a file named "a%20b" is sent as "a%2520b" and keeps its
    // name.
    const auto b = uint8_t(c);
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      url += c;
    } else {
      url += '%';
      url += kHex[b >> 4];
      url += kHex[b & 0xF];
    }
  }
  return url;
}

namespace detail {

void init_transfers() { load_curl(); }

}  // namespace detail

}  // namespace plat
