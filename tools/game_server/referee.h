// The referee: re-checks a table's games from the notices the table sent,
// with nothing of the table's own state.  It keeps every chair's hand from
// the deal on (cards moved by buy-three, tribute and return), and checks
// each play with the card table's play check against the play it saw last
// on the table: the right chair's turn, cards it holds, a play that beats the
// table (or any play on a free table), the three rule of rooms with flag
// 0x10.  At the game over it checks that every card was dealt once and is
// now either played once or left in the hand the record names, that the
// places are 1 to 6 with the chairs that played out first on top, and that
// the scores add up to 0 and are the same within each team.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/game_server/game_notices.h"

namespace game_server {

struct RefereeCounts {
  int games = 0;
  int plays = 0;
  int passes = 0;
  int bombs = 0;  // plays typed as bombs or joker pairs
  // What the games went through besides plays.
  int tributes[4] = {};     // payments of 点贡, 憋贡, 烧贡, 落贡
  int pointLevels[3] = {};  // 点贡, 二级点, 三级点
  int returns[4] = {};      // returns of 点贡, 憋贡, 烧贡, 落贡
  int declared = 0;         // 宣点 yes
  int revolutions = 0;
  int claims = 0;           // 要头 yes
  int claimsDeclined = 0;
  int burnOffers = 0;
  int burns = 0;
  int bought = 0;           // buy-three deals: 买
  int asked = 0;            // 要
  int yields = 0;           // passes of kind 1 (让)
  int redeals = 0;          // games dealt again after a third 革命
};

class CGameReferee {
 public:
  explicit CGameReferee(uint32_t roomFlags) : threeRule_((roomFlags & 0x10) != 0) {}

  // A game starts: the six hands as dealt (each chair's own start block).
  // While a game runs only a redeal may start one: before any play, with
  // two revolutions made and the start blocks' redeal code.
  void StartGame(const std::array<Bytes, 6>& startBlocks);
  // Every notice the table sent, in order (game messages as sent: inside
  // 229500 or under their own id).
  void OnNotice(uint32_t id, const Bytes& body);

  const std::vector<std::string>& Faults() const { return faults_; }
  const RefereeCounts& Counts() const { return counts_; }

 private:
  void Fault(const std::string& what);
  int gameRevolutions_ = 0;
  bool anyPlay_ = false;
  void OnGameMessage(uint32_t id, const uint8_t* body, size_t length);
  bool Take(int chair, int card);
  void Give(int chair, int card) { hands_[size_t(chair)].push_back(card); }
  void OnPlay(const Bytes& body);
  void OnPass(const Bytes& body);
  void OnGameOver(const Bytes& body);

  bool threeRule_;
  bool running_ = false;
  std::array<std::vector<int>, 6> hands_;
  std::vector<int> played_;
  std::vector<int> dealt_;
  bool tableFree_ = true;
  CardCombination table_{};
  int turn_ = -1;  // -1 until play opens (any chair may lead first)
  bool burnOpen_ = false;
  std::vector<int> finishOrder_;  // chairs that played their last card, in order
  RefereeCounts counts_;
  std::vector<std::string> faults_;
};

}  // namespace game_server
