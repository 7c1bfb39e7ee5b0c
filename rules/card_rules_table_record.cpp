// This game's table record: made on first use, its card entries, and the
// copies filled for one chair (which hide what that chair may not see).
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "rules/card_rules_table.h"

namespace {

constexpr int kCardsDealtEach = 36;

}  // namespace

// ------------------------------------------------------------ the record

void CCardRulesTable::CreateTableRecord() {
  if (tableRecord) return;
  tableRecord = std::make_unique<TableRecord>();
  InitTableRecord(tableRecord.get());
  // The state the record would have had since the last full reset.
  for (TableChairEntry& chair : tableRecord->chairs) chair.turnSeconds = kDefaultOperateTime;
}

TableRecord* CCardRulesTable::GetTableRecord() {
  if (!tableRecord) CreateTableRecord();
  return tableRecord.get();
}

TableStateArea* CCardRulesTable::GetStateArea() { return &GetTableRecord()->state; }

TableChairEntry* CCardRulesTable::GetChairRecord(int chair) {
  if (chair < 0 || chair >= kRecordChairs || !IsValidChair(chair)) return nullptr;
  return &GetTableRecord()->chairs[chair];
}

void CCardRulesTable::SetMainRank(int rank) { GetStateArea()->mainRank = rank; }

// Searches ask for the main rank all the time; a rules object without a
// record has the default one and must not allocate to say so.
int CCardRulesTable::GetMainRank() { return tableRecord ? tableRecord->state.mainRank : 1; }

// ------------------------------------------------------- card entries

CardEntry* CCardRulesTable::FindCardEntry(int code) {
  if (!tableRecord || code < 0 || code >= totalCards || code >= int(std::size(entryOfCode)))
    return nullptr;
  CardEntry* cards = tableRecord->state.cards;
  const int known = entryOfCode[code];
  if (known >= 0 && known < kRecordCardEntries && cards[known].code == code) return &cards[known];
  for (int i = 0; i < kRecordCardEntries; ++i)
    if (cards[i].code == code) {
      entryOfCode[code] = int16_t(i);
      return &cards[i];
    }
  return nullptr;
}

int CCardRulesTable::DealOneCard(int chair) {
  if (!IsValidChair(chair)) return -1;
  TableStateArea* state = GetStateArea();
  const int pos = state->dealPosition;
  if (pos < 0 || pos >= totalCards || pos >= kRecordCardEntries) return -1;
  CardEntry& e = state->cards[pos];
  e.where = CardEntry::kInHand;
  e.chair = chair;
  e.position = 0;
  if (e.rank >= 0 && e.rank < kHistogramLength) ++chairHistograms[chair][e.rank];
  state->dealPosition = pos + 1;
  return e.code;
}

void CCardRulesTable::DealRound() {
  const int start = IsValidChair(firstChair) ? firstChair : 0;
  for (int round = 0; round < kCardsDealtEach; ++round)
    for (int i = 0; i < chairCount; ++i) DealOneCard((start + i) % chairCount);
  TableStateArea* state = GetStateArea();
  if (state->dealPosition != totalCards - 3) return;
  for (int i = 0; i < 3; ++i) {
    const int pos = state->dealPosition + i;
    if (pos < 0 || pos >= kRecordCardEntries) break;
    setAsideCards[i] = state->cards[pos].code;
    setAsidePositions[i] = pos;
  }
}

int CCardRulesTable::MoveCard(int code, int from, int to) {
  CardEntry* e = FindCardEntry(code);
  if (e == nullptr) return -1;
  if (e->chair != from || !IsValidChair(to)) return 0;
  e->chair = to;
  const int rank = GetCardRank(code);
  if (rank < 0 || rank >= kHistogramLength) return 1;
  if (IsValidChair(from)) --chairHistograms[from][rank];
  ++chairHistograms[to][rank];
  return 1;
}

int CCardRulesTable::SetCardState(int code, int chair, int state) {
  CardEntry* e = FindCardEntry(code);
  if (e == nullptr) return 0;
  e->where = state;
  e->chair = chair;
  return 1;
}

void CCardRulesTable::MarkChairCardsPlayed(int chair) {
  if (!tableRecord) return;
  for (CardEntry& e : tableRecord->state.cards)
    if (e.where == CardEntry::kOnTable && e.chair == chair) e.where = CardEntry::kPlayedEarlier;
}

void CCardRulesTable::MarkTableCardsPlayed() {
  if (!tableRecord) return;
  for (CardEntry& e : tableRecord->state.cards)
    if (e.where == CardEntry::kOnTable) e.where = CardEntry::kPlayedEarlier;
}

int CCardRulesTable::GetHighestPlainCard(int chair) {
  if (!tableRecord || !IsValidChair(chair)) return -1;
  const int mainRank = GetMainRank();
  int best = -1;
  int bestOrder = 0;
  for (const CardEntry& e : tableRecord->state.cards) {
    if (e.where != CardEntry::kInHand || e.chair != chair || IsWildCard(e.code)) continue;
    const int order = GetCardOrder(e.code, mainRank);
    if (best < 0 || order > bestOrder) {
      best = e.code;
      bestOrder = order;
    }
  }
  return best;
}

int CCardRulesTable::GetChairCards(int chair, int* out) {
  if (!tableRecord || !IsValidChair(chair) || out == nullptr) return 0;
  int n = 0;
  for (const CardEntry& e : tableRecord->state.cards) {
    if (n >= maxHandCards || n >= kStartBlockHandCards) break;
    if (e.where == CardEntry::kInHand && e.chair == chair) out[n++] = e.code;
  }
  return n;
}

// Every listed code must be in the chair's hand, and each card counts once:
// naming one card twice does not make two cards.
bool CCardRulesTable::ChairHoldsCards(int chair, const int* cards, int n) {
  if (n < 1 || cards == nullptr) return true;
  if (!IsValidChair(chair)) return false;
  uint64_t seen[4] = {};
  for (int i = 0; i < n; ++i) {
    const int code = cards[i];
    if (code < 0) continue;
    const CardEntry* e = FindCardEntry(code);
    if (e == nullptr || e->chair != chair || e->where != CardEntry::kInHand) return false;
    const int bit = code & 255;
    if (seen[bit >> 6] & (uint64_t(1) << (bit & 63))) return false;
    seen[bit >> 6] |= uint64_t(1) << (bit & 63);
  }
  return true;
}

bool CCardRulesTable::CheckDeck() {
  const TableStateArea* state = GetStateArea();
  int faces[kCardsPerDeck] = {};
  for (const CardEntry& e : state->cards) {
    if (e.code < 0 || e.code >= totalCards) return false;
    ++faces[e.code % kCardsPerDeck];
  }
  for (int f : faces)
    if (f != deckCount) return false;
  return true;
}

// ------------------------------------------------------- copies and fills

int CCardRulesTable::GetTableRecordSize() const { return int(sizeof(TableRecord)); }
int CCardRulesTable::GetStartBlockSize() const { return int(sizeof(TableStartBlock)); }
int CCardRulesTable::GetGameResultSize() const { return 1800; }

// The cards a chair holds, whether or not it is still in play: a chair out
// from the bottom keeps its hand, and the copies show how many it holds.
int CCardRulesTable::HeldCardCount(int chair) {
  return std::max(0, CCardGameRules::GetChairCardCount(chair));
}

// Only a running game's turn counts: between games (a chair within its
// least bouts still counts as playing) the tick is the last game's.
int CCardRulesTable::TurnSecondsUsed() const {
  if (!IsValidChair(currentChair) || !(statusBits & kStatusRunning)) return 0;
  const int used = int(plat::ticks_since(turnStartTick, plat::Clock::tick_ms()) / 1000);
  return std::max(0, std::min(used, operateTime - 5));
}

void CCardRulesTable::FillStartBlockHead(void* buffer, int size) {
  if (buffer == nullptr || size < int(sizeof(TableStartBlock))) return;
  TableStartBlock head;
  std::memcpy(&head, buffer, sizeof head);
  std::memcpy(head.gameId, gameId, sizeof head.gameId);
  head.gameId[sizeof head.gameId - 1] = 0;
  head.boutCount = boutCount;
  head.baseScore = baseScore;
  head.tableLevel = tableLevel;
  head.allHave4 = allHave4;
  head.allHave4000 = allHave4000;
  head.leadChair = leadChair;
  head.currentChair = currentChair;
  head.statusBits = statusBits;
  head.operateTime = operateTime;
  head.value90 = 90;
  head.value3 = 3;
  head.bid = bid;
  head.firstChair = firstChair;
  head.secondChairValue = secondChairValue;
  for (int32_t& v : head.value15) v = 15;
  head.value10 = 10;
  std::memcpy(buffer, &head, sizeof head);
}

int CCardRulesTable::FillTableRecord(void* out, int size, int chair, int all) {
  if (out == nullptr || size < int(sizeof(TableRecord)) || !IsValidChair(chair)) return 0;
  std::memset(out, 0, size_t(size));
  const TableRecord* master = GetTableRecord();
  TableRecord copy;
  std::memset(&copy, 0, sizeof copy);

  // 1. The head of the start block.
  FillStartBlockHead(&copy, int(sizeof copy));
  copy.start.turnUsedSeconds = TurnSecondsUsed();
  copy.start.kickOffTimeEnter = GetKickOffTimeEnter();
  copy.start.kickOffTimeStart = GetKickOffTimeStart();

  // 2-3. The state area and the chair entries; a chair's private value is
  // shown only in its own copy.  Nothing keeps the record's chair-flag words
  // current, so the copy takes them from the table (the card table reads its
  // offline marks there).
  copy.state = master->state;
  for (int c = 0; c < kMaxChairs; ++c) copy.state.chairFlags[c] = chairFlags[c];
  for (int c = 0; c < kRecordChairs; ++c) {
    copy.chairs[c] = master->chairs[c];
    copy.chairs[c].cardCount = HeldCardCount(c);
    copy.chairs[c].privateValue = 0;
  }

  // 4-5.
  const bool hideDeck = statusBits & kStatusHideDeck;
  if (!hideDeck)
    for (int i = 0; i < 3; ++i) copy.start.setAsideCards[i] = setAsideCards[i];
  if (all == 0 && chair < kTableChairs) copy.chairs[chair].privateValue = privateValue[chair];

  // 6. Cards another chair holds (and, while the deck is hidden, the
  // undealt ones) keep their place but lose everything that names them.
  for (CardEntry& e : copy.state.cards) {
    bool hide = false;
    if (e.where == CardEntry::kInHand) {
      hide = all != 0 || e.chair != chair;
      e.playCount = HeldCardCount(e.chair);
    } else if (e.where == CardEntry::kInDeck) {
      hide = hideDeck;
    }
    if (hide) {
      e.code = -1;
      e.rank = e.suit = e.face = 0;
    }
  }

  // 7. The live game fields.
  TableStateArea& s = copy.state;
  s.counter = recordCounter;
  std::memcpy(s.scoreHistory, scoreHistory, sizeof s.scoreHistory);
  std::memcpy(s.scoreTotals, scoreTotals, sizeof s.scoreTotals);
  for (int c = 0; c < kTableChairs; ++c) {
    s.doubleMark[c] = doubleMark[c];
    s.bottomByThrees[c] = linkRecord[c].byThrees;
    s.finished[c] = finishRecord[c].finished;
    s.placeValue[c] = finishRecord[c].place;
    s.bonusKind[c] = bonusKind[c];
    s.bonusFlag[c] = bonusFlag[c];
  }
  std::memcpy(s.gameValues, gameValues, sizeof s.gameValues);
  const int analysed = IsValidChair(firstChair) ? firstChair : 0;
  std::memcpy(s.handAnalysis, handAnalysisB[analysed], sizeof s.handAnalysis);
  std::memcpy(s.gameWords, gameWords, sizeof s.gameWords);
  s.chairValue = chairValue;

  std::memcpy(out, &copy, sizeof copy);
  return 6;
}

int CCardRulesTable::FillStartBlock(void* out, int size, int chair, int noCards) {
  if (out == nullptr || size < int(sizeof(TableStartBlock))) return 0;
  if (!noCards && !IsValidChair(chair)) return 0;
  std::memset(out, 0, size_t(size));
  leastBout = GetLeastBoutSetting();
  TableStartBlock block;
  std::memset(&block, 0, sizeof block);
  FillStartBlockHead(&block, int(sizeof block));
  // Word 85 of a start block is the redeal code (0: a normal start), which
  // the server writes; the turn's seconds there would announce a redeal.
  block.kickOffTimeEnter = GetKickOffTimeEnter();
  block.kickOffTimeStart = GetKickOffTimeStart();
  block.cardsPerChair = kCardsDealtEach;
  for (int32_t& n : block.chairCardCounts) n = kCardsDealtEach;
  if (!noCards) {
    for (int32_t& code : block.cards) code = -1;
    GetChairCards(chair, block.cards);
  }
  std::memcpy(out, &block, sizeof block);
  return 1;
}

int CCardRulesTable::FillTableState(void* record, int size) {
  if (record == nullptr || size < int(sizeof(TableStateRecord))) return 0;
  TableStateRecord rec;
  std::memset(&rec, 0, sizeof rec);
  CGameTableBase::FillTableState(&rec, int(sizeof rec));
  std::memcpy(rec.scoreHistory, scoreHistory, sizeof rec.scoreHistory);
  std::memcpy(rec.scoreTotals, scoreTotals, sizeof rec.scoreTotals);
  rec.kickOffTimeEnter = GetKickOffTimeEnter();
  rec.kickOffTimeStart = GetKickOffTimeStart();
  rec.extraValue = stateExtraValue;
  std::memset(record, 0, size_t(size));
  std::memcpy(record, &rec, sizeof rec);
  return 1;
}
