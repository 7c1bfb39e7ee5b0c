// What the replay tests share: an application whose notification handler
// records what it is handed (and plays a sound through the player, so a
// muted seek shows), and a writer of small format-1 files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"
#include "net/table_notify_handler.h"
#include "platform/clock.h"
#include "platform/manual_clock.h"
#include "shell/replay_stream.h"
#include "shell/replay_wnd.h"
#include "tests/support/records_app.h"

namespace test {

inline constexpr const char* kReplaySound = "SndReplayed";

class ReplayNotifyRecorder : public CTableNotifyHandler {
 public:
  void Dispatch(uint32_t id, const uint8_t* body, uint32_t length) override {
    ids.push_back(id);
    payloads.push_back(length ? body[0] : -1);
    ticks.push_back(plat::Clock::tick_ms());
    if (sounder) sounder->PlaySound(kReplaySound, 1, nullptr);
  }
  std::vector<uint32_t> ids;
  std::vector<int> payloads;  // the first byte of each, -1 for none
  std::vector<uint32_t> ticks;
  CGameObject* sounder = nullptr;
};

class ReplayApp : public RecordsApp {
 public:
  ReplayApp() {
    GetCommandLine().userId = 501;
    GetCommandLine().chair = 1;
  }
  CTableNotifyHandler* GetNotifyHandler() override { return &handler; }
  void ApplyReplayTableHead(const ReplayTableRecord1& head) override {
    ++table_heads;
    RecordsApp::ApplyReplayTableHead(head);
  }
  void ShowSystemText(const char* text) override { texts.push_back(text); }

  ReplayNotifyRecorder handler;
  int table_heads = 0;
  std::vector<std::string> texts;
};

// Game messages at `times` (ms from the start, ascending); record i carries
// the byte i.  The clock moves on by the last time.
inline void WriteReplayFile(ReplayApp& app, plat::ManualClock& clock,
                            const std::vector<uint32_t>& times, const std::string& path) {
  CReplayStream stream(app, ReplayFormat::kTable);
  stream.BeginRecord();
  stream.WriteTableRecord();
  uint32_t now = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    clock.advance(times[i] - now);
    now = times[i];
    const uint8_t payload = uint8_t(i);
    stream.AppendRecord(kNotifyGameMessage, &payload, 1);
  }
  stream.Save(path, true);
}

}  // namespace test
