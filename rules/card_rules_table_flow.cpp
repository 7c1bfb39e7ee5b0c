// The turns of a game: what follows an accepted play or pass, the finishing
// places and the end of the game.  Turns pass with GetPrevChair; the chair
// across the table is the teammate.
#include <algorithm>
#include <cstring>

#include "rules/card_rules_table.h"

namespace {

[[maybe_unused]] constexpr int kStateNone = 0;
constexpr int kStateOut = 1;     // passed, passed over for the rest of the round
constexpr int kStatePassed = 2;  // passed since the last play
constexpr int kStatePlayed = 3;  // made the last play
constexpr int kAnnounce = 100;
constexpr int kAnswerSeconds = 15;

}  // namespace

// ------------------------------------------------------------ helpers

bool CCardRulesTable::IsDecided() { return CheckEarlyEnd(); }

int CCardRulesTable::ChairEntrySeconds(int chair) {
  const TableChairEntry* e = GetChairRecord(chair);
  return e ? e->turnSeconds : operateTime;
}

void CCardRulesTable::VisitChair(int chair) {
  StartTurn(chair, ChairEntrySeconds(chair));
  MarkChairCardsPlayed(chair);
}

int CCardRulesTable::NextChairWithCards(int from, bool self) {
  if (!IsValidChair(from)) return -1;
  if (self && HoldsCards(from)) return from;
  int c = from;
  for (int i = 0; i < chairCount; ++i) {
    c = GetPrevChair(c);
    if (HoldsCards(c)) return c;
  }
  return -1;
}

int CCardRulesTable::EndRoundAndLead(int leader) {
  ResetRound();
  int next = NextChairWithCards(leader, true);
  if (next < 0) next = leader;
  if (IsValidChair(next)) VisitChair(next);
  return next;
}

void CCardRulesTable::GetAnswerChairs(int chair, int out[4]) {
  const int steps[4] = {2, 4, 1, 5};
  for (int i = 0; i < 4; ++i) {
    int c = chair;
    for (int k = 0; k < steps[i]; ++k) c = GetPrevChair(c);
    out[i] = c;
  }
}

// ------------------------------------------------------ finishing places

void CCardRulesTable::FinishFromTop(int chair) {
  if (chair < 0 || chair >= kTableChairs || finishRecord[chair].finished) return;
  bool anyDouble = false;
  int top = doubleMark[chair] ? 0 : 1;
  for (int c = 0; c < kTableChairs; ++c) {
    anyDouble = anyDouble || doubleMark[c] != 0;
    const FinishRecord& f = finishRecord[c];
    if (c != chair && f.finished && !f.bottomByThrees && !f.bottomOther && !doubleMark[c]) ++top;
  }
  if (anyDouble && top == 4) top = 5;
  finishRecord[chair] = FinishRecord{1, 0, 0, top};
  if (outRecord[chair].mark) outRecord[chair].result = 1;
}

void CCardRulesTable::FinishFromBottom(int chair, bool byThrees) {
  if (chair < 0 || chair >= kTableChairs || finishRecord[chair].finished) return;
  if (byThrees) ++bottomByThrees;
  else ++bottomOther;
  const int n = bottomByThrees + bottomOther;
  int place = (7 - n) % 7;
  bool anyDouble = false;
  for (int32_t d : doubleMark) anyDouble = anyDouble || d != 0;
  if (anyDouble && n > 2) place = n == 3 ? 3 : n == 4 ? 2 : n == 5 ? 1 : 0;
  finishRecord[chair] = FinishRecord{1, byThrees ? 1 : 0, byThrees ? 0 : 1, place};
  if (byThrees) {
    linkRecord[chair].byThrees = 1;
    return;
  }
  // Stuck with a level play while marked: the mark passes across the table.
  OutRecord& out = outRecord[chair];
  out.mark = 0;
  out.result = -1;
  const int to = out.linkedTo;
  if (to >= 0 && to < kTableChairs) {
    OutRecord& other = outRecord[to];
    int kept = 0;
    for (int i = 0; i < other.linkedCount && i < 6; ++i)
      if (other.linked[i] != chair) other.linked[kept++] = other.linked[i];
    for (int i = kept; i < 6; ++i) other.linked[i] = -1;
    other.linkedCount = kept;
  }
  out.linkedTo = -1;
  const int opposite = GetOppositeChair(chair);
  if (opposite >= 0) {
    outRecord[opposite].mark = 1;
    GetStateArea()->lastMarkedChair = opposite;
  }
}

void CCardRulesTable::FinishTheRest() {
  for (int c = 0; c < kTableChairs && c < chairCount; ++c)
    if (!finishRecord[c].finished) FinishFromTop(c);
  scoreMode = 1;
}

// ------------------------------------------------------------- a play

bool CCardRulesTable::AnswerStep(PlayRecord& play) {
  const int actor = play.chair;
  TableStateArea* state = GetStateArea();
  std::memset(state->answerMark, 0, sizeof state->answerMark);
  int tested[4];
  GetAnswerChairs(actor, tested);
  bool offered = false;
  for (int i = 0; i < 4; ++i) {
    const int c = tested[i];
    if (!CanAnswerPlay(play.combo, c) || GetChairCardCount(c) == 0) continue;
    state->answerMark[c] = 1;
    play.flags[1] = kAnnounce;
    MarkChairCardsPlayed(i == 1 ? actor : c);
    AssignStatus(kStatusAnswer | kStatusRunning);
    offered = true;
  }
  if (offered) StartTurn(actor, kAnswerSeconds);
  return offered;
}

int CCardRulesTable::OnPlay(PlayRecord& play) {
  const int actor = play.chair;
  if (actor < 0 || actor >= kTableChairs || !IsValidChair(actor)) return 0;
  TableStateArea* state = GetStateArea();
  pendingChair = -1;
  state->chairValue = -1;
  play.nextChair = -1;
  play.messageCode = 0;
  play.roundOver = 0;
  std::fill(std::begin(play.flags), std::end(play.flags), 0);
  const int previous = lastPlayChair;
  const bool decided = IsDecided();

  // 1. The round and the links.
  if (!decided) {
    for (int c = 0; c < kTableChairs; ++c) {
      if (c == actor) round[c].state = kStatePlayed;
      else if (round[c].state == kStatePassed) round[c].state = kStateOut;
    }
    if (previous >= 0 && previous < kTableChairs && previous != actor) {
      OutRecord& mine = outRecord[actor];
      mine.linkedTo = previous;
      OutRecord& theirs = outRecord[previous];
      bool listed = false;
      for (int i = 0; i < theirs.linkedCount && i < 6; ++i) listed |= theirs.linked[i] == actor;
      if (!listed && theirs.linkedCount < 6) theirs.linked[theirs.linkedCount++] = actor;
    }
  }
  linkRecord[actor].playedBefore = previous;
  RecordPlay(play);
  if (outRecord[actor].mark) ++outRecord[actor].markedPlays;

  // 2. A chair left holding nothing but threes is stuck once it is beaten.
  if (HasRuleFlag16() && previous >= 0 && previous < kTableChairs && previous != actor &&
      finishRecord[previous].place == 0) {
    const RankHistogram& h = chairHistograms[previous];
    const int held = h.Sum();
    if (held > 0 && held == h[2]) {
      linkRecord[previous].madeFinish = actor;
      FinishFromBottom(previous, true);
      play.messageCode = finishRecord[previous].place + 20 * (5 * previous + 5);
      if (decided) play.flags[2] = kAnnounce;
      if (IsGameOver()) {
        FinishTheRest();
        lastPlayChair = actor;
        play.nextChair = actor;
        return 1;
      }
    }
  }

  // 3. The acting chair's own finish.
  lastPlayChair = actor;
  bool passOn = false;
  if (!HoldsCards(actor)) {
    FinishFromTop(actor);
    if (decided) play.flags[2] = kAnnounce;
    passOn = true;
  } else if (outRecord[actor].mark && outRecord[actor].markedPlays > 1 &&
             IsStrongPlay(play.combo) &&
             CountSmallJokers(play.combo.cards, kComboCards) +
                     CountBigJokers(play.combo.cards, kComboCards) == 0) {
    FinishFromBottom(actor, false);
    play.messageCode = finishRecord[actor].place + 200 * (5 * actor + 5);
    if (decided) play.flags[2] = kAnnounce;
    passOn = true;
  }
  if (passOn && IsGameOver()) {
    FinishTheRest();
    play.nextChair = actor;
    return 1;
  }

  // 4. A level play may be answered.
  if (!passOn && !decided && IsStrongPlay(play.combo) && outRecord[actor].mark == 0) {
    if (AnswerStep(play)) {
      play.nextChair = currentChair;
      return 1;
    }
    bool endRound = false;
    if (round[actor].passCountdown > 0 && --round[actor].passCountdown == 0) {
      outRecord[actor].mark = 1;
      state->lastMarkedChair = actor;
      endRound = true;
    } else if (previous == actor && CountOpenChairs() > 3 &&
               (finishRecord[actor].place == 1 || finishRecord[actor].place == 2)) {
      endRound = true;
    }
    if (endRound) {
      const int next = NextChairWithCards(actor, false);
      EndRoundAndLead(next >= 0 ? next : actor);
      play.roundOver = kAnnounce;
      play.nextChair = currentChair;
      return 1;
    }
  }

  // 5-6.
  PassTurnAfterPlay(play);
  return 1;
}

void CCardRulesTable::PassTurnAfterPlay(PlayRecord& play) {
  const int actor = play.chair;
  if (!IsValidChair(actor)) return;
  int c = actor;
  for (int i = 0; i < chairCount; ++i) {
    c = GetPrevChair(c);
    if (c == actor) break;
    VisitChair(c);
    if (HoldsCards(c) && round[c].state != kStateOut) {
      play.nextChair = c;
      return;
    }
  }
  // Back at the chair that made the last play: it leads again, unless it
  // has just gone out, when its teammate across the table takes the lead.
  const int opposite = GetOppositeChair(actor);
  if (round[actor].state == kStatePlayed && !HoldsCards(actor) && opposite >= 0 &&
      HoldsCards(opposite))
    EndRoundAndLead(opposite);
  else
    EndRoundAndLead(actor);
  play.roundOver = 1;
  play.nextChair = currentChair;
}

// ------------------------------------------------------------- a pass

int CCardRulesTable::OnPass(PassRecord& pass) {
  const int actor = pass.chair;
  if (actor < 0 || actor >= kTableChairs || !IsValidChair(actor)) return 0;
  TableStateArea* state = GetStateArea();
  pendingChair = -1;
  state->chairValue = -1;
  pass.nextChair = -1;
  pass.roundOver = 0;
  pass.pending = 0;
  pass.flag = 0;
  round[actor].state = pass.kind == 1 ? kStatePassed : kStateOut;
  const int last = state->lastPlayChair;
  pass.lastPlayChair = last;
  const bool decided = IsDecided();

  // 2. Once the game is decided every chair with cards gets its turn.
  if (decided) {
    int c = actor;
    for (int i = 0; i < chairCount; ++i) {
      c = GetPrevChair(c);
      VisitChair(c);
      if (c == last) {
        EndRoundAndLead(last);
        pass.roundOver = 1;
        break;
      }
      if (HoldsCards(c)) break;
    }
    pass.nextChair = currentChair;
    return 1;
  }

  // 3. A pass on a level play drops the chair's pending link and mark.
  if (last >= 0) {
    CardCombination table;
    std::memcpy(&table, state->lastPlay, sizeof table);
    OutRecord& out = outRecord[actor];
    if (IsStrongPlay(table) && (out.linkFlag || out.mark)) {
      out.linkFlag = 0;
      out.mark = 0;
      pass.flag = kAnnounce;
      EndRoundAndLead(last);
      pass.roundOver = 1;
      pass.nextChair = currentChair;
      return 1;
    }
  }

  // 4. On to the next chair that may still play, or back to the last player.
  int c = actor;
  bool back = false;
  for (int i = 0; i < chairCount; ++i) {
    c = GetPrevChair(c);
    if (c == last) {
      back = true;
      break;
    }
    VisitChair(c);
    if (HoldsCards(c) && round[c].state != kStateOut) break;
  }
  if (last < 0) pass.roundOver = 1;

  if (!back) {
    // 5. The chair that now may act; a hold is pending when it is the last
    // chance against its opposite's play.
    const int n1 = GetNextChair(c);
    const int n2 = GetNextChair(n1);
    const int p1 = GetPrevChair(c);
    const int p2 = GetPrevChair(p1);
    if (round[n1].state == kStateOut && round[n2].state == kStateOut &&
        !(round[p1].state == kStateOut && round[p2].state == kStateOut) &&
        last == GetOppositeChair(c)) {
      pass.pending = 1;
      pendingChair = c;
    }
  } else {
    // 6. The teammate across the table that let the play go gets it back,
    // once: its own pass ends the round.
    const int opposite = GetOppositeChair(last);
    if (round[last].state == kStatePlayed && opposite >= 0 &&
        opposite != actor && round[opposite].state == kStatePassed && HoldsCards(opposite)) {
      VisitChair(opposite);
    } else {
      EndRoundAndLead(last);
      pass.roundOver = 1;
    }
  }
  pass.nextChair = currentChair;
  return 1;
}
