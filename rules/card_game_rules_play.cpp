// The framework rules class's table operations: reset, the play and pass
// checks of the current chair, and the declaration round.
#include <cstring>

#include "rules/card_game_rules.h"
#include "rules/table_utils.h"

// The base reset runs first, then the card-game state on top of it. Empty places of setAsideCards
// are marked -1 because 0 is a valid card code. The bid goes back to defaultBid, which
// AwardBestDeclaration later uses as the bar that the first declaration has to reach.
void CCardGameRules::Reset(int full) {
  CGameTableBase::Reset(full);
  for (int32_t& code : setAsideCards) code = -1;
  std::memset(chairHistograms, 0, sizeof chairHistograms);
  std::memset(declarations, 0, sizeof declarations);
  declarationCount = 0;
  bid = defaultBid;
}

int CCardGameRules::GetTableStateSize() const { return int(sizeof(TableStateRecord)); }

// Clears the whole buffer before the head is written, so bytes the head leaves alone reach the
// reader as zero. A null buffer or a size of zero or less is left untouched; the result is 0
// either way.
int CCardGameRules::FillTableRecord(void* out, int size, int, int) {
  if (out == nullptr || size <= 0) return 0;
  std::memset(out, 0, size_t(size));
  FillStartBlockHead(out, size);
  return 0;
}

int CCardGameRules::FillStartBlock(void* out, int size, int, int) {
  if (out == nullptr || size <= 0) return 0;
  std::memset(out, 0, size_t(size));
  FillStartBlockHead(out, size);
  return 0;
}

int CCardGameRules::GetGameResultSize() const { return 456; }

// Only the first bout draws a chair at random; later bouts start from leadChair.
int CCardGameRules::GetRandomChair() { return boutCount == 1 ? RandomInt(chairCount) : leadChair; }
int CCardGameRules::GetRandomChairB() { return leadChair; }
int CCardGameRules::SetStatus1() { return SetStatusBits(kStatusPlayPhase | kStatusRunning); }

int CCardGameRules::SetStatus0() {
  AssignStatus(0);
  return statusBits;
}

// Two closed ranges: 19840333 and 19840334 lie between them and give false.
bool CCardGameRules::IsGameMessageId(int id) {
  return (id >= 19840324 && id <= 19840332) || (id >= 19840335 && id <= 19840337);
}

void CCardGameRules::FillStartBlockHead(void*, int) {}
int CCardGameRules::DealOneCard(int) { return 0; }
int CCardGameRules::MoveCard(int, int, int) { return 1; }
void CCardGameRules::Stub172() {}
int CCardGameRules::Stub173() { return 0; }
int CCardGameRules::SetCardState(int, int, int) { return 0; }
void CCardGameRules::MarkChairCardsPlayed(int) {}
void CCardGameRules::MarkTableCardsPlayed() {}
int CCardGameRules::GetHighestPlainCard(int) { return 0; }
CardEntry* CCardGameRules::FindCardEntry(int) { return nullptr; }
int CCardGameRules::GetChairCards(int, int*) { return 0; }

bool CCardGameRules::ChairHoldsCards(int chair, const int* cards, int n) {
  if (!IsValidChair(chair)) return false;
  for (int i = 0; i < n && cards != nullptr; ++i) {
    // Places holding -1 are empty and prove nothing either way, so a list of empty places, or a
    // null list, counts as held.
    if (cards[i] == -1) continue;
    const CardEntry* entry = FindCardEntry(cards[i]);
    if (entry == nullptr || entry->chair != chair) return false;
  }
  return true;
}

bool CCardGameRules::CanPass(const PassRecord& pass) {
  return (statusBits & kStatusPlayPhase) && IsValidChair(pass.chair) && pass.chair == currentChair;
}

bool CCardGameRules::CheckPlay(const PlayRecord& play) {
  if (!(statusBits & kStatusPlayPhase) || !IsValidChair(play.chair) ||
      play.chair != currentChair)
    return false;
  // The tests build on each other: the cards must belong to the chair, and the stated count must
  // match the valid codes. Only then is the play analysed, and only for the type it claims, so
  // cards that form some other type are refused.
  if (!ChairHoldsCards(play.chair, play.combo.cards, kComboCards)) return false;
  if (play.combo.count != CountValidCards(play.combo.cards, kComboCards)) return false;
  CardCombinationList list;
  // AnalysePlay appends to the list and succeeds when its count is above zero, so the list has to
  // start out empty.
  ClearCombinationList(&list);
  return AnalysePlay(play.chair, play.combo.cards, kComboCards, &list, play.combo.type);
}

int CCardGameRules::RecordPlay(const PlayRecord&) {
  AssignStatus(0x101);
  return 0;
}

int CCardGameRules::EndChairTurn(int) { return 0; }
void CCardGameRules::CountBomb(const PlayRecord&) {}
void CCardGameRules::Stub186() {}
int CCardGameRules::SetStatus257() { return AssignStatus(0x101); }
int CCardGameRules::OnPlay(PlayRecord&) { return 1; }
int CCardGameRules::OnPass(PassRecord&) { return 1; }
int CCardGameRules::GetChairTwoBefore(int chair) { return GetPrevChair(GetPrevChair(chair)); }

bool CCardGameRules::Declare(const DeclareRecord& request, int* done) {
  int dummy = 0;
  int& out = done ? *done : dummy;
  out = 0;
  // The list has 32 places; a declaration past them is refused, never written.
  if (declarationCount >= kMaxDeclarations || !IsValidChair(request.chair)) return false;
  AppendDeclaration(request);

  // With kOptDeclareAll the round ends once as many declarations as chairs are stored; without it
  // only a bid at the limit ends it.
  const bool everyChairDeclared = (options & kOptDeclareAll) && declarationCount >= chairCount;
  const bool lowBid = options & kOptLowBid;
  // A bid at the limit (minBid when low bids win, maxBid otherwise) ends the round at once,
  // whatever the other chairs have said.
  if (!request.pass && (lowBid ? request.value <= minBid : request.value >= maxBid)) {
    bid = request.value;
    leadChair = request.chair;
    out = 1;
  } else if (everyChairDeclared) {
    out = 1;
    if (AwardBestDeclaration(lowBid)) bid = defaultBid;
  }
  // The turn moves on to the previous chair only while the round is open. Once it is over,
  // FinishDeclaration gives the turn to leadChair.
  if (!out) SetCurrentChair(GetPrevChair(GetCurrentChair()));
  return true;
}

void CCardGameRules::AppendDeclaration(const DeclareRecord& request) {
  int32_t* rec = declarations[declarationCount++];
  std::memset(rec, 0, sizeof(int32_t) * kDeclarationWords);
  rec[0] = request.chair;
  rec[1] = request.pass;
  rec[2] = request.value;
}

// Walks the stored declarations in the order they were made and returns true when every chair
// passed. Equal values go to the later one: with high bids winning and bid at 1, the values 2, 3,
// 3 leave bid at 3 and the third declarer as leadChair. A value that never reaches bid changes
// nothing, yet still makes the result false.
bool CCardGameRules::AwardBestDeclaration(bool lowBid) {
  bool allPassed = true;
  for (int i = 0; i < chairCount; ++i) {
    const int32_t* d = declarations[i];
    if (d[1]) continue;
    allPassed = false;
    if (lowBid ? d[2] <= bid : d[2] >= bid) {
      bid = d[2];
      leadChair = d[0];
    }
  }
  return allPassed;
}

bool CCardGameRules::FinishDeclaration() {
  ClearStatusBits(0x10);
  SetStatusBits(kStatusPlayPhase);
  SetCurrentChair(leadChair);
  NoOp197();
  return true;
}

int CCardGameRules::NoOp197() { return 0; }
