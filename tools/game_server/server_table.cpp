/*
 * Drives one card table on the server, from ready seats through the deal, the questions before
 * play, the play itself and the final result. Client requests are checked for shape, then for
 * phase and turn, before they change the rules object, the phase and the words clients see; what
 * happened then goes out through the sink. Seats without a client, or in auto-play, are played by
 * RobotStep, which answers through the same handlers a request ends in. Tick has to be called
 * regularly, because it supplies the clock that question times are measured by and moves the
 * robots on.
 */
#include "tools/game_server/server_table.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "net/packet_records.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "rules/card_codes.h"
#include "rules/game_simulator.h"
#include "tools/game_server/robot_choice.h"
#include "tools/game_server/text_words.h"

namespace game_server {
namespace {

// The rules raise this bit in statusBits when a play must wait for burn answers; AfterPlay tests
// it right after the play is made.
constexpr int kStatusAnswer = 0x800000;
// Burn writes this value back to the rules, and to the phase flags in words_, once the held play
// is settled.
constexpr int kStatusPlaying = 0x101;

// The start values s1..s18: no limits, six ready players, table level 1.
constexpr int32_t kStartValues[18] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      1, INT_MIN, INT_MAX, INT_MAX, INT_MAX, kTableChairs, 0, 0};

// Takes the place of a null sink, so Send and StartGame can call through sink_ without testing it.
class NullSink : public ITableSink {
 public:
  void Broadcast(uint32_t, const Bytes&, int) override {}
  void RoundStarted() override {}
};
NullSink g_null_sink;

bool ValidChair(int chair) { return chair >= 0 && chair < kTableChairs; }

// The body of the framework's chair messages: the chair in word 0.
Bytes ChairBody(int chair) {
  Bytes b(4, 0);
  SetBodyWord(b, 0, chair);
  return b;
}

}  // namespace

// The table keeps only a plain pointer to the sink, so the sink must outlive it. A user is
// released from its unique_ptr only after AddUser accepts it with a result of zero or more; a
// refused one is freed at the end of its loop pass.
CServerTable::CServerTable(const TableDescription& description, const TableOptions& options,
                           ITableSink* sink)
    : description_(description), options_(options), sink_(sink ? sink : &g_null_sink),
      rules_(std::make_unique<CCardRulesTable>()), random_(options.seed) {
  for (int c = 0; c < kTableChairs; ++c) {
    auto user = std::make_unique<CTableUser>(description_.seats[size_t(c)].userId, c);
    if (rules_->AddUser(user.get()) >= 0) user.release();
  }
  // A value outside the chairs, such as -1, leaves every seat off auto-play. The mark is set
  // directly, so no notice is sent for it.
  if (ValidChair(options_.autoPlayChair)) autoPlay_[size_t(options_.autoPlayChair)] = true;
  LoadSessionTotals();
}

CServerTable::~CServerTable() = default;

// Losing the client drops the chair's ready mark and, through Robot, hands the seat to the server.
// The offline flag is raised only while a game runs, but a returning client clears it at any time.
void CServerTable::SetClient(int chair, bool present) {
  if (!ValidChair(chair)) return;
  client_[size_t(chair)] = present;
  if (!present) ready_[size_t(chair)] = false;
  // The record's chair flags show a chair whose client has gone as offline.
  constexpr int kOffline = 0x20;
  if (running_ && !present) rules_->chairFlags[chair] |= kOffline;
  if (present) rules_->chairFlags[chair] &= ~kOffline;
}

bool CServerTable::HasClient(int chair) const { return ValidChair(chair) && client_[size_t(chair)]; }
bool CServerTable::IsAutoPlay(int chair) const {
  return ValidChair(chair) && autoPlay_[size_t(chair)];
}

// This only changes the mark and announces it. The seat is actually played by the next RobotStep,
// from Tick or from the clock-stop message.
void CServerTable::SetAutoPlay(int chair, bool on) {
  if (!ValidChair(chair) || autoPlay_[size_t(chair)] == on) return;
  // Every change is told to everybody, once: the client shows 托管中
  // exactly while the server plays its seat.
  autoPlay_[size_t(chair)] = on;
  Send(kNoticeGameMessage, GameMessage(chair, on ? kMsgAutoPlayOn : kMsgAutoPlayOff, ChairBody(chair)));
}

Bytes CServerTable::AutoPlayNotice(int chair) const {
  return GameMessage(chair, kMsgAutoPlayOn, ChairBody(chair));
}

// An invalid chair gives false, so an acting chair of -1 never makes RobotStep act.
bool CServerTable::Robot(int chair) const {
  return ValidChair(chair) && (!client_[size_t(chair)] || autoPlay_[size_t(chair)]);
}

void CServerTable::Send(uint32_t id, const Bytes& body, int exceptChair) {
  sink_->Broadcast(id, body, exceptChair);
}

// The answers to the declarations go inside 229500, where the client's
// recording feed keeps them (the same handler runs for either way).
void CServerTable::SendAnswer(int chair, uint32_t messageId, const Bytes& body) {
  Send(kNoticeGameMessage, GameMessage(chair, messageId, body));
}

// A chair outside the table is sent with user id 0 instead of reading past the seats.
Bytes CServerTable::GameMessage(int chair, uint32_t messageId, const Bytes& body) const {
  const int32_t user = ValidChair(chair) ? description_.seats[size_t(chair)].userId : 0;
  return EncodeGameMessage(description_.roomId, user, messageId, body);
}

// Moves the phase, the flags clients see and the acting chair together, and restarts the
// question's clock. The time is that of the last Tick, so it is no finer than the interval between
// ticks.
void CServerTable::SetPhase(Phase phase, int32_t flag, int acting) {
  phase_ = phase;
  words_.phaseFlags = kPhaseRunning | flag;
  words_.actingChair = acting;
  askedAtMs_ = nowMs_;
}

// The table's operateTime is used only when the chair has no record. A record holding zero or less
// goes straight to the default, not to operateTime.
int CServerTable::TurnSeconds(int chair) {
  const TableChairEntry* e = rules_->GetChairRecord(chair);
  const int s = e ? e->turnSeconds : rules_->operateTime;
  return s > 0 ? s : CCardRulesTable::kDefaultOperateTime;
}

// ------------------------------------------------------------ the flow

void CServerTable::StartGame(int redealChair) {
  // A negative redealChair starts the next game; otherwise it is the chair whose third revolution
  // threw the current deal away, and the game number stays as it is.
  CCardRulesTable& r = *rules_;
  if (redealChair >= 0) {
    // The same game again: the rules count it once.
    ++redeals_;
    r.ResetGame();
    // In game 3 this puts the count back to 2, the value it had before the first deal of that
    // game.
    r.boutCount = gameNumber_ - 1;
  } else {
    ++gameNumber_;
    redeals_ = 0;
    // Before the first game boutCount is still 0 and there is nothing to reset.
    if (r.boutCount > 0) r.ResetGame();
  }
  for (int c = 0; c < kTableChairs; ++c) r.SetChairReady(c, true);
  r.chairRuleFlags[0] = 0;
  // The deck comes from the process-wide generator, seeded from the clock's
  // seconds plus chair 0's seed words: the words make up for the clock, and a
  // start that straddles a second is made again.
  const uint32_t gameSeed = options_.seed * 2654435761u + uint32_t(gameNumber_) * 40503u +
                            uint32_t(redeals_) * 7919u;
  // Robot draws repeat exactly for the same seed option, game number and redeal count. The redeal
  // term keeps a second deal of the same game from getting the seed of the first.
  random_.seed(gameSeed);
  // Thirty bits keep the target, and its distance from the clock, small enough for the 32-bit seed
  // words.
  const int64_t target = int64_t(gameSeed & 0x3FFFFFFF);
  const int bout = r.boutCount;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int64_t t0 = plat::Clock::unix_seconds();
    const int64_t part = target - t0;
    // Ten times word13 plus word12 plus t0 gives the target again. For target 1000 and t0
    // 1700000005, part is -1699999005, split into -169999900 and -5. Division and remainder both
    // round toward zero, so the sum also holds for negative parts.
    r.seat[0]->word13 = int32_t(part / 10);
    r.seat[0]->word12 = int32_t(part % 10);
    plat::seed_random(gameSeed);
    int bad = -1;
    if (r.StartGame(&bad, kStartValues) != CGameTableBase::kStartOk) return;
    if (plat::Clock::unix_seconds() == t0) break;
    // The second changed during the deal, so the words no longer match the clock. The deal is
    // undone, and the bout count is restored so that another attempt does not count as another
    // game.
    r.ResetGame();
    r.boutCount = bout;
    for (int c = 0; c < kTableChairs; ++c) r.SetChairReady(c, true);
  }

  // The hook runs before leader_ is read, so a lead chair it changes in the rules is the one the
  // table goes on with.
  if (options_.afterDeal) options_.afterDeal(r, gameNumber_);
  running_ = true;
  ready_.fill(false);
  answered_.fill(false);
  leader_ = r.leadChair;
  revolutionChair_ = -1;
  burnChair_ = -1;
  // Wipes the last deal's answers, including the revolution marks that Revolt counts, so after a
  // redeal the count starts from zero. The redeal code and chair must be written after this.
  words_ = CardTableWords{};
  if (redealChair >= 0) {
    words_.redealCode = kRedealRevolutions;
    words_.redealChair = redealChair;
  }
  words_.turnSeconds = TurnSeconds(leader_);
  words_.leader = leader_;
  current_ = GameSummary{};
  current_.gameNumber = gameNumber_;

  burned_.fill(false);
  PlanTribute();
  // The room flag for buying threes is looked at first, and only without it is a due tribute
  // opened. With neither, the declaration questions start at once.
  if (options_.roomFlags & 0x10) OpenBuyThree();
  else if (TributeDue()) OpenTribute();
  else SetPhase(Phase::kDeclare, kPhaseDeclare, leader_);
  // Only marks the pause as due. Tick turns it into a deadline, since that is where the current
  // time arrives.
  dealPauseDue_ = options_.dealPauseMs > 0;
  // Auto-play carries over from the last game: the clients keep the mark
  // the server's last notice set.
  sink_->RoundStarted();
}

// Used when the threes have been shown. The old answers must go first, or Declare would refuse
// chairs as already answered.
void CServerTable::BeginDeclare() {
  answered_.fill(false);
  SetPhase(Phase::kDeclare, kPhaseDeclare, leader_);
}

// The leader may be a chair that claimed the lead rather than the one the deal chose, so the
// table, the rules and the client words are all updated. The rules get the new lead chair before
// FinishDeclaration runs.
void CServerTable::BeginPlay(int leader) {
  CCardRulesTable& r = *rules_;
  leader_ = leader;
  r.leadChair = leader;
  r.FinishDeclaration();
  words_.leader = leader;
  words_.turnSeconds = TurnSeconds(leader);
  SetPhase(Phase::kPlay, kPhasePlay, leader);
}

// Runs after the rules have accepted a play, and ends in one of three ways: a burn question that
// holds the turn, the end of the game, or the turn moving to play.nextChair.
void CServerTable::AfterPlay(PlayRecord& play, int finishedBefore) {
  CCardRulesTable& r = *rules_;
  const int chair = play.chair;
  ++totalPlays_;
  ++current_.plays;
  current_.cardsPlayed += play.combo.count;
  // The place is nonzero only when this very play finished the chair. A chair that had finished
  // before, or still holds cards, is announced with 0.
  const int place =
      !finishedBefore && r.finishRecord[chair].finished ? r.finishRecord[chair].place : 0;
  // Once the burning chair is out, the robots no longer get it as the burn chair in their style.
  // The burned_ mark stays until the next deal.
  if (burnChair_ >= 0 && r.finishRecord[burnChair_].finished) burnChair_ = -1;
  Send(kNoticePlay, EncodePlayNotice(play, TurnSeconds(play.nextChair), place));
  if (r.statusBits & kStatusAnswer) {
    // The turn is not passed on yet. The play is kept so that Burn can finish it later, and the
    // answers are cleared so that the offered chairs can reply.
    pendingPlay_ = play;
    answered_.fill(false);
    BurnAskNotice ask{};
    for (int c = 0; c < kTableChairs; ++c) {
      ask.mayBurn[size_t(c)] = r.GetStateArea()->answerMark[c] ? 1 : 0;
      words_.burnChoice[size_t(c)] = ask.mayBurn[size_t(c)];
    }
    ask.playChair = chair;
    phase_ = Phase::kBurn;
    words_.phaseFlags = kPhaseRunning | kPhaseBurn;
    words_.actingChair = chair;
    askedAtMs_ = nowMs_;
    Send(kMsgBurnAsk, Encode(ask));
    return;
  }
  if (r.IsGameOver()) {
    FinishGame();
    return;
  }
  words_.actingChair = play.nextChair;
}

// The result is built while the rules still hold the finished game, and session totals are taken
// after the deposits are filled in. The summary is then read back from the encoded body, so it
// matches what clients receive.
void CServerTable::FinishGame() {
  CCardRulesTable& r = *rules_;
  int32_t result[450] = {};
  r.BuildGameResult(result, int(sizeof result), r.boutCount);
  r.FillResultDeposits(result);
  KeepSessionTotals(result);
  r.SetStatus0();
  const Bytes body = EncodeGameOver(result, 450, r.baseScore);
  for (int c = 0; c < kTableChairs; ++c) {
    current_.places[c] = r.finishRecord[c].place;
    current_.scores[c] = BodyWord(body, 40 + size_t(c));
    current_.silver[c] = BodyWord(body, 48 + size_t(c));
    lastPlaces_[c] = current_.places[c];
    // Each chair has 49 words for the cards it has left, starting at word 108; chair 2 has words
    // 206 to 254. Negative words are empty slots and are not counted.
    for (int i = 0; i < 49; ++i)
      if (BodyWord(body, 108 + 49 * size_t(c) + size_t(i)) >= 0) ++current_.cardsLeft;
  }
  current_.record = body;
  NoteGameEnd(body);
  // The oldest summary goes before the new one is added, so the list never grows past
  // kKeptResults.
  if (results_.size() >= kKeptResults) results_.erase(results_.begin());
  results_.push_back(current_);
  ++gamesFinished_;
  // The table is idle before the result is broadcast, so a sink that calls back in finds no
  // running game.
  running_ = false;
  phase_ = Phase::kIdle;
  words_.phaseFlags = 0;
  words_.actingChair = -1;
  ready_.fill(false);
  Send(kNoticeRoundOver, body);
}

// ------------------------------------------------------------ requests

uint32_t CServerTable::OnReady(int chair, std::string& why) {
  // Here and in the handlers below, the comma expression first stores the reason in why and then
  // returns the code.
  if (!ValidChair(chair)) return why = "no chair", kBadRequest;
  if (running_) return why = "a game is running", kRefused;
  ready_[size_t(chair)] = true;
  Send(kNoticeReady, EncodeReady(chair));
  bool all = true;
  // Chairs without a client count as ready. With clients on chairs 0 and 3 only, the game starts
  // inside the request that makes the second of them ready.
  for (int c = 0; c < kTableChairs; ++c) all = all && (ready_[size_t(c)] || !client_[size_t(c)]);
  if (all) StartGame();
  return kDone;
}

// A malformed record returns kBadRequest, while a well-formed one that does not fit the game's
// state returns kRefused. The rules' state is not consulted until the whole record has been read.
uint32_t CServerTable::OnPlay(int chair, const uint8_t* body, size_t length, std::string& why) {
  constexpr size_t kHead = 64;
  if (body == nullptr || length < kHead) return why = "short play record", kBadRequest;
  const int32_t count = Word(body, 15);
  // The head is sixteen words and the cards follow it, so five cards need exactly 84 bytes. The
  // count is limited before it is multiplied, so a negative one never reaches the size sum.
  if (count < 1 || count > kComboCards || length != kHead + 4 * size_t(count))
    return why = "bad card count", kBadRequest;
  if (Word(body, 3) != chair) return why = "not the connection's chair", kBadRequest;
  PlayRecord play;
  // Fields the client does not supply start as zero.
  std::memset(&play, 0, sizeof play);
  play.userId = Word(body, 0);
  play.roomId = Word(body, 1);
  play.tableNumber = Word(body, 2);
  play.chair = chair;
  int cards[kComboCards];
  std::fill(cards, cards + kComboCards, -1);
  for (int i = 0; i < count; ++i) {
    const int code = Word(body, 16 + size_t(i));
    if (code < 0 || code >= 216) return why = "bad card code", kBadRequest;
    // Compares with the cards read so far: in 7, 12, 7 the third card is refused.
    for (int k = 0; k < i; ++k)
      if (cards[k] == code) return why = "a card given twice", kBadRequest;
    cards[i] = code;
  }
  // The cards are read as the rules read a play; the client's own reading
  // is not trusted.
  if (phase_ != Phase::kPlay || !running_) return why = "not in play", kRefused;
  if (chair != rules_->GetCurrentChair()) return why = "not the chair's turn", kRefused;
  if (!rules_->ChairHoldsCards(chair, cards, count)) return why = "cards not held", kRefused;
  // Judged as the client's play check judges a throw: the rules' looser
  // beating test let plays through that no client may make.
  if (!JudgeTablePlay(*rules_, chair, cards, count, ThreeRule(), &play.combo))
    return why = "the play does not beat the table", kRefused;
  // The judge has filled play.combo by now, and Play depends on that, because it types the
  // combination before giving it to the rules.
  return Play(chair, play, why);
}

// Shared by clients and robots, so phase and turn are checked here again. A refusal by the rules
// leaves the play counters alone and sends nothing.
uint32_t CServerTable::Play(int chair, PlayRecord& play, std::string& why) {
  if (phase_ != Phase::kPlay || chair != rules_->GetCurrentChair())
    return why = "not the chair's turn", kRefused;
  // Must be read before OnPlay, which may finish the chair; AfterPlay needs the older value to
  // tell whether this play did it.
  const int finishedBefore = rules_->finishRecord[chair].finished;
  TypeBomb(play.combo);
  if (!rules_->OnPlay(play)) return why = "the rules refused the play", kRefused;
  AfterPlay(play, finishedBefore);
  return kDone;
}

uint32_t CServerTable::OnPass(int chair, const uint8_t* body, size_t length, std::string& why) {
  if (body == nullptr || length != kPassNoticeBytes) return why = "bad pass record", kBadRequest;
  // The chair is in word 2 of a pass record, but in word 3 of a play record.
  if (Word(body, 2) != chair) return why = "not the connection's chair", kBadRequest;
  const int32_t kind = Word(body, 10);
  if (kind != 0 && kind != 1) return why = "bad pass kind", kBadRequest;
  PassRecord pass;
  std::memset(&pass, 0, sizeof pass);
  pass.userId = Word(body, 0);
  pass.roomId = Word(body, 1);
  pass.chair = chair;
  pass.tableNumber = Word(body, 3);
  pass.kind = kind;
  return Pass(chair, pass, why);
}

// Shared by clients and robots. The next chair is read from the record only after the rules have
// handled the pass.
uint32_t CServerTable::Pass(int chair, PassRecord& pass, std::string& why) {
  if (phase_ != Phase::kPlay || !running_) return why = "not in play", kRefused;
  if (chair != rules_->GetCurrentChair()) return why = "not the chair's turn", kRefused;
  if (!rules_->CanPass(pass)) return why = "the chair may not pass", kRefused;
  rules_->OnPass(pass);
  ++current_.passes;
  Send(kNoticePass, EncodePassNotice(pass, TurnSeconds(pass.nextChair)));
  if (rules_->IsGameOver()) FinishGame();
  else words_.actingChair = pass.nextChair;
  return kDone;
}

uint32_t CServerTable::OnGameMessage(int chair, uint32_t messageId, const uint8_t* body,
                                     size_t length, Bytes* reply, std::string& why) {
  if (!ValidChair(chair)) return why = "no chair", kBadRequest;
  if (length > 0 && body == nullptr) return why = "no body", kBadRequest;
  // The length is tested first, so word 0 is not read from a body that is too short. Word 0 must
  // name the sender's own chair.
  const auto needs = [&](size_t bytes) { return length >= bytes && Word(body, 0) == chair; };
  switch (messageId) {
    case kMsgPresent:
      if (running_) Send(kNoticeGameMessage, GameMessage(chair, kMsgPlayerBack, ChairBody(chair)));
      return kDone;
    case kMsgClockStop:
      // Only the acting chair's own clock stops its turn: the chair timed
      // out, and the server plays it from now on.
      if (running_ && Robot(chair) == false && words_.actingChair == chair) {
        // The step is taken at once rather than on the next Tick, so a timed-out turn does not
        // also wait for the robot delay.
        SetAutoPlay(chair, true);
        RobotStep();
      }
      return kDone;
    case kMsgAutoPlayOn:
    case kMsgAutoPlayOff: {
      if (!needs(4)) return why = "bad auto-play body", kBadRequest;
      SetAutoPlay(chair, messageId == kMsgAutoPlayOn);
      return kDone;
    }
    case kMsgBuyThree:
      if (!needs(4)) return why = "bad buy-three body", kBadRequest;
      return BuyThree(chair, why, reply);
    case kMsgBuyThreeDone:
      if (!needs(4)) return why = "bad buy-three body", kBadRequest;
      return BuyThreeShown(chair, why);
    case kMsgTribute:
      if (!needs(12)) return why = "bad tribute body", kBadRequest;
      return PayTribute(chair, why, reply);
    case kMsgReturnTribute: {
      ReturnTributeRequest request;
      if (!needs(sizeof request) || !ReadGameBody(body, uint32_t(length), request))
        return why = "bad return body", kBadRequest;
      // The count is checked before it is used as the end of a range over the request's card
      // array.
      if (request.count < 1 || request.count > kReturnCards)
        return why = "bad return count", kBadRequest;
      const std::vector<int> cards(request.cards, request.cards + request.count);
      return ReturnTribute(chair, request.receiver, cards, why, reply);
    }
    case kMsgDeclare:
    case kMsgRevolution:
    case kMsgClaimLead: {
      // These three questions share one body layout and a yes-or-no choice, so they are checked
      // together and told apart only afterwards.
      ChoiceRequest request;
      if (!needs(sizeof request) || !ReadGameBody(body, uint32_t(length), request))
        return why = "bad answer body", kBadRequest;
      const int32_t choice = request.choice;
      if (choice != 0 && choice != 1) return why = "bad choice", kBadRequest;
      if (messageId == kMsgDeclare) return Declare(chair, choice, why);
      if (messageId == kMsgRevolution) return Revolt(chair, choice, why);
      return ClaimLead(chair, choice, why);
    }
    case kMsgBurn: {
      BurnRequest request;
      if (!needs(sizeof request) || !ReadGameBody(body, uint32_t(length), request))
        return why = "bad answer body", kBadRequest;
      if (request.choice != 0 && request.choice != 1) return why = "bad choice", kBadRequest;
      // An answer that names another chair's play, such as a late reply to an earlier offer, is
      // turned away before Burn sees it.
      if (request.playChair != pendingPlay_.chair) return why = "not the play at stake", kRefused;
      return Burn(chair, request.choice, why);
    }
    default:
      return why = "unknown game message", kBadRequest;
  }
}

// ------------------------------------------------------ the phases

uint32_t CServerTable::Declare(int chair, int choice, std::string& why) {
  // Chairs may answer in any order, but only once. The last answer closes the question: one yes
  // among them opens the revolution round, and none at all starts play with the leader.
  if (phase_ != Phase::kDeclare) return why = "no 宣点 question", kRefused;
  if (answered_[size_t(chair)]) return why = "already answered", kRefused;
  answered_[size_t(chair)] = true;
  words_.declared[size_t(chair)] = choice;
  DeclareNotice n{chair, choice, 0, 0, -1};
  const bool all = std::all_of(answered_.begin(), answered_.end(), [](bool a) { return a; });
  if (!all) {
    SendAnswer(chair, kMsgDeclare, Encode(n));
    return kDone;
  }
  n.phaseOver = 1;
  const bool any = std::any_of(words_.declared.begin(), words_.declared.end(),
                               [](int32_t d) { return d != 0; });
  if (any) {
    n.nextStep = 1;
    n.nextChair = leader_;
    // Counts the chairs asked so far, including the one being asked now, so it starts at 1.
    asked_ = 1;
    SetPhase(Phase::kRevolution, kPhaseRevolution, leader_);
    SendAnswer(chair, kMsgDeclare, Encode(n));
  } else {
    SendAnswer(chair, kMsgDeclare, Encode(n));
    BeginPlay(leader_);
  }
  return kDone;
}

uint32_t CServerTable::Revolt(int chair, int choice, std::string& why) {
  // Chairs are asked one at a time, beginning with the leader and moving by GetPrevChair. A yes
  // interrupts the round to offer the lead to the opposite chair, and a no from the last chair
  // starts play.
  if (phase_ != Phase::kRevolution || chair != words_.actingChair)
    return why = "not asked the 革命 question", kRefused;
  RevolutionNotice n{};
  n.nextChair = -1;
  n.leader = -1;
  n.chair = chair;
  n.choice = choice;
  if (choice) {
    // A third revolution: no 要头 question, the game is dealt again.
    if (std::count(words_.revolution.begin(), words_.revolution.end(), 1) >= 2) {
      // Two chairs are already marked, so this is the third. No revolution notice goes out; the
      // new deal, with this chair in its redeal words, replaces it.
      StartGame(chair);
      return kDone;
    }
    words_.revolution[size_t(chair)] = 1;
    revolutionChair_ = chair;
    // With six chairs the opposite of 1 is 4, and of 4 is 1. That chair's opened mark is set and
    // it is asked about the lead.
    const int opposite = (chair + 3) % kTableChairs;
    words_.opened[size_t(opposite)] = 1;
    n.takesEffect = 1;
    SetPhase(Phase::kClaimLead, kPhaseClaimLead, opposite);
    SendAnswer(chair, kMsgRevolution, Encode(n));
    return kDone;
  }
  // asked_ already includes this chair, so reaching the number of chairs means nobody is left to
  // ask.
  if (asked_ >= kTableChairs) {
    n.playBegins = 1;
    n.leader = leader_;
    SendAnswer(chair, kMsgRevolution, Encode(n));
    BeginPlay(leader_);
    return kDone;
  }
  ++asked_;
  n.nextChair = rules_->GetPrevChair(chair);
  n.askNext = 1;
  words_.actingChair = n.nextChair;
  askedAtMs_ = nowMs_;
  SendAnswer(chair, kMsgRevolution, Encode(n));
  return kDone;
}

uint32_t CServerTable::ClaimLead(int chair, int choice, std::string& why) {
  if (phase_ != Phase::kClaimLead || chair != words_.actingChair)
    return why = "not asked the 要头 question", kRefused;
  // The starting values fit a yes: the phase is over and this chair leads. The branches for a no
  // overwrite what differs.
  ClaimLeadNotice n{chair, choice, 1, 0, -1, chair};
  if (choice) {
    SendAnswer(chair, kMsgClaimLead, Encode(n));
    BeginPlay(chair);
    return kDone;
  }
  if (asked_ >= kTableChairs) {
    n.leader = leader_;
    SendAnswer(chair, kMsgClaimLead, Encode(n));
    BeginPlay(leader_);
    return kDone;
  }
  ++asked_;
  n.phaseOver = 0;
  n.leader = -1;
  // The round goes on from the chair that revolted, not from the one that just answered. If chair
  // 2 revolted and chair 5 declined the lead, the next is the chair before 2.
  n.nextChair = rules_->GetPrevChair(revolutionChair_ >= 0 ? revolutionChair_ : chair);
  SetPhase(Phase::kRevolution, kPhaseRevolution, n.nextChair);
  SendAnswer(chair, kMsgClaimLead, Encode(n));
  return kDone;
}

uint32_t CServerTable::Burn(int chair, int choice, std::string& why) {
  // Only chairs that were offered the burn may answer, and once each. The first yes settles it
  // without waiting for the others; a no settles it only when every offered chair has declined.
  if (phase_ != Phase::kBurn || !words_.burnChoice[size_t(chair)] || answered_[size_t(chair)])
    return why = "no burn offer", kRefused;
  CCardRulesTable& r = *rules_;
  answered_[size_t(chair)] = true;
  BurnNotice n{};
  n.nextChair = -1;
  n.chair = chair;
  if (!choice) {
    bool waiting = false;
    for (int c = 0; c < kTableChairs; ++c) {
      n.stillToAnswer[size_t(c)] = words_.burnChoice[size_t(c)] && !answered_[size_t(c)];
      waiting = waiting || n.stillToAnswer[size_t(c)];
    }
    if (waiting) {
      n.undecided = 1;
      Send(kMsgBurn, Encode(n));
      return kDone;
    }
    std::fill(std::begin(n.stillToAnswer), std::end(n.stillToAnswer), 0);
  }
  std::memset(r.GetStateArea()->answerMark, 0, sizeof r.GetStateArea()->answerMark);
  words_.burnChoice.fill(0);
  // The status returns to normal play before the turn is handed on, which ends the wait that
  // AfterPlay saw in the status bits.
  r.AssignStatus(kStatusPlaying);
  if (choice) {
    // The burning chair takes the turn itself, in place of the chair that would have followed the
    // held play.
    r.StartTurn(chair, TurnSeconds(chair));
    burnChair_ = chair;
    burned_[size_t(chair)] = true;
    n.burned = 1;
    n.nextChair = chair;
  } else {
    // Does the step AfterPlay held back. The round-over mark and next chair are read from the kept
    // play only after this call.
    r.PassTurnAfterPlay(pendingPlay_);
    n.clearTable = pendingPlay_.roundOver ? 1 : 0;
    n.nextChair = pendingPlay_.nextChair;
  }
  phase_ = Phase::kPlay;
  words_.phaseFlags = kStatusPlaying;
  words_.actingChair = n.nextChair;
  Send(kMsgBurn, Encode(n));
  return kDone;
}

// ------------------------------------------------------------ robots

void CServerTable::RobotPlay(int chair) {
  // The choice goes through Play or Pass, so a robot's move meets the same turn checks and notices
  // as a client's. A choice of none changes nothing, which RobotStep notices by its counters.
  PlayRecord play;
  PassRecord pass;
  const SeatRandom draw = [this](uint32_t n) { return n ? uint32_t(random_() % n) : 0u; };
  std::string why;
  RobotStyle style;
  style.threeRule = ThreeRule();
  style.burnChair = burnChair_;
  style.passPercent = options_.passPercent;
  switch (ChooseRobotAction(*rules_, chair, style, draw, &play, &pass)) {
    case SeatChoice::kPlay:
      Play(chair, play, why);
      break;
    case SeatChoice::kPass:
      Pass(chair, pass, why);
      break;
    case SeatChoice::kNone:
      break;
  }
}

// The robots' answers to the questions, one chance in so many, drawn from
// the game's seeded generator: a 宣点 (besides holding four jokers), a
// 革命, a 要头 declined, a burn offer let go.
constexpr uint32_t kDeclareOdds = 8;
constexpr uint32_t kRevoltOdds = 4;
constexpr uint32_t kDeclineLeadOdds = 4;
constexpr uint32_t kLetBurnGoOdds = 3;

// Gives 0 to n - 1, and 0 when n is 0, which avoids a division by zero.
uint32_t CServerTable::Draw(uint32_t n) { return n ? uint32_t(random_() % n) : 0u; }

// Takes at most one action and reports whether it did; false tells Tick to wait for a client.
bool CServerTable::RobotStep() {
  if (!running_) return false;
  std::string why;
  const int acting = words_.actingChair;
  switch (phase_) {
    case Phase::kIdle:
      return false;
    case Phase::kBuyThree:
      // A connected buyer's client asks by itself once its cards are dealt,
      // in auto-play too: the server asks for it only when it has not within
      // the phase's time.
      if (!Robot(acting)) return false;
      // A chair without a client is served at once, while a connected one gets the phase's time,
      // at least one second. The unsigned difference stays right when the millisecond counter
      // wraps.
      if (client_[size_t(acting)] &&
          nowMs_ - askedAtMs_ < uint32_t(std::max(words_.tributeSeconds, 1)) * 1000u)
        return false;
      BuyThree(acting, why, nullptr);
      return true;
    case Phase::kBuyThreeShown:
      if (!BuyThreeAllShown()) return false;
      BeginDeclare();
      return true;
    case Phase::kTribute:
      if (!Robot(TributeGiver())) return false;
      PayTribute(TributeGiver(), why, nullptr);
      return true;
    case Phase::kReturn: {
      const int chair = Returner();
      if (!Robot(chair)) return false;
      const TributeReturn& due = returns_[returnAt_];
      ReturnTribute(chair, due.receiver, RobotReturnCards(chair, due.count), why, nullptr);
      return true;
    }
    case Phase::kDeclare:
      for (int c = 0; c < kTableChairs; ++c) {
        if (answered_[size_t(c)] || !Robot(c)) continue;
        int hand[kComboCards];
        std::fill(hand, hand + kComboCards, -1);
        const int n = rules_->GetChairCards(c, hand);
        // Four jokers decide the answer without a draw, so such a hand leaves the generator where
        // it was for later choices.
        const int jokers = rules_->CountSmallJokers(hand, n) + rules_->CountBigJokers(hand, n);
        Declare(c, jokers >= 4 || Draw(kDeclareOdds) == 0 ? 1 : 0, why);
        return true;
      }
      return false;
    case Phase::kRevolution:
      if (!Robot(acting)) return false;
      Revolt(acting, Draw(kRevoltOdds) == 0 ? 1 : 0, why);
      return true;
    case Phase::kClaimLead:
      if (!Robot(acting)) return false;
      ClaimLead(acting, Draw(kDeclineLeadOdds) == 0 ? 0 : 1, why);
      return true;
    case Phase::kPlay: {
      const int chair = rules_->GetCurrentChair();
      if (!Robot(chair)) return false;
      // A move counts as progress only if a play or pass was recorded, or the game ended. A
      // refused move gives false, so Tick stops instead of trying the same move over and over.
      const int plays = current_.plays + current_.passes;
      RobotPlay(chair);
      return current_.plays + current_.passes != plays || !running_;
    }
    case Phase::kBurn:
      for (int c = 0; c < kTableChairs; ++c)
        if (words_.burnChoice[size_t(c)] && !answered_[size_t(c)] && Robot(c)) {
          Burn(c, Draw(kLetBurnGoOdds) == 0 ? 0 : 1, why);
          return true;
        }
      return false;
  }
  return false;
}

// Returns the milliseconds until the next robot step, -1 when the table waits for a client, or 0
// when the step limit was used up and it should be called again.
int CServerTable::Tick(uint32_t nowMs) {
  nowMs_ = nowMs;
  if (dealPauseDue_) {
    dealPauseDue_ = false;
    nextRobotAt_ = nowMs + options_.dealPauseMs;
    robotClockSet_ = true;
  }
  // The signed difference works across a counter wrap: with now at 4294967290 and the deadline at
  // 5, it is -11 and the wait is 11 ms.
  if (robotClockSet_ && int32_t(nowMs - nextRobotAt_) < 0) return int(nextRobotAt_ - nowMs);
  // Without a delay the robots act until a client is due (bounded, so a
  // stuck game cannot hold the server).
  for (int i = 0; i < 100000; ++i) {
    if (!RobotStep()) {
      // Without a clock set, the first Tick after a client's answer lets the robots act at once.
      robotClockSet_ = false;
      return -1;
    }
    if (options_.robotDelayMs > 0) {
      nextRobotAt_ = nowMs + options_.robotDelayMs;
      robotClockSet_ = true;
      return int(options_.robotDelayMs);
    }
  }
  return 0;
}

// ------------------------------------------------------------ records

Bytes CServerTable::StartBlockFor(int chair, bool onlooker) {
  return EncodeStartBlock(*rules_, chair, onlooker, words_);
}

Bytes CServerTable::RecordFor(int chair, bool onlooker) {
  // In play the rules count the turn's seconds; a question counts from when
  // it was asked, held to its time.
  CardTableWords words = words_;
  // Stays -1 in phases without a question, where the elapsed time is left as it is. The work is
  // done on a copy, so the table's own words do not change.
  int32_t limit = -1;
  switch (phase_) {
    case Phase::kBuyThree:
    case Phase::kBuyThreeShown:
    case Phase::kTribute: limit = words.tributeSeconds; break;
    case Phase::kReturn: limit = words.returnSeconds; break;
    case Phase::kDeclare:
    case Phase::kBurn: limit = words.declareSeconds; break;
    case Phase::kRevolution:
    case Phase::kClaimLead: limit = words.revolutionSeconds; break;
    case Phase::kIdle:
    case Phase::kPlay: break;
  }
  // A question asked at 10000 ms and viewed at 47500 ms has run 37 seconds; with a limit of 30 it
  // is shown as 30.
  if (limit >= 0)
    words.elapsedSeconds = int32_t(std::min<uint32_t>((nowMs_ - askedAtMs_) / 1000, uint32_t(limit)));
  return EncodeTableRecord(*rules_, chair, onlooker, words);
}

Bytes CServerTable::TableState() { return EncodeTableState(*rules_); }

}  // namespace game_server
