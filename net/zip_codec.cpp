#include "net/zip_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "net/byte_buffer.h"
#include "net/packet_records.h"

namespace {

constexpr uint32_t kDeflateInput = 32768;
constexpr uint32_t kDeflateWindow = 4096;
constexpr uint32_t kInflateInput = 4096;
constexpr uint32_t kInflateWindow = 32768;

// Where the input pieces come from: a stream read piece by piece into a
// buffer of its own, or memory taken in place.  Next gives the next piece,
// of at most `max` bytes; false at the end (for a stream also on a read error).
class StreamPieces {
 public:
  StreamPieces(ISequentialStream* source, uint32_t max) : source_(source), in_(max) {}
  bool Next(const uint8_t*& piece, uint32_t& got) {
    got = 0;
    if (source_->Read(in_.data(), uint32_t(in_.size()), &got) != 0 || got == 0) return false;
    piece = in_.data();
    return true;
  }

 private:
  ISequentialStream* source_;
  std::vector<uint8_t> in_;
};

class MemoryPieces {
 public:
  MemoryPieces(const uint8_t* input, uint32_t length, uint32_t max)
      : input_(input), length_(length), max_(max) {}
  bool Next(const uint8_t*& piece, uint32_t& got) {
    if (offset_ >= length_) return false;
    got = std::min(max_, length_ - offset_);
    piece = input_ + offset_;
    offset_ += got;
    return true;
  }

 private:
  const uint8_t* input_;
  uint32_t length_;
  uint32_t max_;
  uint32_t offset_ = 0;
};

// Where each output window goes: Window gives room for one window (null when
// there is none), Commit takes the `n` bytes made in it (false when they are
// refused).  A sink gets each window written to it from a buffer of its own.
class SinkWindows {
 public:
  SinkWindows(ISequentialStream* sink, uint32_t window) : sink_(sink), out_(window) {}
  uint8_t* Window() { return out_.data(); }
  bool Commit(uint32_t n) {
    if (n == 0) return true;
    uint32_t done = 0;
    if (sink_->Write(out_.data(), n, &done) != 0 || done != n) return false;
    produced_ += n;
    return true;
  }
  uint64_t produced() const { return produced_; }

 private:
  ISequentialStream* sink_;
  std::vector<uint8_t> out_;
  uint64_t produced_ = 0;
};

// Room for one more window after `produced` bytes; false when memory runs out.
bool RoomFor(std::vector<uint8_t>& out, size_t produced, size_t window) {
  if (out.size() >= produced + window) return true;
  try {
    out.resize(std::max(out.size() * 2, produced + window));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// The windows made one after another straight into `out`, up to `limit`
// bytes in all.
class VectorWindows {
 public:
  VectorWindows(std::vector<uint8_t>& out, uint32_t window, size_t limit)
      : out_(out), window_(window), limit_(limit) {}
  uint8_t* Window() {
    return RoomFor(out_, produced_, window_) ? out_.data() + produced_ : nullptr;
  }
  bool Commit(uint32_t n) {
    if (n > limit_ - produced_) return false;
    produced_ += n;
    return true;
  }
  size_t produced() const { return produced_; }

 private:
  std::vector<uint8_t>& out_;
  uint32_t window_;
  size_t limit_;
  size_t produced_ = 0;
};

// The deflate loop of both forms, so that they make the same bytes: each
// piece is deflated with a sync flush, window by window.  A sync flush that
// ends exactly at a window's end is followed by an empty stored block.
template <class Pieces, class Windows>
bool DeflateWindows(z_stream& zs, Pieces& pieces, Windows& windows) {
  const uint8_t* piece = nullptr;
  uint32_t got = 0;
  while (pieces.Next(piece, got)) {
    zs.next_in = const_cast<Bytef*>(piece);
    zs.avail_in = got;
    do {
      uint8_t* window = windows.Window();
      if (!window) return false;
      zs.next_out = window;
      zs.avail_out = kDeflateWindow;
      const int ret = deflate(&zs, Z_SYNC_FLUSH);
      // A full window followed by nothing left to flush reports Z_BUF_ERROR:
      // the piece is done, the stream is not.
      if (ret == Z_BUF_ERROR) break;
      if (ret != Z_OK || !windows.Commit(kDeflateWindow - zs.avail_out)) return false;
    } while (zs.avail_out == 0);
    if (zs.avail_in != 0) return false;
  }
  return true;
}

// The inflate loop of both forms: a stream ended by a sync flush or by a
// finished stream, with nothing after the finish.
template <class Pieces, class Windows>
bool InflateWindows(z_stream& zs, Pieces& pieces, Windows& windows) {
  const uint8_t* piece = nullptr;
  uint32_t got = 0;
  bool finished = false;
  while (pieces.Next(piece, got)) {
    if (finished) return false;  // bytes after the end of a finished stream
    zs.next_in = const_cast<Bytef*>(piece);
    zs.avail_in = got;
    do {
      uint8_t* window = windows.Window();
      if (!window) return false;
      zs.next_out = window;
      zs.avail_out = kInflateWindow;
      const int ret = inflate(&zs, Z_SYNC_FLUSH);
      if (ret == Z_STREAM_END) {
        finished = true;
      } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
        return false;
      }
      if (!windows.Commit(kInflateWindow - zs.avail_out)) return false;
      if (finished || ret == Z_BUF_ERROR) break;
    } while (zs.avail_out == 0);
    if (finished && zs.avail_in != 0) return false;
  }
  return true;
}

}  // namespace

int CompressBuffer(ISequentialStream* source, ISequentialStream* sink) {
  if (!source || !sink) return 0;
  z_stream zs{};
  if (deflateInit_(&zs, Z_DEFAULT_COMPRESSION, "1.2.1", int(sizeof(zs))) != Z_OK) return 0;
  StreamPieces pieces(source, kDeflateInput);
  SinkWindows windows(sink, kDeflateWindow);
  const bool ok = DeflateWindows(zs, pieces, windows);
  deflateEnd(&zs);
  return ok && windows.produced() > 0 ? 1 : 0;
}

int UncompressBuffer(ISequentialStream* source, ISequentialStream* sink) {
  if (!source || !sink) return 0;
  z_stream zs{};
  if (inflateInit_(&zs, "1.2.1", int(sizeof(zs))) != Z_OK) return 0;
  StreamPieces pieces(source, kInflateInput);
  SinkWindows windows(sink, kInflateWindow);
  const bool ok = InflateWindows(zs, pieces, windows);
  inflateEnd(&zs);
  return ok && windows.produced() > 0 ? 1 : 0;
}

namespace {

// One deflate and one inflate state for each thread, reset for every buffer
// (the same stream as a fresh one): their windows and tables are set up once
// rather than for every message.  The results are made in `out`, which keeps
// its size between calls unless it grew past kKeepScratchBytes.
struct ZipScratch {
  z_stream deflater{};
  z_stream inflater{};
  bool deflate_ready = false;
  bool inflate_ready = false;
  std::vector<uint8_t> out;
  ~ZipScratch() {
    if (deflate_ready) deflateEnd(&deflater);
    if (inflate_ready) inflateEnd(&inflater);
  }
};
thread_local ZipScratch t_zip;

z_stream* Deflater() {
  if (t_zip.deflate_ready) {
    if (deflateReset(&t_zip.deflater) == Z_OK) return &t_zip.deflater;
    deflateEnd(&t_zip.deflater);
    t_zip.deflate_ready = false;
  }
  t_zip.deflater = z_stream{};
  if (deflateInit_(&t_zip.deflater, Z_DEFAULT_COMPRESSION, "1.2.1", int(sizeof(z_stream))) != Z_OK)
    return nullptr;
  t_zip.deflate_ready = true;
  return &t_zip.deflater;
}

z_stream* Inflater() {
  if (t_zip.inflate_ready) {
    if (inflateReset(&t_zip.inflater) == Z_OK) return &t_zip.inflater;
    inflateEnd(&t_zip.inflater);
    t_zip.inflate_ready = false;
  }
  t_zip.inflater = z_stream{};
  if (inflateInit_(&t_zip.inflater, "1.2.1", int(sizeof(z_stream))) != Z_OK) return nullptr;
  t_zip.inflate_ready = true;
  return &t_zip.inflater;
}

// The stream codecs' loops over memory, straight into `out`: the same bytes
// as CompressBuffer and UncompressBuffer over memory streams (`limit` as the
// sink's).  The bytes made, 0 for none or on failure.
size_t DeflateInto(const uint8_t* input, uint32_t length, std::vector<uint8_t>& out) {
  z_stream* zs = Deflater();
  if (!zs) return 0;
  MemoryPieces pieces(input, length, kDeflateInput);
  VectorWindows windows(out, kDeflateWindow, SIZE_MAX);
  return DeflateWindows(*zs, pieces, windows) ? windows.produced() : 0;
}

size_t InflateInto(const uint8_t* input, uint32_t length, std::vector<uint8_t>& out,
                   size_t limit) {
  z_stream* zs = Inflater();
  if (!zs) return 0;
  MemoryPieces pieces(input, length, kInflateInput);
  VectorWindows windows(out, kInflateWindow, limit);
  return InflateWindows(*zs, pieces, windows) ? windows.produced() : 0;
}

}  // namespace

int ZipBuffer(const uint8_t* input, uint32_t length, std::vector<uint8_t>& output,
              uint32_t flags) {
  if (!(flags & kStageModeZlib) || (length > 0 && !input)) return 0;
  const uint32_t direction = flags & 0xFF;
  if (direction != kCodecEncode && direction != kCodecDecode) return 0;
  std::vector<uint8_t>& out = t_zip.out;
  const size_t produced = direction == kCodecEncode
                              ? DeflateInto(input, length, out)
                              : InflateInto(input, length, out, kMaxInflatedBytes);
  int ok = 0;
  if (produced > 0) {
    try {
      output.assign(out.begin(), out.begin() + std::ptrdiff_t(produced));
      ok = 1;
    } catch (const std::bad_alloc&) {
    }
  }
  if (out.size() > kKeepScratchBytes) std::vector<uint8_t>().swap(out);
  return ok;
}
