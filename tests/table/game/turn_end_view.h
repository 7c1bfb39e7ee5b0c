// The game view as the turn clock, bidding and end-of-game tests see it: the
// real view with the operations those topics call on other topics recorded
// (sounds by name, turns handed on, auto-play steps, time-out plays, the
// auto-play button, game messages, hand ordering), so each test reads what
// the view asked for in order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"

namespace test {

class TurnEndView : public CGameView {
 public:
  uint32_t PlaySound(const char* name, int32_t, const EngineEvent*) override {
    sounds.emplace_back(name ? name : "");
    return 0;
  }
  // As the game's turn handover does: the chair becomes the acting chair.
  void SetTurn(int32_t chair, int32_t seconds) override {
    turns.emplace_back(chair, seconds);
    if (CGameTableState* state = GetTableState()) state->SetActingChair(chair);
  }
  void AutoPlayPace() override { ++autoPlaySteps; }
  void AutoPlayMove() override { ++timeoutPlays; }
  void OnAutoPlayButton() override { ++autoPlayButtons; }
  void SortHand(int32_t mode) override { sorts.push_back(mode); }
  uint32_t SendGameMessage(uint32_t id, uint32_t, const void*, int32_t) override {
    messages.push_back(id);
    return 10;
  }
  void SetChairCards(int32_t chair, const int32_t* cards, int32_t count) override {
    uncovered.push_back(chair);
    CGameView::SetChairCards(chair, cards, count);
  }
  void ShowStartButtonAgain() override { ++startButtons; }
  void ShowStartCountdown() override { ++countdowns; }

  std::vector<std::string> TakeSounds() { return std::exchange(sounds, {}); }

  std::vector<std::string> sounds;
  std::vector<std::pair<int32_t, int32_t>> turns;
  std::vector<uint32_t> messages;
  std::vector<int32_t> sorts;
  std::vector<int32_t> uncovered;  // chairs whose remaining cards were shown
  int autoPlaySteps = 0;
  int timeoutPlays = 0;
  int autoPlayButtons = 0;
  int startButtons = 0;
  int countdowns = 0;
};

// Little-endian words as bytes.
inline std::vector<uint8_t> NoticeWords(const std::vector<int32_t>& words) {
  std::vector<uint8_t> out;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(w) >> (8 * i)));
  return out;
}

// The system lines among the journal's entries, without their "line " mark.
inline std::vector<std::string> SystemLines(const std::vector<std::string>& journal) {
  std::vector<std::string> out;
  for (const std::string& entry : journal)
    if (entry.rfind("line ", 0) == 0) out.push_back(entry.substr(5));
  return out;
}

}  // namespace test
