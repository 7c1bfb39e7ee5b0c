#include "platform/transfer.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace plat {

namespace {

constexpr long kMaxRedirects = 5;
constexpr long kConnectSeconds = 10;
constexpr long kStallSeconds = 30;
constexpr uint32_t kJoinMs = 5000;

}  // namespace

struct Transfer::State {
  std::string url;
  ChunkFn on_chunk;
  DoneFn on_done;
  std::atomic<bool> cancel{false};
  std::atomic<bool> stopped{false};
  Event finished{Reset::manual, false};
};

namespace {

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
  auto* state = static_cast<Transfer::State*>(user);
  const size_t n = size * count;
  if (state->cancel.load()) return 0;
  if (state->on_chunk &&
      !state->on_chunk(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes), n))) {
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

TransferOutcome Run(Transfer::State& state) {
  TransferOutcome outcome;
  CURL* curl = curl_easy_init();
  if (!curl) {
    outcome.error = "no transfer handle";
    return outcome;
  }
  char error[CURL_ERROR_SIZE] = {};
  const std::string url = Transfer::encode_url(state.url);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
  curl_easy_cleanup(curl);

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
    outcome.error = error[0] ? error : curl_easy_strerror(code);
  }
  return outcome;
}

}  // namespace

std::shared_ptr<Transfer> Transfer::http_get(std::string url, ChunkFn on_chunk, DoneFn on_done) {
  detail::init_transfers();
  auto state = std::make_shared<State>();
  state->url = std::move(url);
  state->on_chunk = std::move(on_chunk);
  state->on_done = std::move(on_done);
  // The worker shares the state, so a transfer given up by its owner still
  // finds what it touches.
  auto thread = Thread::start("http transfer", [state]() -> uint32_t {
    const TransferOutcome outcome = Run(*state);
    if (outcome.result == TransferResult::failed)
      log_line("transfer of %s failed: %s", state->url.c_str(), outcome.error.c_str());
    if (state->on_done) state->on_done(outcome);
    state->finished.set();
    return 0;
  });
  if (!thread) return nullptr;
  return std::shared_ptr<Transfer>(new Transfer(std::move(state), std::move(thread)));
}

Transfer::Transfer(std::shared_ptr<State> state, std::unique_ptr<Thread> thread)
    : state_(std::move(state)), thread_(std::move(thread)) {}

Transfer::~Transfer() {
  cancel();
  if (thread_ && !thread_->join_for(kJoinMs)) thread_->detach();
}

void Transfer::cancel() { state_->cancel = true; }

bool Transfer::wait_for(uint32_t ms) { return state_->finished.wait_for(ms); }

bool Transfer::finished() const { return state_->finished.is_set(); }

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

namespace detail {

void init_transfers() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace detail

}  // namespace plat
