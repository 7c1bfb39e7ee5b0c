// A whole local game with nothing stood in: the game server runs in this
// process on a thread of its own, in real time, on 127.0.0.1; the real client
// (the game's application, its frame, table window and game view) runs
// headless on the manual clock, started through the hall's road (command
// line, version check, the hall's entry data, the enter request); a small
// hall window in this process answers the client's start message with the
// server's table.  The test plays the own seat by clicks on cards and
// buttons, or leaves it to auto-play, and steps the client's clock only while
// the server has nothing in flight, so a seeded game always runs the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "tests/support/headless_platform.h"
#include "tools/game_server/game_server.h"

class CButtonControl;
class CCardHandCtrl;
class CEngineObject;

namespace test {

struct LocalGameOptions {
  uint32_t seed = 3;
  uint32_t roomFlags = 0x20;    // 0x20: tribute from the second game on
  uint32_t robotDelayMs = 250;  // on the manual clock (the server reads it too)
  uint32_t dealPauseMs = 4000;
  int serverAutoPlayChair = -1;  // a chair the server plays for from the start
  int dropAfterPlays = 0;
  int passPercent = 15;
  std::string safeBoxFile;  // the users' safe boxes (empty: in memory, empty)
  // Arranges the hands right after a deal (see GiveHand).
  std::function<void(CCardRulesTable& rules, int gameNumber)> afterDeal;
  game_server::TableDescription table = game_server::DefaultTableDescription();
  // The client's backend: headless, or a real window on the display.
  plat::Backend backend = plat::Backend::headless;
  // Sees every notification the client's session is given to dispatch (from
  // the communication thread through the frame, or a request's reply), with
  // its body, before the session's dispatchers take it.
  std::function<void(uint32_t id, const uint8_t* body, uint32_t length)> dispatchWatch;
};

// A line of the engine's daily log about the own tribute or return (sent,
// or made by the server for the own chair).
bool IsOwnPaymentLine(const std::string& line);

// Puts `codes` (at most a hand's worth) into `chair`'s hand, each swapped
// with a card of that hand that is not among them, so every hand keeps its
// size.  For an afterDeal hook.
void GiveHand(CCardRulesTable& rules, int chair, const std::vector<int32_t>& codes);

// Every card of one value (the ace) and every joker, and the twos of the
// first deck: a hand that can answer nearly any play, so burn offers come its
// way and it finishes first.
std::vector<int32_t> StrongHand();

// The client's application: the notices the frame got counted (the fixture
// compares them with what the server sent), system lines kept.
class LocalClientApp : public CGameApp {
 public:
  LocalClientApp();
  ~LocalClientApp() override;
  int NoticesReceived() const { return notices_; }
  void CountNotice() { ++notices_; }
  const std::vector<std::string>& SystemLines() const { return systemLines_; }
  void ShowSystemText(const char* text) override;
  // With a watch, the application's notification handler is the session
  // behind a handler that shows each notification to the watch first.
  void WatchDispatch(std::function<void(uint32_t, const uint8_t*, uint32_t)> watch);
  CTableNotifyHandler* GetNotifyHandler() override;

 protected:
  std::unique_ptr<COrvalisWnd> NewMainFrame() override;

 private:
  class WatchedHandler;
  std::unique_ptr<WatchedHandler> watched_;
  int notices_ = 0;
  std::vector<std::string> systemLines_;
};

class LocalGame {
 public:
  explicit LocalGame(LocalGameOptions options = {});
  ~LocalGame();
  LocalGame(const LocalGame&) = delete;
  LocalGame& operator=(const LocalGame&) = delete;

  HeadlessPlatform& platform() { return *platform_; }
  game_server::CGameServer& server() { return *server_; }
  const LocalGameOptions& options() const { return options_; }
  // Every line the server logged so far.
  std::vector<std::string> ServerLog() const;

  // Starts the client of `userId` (a seated user or an onlooker of the
  // table) the way the hall does, and runs it until the server answered its
  // enter request; false (with the reason in `why`) when it did not get
  // there.  One client at a time.
  bool StartClient(int32_t userId, std::string* why = nullptr);
  // Ends the client as the program ends (its connection closes).
  void StopClient();
  bool HasClient() const { return app_ != nullptr; }
  LocalClientApp& app() { return *app_; }
  CGameView& view() { return *view_; }
  int32_t userId() const { return userId_; }
  int ownChair() const;

  // Pumps the client, without moving its clock, until the server has
  // finished everything the client sent and the client has taken every
  // notice the server sent; false when that did not happen within the
  // real-time limit (a bound that only ends a failing run: a loaded machine
  // is slow).
  bool Settle(uint32_t realMs = 60000);
  // Settles, moves the client's clock by `ms` and runs one loop pass.
  void Step(uint32_t ms = 20);
  // Steps until `done` answers true; false when `manualMs` of client time
  // passed first (or the server stopped answering), with a failure that
  // names `what`.
  bool RunUntil(const std::function<bool()>& done, uint32_t manualMs, const std::string& what);
  uint64_t ManualMsElapsed() const;

  // Mouse input at a point of the client's window, press and release, with
  // a few loop passes after each.
  void Click(int x, int y);
  // A click at the centre of an object; false (nothing sent) when it is
  // hidden.
  bool ClickObject(CEngineObject* object);
  // A click on a button that is shown and takes input; false otherwise.
  bool ClickButton(CButtonControl* button);
  // A click on the own hand's card of that code (raising or lowering it);
  // false when the own hand has no such card shown.
  bool ClickCard(int32_t code);
  // The own hand's codes as the view holds them.
  std::vector<int32_t> OwnHand();
  // The own hand's raised cards.
  std::vector<int32_t> RaisedCards();
  // The bombs on the players' entries of the client's table.
  int BombsCounted();

  // ---- playing the own seat by hand -----------------------------------------
  // Answers whatever the table asks of the own seat now, through its
  // buttons and cards, as `policy` says; "" when nothing is asked, else what
  // was done ("declare no", "burn yes", "return 17", "play 3 cards",
  // "pass", ...).  A turn is played with the hint and the play button, or
  // passed when the hint raises nothing.
  struct SeatPolicy {
    bool declare = false;
    bool revolt = false;
    bool claimLead = true;
    bool burn = false;
  };
  std::string ActForOwnSeat(const SeatPolicy& policy);
  // Everything ActForOwnSeat did so far, in order.
  const std::vector<std::string>& Actions() const { return actions_; }

  // One line on where the client's table stands (phase flags, acting chair,
  // the own hand, the questions and buttons shown) and where the server's
  // does; RunUntil adds it to its failure.
  std::string DescribeTable();

  // The client's log lines (its daily log) so far.
  std::vector<std::string> ClientLog() const;
  // The engine's daily log (UTF-8 lines), which records failures only.
  std::vector<std::string> EngineLog() const;
  // Lines of the client's log and the server's log that tell of a fault
  // (refusals, failures, errors, dropped or malformed records), and every
  // line of the engine's daily log.
  std::vector<std::string> ErrorLines() const;

 private:
  void PassLoop(int passes);

  LocalGameOptions options_;
  std::unique_ptr<HeadlessPlatform> platform_;
  mutable std::mutex logMutex_;
  std::vector<std::string> serverLog_;
  std::vector<std::string> clientLog_;
  std::unique_ptr<game_server::CGameServer> server_;
  struct Hall;
  std::unique_ptr<Hall> hall_;
  std::unique_ptr<LocalClientApp> app_;
  CGameView* view_ = nullptr;
  int32_t userId_ = 0;
  uint64_t manualStart_ = 0;
  std::vector<std::string> actions_;
};

}  // namespace test
