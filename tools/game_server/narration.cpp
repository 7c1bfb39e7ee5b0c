/*
 * Turns the table's notices into lines of text for a person who watches the game. OnNotice reads
 * the notices with fixed record layouts itself and hands game messages, wrapped or direct, to
 * OnGameMessage, which decodes them by id. The state carried from one notice to the next is the
 * game number, so the notices must come in the order they were sent. A body too short for its
 * record gives no line.
 */
#include "tools/game_server/narration.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rules/game_simulator.h"
#include "table/game/result_board.h"

namespace game_server {

// A chair outside the table still gets its number, but no name, since there is no seat to look up.
std::string CGameNarrator::Chair(int32_t chair) const {
  std::string text = "chair " + std::to_string(chair);
  if (chair >= 0 && chair < kTableChairs) text += " " + NameGbk(table_.seats[size_t(chair)].name);
  return text;
}

std::vector<std::string> CGameNarrator::OnNotice(uint32_t id, const Bytes& body) {
  std::vector<std::string> lines;
  switch (id) {
    case kNoticeRoundStart:
      // A game dealt again (the third 革命) keeps its number.
      if (games_ > 0 && body.size() >= (kStartRedealWord + 1) * 4 &&
          BodyWord(body, kStartRedealWord) == kRedealRevolutions)
        lines.push_back("game " + std::to_string(games_) + ": the cards are dealt again");
      else
        lines.push_back("game " + std::to_string(++games_) + ": the cards are dealt");
      break;
    // The record is copied out of the byte buffer after the size check, so it is not read through
    // a pointer that may be misaligned.
    case kNoticePlay: {
      PlayRecord play;
      if (body.size() < sizeof play) break;
      std::memcpy(&play, body.data(), sizeof play);
      std::string line = "  " + Chair(play.chair) + " plays";
      // Stops at kComboCards even if the record claims more cards, so the loop stays inside the
      // array.
      for (int i = 0; i < play.combo.count && i < kComboCards; ++i)
        line += " " + DescribeCard(play.combo.cards[i]);
      if (play.combo.type == 0x1000) line += " (a bomb)";
      if (play.combo.type == 0x800000) line += " (a joker pair)";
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
      // The settlement gives one line for each chair, with place, score and silver, between the
      // line that ends the game and the next base.
      const GameOverRecord record(body.data(), body.size());
      lines.push_back("game " + std::to_string(games_) + " over");
      for (int c = 0; c < kTableChairs; ++c) {
        char values[96];
        // The numbers go through a fixed buffer, where snprintf cuts a text longer than 95 bytes.
        // The chair's name is added outside it and is not cut.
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
    case kNoticeGameMessage:
      // A wrapped game message: word 2 holds the inner id and the inner body starts at byte 20. A
      // notice of 24 bytes thus leaves 4 for the message itself.
      if (body.size() >= 20)
        return OnGameMessage(uint32_t(BodyWord(body, 2)), body.data() + 20, body.size() - 20);
      break;
    default:
      // The same messages may also come unwrapped, with their own id as the notice id; then the
      // whole body is the message.
      if (id >= kGameMessageFirst && id <= kGameMessageLast)
        return OnGameMessage(id, body.data(), body.size());
      break;
  }
  return lines;
}

namespace {

// Joins the card names with single spaces. Negative codes mark empty places and are skipped, so a
// list without cards gives an empty text.
std::string Cards(const int32_t* cards, int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    if (cards[i] >= 0) text += (text.empty() ? "" : " ") + DescribeCard(cards[i]);
  return text;
}

}  // namespace

std::vector<std::string> CGameNarrator::OnGameMessage(uint32_t id, const uint8_t* body,
                                                      size_t length) {
  std::vector<std::string> lines;
  const uint32_t n = uint32_t(length);
  switch (id) {
    case kGameMessageBuyThree: {
      BuyThreeNotice m;
      if (!ReadGameBody(body, n, m)) break;
      for (const BuyThreeDeal& d : m.deals) {
        // A deal that is not active or has no card is left out. If that holds for all of them, the
        // line below says that there was no deal.
        if (!d.active || d.boughtCard < 0) continue;
        // An asked card is told without a price, while a bought one also names the card given for
        // it.
        lines.push_back("  " + Chair(d.buyer) + (d.asked ? " asks (要) " : " buys (买) ") +
                        DescribeCard(d.boughtCard) + " from " + Chair(d.seller) +
                        (d.asked ? "" : " for " + DescribeCard(d.givenCard)));
      }
      if (lines.empty()) lines.push_back("  buy-three: no deal");
      break;
    }
    case kGameMessageTribute: {
      TributeNotice m;
      if (!ReadGameBody(body, n, m)) break;
      static const char* const kLevels[3] = {"点贡", "二级点", "三级点"};
      switch (m.kind) {
        case kTributePoint:
          lines.push_back("  " + Chair(m.giver) + " pays " +
                          kLevels[std::clamp(m.pointLevel, 0, 2)] + " to " +
                          Chair(m.pointReceiver) + ": " + Cards(m.pointCards, m.pointCount));
          break;
        case kTributeHeld:
          lines.push_back("  " + Chair(m.giver) + " pays 憋贡 to " + Chair(m.heldReceiver) +
                          ": " + Cards(&m.heldCard, m.heldCount));
          break;
        case kTributeBurn:
          // Each burn card has its own receiver at the same index, so each gets a line of its own.
          for (int i = 0; i < std::min(m.burnCount, kTributeBurnCards); ++i)
            lines.push_back("  " + Chair(m.giver) + " pays 烧贡 to " + Chair(m.burnReceivers[i]) +
                            ": " + Cards(&m.burnCards[i], 1));
          break;
        case kTributeFall:
          lines.push_back("  " + Chair(m.giver) + " pays 落贡 to " + Chair(m.fallReceiver) +
                          ": " + Cards(m.fallCards, m.fallCount));
          break;
        default: break;
      }
      break;
    }
    case kGameMessageReturnTribute: {
      ReturnTributeNotice m;
      if (!ReadGameBody(body, n, m)) break;
      lines.push_back("  " + Chair(m.chair) + " returns to " + Chair(m.receiver) + ": " +
                      Cards(m.cards, std::min(m.count, kReturnCards)));
      break;
    }
    case kGameMessageDeclare: {
      DeclareNotice m;
      // A declined declaration gives no line, and the same goes for a revolution or a burn below.
      // Claiming the lead is told both ways.
      if (ReadGameBody(body, n, m) && m.choice) lines.push_back("  " + Chair(m.chair) + " 宣点");
      break;
    }
    case kGameMessageRevolution: {
      RevolutionNotice m;
      if (ReadGameBody(body, n, m) && m.choice) lines.push_back("  " + Chair(m.chair) + " 革命");
      break;
    }
    case kGameMessageClaimLead: {
      ClaimLeadNotice m;
      if (ReadGameBody(body, n, m))
        lines.push_back("  " + Chair(m.chair) + (m.choice ? " 要头" : " 不要头"));
      break;
    }
    case kGameMessageBurn: {
      BurnNotice m;
      if (ReadGameBody(body, n, m) && m.burned) lines.push_back("  " + Chair(m.chair) + " burns (烧)");
      break;
    }
    default: break;
  }
  return lines;
}

}  // namespace game_server
