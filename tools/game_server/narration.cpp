#include "tools/game_server/narration.h"

#include <cstdio>
#include <cstring>

#include "rules/game_simulator.h"
#include "table/game/result_board.h"

namespace game_server {

std::string CGameNarrator::Chair(int32_t chair) const {
  std::string text = "chair " + std::to_string(chair);
  if (chair >= 0 && chair < kTableChairs) text += " " + NameGbk(table_.seats[size_t(chair)].name);
  return text;
}

std::vector<std::string> CGameNarrator::OnNotice(uint32_t id, const Bytes& body) {
  std::vector<std::string> lines;
  switch (id) {
    case kNoticeRoundStart:
      lines.push_back("game " + std::to_string(++games_) + ": the cards are dealt");
      break;
    case kNoticePlay: {
      PlayRecord play;
      if (body.size() < sizeof play) break;
      std::memcpy(&play, body.data(), sizeof play);
      std::string line = "  " + Chair(play.chair) + " plays";
      for (int i = 0; i < play.combo.count && i < kComboCards; ++i)
        line += " " + DescribeCard(play.combo.cards[i]);
      if (BodyWord(body, 8) == 100) line += "; round over";
      lines.push_back(line);
      break;
    }
    case kNoticePass: {
      // The pass record's first words: the chair is word 2, the end of the
      // round word 5.
      if (body.size() < kPassNoticeBytes) break;
      // Kind 1 is a yield (让): the rules ask a yielding chair again in the
      // same round; kind 0 (不出) leaves the round.
      lines.push_back("  " + Chair(BodyWord(body, 2)) +
                      (BodyWord(body, 10) == 1 ? " yields (让)" : " passes (不出)") +
                      (BodyWord(body, 5) ? "; round over" : ""));
      break;
    }
    case kNoticeRoundOver: {
      if (body.size() < kGameOverBytes) break;
      const GameOverRecord record(body.data(), body.size());
      lines.push_back("game " + std::to_string(games_) + " over");
      for (int c = 0; c < kTableChairs; ++c) {
        char values[96];
        std::snprintf(values, sizeof values, ": %s, score %s, silver %s",
                      FinishPlaceName(record.FinishPlace(c)),
                      ResultValueText(record.ScoreChange(c)).c_str(),
                      ResultValueText(record.SilverChange(c)).c_str());
        lines.push_back("  " + Chair(c) + values);
      }
      if (record.Sweep()) lines.push_back("  串三户: one team took places 1 to 3");
      lines.push_back("  next base " + std::to_string(record.NextBase()));
      break;
    }
    default:
      break;
  }
  return lines;
}

}  // namespace game_server
