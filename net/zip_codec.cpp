#include "net/zip_codec.h"

#include <zlib.h>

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

int ZipBuffer(const uint8_t* input, uint32_t length, std::vector<uint8_t>& output,
              uint32_t flags) {
  if (!(flags & kStageModeZlib) || (length > 0 && !input)) return 0;
  const uint32_t direction = flags & 0xFF;
  if (direction != kCodecEncode && direction != kCodecDecode) return 0;
  CMemStreamSource source(input, length);
  CMemStreamSink sink(direction == kCodecDecode ? kMaxInflatedBytes : SIZE_MAX);
  const int ok = direction == kCodecEncode ? CompressBuffer(&source, &sink)
                                            : UncompressBuffer(&source, &sink);
  if (!ok) return 0;
  output.swap(sink.Bytes());
  return 1;
}
