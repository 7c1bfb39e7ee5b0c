/*
 * Hashes a memory copy or a file piece by piece on a worker thread and posts progress as it goes.
 * Compute either does the work at once, when no live progress window exists, or packs copies of
 * the table and data into a context and starts a thread on it. Crc32ThreadProc owns that context,
 * so the caller's buffer may go as soon as Compute returns.
 */
#include "net/crc32_worker.h"

#include "platform/file_system.h"
#include "platform/thread.h"

namespace {

constexpr size_t kPiece = 102400;

// Multiplied in 64 bits and rounded down: 102400 of 250000 gives 40.
uint32_t Percent(uint64_t done, uint64_t total) {
  return total == 0 ? 0 : uint32_t(done * 100 / total);
}

}  // namespace

uint32_t Crc32ThreadProc(std::unique_ptr<Crc32Context> context) {
  const CCrc32Table& table = context->table;
  ICrc32Progress* progress = context->progress.get();
  // Asked again before each post, since the window may go while the hashing runs.
  auto live = [&] { return progress && progress->IsLive(); };
  if (live()) {
    progress->Post(kPbmSetPos, 0, 0);
    progress->Post(kPbmSetRange32, 0, 100);
  }
  // The running value passes uninverted from piece to piece and is inverted once at the end, so
  // the result equals a single pass; with no bytes it is 0.
  uint32_t crc = 0xFFFFFFFFu;
  if (context->has_data) {
    const std::vector<uint8_t>& data = context->data;
    for (size_t at = 0; at < data.size(); at += kPiece) {
      const size_t n = data.size() - at < kPiece ? data.size() - at : kPiece;
      crc = table.Update(data.data() + at, n, crc);
      // The share hashed before this piece, as the bar has always shown it.
      if (live()) progress->Post(kPbmSetPos, Percent(at, data.size()), 0);
    }
  } else if (auto file = plat::fs::open(context->path, plat::fs::OpenMode::read)) {
    const int64_t size = file->size();
    std::vector<uint8_t> piece(kPiece);
    uint64_t done = 0;
    for (size_t n; (n = file->read(piece.data(), kPiece)) > 0;) {
      crc = table.Update(piece.data(), n, crc);
      done += n;
      // Posted after the piece, so a file's bar can reach 100; a size that is not positive gives
      // 0.
      if (live()) progress->Post(kPbmSetPos, Percent(done, uint64_t(size > 0 ? size : 0)), 0);
    }
  }
  crc = ~crc;
  if (live()) progress->PostToParent(kCrc32DoneMessage, plat::current_thread_id(), crc);
  return crc;
}

std::unique_ptr<plat::Thread> CCrc32Table::Compute(const void* data, size_t length,
                                                   std::shared_ptr<ICrc32Progress> progress,
                                                   uint32_t* crc_now) const {
  if (!progress || !progress->IsLive()) {
    if (crc_now) *crc_now = Compute(data, length);
    return nullptr;
  }
  auto context = std::make_unique<Crc32Context>();
  context->table = *this;
  context->has_data = true;
  if (data && length > 0) {
    const auto* p = static_cast<const uint8_t*>(data);
    context->data.assign(p, p + length);
  }
  context->progress = std::move(progress);
  // The body owns the context; a shared holder lets std::function copy it.
  auto holder = std::make_shared<std::unique_ptr<Crc32Context>>(std::move(context));
  // The context is moved out of the holder when the body runs, so the body can run only once.
  return plat::Thread::start("crc32", [holder] { return Crc32ThreadProc(std::move(*holder)); });
}
