// A 64 KiB body through every stage and back (compression, AES, chunks, CRC,
// receive checks, reassembly, parse), in MB/s, with zlib's own deflate and
// inflate and OpenSSL's AES-128-ECB on the same bytes measured in the same run.
// After the runs it prints the ratios (of the medians with
// --benchmark_repetitions): packet path / (zlib + OpenSSL), target at most 1, and
// each stage's codec against its library baseline (and the portable AES
// rounds, which a CPU without AES instructions runs).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "net/aes_cipher.h"
#include "net/cipher_codec.h"
#include "net/packet.h"
#include "net/packet_receiver.h"
#include "net/wire_packet.h"
#include "net/zip_codec.h"

namespace {

// 65536 is a multiple of 16, so the body is exactly 4096 AES blocks. The unpadded AES benchmarks
// below depend on that.
constexpr size_t kBodyBytes = 64 * 1024;
const uint8_t kKey[16] = {0x5a, 0xb3, 0x1c, 0x07, 0xe9, 0x4d, 0x2f, 0x68,
                          0xa0, 0xc7, 0x13, 0xbe, 0x4d, 0x99, 0x52, 0xf1};

// Game-like data: small records with repeating fields, so deflate has work.
const std::vector<uint8_t>& Body() {
  // Built on the first call and shared by all the benchmarks. The fixed seed gives the same bytes
  // in every run.
  static const std::vector<uint8_t> body = [] {
    std::vector<uint8_t> b(kBodyBytes);
    uint32_t x = 12345;
    for (size_t i = 0; i < b.size(); ++i) {
      x = x * 1103515245u + 12345u;
      // Each 16-byte record has 8 copies of its number modulo 256, then 8 pseudo-random bytes from
      // 0 to 53. At i = 35 the remainder is 3, so the byte is 35 / 16 = 2. The random bytes come
      // from bits 16 and up because the low bits of such a generator repeat after short cycles.
      b[i] = (i % 16 < 8) ? uint8_t(i / 16) : uint8_t((x >> 16) % 54);
    }
    return b;
  }();
  return body;
}

class Sink : public IAssemblySink {
 public:
  void OnMessageComplete(CByteBuffer& b) override {
    // The key, key length and chunk size must be the ones the sending side used in the benchmark
    // below.
    ok = ParseMessage(b.Data(), b.Size(), kKey, 128, kMaxChunkSize, parsed);
  }
  void OnReplyComplete(CByteBuffer&) override {}
  ParsedMessage parsed;
  // Starts at 0, so a message that never completes counts as lost, just like one that fails to
  // parse.
  int ok = 0;
};

void BM_PacketRoundTripAllStages(benchmark::State& state) {
  RequestRecord request;
  request.head.id = 229500;
  SetRequestData(&request, Body().data(), uint32_t(Body().size()));
  // The counter and the sequence number live across iterations, so each message goes out under a
  // new sequence number, starting at 1.
  std::atomic<uint32_t> counter{0};
  uint32_t sequence = 0;
  std::vector<uint8_t> packet;
  for (auto _ : state) {
    // Codec, writer, receiver and sink are made anew in each iteration, so their setup is part of
    // the measured time.
    CPacket codec(kKey, 128, kStageModeAes, kStageModeZlib);
    CByteBuffer pieces;
    BuildMessagePieces(request, codec, kMaxChunkSize, pieces);
    CWirePacketWriter writer(pieces.Data(), pieces.Size(), ++sequence, false, true);
    CPacketReceiver receiver;
    Sink sink;
    while (writer.Next(counter, packet)) receiver.Append(packet.data(), packet.size());
    // Runs once, after the writer has no more packets. The sink is read right after it, so the
    // completion callback has to run inside this call.
    receiver.Process(sink);
    if (!sink.ok || sink.parsed.record->data_length != kBodyBytes) state.SkipWithError("lost");
    benchmark::DoNotOptimize(sink.parsed.record->data);
  }
  // Counts the body once per round trip, although it travels both ways. The other benchmarks here
  // count the same way, so their MB/s compare directly.
  state.SetBytesProcessed(int64_t(state.iterations() * kBodyBytes));
}

void BM_ZipBufferBothWays(benchmark::State& state) {
  std::vector<uint8_t> zipped, back;
  for (auto _ : state) {
    // The low bits of the mode choose the direction: 1 compresses, 2 in the next call restores.
    ZipBuffer(Body().data(), uint32_t(kBodyBytes), zipped, kStageModeZlib | 1);
    ZipBuffer(zipped.data(), uint32_t(zipped.size()), back, kStageModeZlib | 2);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBodyBytes));
}

void BM_ZlibDeflateInflate(benchmark::State& state) {
  // deflateBound with a null stream gives a bound for any settings, but for a stream ended with
  // Z_FINISH. The 64 spare bytes leave room for the marker that a sync flush adds.
  std::vector<uint8_t> zipped(deflateBound(nullptr, kBodyBytes) + 64), back(kBodyBytes);
  for (auto _ : state) {
    // The zeroed fields make zlib use its own allocator; deflateInit reads them, so they must be
    // set before it.
    z_stream d{};
    deflateInit(&d, Z_DEFAULT_COMPRESSION);
    d.next_in = const_cast<uint8_t*>(Body().data());
    d.avail_in = uInt(kBodyBytes);
    d.next_out = zipped.data();
    d.avail_out = uInt(zipped.size());
    // A sync flush writes out everything pending without ending the stream. One call is enough
    // because the output buffer has room for all of it.
    deflate(&d, Z_SYNC_FLUSH);
    const size_t zlen = zipped.size() - d.avail_out;
    deflateEnd(&d);
    z_stream i{};
    inflateInit(&i);
    i.next_in = zipped.data();
    i.avail_in = uInt(zlen);
    i.next_out = back.data();
    i.avail_out = uInt(back.size());
    // The stream has no final block, so success here is Z_OK and not Z_STREAM_END, with all 65536
    // bytes already written.
    inflate(&i, Z_SYNC_FLUSH);
    inflateEnd(&i);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBodyBytes));
}

void BM_CryptBufferBothWays(benchmark::State& state) {
  std::vector<uint8_t> sealed(kBodyBytes + 16), back(kBodyBytes + 32);
  uint32_t n = 0, m = 0;
  for (auto _ : state) {
    CryptBuffer(kKey, 128, Body().data(), uint32_t(kBodyBytes), sealed.data(),
                uint32_t(sealed.size()), &n, 0x101);
    // Takes its input length from n, which the sealing call above has set.
    CryptBuffer(kKey, 128, sealed.data(), n, back.data(), uint32_t(back.size()), &m, 0x102);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBodyBytes));
}

// The portable table rounds, as on a CPU without AES instructions.
void BM_AesTableRoundsBothWays(benchmark::State& state) {
  std::vector<uint8_t> sealed(kBodyBytes), back(kBodyBytes);
  for (auto _ : state) {
    CAesCipher aes(false);
    // The key is set up inside the loop, as in the OpenSSL benchmark, so both times include the
    // key schedule.
    aes.SetKey(kKey, 128);
    // The last argument counts 16-byte blocks, not bytes.
    aes.EncryptBlocks(Body().data(), sealed.data(), kBodyBytes / 16);
    aes.DecryptBlocks(sealed.data(), back.data(), kBodyBytes / 16);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kBodyBytes));
}

void BM_OpenSslAes128EcbBothWays(benchmark::State& state) {
  std::vector<uint8_t> sealed(kBodyBytes + 16), back(kBodyBytes + 32);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    int n = 0, m = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
    // With padding on, the decrypting update would hold back the last block until a final call.
    // With it off, whole blocks come out at once and no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, sealed.data(), &n, Body().data(), int(kBodyBytes));
    EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, back.data(), &m, sealed.data(), n);
    benchmark::DoNotOptimize(back.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(int64_t(state.iterations() * kBodyBytes));
}

// main looks the times up by these function names. After a rename the old string there would yield
// 0.
BENCHMARK(BM_PacketRoundTripAllStages);
BENCHMARK(BM_ZipBufferBothWays);
BENCHMARK(BM_ZlibDeflateInflate);
BENCHMARK(BM_CryptBufferBothWays);
BENCHMARK(BM_AesTableRoundsBothWays);
BENCHMARK(BM_OpenSslAes128EcbBothWays);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(bench::RatioReporter::Time::real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto t = [&](const char* name) { return reporter.time(name); };
  const double path = t("BM_PacketRoundTripAllStages"), zlib_time = t("BM_ZlibDeflateInflate"),
               ssl = t("BM_OpenSslAes128EcbBothWays");
  // A benchmark left out by a filter has time 0. Without these three there is nothing to divide
  // by; the other ones would merely print 0.00.
  if (path > 0 && zlib_time > 0 && ssl > 0) {
    std::printf(
        "packet path time / (zlib deflate+inflate + OpenSSL AES-128-ECB): %.2f (target <= 1)\n",
        path / (zlib_time + ssl));
    std::printf("ZipBuffer time / zlib deflate+inflate: %.2f\n",
                t("BM_ZipBufferBothWays") / zlib_time);
    std::printf("CryptBuffer time / OpenSSL AES-128-ECB: %.2f\n",
                t("BM_CryptBufferBothWays") / ssl);
    std::printf("AES table rounds time / OpenSSL AES-128-ECB: %.2f\n",
                t("BM_AesTableRoundsBothWays") / ssl);
  }
  benchmark::Shutdown();
  return 0;
}
