// Any notification the server may push to a running table, into the game's
// session on a real game view: whatever the id and bytes, the session and
// the view read only within the body, chairs and cards stay on the table,
// and a deal always ends.  After a table record the table is also restored
// from it, as a client entering the game would see it.  The body is a heap
// block of exactly its size, so a step past it is caught.
// Input: [id u32 LE][setup bits][body...]; setup bit 0 onlooker, bit 1 the
// buy-three room flag, bit 2 the tribute room flag, bit 3 robot mode, bits
// 4-6 the own chair (taken modulo 6).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_log.h"
#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/core/resource_module.h"
#include "fuzz/fuzz_support.h"
#include "net/net_log.h"
#include "net/packet_records.h"
#include "panels/system_msg_box.h"
#include "platform/init.h"
#include "platform/journal.h"
#include "platform/manual_clock.h"
#include "platform/message_loop.h"
#include "platform/gbk.h"
#include "shell/game_table_wnd.h"
#include "shell/replay_wnd.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_session.h"
#include "table/game/game_view.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Requests go nowhere: each fails at once, as without a connection.
class NoRequests : public CGameRequester {
 public:
  int ProcessRequest(std::string& err_text, uint32_t, uint32_t& length, const void*,
                     uint32_t& result, uint8_t*& reply, int) override {
    err_text = "offline";
    length = 0;
    result = 10100;
    reply = nullptr;
    return 0;
  }
};

class FuzzApp : public CGameApp {
 public:
  CGameChannel* GetGameChannel() override { return &requests; }
  NoRequests requests;
};

// The names of the pictures the run log says were missing.
std::set<std::string> MissingPictures() {
  std::set<std::string> names;
  std::ifstream in(fuzz::OwnProgramFolder() / "GameRun.log", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::string head = "res \"", tail = "\" does not exists!";
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const size_t from = at + head.size(), to = text.find(tail, from);
    if (to == std::string::npos) break;
    names.insert(plat::gbk::from_utf8(text.substr(from, to - from)));
  }
  return names;
}

// The application, its table window as the engine's root with the game view
// in it, made once.  There is no skin, and a missing picture costs a line in
// the run log each time it is asked for, many times an input: one pass over
// the table's own paths (seats, a round reset, a deal, a restore) learns
// their names from the log, and each gets a 2 x 2 picture before the first
// input, so every input meets the same pictures.  Pictures only other paths
// ask for stay missing.
struct Table {
  FuzzApp app;
  COrvalisWnd host;
  CGameTableWnd* window = new CGameTableWnd(&app);
  CGameView* view = new CGameView;
  CResourceModule* resources = new CResourceModule;
  CObjectModule* objects = nullptr;
  std::vector<uint8_t> bmp = fuzz::TinyBmp();

  Table() {
    // The sound effects are off, as a player may set them: there are no
    // sounds here, and a missing one costs a line in the daily log each
    // time it is asked for (a deal asks every other round).
    app.settings.SoundEffect = 1;
    // An input may make the client give up (a refused re-entry waits two
    // seconds on its text before it closes): the waits are a pause and
    // nothing else, so they take no time here, as in the tests.
    AppTimings pauses = app.Timings();
    pauses.version_failed_ms = pauses.connect_failed_ms = pauses.enter_failed_ms = 0;
    pauses.close_after_text_ms = 0;
    app.SetTimings(pauses);
    host.Create("table", ORVALIS_WS_VISIBLE, 0, plat::Rect{0, 0, 1024, 768}, 0);
    app.AttachTableWnd(window);
    host.StartEngine(window, resources);
    window->SetGameView(view);
    window->LayoutChildren();
    for (int looker = 0; looker < 2; ++looker) {
      Seat(0, looker);
      app.GetGameTableState().ResetTableRecord();
      view->ResetRound();
      for (int step = 0; step < 60; ++step) view->DealStep();
      view->RestoreGameState();
    }
    std::set<std::string> names = MissingPictures();
    // The cards of every size (an input's table can choose another size
    // mode than this pass did) and the own hand's mark.
    for (const card_layout::CardSize& size : card_layout::kCardSizes) {
      names.insert(card_layout::BackName(size));
      names.insert(card_layout::FaceName(size));
    }
    names.insert(kCardMarkPicture);
    for (const std::string& name : names)
      resources->AddEntry(nullptr, name + ".bmp", bmp.data(), uint32_t(bmp.size()));
    DropLogs();
    // Nothing is painted here: an engine view of no size keeps the display
    // list empty, whose upkeep on every change of every card was most of an
    // input's time.
    objects = dynamic_cast<CObjectModule*>(host.GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
    check(objects != nullptr);
    objects->CenterView(0, 0);
  }

  // What inputs log (pictures other paths ask for, results, network lines)
  // is read by no one, and the files grew for the whole run, a file opened
  // and closed for every line: the engine's run log and daily log now lead
  // to /dev/null, and the network log's lines go to a capture that drops
  // them.
  static void DropLogs() {
    SetLogCapture([](std::string_view) {});
    if (fuzz::OwnProgramFolder().empty()) return;  // not the target's own folder: left alone
    for (const std::string& name : {std::string("GameRun.log"), GameLogFileName()}) {
      const std::filesystem::path path = fuzz::OwnProgramFolder() / name;
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      std::filesystem::create_symlink("/dev/null", path, ignored);
    }
  }

  // The id the next object made will be past.
  uint32_t LastObjectId() {
    CEngineObject* probe = window->CreateObject();
    const uint32_t id = probe ? probe->GetId() : 0;
    if (probe) window->DestroyObject(probe, false);
    return id;
  }

  // Message boxes an input opened (a player left, a game ended ...) wait for
  // a click that never comes: closed, so boxes do not pile up from input to
  // input.  `first` is the last id before the input.
  void CloseBoxesAfter(uint32_t first) {
    const uint32_t last = LastObjectId();
    for (uint32_t id = first + 1; id < last; ++id)
      if (auto* box = dynamic_cast<CSystemMsgBox*>(window->FindObjectById(id)))
        window->DestroyObject(box, false);
  }

  void Seat(int own, bool looker) {
    for (int c = 0; c < 6; ++c) {
      UserRecord* u = app.GetSeatUser(c);
      std::memset(u, 0, sizeof *u);
      u->userId = 1001 + c;
      std::memcpy(u->nickname, "Player", 6);
      u->chair = c;
    }
    app.SetOwnUser(looker ? 2001 : 1001 + own, own);
    app.GetCommandLine().looker = looker;
    app.SetSeatedCount(6);
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

// Every card where the table can draw it.
void CheckCards(CGameView& view) {
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    const CCardSprite* card = view.Sprite(i);
    check(card != nullptr);
    check(card->code >= -1 && card->code < kCardCodeCount);
    check(card->ownerChair >= -1 && card->ownerChair < 6);
  }
  check(view.BurnChair >= -1 && view.BurnChair < 6);
}

}  // namespace

// The run log goes to a program folder of the target's own; the platform is
// the headless one: no display, and no synthesiser loading a SoundFont on a
// thread of its own (its allocations, counted against the inputs it
// overlapped, made libFuzzer look for a leak after nearly every input).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseOwnProgramFolder("table_notice");
  plat::init(plat::InitOptions{plat::Backend::headless, 1});
  // Time moves only when the client waits (a failed automatic deposit's
  // pauses, a refused re-entry's text): a wait costs no real time, and no
  // timer falls due by how long the inputs before took.
  static plat::ManualClock clock;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t id = ReadU32(data);
  const uint8_t setup = data[4];
  Table& table = TheTable();
  CGameView& view = *table.view;
  const uint32_t first_id = table.LastObjectId();
  table.Seat((setup >> 4) % 6, setup & 1);
  table.app.SetRoomFlags((setup & 2 ? 0x10u : 0u) | (setup & 4 ? 0x20u : 0u));
  table.app.GetGameTableState().ResetTableRecord();
  view.ResetRound();
  view.AutoPlayEngaged = (setup & 8) ? 1 : 0;

  std::vector<uint8_t> body(data + 5, data + size);
  const uint8_t* bytes = body.empty() ? nullptr : body.data();
  CTableNotifyHandler* session = table.app.GetNotifyHandler();
  session->Dispatch(id, bytes, uint32_t(body.size()));
  session->OnDispatched(id, bytes, uint32_t(body.size()));

  // The deal runs its rounds and then stops, whatever the block said.
  for (int step = 0; step < 60; ++step) view.DealStep();
  check(view.DealRound >= 0 && view.DealRound <= kStartBlockHandCards);
  if (id == kNotifyTableRecord) view.RestoreGameState();
  CheckCards(view);
  // What the input set going (a buy-three's waits and moves, fades, a
  // board's hide ...) runs to its end, as a replay's seek settles the table:
  // no input hands its pending work to the next, and what it left is not
  // mistaken for a leak.
  table.objects->SkipActionTime(kReplaySettleMs, kReplaySettleSliceMs);
  CheckCards(view);
  table.CloseBoxesAfter(first_id);
  // The messages the table posted are handled, the window's paint with
  // them, and the platform's record of calls is dropped, rather than left to
  // pile up for a frame that never comes.
  table.host.GetCore()->Tick();
  plat::pump();
  plat::Journal::clear();
  return 0;
}
