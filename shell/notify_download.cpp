/*
 * Fetches a notice over HTTP in pieces and hands it to the frame as a file. The chunk callback
 * runs each piece through the tag matcher and gathers the body, answering false on a wrong tag or
 * too large a body; the completion callback writes the file and posts the message. Both capture
 * one shared job, which keeps the context and the gathered bytes alive between calls.
 */
#include "shell/notify_download.h"

#include <cstdio>
#include <string>
#include <vector>

#include "net/net_log.h"
#include "platform/file_system.h"
#include "platform/messages.h"
#include "platform/transfer.h"
#include "platform/window.h"
#include "shell/game_app_base.h"

namespace {

constexpr char kNotifyTag[] = "<notify>";
// Leaves out the literal's NUL, which gives 8.
constexpr size_t kNotifyTagLength = sizeof kNotifyTag - 1;

uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + ('a' - 'A')) : c; }

// What the worker keeps between the transfer's calls.
struct NotifyJob {
  std::shared_ptr<NotifyDownloadContext> context;
  NotifyTagMatcher tag;
  std::vector<uint8_t> body;
};

}  // namespace

NotifyTagMatcher::State NotifyTagMatcher::Feed(std::span<const uint8_t> piece) {
  // matched_ carries over between calls, so "<NO" followed by "tify>" is accepted on the second
  // piece. Once there is a verdict, further bytes are not looked at.
  for (size_t i = 0; i < piece.size() && state_ == State::undecided; ++i) {
    if (Lower(piece[i]) != uint8_t(kNotifyTag[matched_])) {
      state_ = State::refused;
    } else if (++matched_ == kNotifyTagLength) {
      state_ = State::accepted;
    }
  }
  return state_;
}

NotifyTagMatcher::State NotifyTagMatcher::Finish() {
  if (state_ == State::undecided) state_ = State::refused;
  return state_;
}

std::shared_ptr<plat::Transfer> StartNotifyWorker(std::shared_ptr<NotifyDownloadContext> context) {
  auto job = std::make_shared<NotifyJob>();
  job->context = std::move(context);
  NotifyDownloadContext& c = *job->context;
  // The path's leading '/' gives a double slash after the host, as the hall's
  // servers expect.
  const std::string url = "http://" + TextField(c.host) + "/" + TextField(c.path);

  auto on_chunk = [job](std::span<const uint8_t> piece) {
    if (job->tag.Feed(piece) == NotifyTagMatcher::State::refused) return false;
    if (job->body.size() + piece.size() > kNotifyBodyLimit) {
      LogPrintf("notice download: body over %zu bytes refused", kNotifyBodyLimit);
      return false;
    }
    // Pieces that leave the tag undecided are kept too, because the tag itself is part of the body
    // written to the file.
    job->body.insert(job->body.end(), piece.begin(), piece.end());
    return true;
  };
  auto on_done = [job](const plat::TransferOutcome& outcome) {
    NotifyDownloadContext& ctx = *job->context;
    if (outcome.result == plat::TransferResult::done &&
        job->tag.Finish() == NotifyTagMatcher::State::accepted) {
      // Written whole, so no partial notice is ever left behind.
      if (plat::fs::write_file_atomic(TextField(ctx.localFile), job->body))
        ctx.done = true;
      else
        LogPrintf("notice download: cannot write %s", TextField(ctx.localFile).c_str());
    }
    // A transfer that failed, or whose file could not be written, still posts with done left
    // false; a cancelled one posts nothing. The message carries a bare pointer that owns nothing,
    // so the receiving side must hold its own shared_ptr to the context.
    if (outcome.result != plat::TransferResult::cancelled && plat::is_window(ctx.frame))
      plat::post_message(ctx.frame, kMsgNotifyDownloaded, 0,
                         reinterpret_cast<uintptr_t>(job->context.get()));
  };
  return plat::Transfer::http_get(url, std::move(on_chunk), std::move(on_done));
}
