// Sequential request-reply round trips through the game channel on loopback
// (enciphered, CRC on every packet), against a plain TCP echo of the same
// byte counts measured in the same run: the report gives round trips a second
// for both and their ratio (printed at the end, of the medians with
// --benchmark_repetitions; target at least 0.5).  A third case checks that an
// idle connection costs no CPU (the socket thread sleeps in poll).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "net/game_channel.h"
#include "net/packet.h"
#include "net/packet_receiver.h"
#include "net/wire_packet.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/socket.h"
#include "platform/thread.h"

namespace {

constexpr uint32_t kRequestBytes = 64;
constexpr uint32_t kReplyBytes = 256;
const uint8_t kKey[16] = {0x5a, 0xb3, 0x1c, 0x07, 0xe9, 0x4d, 0x2f, 0x68,
                          0xa0, 0xc7, 0x13, 0xbe, 0x4d, 0x99, 0x52, 0xf1};

bool SendAllBlocking(plat::Socket& s, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    auto r = s.send(std::span<const uint8_t>(data + done, size - done));
    if (r.kind == plat::IoResult::Kind::done) {
      done += r.bytes;
    } else if (r.kind != plat::IoResult::Kind::would_block || !s.wait(plat::Want::write, 5000)) {
      return false;
    }
  }
  return true;
}

// A game server in C++ for the benchmark: answers every request that wants
// a reply with kReplyBytes of data, built with the client's own codec.
class EchoGameServer : public IAssemblySink {
 public:
  EchoGameServer() {
    if (auto l = plat::LoopbackListener::open()) listener_ = std::move(*l);
    thread_ = plat::Thread::start("bench server", [this] { return Run(); });
  }
  ~EchoGameServer() { thread_->join_for(60000); }
  uint16_t port() const { return listener_.port(); }

 private:
  uint32_t Run() {
    conn_ = listener_.accept(30000);
    if (!conn_.valid()) return 1;
    uint8_t hello[25];
    size_t got = 0;
    while (got < sizeof hello && conn_.wait(plat::Want::read, 30000)) {
      auto r = conn_.recv(std::span<uint8_t>(hello + got, sizeof hello - got));
      if (r.kind == plat::IoResult::Kind::closed || r.kind == plat::IoResult::Kind::error) return 1;
      if (r.kind == plat::IoResult::Kind::done) got += r.bytes;
    }
    uint8_t buf[65536];
    while (conn_.wait(plat::Want::read, 30000)) {
      auto r = conn_.recv(buf);
      if (r.kind == plat::IoResult::Kind::would_block) continue;
      if (r.kind != plat::IoResult::Kind::done) break;
      receiver_.Append(buf, r.bytes);
      receiver_.Process(*this);
    }
    return 0;
  }

  void OnMessageComplete(CByteBuffer& assembled) override {
    ParsedMessage parsed;
    if (!ParseMessage(assembled.Data(), assembled.Size(), kKey, 128, kMaxChunkSize, parsed))
      return;
    if (!parsed.context.reply_wanted) return;
    RequestRecord reply;
    reply.head.id = 10;
    std::vector<uint8_t> data(kReplyBytes, 0x5A);
    SetRequestData(&reply, data.data(), kReplyBytes);
    CPacket packet(kKey, 128, kStageModeAes, 0);
    CByteBuffer pieces;
    BuildMessagePieces(reply, packet, kMaxChunkSize, pieces);
    CWirePacketWriter writer(pieces.Data(), pieces.Size(), parsed.context.message_sequence, false,
                             true);
    std::vector<uint8_t> wire;
    while (writer.Next(counter_, wire)) {
      WriteU32(wire.data() + 4, kPacketKindReply);  // the writer builds messages
      WriteU32(wire.data() + 4 + PacketInfo::kCrcOffset, WirePacketCrc(wire.data(), wire.size()));
      SendAllBlocking(conn_, wire.data(), wire.size());
    }
  }
  void OnReplyComplete(CByteBuffer&) override {}

  plat::LoopbackListener listener_;
  plat::Socket conn_;
  CPacketReceiver receiver_;
  std::atomic<uint32_t> counter_{0};
  std::unique_ptr<plat::Thread> thread_;
};

// The baseline: a plain echo of the same byte counts (one request's and one
// reply's wire size) over a TCP connection between two threads.
class PlainEcho {
 public:
  PlainEcho(size_t in_bytes, size_t out_bytes) : in_(in_bytes), out_(out_bytes) {
    if (auto l = plat::LoopbackListener::open()) listener_ = std::move(*l);
    thread_ = plat::Thread::start("bench echo", [this] {
      plat::Socket s = listener_.accept(30000);
      std::vector<uint8_t> buf(in_), reply(out_, 0x5A);
      for (;;) {
        size_t got = 0;
        while (got < in_) {
          if (!s.wait(plat::Want::read, 30000)) return 1u;
          auto r = s.recv(std::span<uint8_t>(buf.data() + got, in_ - got));
          if (r.kind == plat::IoResult::Kind::closed || r.kind == plat::IoResult::Kind::error)
            return 0u;
          if (r.kind == plat::IoResult::Kind::done) got += r.bytes;
        }
        if (!SendAllBlocking(s, reply.data(), reply.size())) return 1u;
      }
    });
  }
  ~PlainEcho() { thread_->join_for(60000); }
  uint16_t port() const { return listener_.port(); }

 private:
  size_t in_, out_;
  plat::LoopbackListener listener_;
  std::unique_ptr<plat::Thread> thread_;
};

// Wire sizes of one request and one reply of the benchmark's payloads.
size_t WireSize(uint32_t data_bytes) {
  RequestRecord r;
  std::vector<uint8_t> data(data_bytes, 1);
  SetRequestData(&r, data.data(), data_bytes);
  CPacket packet(kKey, 128, kStageModeAes, 0);
  CByteBuffer pieces;
  BuildMessagePieces(r, packet, kMaxChunkSize, pieces);
  return pieces.Size() - 4 + kWirePacketOverhead;
}

// Round trips a second of the plain echo, for the channel's ratio.
double g_plain_rate = 0;

double Seconds(uint64_t from, uint64_t to) {
  return double(to - from) / double(plat::Clock::counter_frequency());
}

void BM_ChannelRoundTrips(benchmark::State& state) {
  EchoGameServer server;
  CGameChannel channel;
  channel.EnableEncryption();
  int proxy_failed = 0;
  if (!channel.Connect("", "127.0.0.1", server.port(), &proxy_failed)) {
    state.SkipWithError("connect failed");
    return;
  }
  std::vector<uint8_t> data(kRequestBytes, 7);
  const int trips = int(state.range(0));
  const uint64_t start = plat::Clock::counter();
  for (auto _ : state) {
    for (int i = 0; i < trips; ++i) {
      std::string err;
      uint32_t length = kRequestBytes, result = 0;
      uint8_t* reply = nullptr;
      if (!channel.SendRequest(err, 201300, length, data.data(), result, reply, 1)) {
        state.SkipWithError("request failed");
        return;
      }
      delete[] reply;
    }
  }
  const double rate =
      double(trips) * double(state.iterations()) / Seconds(start, plat::Clock::counter());
  state.counters["round_trips_per_s"] = rate;
  if (g_plain_rate > 0) state.counters["ratio_to_plain_echo"] = rate / g_plain_rate;
  channel.Disconnect();
}

void BM_PlainEchoRoundTrips(benchmark::State& state) {
  const size_t in = WireSize(kRequestBytes), out = WireSize(kReplyBytes);
  PlainEcho echo(in, out);
  auto s = plat::Socket::tcp();
  if (!s || !s->connect(plat::Ipv4{0x7F000001}, echo.port(), 5000)) {
    state.SkipWithError("connect failed");
    return;
  }
  std::vector<uint8_t> request(in, 7), reply(out);
  const int trips = int(state.range(0));
  const uint64_t start = plat::Clock::counter();
  for (auto _ : state) {
    for (int i = 0; i < trips; ++i) {
      SendAllBlocking(*s, request.data(), request.size());
      size_t got = 0;
      while (got < out && s->wait(plat::Want::read, 5000)) {
        auto r = s->recv(std::span<uint8_t>(reply.data() + got, out - got));
        if (r.kind == plat::IoResult::Kind::done) got += r.bytes;
      }
    }
  }
  g_plain_rate =
      double(trips) * double(state.iterations()) / Seconds(start, plat::Clock::counter());
  state.counters["round_trips_per_s"] = g_plain_rate;
  s->close();
}
// The baseline runs first so that the channel's ratio uses this run's figure.
BENCHMARK(BM_PlainEchoRoundTrips)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelRoundTrips)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Process CPU time spent while a connected channel sits idle; target: close
// to zero (no busy polling).
void BM_IdleConnectionCpu(benchmark::State& state) {
  EchoGameServer server;
  CGameChannel channel;
  channel.EnableEncryption();
  int proxy_failed = 0;
  if (!channel.Connect("", "127.0.0.1", server.port(), &proxy_failed)) {
    state.SkipWithError("connect failed");
    return;
  }
  plat::Event never(plat::Reset::manual, false);
  double cpu_ms = 0;
  for (auto _ : state) {
    const std::clock_t before = std::clock();
    never.wait_for(200);
    cpu_ms = double(std::clock() - before) * 1000.0 / CLOCKS_PER_SEC;
  }
  state.counters["cpu_ms_per_200ms_idle"] = cpu_ms;
  channel.Disconnect();
}
BENCHMARK(BM_IdleConnectionCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(bench::RatioReporter::Time::real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double plain = reporter.time("BM_PlainEchoRoundTrips/1000/real_time");
  const double channel = reporter.time("BM_ChannelRoundTrips/1000/real_time");
  if (plain > 0 && channel > 0)
    std::printf("channel round trips a second / plain echo's: %.2f (target at least 0.50)\n",
                plain / channel);
  benchmark::Shutdown();
  return 0;
}
