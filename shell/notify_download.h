// The match notice poll: a worker fetches "http://<host>/<path>", keeps the
// body only when it opens with the notice tag, writes it whole to the local
// file and tells the frame, which shows it and deletes the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/message_queue.h"

namespace plat {
class Transfer;
}

// The frame's message for a finished download (lparam: the context).
constexpr uint32_t kMsgNotifyDownloaded = 0x8617;
// The largest notice body kept.
constexpr size_t kNotifyBodyLimit = size_t{1} << 20;

// Shared by the frame and its worker.
struct NotifyDownloadContext {
  plat::Hwnd frame = 0;
  uint32_t flags = 0;
  std::atomic<bool> done{false};
  char host[64] = {};
  char path[260] = {};
  char localFile[260] = {};
};

// Tests a body's first 8 bytes against "<notify>" ignoring case, whatever
// the pieces it comes in.
class NotifyTagMatcher {
 public:
  enum class State { undecided, accepted, refused };
  State Feed(std::span<const uint8_t> piece);
  // The body ended: a tag not yet complete is refused.
  State Finish();
  State state() const { return state_; }

 private:
  State state_ = State::undecided;
  size_t matched_ = 0;
};

// Starts the worker for `context`.  When it ends (whatever the outcome) it
// posts kMsgNotifyDownloaded with the context to the frame if that window
// still exists; `done` is set only when the file was written.  Null when the
// transfer could not start.
std::shared_ptr<plat::Transfer> StartNotifyWorker(std::shared_ptr<NotifyDownloadContext> context);
