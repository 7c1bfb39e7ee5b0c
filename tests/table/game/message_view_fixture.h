// The game view for the tests of the game messages, the declarations and
// burning: the neighbouring topics' operations are written down instead of
// run (turns, prompts, sort buttons, the play prompt, hand layouts), the
// game-state area is the view's own, and the fixture seats six players
// with the own one on a chosen chair.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "net/net_log.h"
#include "table/game/game_messages.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"

namespace test {

using Calls = std::vector<std::string>;

class MessageView : public CGameView {
 public:
  Calls calls;
  int32_t area[4] = {-1, 0, 0, 0};

  void Log(std::string s) { calls.push_back(std::move(s)); }
  int32_t* GetGameStateArea() override { return area; }
  void SetTurn(int32_t chair, int32_t seconds) override {
    Log("turn " + std::to_string(chair) + " " + std::to_string(seconds));
  }
  void ShowPlayButtons() override { Log("turn prompt"); }
  void ShowSortButtons(int32_t show) override { Log("sort buttons " + std::to_string(show)); }
  void RefreshAllChairs() override { Log("refresh chairs"); }
  void RelayoutHand(int32_t chair) override { Log("hand " + std::to_string(chair)); }
  void ShowPrompt(int32_t show, CImageObject* prompt, int32_t raise) override {
    Log(std::string("prompt ") + (prompt == WaitDeclarePrompt ? "declare " : "? ") +
        std::to_string(show) + " " + std::to_string(raise));
  }
};

// Little-endian words as a body.
inline std::vector<uint8_t> Body(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (int32_t v : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return out;
}

template <class Record>
std::vector<uint8_t> Body(const Record& record) {
  const auto bytes = GameBodyBytes(record);
  return {bytes.begin(), bytes.end()};
}

struct MessageViewTest : ::testing::Test {
  TableFixture t{1280, 900};
  MessageView* view = nullptr;
  int own = 2;
  std::vector<std::string> log;
  LogCapture previous_capture;

  void SetUp() override {
    previous_capture = SetLogCapture([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override { SetLogCapture(previous_capture); }

  void Make(bool looker = false) {
    t.app().SeatTable(own, looker);
    view = t.MakeView<MessageView>();
    view->calls.clear();
    t.TakeJournal();
    t.TakeSounds();
    log.clear();
  }
  CGameTableState& State() { return t.app().GetGameTableState(); }
  void SetRecordWord(size_t byte_offset, int32_t value) {
    std::memcpy(reinterpret_cast<uint8_t*>(State().GetTableRecord()) + byte_offset, &value, 4);
  }
  // The chat lines written since the last call.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const std::string& entry : t.TakeJournal())
      if (entry.rfind("line ", 0) == 0) lines.push_back(entry.substr(5));
    return lines;
  }
  Calls TakeCalls() {
    Calls out;
    out.swap(view->calls);
    return out;
  }
  static bool Visible(CEngineObject* object) { return object && object->IsVisible() != 0; }
};

}  // namespace test
