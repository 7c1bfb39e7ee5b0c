// Chat flowing into the side bar, drawn.  The side bar's host in a table
// window of 1024 x 768 (the chat bar shown in a 250 x 768 column, with 300
// card-sized pictures standing on the table beside it, as a dealt table's
// draw list holds), the real glyphs, the real paint module.  Each line comes
// the client's own way, as the notification dispatcher hands a chat notice
// to the host, from one of 69 senders (six players and 63 onlookers, some
// of them members), now and then with an emoticon; between two lines the
// engine runs 30 ms of its 5 ms ticks (33 lines a second): the view's
// deferred redraw, the object module's frame and the paint of what changed.
//
// Target: a line costs at most 0.3 ms of CPU, drawn: the time of a line
// with its 30 ms of ticks, less the time of the same ticks without a line
// (measured in the same run, over the same full display of 1,000 lines,
// dropping its oldest with each new one, whose emoticons animate).  Both figures and their difference are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "panels/chat_box.h"
#include "panels/system_bar_host.h"
#include "panels/system_chat_box.h"
#include "platform/journal.h"
#include "tests/panels/system_bar_fixture.h"

namespace {

constexpr double kTargetMs = 0.3;
constexpr int kSenders = 69;
constexpr int kTablePictures = 300;
constexpr int kTicksPerLine = 6;  // 30 ms: 33 lines a second

struct ChatFlow {
  test::HostScene scene{nullptr, {}, 1024, 768};
  std::vector<std::vector<uint8_t>> notices;
  size_t next = 0;

  ChatFlow() {
    scene.Place(774, 0, 250, 768);
    scene.app.SeatOwnUser(1001, 0, "Me");
    for (int i = 0; i < kSenders; ++i) {
      UserRecord* u = i < 5 ? scene.app.GetSeatUser(i + 1) : scene.app.GetLookerUser(i - 5);
      std::memset(u, 0, sizeof *u);
      u->userId = 2000 + i;
      u->chair = i < 5 ? i + 1 : i % 6;
      u->looker = i >= 5;
      if (i % 7 == 3) u->flags |= 1;  // a member: the star in front of his lines
      std::snprintf(u->nickname, sizeof u->nickname, "玩家%02d号", i);
    }
    // The table beside the side bar.
    scene.h.AddPicture("bench_card", 71, 96, {0x30A050});
    ImageFrameRecord card = scene.h.Picture("bench_card");
    for (int i = 0; i < kTablePictures; ++i) {
      CImageObject* o = scene.h.objects()->CreateImage(&card, scene.h.root());
      o->MoveTo(60 + (i % 30) * 22, 80 + (i / 30) * 60);
      o->Show();
      o->Invalidate();
    }
    static const char* const kTexts[] = {
        "大家好", "快点出牌吧!", "#嗯哈", "这牌打的也太给力了吧!#嗯哈",
        "晕，打错牌啦!", "不要走，再战三百回合!", "ok", "神马都是浮云，打好牌才是关键。",
        "哈哈#嗯哈#嗯哈", "555~~~你们都欺负我!", "小意思，这些赏你的。"};
    for (int n = 0; n < 7 * kSenders; ++n) {
      std::vector<int32_t> head(9, 0);
      head[0] = 2000 + n % kSenders;
      head[2] = 8;
      std::vector<uint8_t> body(head.size() * 4);
      std::memcpy(body.data(), head.data(), body.size());
      const std::string text = std::string("<c=0>") + kTexts[n % 11] + "\r\n";
      body.insert(body.end(), text.begin(), text.end());
      body.push_back(0);
      notices.push_back(std::move(body));
    }
    // A full display, dropping its oldest line with every new one.
    for (int i = 0; i < 1100; ++i) Line();
    plat::Journal::clear();
  }

  void Line() {
    const std::vector<uint8_t>& body = notices[next++ % notices.size()];
    scene.Raise(SYSTEMBAR_EVENT_CHAT_NOTICE, uintptr_t(body.data()), body.size());
    scene.h.Tick(kTicksPerLine);
  }
};

// The headless platform journals every outward effect (each invalidated
// rectangle among them); the client on a display keeps no such record, so
// the journal is emptied between lines, untimed, before it grows.
void ForgetJournal(benchmark::State& state, int n) {
  if (n % 64 != 0) return;
  state.PauseTiming();
  plat::Journal::clear();
  state.ResumeTiming();
}

void BM_ChatLineDrawn(benchmark::State& state) {
  ChatFlow flow;
  int n = 0;
  for (auto _ : state) {
    flow.Line();
    ForgetJournal(state, ++n);
  }
}
BENCHMARK(BM_ChatLineDrawn)->Unit(benchmark::kMicrosecond);

void BM_ChatTicksWithoutLine(benchmark::State& state) {
  ChatFlow flow;
  int n = 0;
  for (auto _ : state) {
    flow.scene.h.Tick(kTicksPerLine);
    ForgetJournal(state, ++n);
  }
}
BENCHMARK(BM_ChatTicksWithoutLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(bench::RatioReporter::Time::cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double with = reporter.time("BM_ChatLineDrawn");
  const double without = reporter.time("BM_ChatTicksWithoutLine");
  if (with > 0 && without > 0) {
    const double line_ms = (with - without) / 1e3;
    std::printf("30 ms of ticks: %.3f ms of CPU with a chat line, %.3f ms without\n", with / 1e3,
                without / 1e3);
    std::printf("one chat line, drawn: %.3f ms of CPU (target at most %.1f ms)%s\n", line_ms,
                kTargetMs, line_ms > kTargetMs ? "  ABOVE TARGET" : "");
  }
  benchmark::Shutdown();
  return 0;
}
