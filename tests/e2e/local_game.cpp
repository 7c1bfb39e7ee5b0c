/*
 * Runs a whole game inside one process: a headless platform, a game server on its own thread, a
 * hall window and the real client application. Client time moves when a test advances the
 * platform's clock, while the server works in real time, so Settle keeps the two in step by
 * comparing the server's count of notices with the one CountingFrame keeps. Step, the clicks and
 * RunUntil are built on Settle. StartClient has to succeed before the calls that read the view.
 * Both sides' log lines are gathered under one mutex, and ErrorLines picks out those that tell of
 * a fault.
 */
#include "tests/e2e/local_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "net/net_log.h"
#include "net/packet_records.h"
#include "platform/bus.h"
#include "platform/command_line.h"
#include "platform/deadline.h"
#include "platform/file_system.h"
#include "platform/input.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "shell/game_app_base.h"
#include "shell/hall_cipher.h"
#include "shell/hall_messages.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/game_wnd.h"
#include "table/game/main_frame.h"
#include "tools/hall_stub/hall_session.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tools/table_skin/table_skin.h"

namespace test {
namespace {

// These two ids pass through the frame like the server's notices but stay out of the count, which
// Settle requires to equal the number the server says it sent.
constexpr uint32_t kConnectionClosed1 = 1;
constexpr uint32_t kConnectionClosed2 = 2;
constexpr uint32_t kEntryAnswerMs = 5000;

// The frame, counting the server's notices it takes.
class CountingFrame : public CMainFrame {
 public:
  CountingFrame(CFrameAppServices* services, LocalClientApp* app)
      : CMainFrame(services), app_(app) {}

 protected:
  // A null message is not counted but still goes to the base class. The count rises before the
  // base class handles the notice.
  void OnCommNotify(RecvContext* context, RequestRecord* message) override {
    if (message && message->head.id != kConnectionClosed1 &&
        message->head.id != kConnectionClosed2)
      app_->CountNotice();
    CMainFrame::OnCommNotify(context, message);
  }

 private:
  LocalClientApp* app_;
};

// Words of a log line that tell of a fault.
bool IsErrorLine(std::string line) {
  // The project's default skin brings the frame and common packs only.
  if (line.find("skin pack missing") != std::string::npos) return false;
  // Done after the skin test above, which is case-sensitive. The unsigned char parameter matters
  // because log text may hold bytes above 127, and tolower is undefined for negative values.
  std::transform(line.begin(), line.end(), line.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // These are plain substring matches on the lower-cased line. The space in "bad " keeps words
  // such as "badge" from counting as faults.
  for (const char* word : {"refused", "fail", "error", "dropped", "bad ", "malformed", "missing",
                           "short", "stale", "unknown", "too long", "gone"})
    if (line.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

bool IsOwnPaymentLine(const std::string& line) {
  return line.find("own tribute") != std::string::npos ||
         line.find("own return") != std::string::npos;
}

// Card codes are deck * 54 + suit * 13 + an index from 0 to 12, with 52 and 53 of each deck left
// for the jokers. Deck 1, suit 2 gives 54 + 26 + 12 = 92 here. Four decks of six cards and the
// four index-0 cards of deck 0 make 28 different codes.
std::vector<int32_t> StrongHand() {
  std::vector<int32_t> codes;
  for (int deck = 0; deck < 4; ++deck) {
    for (int suit = 0; suit < 4; ++suit) codes.push_back(deck * 54 + suit * 13 + 12);
    codes.push_back(deck * 54 + 52);
    codes.push_back(deck * 54 + 53);
  }
  for (int suit = 0; suit < 4; ++suit) codes.push_back(suit * 13);
  return codes;
}

// Brings the wanted cards to the chair by swapping, so that every hand keeps its size: each card
// taken from a holder is paid for with a card of the chair that is not on the list. Codes without
// an entry or already held are passed over, and once the spare cards run out the remaining codes
// are left where they are.
void GiveHand(CCardRulesTable& rules, int chair, const std::vector<int32_t>& codes) {
  int32_t hand[kComboCards];
  std::fill(hand, hand + kComboCards, -1);
  const int n = rules.GetChairCards(chair, hand);
  std::vector<int32_t> spare;
  for (int i = 0; i < n; ++i)
    if (std::find(codes.begin(), codes.end(), hand[i]) == codes.end()) spare.push_back(hand[i]);
  for (int32_t code : codes) {
    const CardEntry* entry = rules.FindCardEntry(code);
    if (!entry || entry->chair == chair || spare.empty()) continue;
    // Copied before the moves, because entry is a pointer and its chair may no longer name the
    // giver once the first move is made.
    const int holder = entry->chair;
    EXPECT_EQ(rules.MoveCard(code, holder, chair), 1);
    EXPECT_EQ(rules.MoveCard(spare.back(), chair, holder), 1);
    spare.pop_back();
  }
}

// The session behind a watch: every notification shown to the watch, then
// handed to the session's own dispatch and after-dispatch hook.
class LocalClientApp::WatchedHandler : public CTableNotifyHandler {
 public:
  WatchedHandler(CTableNotifyHandler* session,
                 std::function<void(uint32_t, const uint8_t*, uint32_t)> watch)
      : session_(session), watch_(std::move(watch)) {}
  // The watch runs first, so it sees the body before the session has acted on it. The watch must
  // not be empty, which WatchDispatch ensures by building this handler only for a callable one.
  void Dispatch(uint32_t id, const uint8_t* body, uint32_t length) override {
    watch_(id, body, length);
    session_->Dispatch(id, body, length);
  }
  void OnDispatched(uint32_t id, const uint8_t* body, uint32_t length) override {
    session_->OnDispatched(id, body, length);
    CTableNotifyHandler::OnDispatched(id, body, length);
  }

 private:
  CTableNotifyHandler* session_;
  std::function<void(uint32_t, const uint8_t*, uint32_t)> watch_;
};

// Constructor and destructor are defined here, below WatchedHandler, because the unique_ptr that
// holds it needs the complete type to delete it.
LocalClientApp::LocalClientApp() = default;
LocalClientApp::~LocalClientApp() = default;

// Wraps the base class's handler, named explicitly: the overridden GetNotifyHandler could return
// the previous watch, which this assignment is about to delete. A second call therefore replaces
// the first watch, and an empty function removes it.
void LocalClientApp::WatchDispatch(std::function<void(uint32_t, const uint8_t*, uint32_t)> watch) {
  watched_ = watch ? std::make_unique<WatchedHandler>(CGameApp::GetNotifyHandler(), std::move(watch))
                   : nullptr;
}

CTableNotifyHandler* LocalClientApp::GetNotifyHandler() {
  return watched_ ? watched_.get() : CGameApp::GetNotifyHandler();
}

// Keeps a copy of the line for the tests before the client shows it. A null text is kept as an
// empty line, since a std::string cannot be built from null.
void LocalClientApp::ShowSystemText(const char* text) {
  systemLines_.emplace_back(text ? text : "");
  CGameApp::ShowSystemText(text);
}

// The application serves the frame twice over: as the services the base frame needs and as the
// keeper of the notice count.
std::unique_ptr<COrvalisWnd> LocalClientApp::NewMainFrame() {
  return std::make_unique<CountingFrame>(this, this);
}

// The hall: a window of this process that answers the client's start message
// with the entry data of the server's table, as the hall stand-in does.
struct LocalGame::Hall : plat::WindowProc {
  explicit Hall(const game_server::TableDescription& t) : table(t) {
    plat::WindowParams p;
    p.kind = plat::WindowKind::message_only;
    p.title = "hall";
    handle = plat::create_window(plat::WindowClass{"hall"}, p, this);
  }
  ~Hall() override {
    if (handle) plat::destroy_window(handle);
  }
  // The w parameter carries the client's window, to which the answer is sent back as copy data.
  // For kHallShowUser the l parameter is the user id, and a user without a record gets no answer.
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
    if (id == kHallGameStarted) {
      const std::vector<uint8_t> entry = BuildSessionGameEntry(table);
      entrySent = plat::send_copy_data(plat::Hwnd(w), handle, kCopyEnterData,
                                       EncipherHallRecord(entry), kEntryAnswerMs)
                      .has_value();
    }
    // The hall's card of a user: the record back, as the stand-in sends it.
    if (id == kHallShowUser) {
      const std::vector<uint8_t> user = BuildSessionUserRecord(table, int32_t(l));
      if (!user.empty())
        plat::send_copy_data(plat::Hwnd(w), handle, kCopyUserClicked, EncipherHallRecord(user),
                             kEntryAnswerMs);
    }
    return 0;
  }
  game_server::TableDescription table;
  plat::Hwnd handle = 0;
  // True once the client has taken the entry data within the time limit. StartClient clears it
  // before each start, so a value left by an earlier client cannot pass for the new one's.
  bool entrySent = false;
};

// The order matters: the platform comes first because the hall window, the folders and the clock
// depend on it, and the room flags go into the table before the server and the hall each receive a
// copy of it. The log capture is set before the server starts, so lines written during the start
// are kept too.
LocalGame::LocalGame(LocalGameOptions options) : options_(std::move(options)) {
  HeadlessOptions platform;
  platform.backend = options_.backend;
  platform_ = std::make_unique<HeadlessPlatform>(platform);
  options_.table.roomFlags = options_.roomFlags;
  SetLogCapture([this](std::string_view line) {
    std::lock_guard<std::mutex> lock(logMutex_);
    clientLog_.emplace_back(line);
  });

  game_server::ServerConfig config;
  config.table = options_.table;
  config.options.seed = options_.seed;
  config.options.roomFlags = options_.roomFlags;
  config.options.robotDelayMs = options_.robotDelayMs;
  config.options.dealPauseMs = options_.dealPauseMs;
  config.options.autoPlayChair = options_.serverAutoPlayChair;
  config.options.passPercent = options_.passPercent;
  config.options.safeBoxFile = options_.safeBoxFile;
  config.options.afterDeal = options_.afterDeal;
  config.dropAfterPlays = options_.dropAfterPlays;
  config.idleWaitMs = 1;
  // Called from the server's side while the test thread may be reading, hence the same lock as for
  // the client's lines.
  config.log = [this](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex_);
    serverLog_.push_back(line);
  };
  server_ = std::make_unique<game_server::CGameServer>(std::move(config));
  EXPECT_TRUE(server_->StartThread()) << "the game server did not start";

  // The project's default skin where the table window looks for its packs.
  EXPECT_TRUE(test::InstallDefaultSkin(platform_->folders().program()));
  hall_ = std::make_unique<Hall>(options_.table);
  manualStart_ = platform_->clock().elapsed_ms();
}

// The client goes first, while the server and the hall still exist to be talked to. The log
// capture is taken away last: it holds this object's address, so it must not outlive it, yet lines
// written during the shutdown are still wanted.
LocalGame::~LocalGame() {
  StopClient();
  server_->Stop();
  hall_.reset();
  SetLogCapture(nullptr);
}

// Returns a copy made under the lock, so a caller can walk the lines while the server goes on
// adding more.
std::vector<std::string> LocalGame::ServerLog() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return serverLog_;
}

std::vector<std::string> LocalGame::ClientLog() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return clientLog_;
}

// Splits the log file into lines, dropping carriage returns and blank lines and keeping a last
// line without a line end. The bytes "a\r\n\r\nb" give "a" and "b". A file that cannot be read
// gives an empty list.
std::vector<std::string> LocalGame::EngineLog() const {
  std::vector<std::string> out;
  const std::optional<std::vector<uint8_t>> bytes =
      plat::fs::read_file(platform_->folders().program() + GameLogFileName());
  if (!bytes) return out;
  std::string line;
  for (uint8_t b : *bytes) {
    if (b == '\n') {
      if (!line.empty()) out.push_back(line);
      line.clear();
    } else if (b != '\r') {
      line += char(b);
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// Every engine line counts as an error unless it is an own payment line that the server took,
// whereas client and server lines count when IsErrorLine finds a fault word in them. The prefix
// tells which log a line came from.
std::vector<std::string> LocalGame::ErrorLines() const {
  std::vector<std::string> out;
  // The engine's daily log holds failures (a picture or sound the default
  // skin lacks among them) and the own tribute's and return's lines, which
  // tell of a fault only when the server did not take what was sent.
  const auto taken = [](const std::string& line) {
    // The character after the mark must not be a digit, so "server answer 10" is accepted and
    // "server answer 105" is not. When the mark ends the line, the index equals the string's size,
    // where std::string yields a null character.
    const std::string done = "server answer 10";
    const size_t at = line.find(done);
    return line.find("made by the server") != std::string::npos ||
           (at != std::string::npos &&
            !std::isdigit(static_cast<unsigned char>(line[at + done.size()])));
  };
  for (const std::string& line : EngineLog())
    if (!IsOwnPaymentLine(line) || !taken(line)) out.push_back("engine: " + line);
  for (const std::string& line : ClientLog())
    if (IsErrorLine(line)) out.push_back("client: " + line);
  for (const std::string& line : ServerLog())
    if (IsErrorLine(line)) out.push_back("server: " + line);
  return out;
}

// On failure the reason goes to why, if given. A failure after the application has been created
// leaves it in place, so StopClient is needed before another try.
bool LocalGame::StartClient(int32_t userId, std::string* why) {
  auto fail = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (app_) return fail("a client runs already");
  const std::optional<SessionSeat> seat = FindSessionSeat(options_.table, userId);
  if (!seat) return fail("the table has no user " + std::to_string(userId));
  userId_ = userId;
  plat::set_command_arguments(
      {BuildSessionCommandLine(*seat, uint32_t(hall_->handle), "Tavrel", server_->Port())});
  hall_->entrySent = false;
  app_ = std::make_unique<LocalClientApp>();
  // Installed before InitInstance, so that notifications arriving during the start are already
  // seen by the watch.
  if (options_.dispatchWatch) app_->WatchDispatch(options_.dispatchWatch);
  if (!app_->InitInstance()) return fail("the client did not start");
  auto* wnd = dynamic_cast<CGameWnd*>(app_->GetMainFrame()->GetRootObject());
  if (!wnd) return fail("no table window");
  view_ = dynamic_cast<CGameView*>(wnd->GetGameView());
  if (!view_) return fail("no game view");
  // The start message to the hall, its entry data, the enter request.
  PassLoop(3);
  if (!hall_->entrySent) return fail("the hall was not asked for the entry data");
  if (!Settle()) return fail("the server did not answer the enter request");
  return true;
}

// Does nothing without a client. The communication thread is stopped before the application is
// destroyed, and view_ is cleared because it points into the application's window. The server and
// the hall stay up, so StartClient can be called again.
void LocalGame::StopClient() {
  if (!app_) return;
  app_->StopCommThread();
  app_.reset();
  view_ = nullptr;
  // The window's last messages.
  PassLoop(2);
}

int LocalGame::ownChair() const { return options_.table.ChairOfUser(userId_); }

void LocalGame::PassLoop(int passes) {
  for (int i = 0; i < passes; ++i) plat::pump();
}

// Settled means that the server is idle and the client has taken as many notices as the server
// sent its user. If the server counts 7 and the client 6, the loop waits briefly and pumps again.
// Without a client, or with the user disconnected, an idle server is enough. The limit is in real
// time, and the client's clock is not moved here.
bool LocalGame::Settle(uint32_t realMs) {
  const plat::Deadline deadline(realMs);
  for (;;) {
    const uint64_t before = server_->Snapshot(userId_).passes;
    plat::pump();
    // Two whole passes of the server after the pump: whatever the client
    // sent before it has been read and answered.  The server is woken for
    // them rather than waited for.
    if (!server_->WaitForPasses(before + 2, deadline.remaining_ms())) return false;
    const game_server::ServerSnapshot s = server_->Snapshot(userId_);
    // A connection the server has closed owes the client nothing more.
    if (s.idle && (!app_ || !s.userConnected || s.noticesToUser == app_->NoticesReceived()))
      return true;
    if (deadline.passed()) return false;
    // The server is done; what it sent is still on its way to the client's
    // communication thread: wait for it to reach this thread's queue.
    if (s.idle) plat::wait_message(2);
  }
}

// Settles before moving the clock, so that the client has the server's answers in hand when its
// time passes. A failure to settle is recorded against the test, but the step still goes on.
void LocalGame::Step(uint32_t ms) {
  EXPECT_TRUE(Settle()) << "the server did not settle";
  platform_->clock().advance(ms);
  plat::pump();
}

uint64_t LocalGame::ManualMsElapsed() const {
  return platform_->clock().elapsed_ms() - manualStart_;
}

// The condition is tested before any time passes and again after each 20 ms step, including the
// last, so 5000 ms allows up to 250 steps. It may itself click, which moves the clock further and
// uses up the same allowance. Either way of giving up records a test failure as well as returning
// false.
bool LocalGame::RunUntil(const std::function<bool()>& done, uint32_t manualMs,
                         const std::string& what) {
  const uint64_t end = platform_->clock().elapsed_ms() + manualMs;
  while (!done()) {
    if (platform_->clock().elapsed_ms() >= end) {
      ADD_FAILURE() << "not within " << manualMs << " ms of client time: " << what << "\n"
                    << DescribeTable();
      return false;
    }
    if (!Settle()) {
      ADD_FAILURE() << "the server stopped answering while waiting for: " << what;
      return false;
    }
    platform_->clock().advance(20);
    plat::pump();
  }
  return true;
}

// Each mouse event gets a step of its own, so the client handles it before the next one arrives,
// and one more step follows the release. A click thus takes 60 ms of client time.
void LocalGame::Click(int x, int y) {
  const plat::Hwnd w = app_->GetMainWnd();
  plat::inject_mouse(w, plat::MouseAction::move, plat::Point{x, y});
  Step(15);
  plat::inject_mouse(w, plat::MouseAction::press, plat::Point{x, y});
  Step(15);
  plat::inject_mouse(w, plat::MouseAction::release, plat::Point{x, y});
  Step(15);
  Step(15);
}

// True means that the click was sent, not that the object reacted to it.
bool LocalGame::ClickObject(CEngineObject* object) {
  if (!object || !object->IsVisible()) return false;
  Click(int(object->GetX()), int(object->GetY()));
  return true;
}

// A button that is shown but disabled gives false, which lets ActForOwnSeat avoid recording an
// action that could not happen.
bool LocalGame::ClickButton(CButtonControl* button) {
  if (!button || !button->IsVisible() || !button->IsInputEnabled()) return false;
  return ClickObject(button);
}

// False when the own hand has no such card or the card is hidden.
bool LocalGame::ClickCard(int32_t code) {
  CCardHandCtrl* card = view_->FindHandCard(ownChair(), code);
  if (!card || !card->IsVisible()) return false;
  // The card's left strip: the next card covers the rest of it.
  Click(int(card->GetLeft()) + 6, int(card->GetY()));
  return true;
}

std::vector<int32_t> LocalGame::OwnHand() {
  int32_t cards[kViewCardCount + 1];
  const int32_t n = view_->GetOwnHandCards(cards);
  // A negative count is treated as an empty hand, since it would otherwise form a range that ends
  // before it begins.
  return std::vector<int32_t>(cards, cards + std::max<int32_t>(n, 0));
}

std::vector<int32_t> LocalGame::RaisedCards() {
  int32_t cards[kViewCardCount + 1];
  const int32_t n = view_->GetRaisedCards(cards);
  return std::vector<int32_t>(cards, cards + std::max<int32_t>(n, 0));
}

// Adds up word 5 of the entries of all six chairs, skipping a chair that has none.
int LocalGame::BombsCounted() {
  int bombs = 0;
  for (int c = 0; c < 6; ++c)
    if (const int32_t* entry = view_->GetChairEntry(c)) bombs += entry[5];
  return bombs;
}

// One line of state from both sides, which RunUntil adds to its failure message when time runs
// out.
std::string LocalGame::DescribeTable() {
  if (!app_) return "no client";
  CGameView& v = *view_;
  CGameTableState& state = app_->GetGameTableState();
  char head[160];
  std::snprintf(head, sizeof head, "client: game %d phase 0x%x acting %d own %d hand %zu raised %zu;",
                int(state.GetGameNumber()), unsigned(state.GetPhaseFlags()),
                int(state.GetActingChair()), ownChair(), OwnHand().size(), RaisedCards().size());
  std::string out = head;
  const struct {
    const char* name;
    CEngineObject* object;
  } shown[] = {{"start", v.StartButton},     {"throw", v.ThrowButton},
               {"pass", v.PassButton},       {"hint", v.HintButton},
               {"declare", v.DeclareBoard},  {"revolution", v.RevolutionBoard},
               {"claim", v.ClaimLeadBoard},  {"burn", v.BurnButton},
               {"return", v.ReturnButton},   {"return board", v.ReturnTributeBoard},
               {"result", v.ResultBoard},    {"wait tribute", v.WaitTributePrompt},
               {"wait return", v.WaitReturnPrompt}, {"wait declare", v.WaitDeclarePrompt}};
  for (const auto& s : shown)
    if (s.object && s.object->IsVisible()) out += std::string(" ") + s.name;
  // Cards in state 2 are written as code@chair: 66@3 is card 66 played from chair 3.
  std::string onTable;
  for (CCardHandCtrl* card : v.Cards)
    if (card && card->state == 2)
      onTable += " " + std::to_string(card->code) + "@" + std::to_string(card->ownerChair);
  if (!onTable.empty()) out += "; cards played:" + onTable;
  // The notices are shown as sent/received, so 12/11 tells that one is still on its way to the
  // client.
  const game_server::ServerSnapshot snap = server_->Snapshot(userId_);
  out += "; server: plays " + std::to_string(server_->PlaysMade()) + " games " +
         std::to_string(server_->Results().size()) + " notices " +
         std::to_string(snap.noticesToUser) + "/" + std::to_string(app_->NoticesReceived());
  out += "; last actions:";
  // Shows at most the last five actions: with eight recorded it starts at index 3. The size is
  // compared first because subtracting 5 from a smaller unsigned size would wrap round.
  for (size_t i = actions_.size() > 5 ? actions_.size() - 5 : 0; i < actions_.size(); ++i)
    out += " [" + actions_[i] + "]";
  return out;
}

// Does at most one thing per call, for the first question or button found visible in the order
// below. It returns what was done, or an empty string when nothing was visible or the click was
// not possible, so a caller can simply call it again.
std::string LocalGame::ActForOwnSeat(const SeatPolicy& policy) {
  CGameView& v = *view_;
  std::string done;
  const auto answer = [&](CButtonControl* yes, CButtonControl* no, bool choice,
                          const char* what) {
    if (ClickButton(choice ? yes : no)) done = std::string(what) + (choice ? " yes" : " no");
  };
  if (v.DeclareBoard && v.DeclareBoard->IsVisible()) {
    answer(v.DeclareYes, v.DeclareNo, policy.declare, "declare");
  } else if (v.RevolutionBoard && v.RevolutionBoard->IsVisible()) {
    answer(v.RevolutionYes, v.RevolutionNo, policy.revolt, "revolt");
  } else if (v.ClaimLeadBoard && v.ClaimLeadBoard->IsVisible()) {
    answer(v.ClaimLeadYes, v.ClaimLeadNo, policy.claimLead, "claim lead");
  } else if (v.BurnButton && v.BurnButton->IsVisible()) {
    // The burn question has no board of its own here: its yes button both shows that the question
    // is open and serves as the answer.
    answer(v.BurnButton, v.NoBurnButton, policy.burn, "burn");
  } else if (v.ReturnButton && v.ReturnButton->IsVisible()) {
    // The lowest card that is neither a two nor a joker, raised by a click.
    if (RaisedCards().empty()) {
      int32_t best = -1;
      for (int32_t code : OwnHand()) {
        const int32_t inDeck = code % 54;
        if (inDeck >= 52 || inDeck % 13 == 0) continue;
        // The deck must be taken off before the remainder by 13, as 54 is not a multiple of 13:
        // card 58 is index 4 (58 - 54), while 58 % 13 would give 6. Among equal indexes the first
        // card in the hand stays chosen.
        if (best < 0 || inDeck % 13 < best % 54 % 13) best = code;
      }
      if (best >= 0) ClickCard(best);
    }
    // Read again because the click above may have raised a card. The return is sent only with
    // exactly one card up; otherwise this call reports nothing done.
    const std::vector<int32_t> raised = RaisedCards();
    if (raised.size() == 1 && ClickButton(v.ReturnButton))
      done = "return " + std::to_string(raised[0]);
  } else if (v.ThrowButton && v.ThrowButton->IsVisible()) {
    // The hint is asked to raise the cards to play. If none is raised, or the throw button cannot
    // be clicked, the seat passes instead.
    ClickButton(v.HintButton);
    const size_t raised = RaisedCards().size();
    if (raised > 0 && ClickButton(v.ThrowButton))
      done = "play " + std::to_string(raised) + " cards";
    else if (ClickButton(v.PassButton))
      done = "pass";
  }
  // Calls that did nothing are left out, so the last five actions in DescribeTable are real ones.
  if (!done.empty()) actions_.push_back(done);
  return done;
}

}  // namespace test
