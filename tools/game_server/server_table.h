// One table of six on the rules object, run as the local game server runs
// it: seats held by clients or by robots, the start when six are ready, the
// tribute and its return (from the second game, room flag 0x20), the 宣点,
// 革命 and 要头 questions, plays and passes with burn offers, and the game
// over.  It checks every client request against the game before anything
// changes and tells its sink what every client at the table is to receive.
//
// The server's own rules (the client only sees their outcome):
// - Robots (and chairs in auto-play or without a connection) play with the
//   simulator's seat choice, their random numbers drawn from the table seed.
// - Tribute: the last game's last place pays its highest card (a 落贡) to
//   the first place, who returns one card that is not a two or a joker.
// - 宣点: every chair answers once.  When a chair declared, the 革命
//   question goes round from the leader on.  A revolution sends the 要头
//   question to the chair opposite; a yes there makes that chair the leader,
//   a no sends the 革命 question on.  A third revolution in one round deals
//   the game again (the same game number, a fresh deck; its start block
//   names the chair with redeal code 100).  Robots answer by the seeded rule
//   of the README.
// - Burn offers: the chairs the rules mark may burn; robots let it go; the
//   first burn makes the burner play next; when all let it go the turn moves
//   on.
// - A game's deck is fixed by the seed and the game number.
// - After a game starts the robots wait `dealPauseMs` before their first
//   action, while the clients show the deal (a client opens its first
//   question only once its cards are dealt).
//
// Without a network (a tool writing sample games, the tests): give one chair
// a client in auto-play (SetClient, then the auto-play game message or
// TableOptions::autoPlayChair), press start for it (OnReady) and call Tick
// until Results() grows; the sink sees every notice of the game, and
// StartBlockFor gives each viewer's start block at RoundStarted.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rules/card_rules_table.h"
#include "tools/game_server/game_notices.h"
#include "tools/game_server/table_description.h"

namespace game_server {

// Result codes the server answers with.
constexpr uint32_t kDone = 10;
constexpr uint32_t kRefused = 1010;     // not allowed now
constexpr uint32_t kBadRequest = 1011;  // malformed
constexpr uint32_t kEnterFailed = 210060;
constexpr uint32_t kLeaveRefused = 210086;

struct TableOptions {
  uint32_t seed = 1;
  uint32_t roomFlags = 0;     // 0x20: tribute from the second game on
  uint32_t robotDelayMs = 0;  // between two robot actions
  uint32_t dealPauseMs = 0;   // robots' wait after a game starts (the clients deal)
  int autoPlayChair = -1;     // a chair the server plays for from the start
  bool autoStart = false;     // that chair's client is ready as it enters the first game
  int passPercent = 15;       // robots' chance of letting a beating play go
  std::string safeBoxFile;    // the users' safe boxes (empty: kept in memory only)
  // Tests: called with the rules object right after each deal, before any
  // client sees it (to arrange the hands; cards move only between hands).
  std::function<void(CCardRulesTable& rules, int gameNumber)> afterDeal;
};

// What one finished game came to.
struct GameSummary {
  int gameNumber = 0;
  int32_t places[6] = {};
  int32_t scores[6] = {};
  int32_t silver[6] = {};
  int plays = 0;
  int passes = 0;
  int cardsPlayed = 0;
  int cardsLeft = 0;  // in the hands of the game-over record
  Bytes record;       // the 211080 body
};

// Where the table's notices go.  `Broadcast` reaches every connection at the
// table but the one holding `exceptChair` (-1: none; that one receives the
// same data as its reply); `RoundStarted` asks the owner to send each
// connection its own start block (StartBlockFor).
class ITableSink {
 public:
  virtual ~ITableSink() = default;
  virtual void Broadcast(uint32_t id, const Bytes& body, int exceptChair) = 0;
  virtual void RoundStarted() = 0;
};

// The games whose summaries a table keeps (each holds its 1800-byte game
// record).
inline constexpr size_t kKeptResults = 64;

class CServerTable {
 public:
  CServerTable(const TableDescription& description, const TableOptions& options, ITableSink* sink);
  ~CServerTable();
  CServerTable(const CServerTable&) = delete;
  CServerTable& operator=(const CServerTable&) = delete;

  // A client holds the chair (its connection entered) or lost it.
  void SetClient(int chair, bool present);
  bool HasClient(int chair) const;
  bool IsAutoPlay(int chair) const;
  // The server starts or stops playing a chair for its client, and tells
  // every client when that changes.
  void SetAutoPlay(int chair, bool on);
  // The notice that the server plays `chair` (for a client that enters).
  Bytes AutoPlayNotice(int chair) const;

  // The requests of a seated client.  Each returns the result code; a
  // refusal changes nothing and leaves its reason in `why`.  `reply`
  // receives the reply data of a game message that has one.
  uint32_t OnReady(int chair, std::string& why);
  uint32_t OnPlay(int chair, const uint8_t* body, size_t length, std::string& why);
  uint32_t OnPass(int chair, const uint8_t* body, size_t length, std::string& why);
  uint32_t OnGameMessage(int chair, uint32_t messageId, const uint8_t* body, size_t length,
                         Bytes* reply, std::string& why);

  // Runs the robots' due actions at `nowMs` (any monotonic milliseconds;
  // also the time a full record counts an open question's seconds by);
  // the delay after the last action in ms until the next one is due, or -1
  // when no robot has anything to do.
  int Tick(uint32_t nowMs);

  // Records for a connection.
  Bytes StartBlockFor(int chair, bool onlooker);
  Bytes RecordFor(int chair, bool onlooker);
  Bytes TableState();

  bool Running() const { return running_; }
  int GameNumber() const { return gameNumber_; }
  int PlaysMade() const { return totalPlays_; }
  // The summaries of the last kKeptResults games, oldest first: a server
  // that plays on for ever keeps no more (the session's totals are kept
  // apart, TotalScore and TotalSilver).
  const std::vector<GameSummary>& Results() const { return results_; }
  // The games finished at this table since it was made.
  int GamesFinished() const { return gamesFinished_; }
  const CardTableWords& Words() const { return words_; }
  CCardRulesTable& Rules() { return *rules_; }
  const TableDescription& Description() const { return description_; }
  // A user's score and silver now, with every game of the session.
  int32_t TotalScore(int chair) const;
  int32_t TotalSilver(int chair) const;
  // Silver moved between the game and a chair's safe box.
  void MoveSilver(int chair, int32_t delta);
  bool IsReady(int chair) const { return chair >= 0 && chair < kTableChairs && ready_[size_t(chair)]; }

 private:
  enum class Phase {
    kIdle, kBuyThree, kBuyThreeShown, kTribute, kReturn, kDeclare, kRevolution, kClaimLead, kPlay,
    kBurn
  };

  bool Robot(int chair) const;
  // Room flag 0x10: a three goes only from a hand of threes alone.
  bool ThreeRule() const { return (options_.roomFlags & 0x10) != 0; }
  // A new game, or with `redealChair` a chair the same game dealt again
  // (the third 革命 of a round: start word 85 the redeal code, 86 the chair).
  void StartGame(int redealChair = -1);
  void BeginDeclare();
  void BeginPlay(int leader);
  void AfterPlay(PlayRecord& play, int finishedBefore);
  void FinishGame();
  int TurnSeconds(int chair);
  void Send(uint32_t id, const Bytes& body, int exceptChair = -1);
  Bytes GameMessage(int chair, uint32_t messageId, const Bytes& body) const;
  void SendAnswer(int chair, uint32_t messageId, const Bytes& body);
  void SetPhase(Phase phase, int32_t flag, int acting);

  // The buy-three round (server_table_buy_three.cpp).
  void OpenBuyThree();
  uint32_t BuyThree(int chair, std::string& why, Bytes* reply);
  uint32_t BuyThreeShown(int chair, std::string& why);
  bool ValidBuyThreeChair(int chair) const;
  bool BuyThreeAllShown() const;
  // The tribute (server_table_tribute.cpp).
  struct TributePayment {
    int giver;
    int kind;                    // kTributePoint .. kTributeFall
    int level;                   // 点贡: 0, 1, 2
    std::vector<int> receivers;  // one per card
  };
  struct TributeReturn {
    int chair;
    int receiver;
    int count;
    int kind;  // kReturnPoint .. kReturnFall
  };
  void PlanTribute();
  bool TributeDue() const;
  void OpenTribute();
  void OpenReturn();
  int TributeGiver() const;
  int Returner() const;
  std::vector<int> RobotReturnCards(int chair, int count);
  void NoteGameEnd(const Bytes& gameOver);
  uint32_t PayTribute(int chair, std::string& why, Bytes* reply);
  uint32_t ReturnTribute(int chair, int receiver, const std::vector<int>& cards, std::string& why,
                         Bytes* reply);
  uint32_t Declare(int chair, int choice, std::string& why);
  uint32_t Revolt(int chair, int choice, std::string& why);
  uint32_t ClaimLead(int chair, int choice, std::string& why);
  uint32_t Burn(int chair, int choice, std::string& why);
  uint32_t Play(int chair, PlayRecord& play, std::string& why);
  uint32_t Pass(int chair, PassRecord& pass, std::string& why);
  // One robot action of the phase; false when no robot acts now.
  bool RobotStep();
  // A seeded number below n.
  uint32_t Draw(uint32_t n);
  void RobotPlay(int chair);
  // Each user's score and silver for the session (server_table_scores.cpp):
  // the game-over record's bases are the totals before the game.
  void LoadSessionTotals();
  void KeepSessionTotals(const int32_t* result);

  TableDescription description_;
  TableOptions options_;
  ITableSink* sink_;
  std::unique_ptr<CCardRulesTable> rules_;
  std::mt19937 random_;
  CardTableWords words_;
  Phase phase_ = Phase::kIdle;
  bool running_ = false;
  int gameNumber_ = 0;
  int totalPlays_ = 0;
  std::array<bool, 6> client_{};
  std::array<bool, 6> autoPlay_{};
  std::array<bool, 6> ready_{};
  std::array<bool, 6> answered_{};
  int leader_ = -1;
  int asked_ = 0;          // chairs asked the 革命 question so far
  int revolutionChair_ = -1;
  int redeals_ = 0;        // this game number's deals again
  std::vector<TributePayment> payments_;
  size_t paymentAt_ = 0;
  std::vector<TributeReturn> returns_;
  size_t returnAt_ = 0;
  std::array<int, 6> lastCardsLeft_{};    // the last game's cards left per chair
  std::array<bool, 6> lastBurned_{};      // ... the chair burned in it
  std::array<bool, 6> burned_{};          // the chair burned in this game
  std::array<bool, 6> buyThreeShown_{};   // the client has shown the buy-three deals
  PlayRecord pendingPlay_{};  // the play at stake while burn offers stand
  int burnChair_ = -1;        // the last burner, until it finishes or the game ends
  GameSummary current_;
  std::vector<GameSummary> results_;  // at most kKeptResults
  int gamesFinished_ = 0;
  int32_t lastPlaces_[6] = {};
  uint32_t nextRobotAt_ = 0;
  bool robotClockSet_ = false;
  bool dealPauseDue_ = false;
  uint32_t nowMs_ = 0;       // the time of the last Tick
  uint32_t askedAtMs_ = 0;   // when the question now open was asked
};

}  // namespace game_server
