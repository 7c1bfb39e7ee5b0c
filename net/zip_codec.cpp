#include "net/zip_codec.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "net/byte_buffer.h"
#include "net/packet_records.h"

namespace {

constexpr uint32_t kDeflateInput = 32768;
constexpr uint32_t kDeflateWindow = 4096;
constexpr uint32_t kInflateInput = 4096;
constexpr uint32_t kInflateWindow = 32768;

// Writes a window's produced bytes; false when the sink refuses them.
bool Drain(ISequentialStream* sink, const uint8_t* data, uint32_t n, uint64_t& total) {
  if (n == 0) return true;
  uint32_t done = 0;
  if (sink->Write(data, n, &done) != 0 || done != n) return false;
  total += n;
  return true;
}

}  // namespace

int CompressBuffer(ISequentialStream* source, ISequentialStream* sink) {
  if (!source || !sink) return 0;
  z_stream zs{};
  if (deflateInit_(&zs, Z_DEFAULT_COMPRESSION, "1.2.1", int(sizeof(zs))) != Z_OK) return 0;
  std::vector<uint8_t> in(kDeflateInput), out(kDeflateWindow);
  uint64_t produced = 0;
  bool ok = true;
  for (;;) {
    uint32_t got = 0;
    if (source->Read(in.data(), kDeflateInput, &got) != 0 || got == 0) break;
    zs.next_in = in.data();
    zs.avail_in = got;
    do {
      zs.next_out = out.data();
      zs.avail_out = kDeflateWindow;
      const int ret = deflate(&zs, Z_SYNC_FLUSH);
      // A full window followed by nothing left to flush reports Z_BUF_ERROR:
      // the piece is done, the stream is not.
      if (ret == Z_BUF_ERROR) break;
      if (ret != Z_OK || !Drain(sink, out.data(), kDeflateWindow - zs.avail_out, produced)) {
        ok = false;
        break;
      }
    } while (zs.avail_out == 0);
    if (!ok || zs.avail_in != 0) {
      ok = false;
      break;
    }
  }
  deflateEnd(&zs);
  return ok && produced > 0 ? 1 : 0;
}

int UncompressBuffer(ISequentialStream* source, ISequentialStream* sink) {
  if (!source || !sink) return 0;
  z_stream zs{};
  if (inflateInit_(&zs, "1.2.1", int(sizeof(zs))) != Z_OK) return 0;
  std::vector<uint8_t> in(kInflateInput), out(kInflateWindow);
  uint64_t produced = 0;
  bool ok = true;
  bool finished = false;
  for (;;) {
    uint32_t got = 0;
    if (source->Read(in.data(), kInflateInput, &got) != 0 || got == 0) break;
    if (finished) {  // bytes after the end of a finished stream
      ok = false;
      break;
    }
    zs.next_in = in.data();
    zs.avail_in = got;
    do {
      zs.next_out = out.data();
      zs.avail_out = kInflateWindow;
      const int ret = inflate(&zs, Z_SYNC_FLUSH);
      if (ret == Z_STREAM_END) {
        finished = true;
      } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
        ok = false;
        break;
      }
      if (!Drain(sink, out.data(), kInflateWindow - zs.avail_out, produced)) {
        ok = false;
        break;
      }
      if (finished || ret == Z_BUF_ERROR) break;
    } while (zs.avail_out == 0);
    if (!ok || (finished && zs.avail_in != 0)) {
      ok = false;
      break;
    }
  }
  inflateEnd(&zs);
  return ok && produced > 0 ? 1 : 0;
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

// CompressBuffer's calls, window by window, written straight into `out`:
// the same deflate calls with the same input pieces and window sizes give
// the same bytes (a sync flush that ends exactly at a window's end is
// followed by an empty stored block, as there).  The bytes made, 0 for none
// or on failure.
size_t DeflateInto(const uint8_t* input, uint32_t length, std::vector<uint8_t>& out) {
  z_stream* zs = Deflater();
  if (!zs) return 0;
  size_t produced = 0;
  for (uint32_t offset = 0; offset < length;) {
    const uint32_t got = std::min(kDeflateInput, length - offset);
    zs->next_in = const_cast<Bytef*>(input + offset);
    zs->avail_in = got;
    offset += got;
    do {
      if (!RoomFor(out, produced, kDeflateWindow)) return 0;
      zs->next_out = out.data() + produced;
      zs->avail_out = kDeflateWindow;
      const int ret = deflate(zs, Z_SYNC_FLUSH);
      if (ret == Z_BUF_ERROR) break;
      if (ret != Z_OK) return 0;
      produced += kDeflateWindow - zs->avail_out;
    } while (zs->avail_out == 0);
    if (zs->avail_in != 0) return 0;
  }
  return produced;
}

// UncompressBuffer's calls, the same way; `limit` as its sink's.
size_t InflateInto(const uint8_t* input, uint32_t length, std::vector<uint8_t>& out,
                   size_t limit) {
  z_stream* zs = Inflater();
  if (!zs) return 0;
  size_t produced = 0;
  bool finished = false;
  for (uint32_t offset = 0; offset < length;) {
    if (finished) return 0;  // bytes after the end of a finished stream
    const uint32_t got = std::min(kInflateInput, length - offset);
    zs->next_in = const_cast<Bytef*>(input + offset);
    zs->avail_in = got;
    offset += got;
    do {
      if (!RoomFor(out, produced, kInflateWindow)) return 0;
      zs->next_out = out.data() + produced;
      zs->avail_out = kInflateWindow;
      const int ret = inflate(zs, Z_SYNC_FLUSH);
      if (ret == Z_STREAM_END) {
        finished = true;
      } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
        return 0;
      }
      const size_t n = kInflateWindow - zs->avail_out;
      if (n > limit - produced) return 0;
      produced += n;
      if (finished || ret == Z_BUF_ERROR) break;
    } while (zs->avail_out == 0);
    if (finished && zs->avail_in != 0) return 0;
  }
  return produced;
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
