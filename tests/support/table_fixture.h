// The scene every card-table test plays in: the panel harness's scene and
// recording object on the headless platform, under a table window dressed in
// the project's default skin (the table's pictures among it), with the real
// game application (identity, room flags, users and settings set by the
// test), a request sender that records every request and plays scripted
// answers, and one journal in which the application and the window write
// what the player would see or the server would get: wait texts, requests,
// system lines, boxes and relief results, in order.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/game_table_wnd.h"
#include "table/game/game_app.h"
#include "table/game/game_requester.h"
#include "tests/support/hall_record_writer.h"
#include "tests/support/panel_harness.h"

namespace test {

using TableJournal = std::vector<std::string>;

// (Words, little-endian 32-bit words as bytes, is the hall record writer's.)
// A game message as the server sends it: the 20-byte game header (room, user,
// message id, 0, body length), then the body.
std::vector<uint8_t> GameMessage(uint32_t message_id, const std::vector<uint8_t>& body,
                                 uint32_t room = 0, uint32_t user = 0);

// A sent request: its id, its bytes and whether it waited for a reply.
struct SentRequest {
  uint32_t id = 0;
  std::vector<uint8_t> bytes;
  int want_reply = 0;
  // Word i of the bytes (0 when the request is shorter).
  int32_t word(size_t i) const;
};

// The request road of the game channel, replaced: every request is recorded
// (and written to the journal as "request <id> <bytes>"); the answer is the
// next one scripted for its id, else result 10 without reply data.
class RecordingRequester : public CGameRequester {
 public:
  struct Answer {
    int answered = 1;       // 0: the request failed (result 10100 then)
    uint32_t result = 10;
    std::vector<uint8_t> reply;
  };
  int ProcessRequest(std::string& err_text, uint32_t request_id, uint32_t& length,
                     const void* data, uint32_t& result, uint8_t*& reply,
                     int want_reply) override;
  void Script(uint32_t request_id, Answer answer) { answers_[request_id].push_back(answer); }
  // Runs while the next request of that id waits for its answer (a notice
  // the server pushes before it answers).
  void Meanwhile(uint32_t request_id, std::function<void()> step) {
    meanwhile_[request_id].push_back(std::move(step));
  }
  // "disconnect" in the journal, then the channel's own.
  void Disconnect() override;
  // The requests of that id, in order.
  std::vector<SentRequest> Sent(uint32_t request_id) const;

  std::vector<SentRequest> requests;
  TableJournal* journal = nullptr;

 private:
  std::map<uint32_t, std::deque<Answer>> answers_;
  std::map<uint32_t, std::deque<std::function<void()>>> meanwhile_;
};

// The game's application with the recording request road and the journal.
class TableTestApp : public CGameApp {
 public:
  TableTestApp();

  RecordingRequester requester;
  TableJournal journal;
  bool recorder_on = false;
  uint32_t chairs = 6;

  uint32_t GetPlayerCount() override { return chairs; }
  CGameChannel* GetGameChannel() override { return &requester; }
  bool IsRecorderOn() override { return recorder_on; }
  // "wait <text>" and "wait hide <text>".
  void ShowWaitText(const char* text, int show) override;
  // "config <ok> <text> <arg>", "grant <ok> <text> <a> <b> <amount>".
  void ShowReliefConfigResult(bool ok, const char* text, int32_t arg,
                              const uint8_t* record) override;
  void ShowReliefGrantResult(bool ok, const char* text, int32_t a, int32_t b,
                             int32_t amount) override;

  // A player on `chair` (an onlooker watching it when `looker`); the record.
  UserRecord* SeatUser(int chair, int32_t user_id, std::string_view nickname,
                       bool looker = false);
  // The own user on (or watching) `chair`.
  UserRecord* SeatSelf(int chair, int32_t user_id, std::string_view nickname,
                       bool looker = false);
  // Six players on chairs 0..5 (user ids 1001..1006), the own one on `own`.
  void SeatTable(int own, bool looker = false);
  void SetRoomOptions(uint32_t options) { GetRoomInfo().roomOptions = int32_t(options); }
};

// The table window of the tests: the default skin,
// a side-bar host that writes system lines to the journal ("line <text>"),
// boxes written to the journal ("box <text>|<seconds>|<style>|<face>",
// "quit <text>|<seconds>|<style>|<face>") before they show; no game view
// until the fixture makes one.
class TableTestWnd : public CGameTableWnd {
 public:
  TableTestWnd(TableTestApp* app, TableJournal* journal);
  void LoadSkins() override;
  void CreateChildren() override;
  int ShowMsgBox1(const char* text, const EngineEvent* ok_event, const EngineEvent* cancel_event,
                  int seconds, int style, const char* picture) override;
  int ShowQuitBox(const char* text, int seconds, int style, const char* picture) override;

 private:
  TableJournal* journal_;
  bool in_quit_box_ = false;
};

// The sounds the view plays: the window loads them before the skin, each of
// its own length, so that TableFixture::TakeSounds can tell which played.
const std::vector<std::string>& TableSounds();

class TableFixtureScene;

class TableFixture {
 public:
  // A window of that size; the game view comes with MakeView.  With
  // `headless` the fixture brings its own headless platform (manual clock,
  // box glyphs); without it the caller has started a backend already (a
  // display test), and time passes for real.
  explicit TableFixture(int width = 1024, int height = 768, bool headless = true);
  ~TableFixture();
  TableFixture(const TableFixture&) = delete;
  TableFixture& operator=(const TableFixture&) = delete;

  // The fixture's own platform; only with `headless`.
  HeadlessPlatform& platform() { return *platform_; }
  TableTestApp& app() { return *app_; }
  TableJournal& journal() { return app_->journal; }
  RecordingRequester& requester() { return app_->requester; }
  PanelScene<WidgetEngine>& scene();
  TableTestWnd* window() { return window_; }

  // A new game view of type V as the window's "MainGame", laid out in the
  // window's game-view rectangle.
  template <class V>
  V* MakeView() {
    V* view = new V;
    AttachView(view);
    return view;
  }
  // The journal's lines since the last call.
  std::vector<std::string> TakeJournal();
  // Names of the sounds started since the last call ("?" for one not among
  // TableSounds).
  std::vector<std::string> TakeSounds();

 private:
  void AttachView(CViewObject* view);

  std::unique_ptr<HeadlessPlatform> platform_;  // first: the application reads it
  std::unique_ptr<TableTestApp> app_;
  TableTestWnd* window_ = nullptr;  // the engine's root, owned by it
  std::unique_ptr<TableFixtureScene> scene_;
  size_t journal_taken_ = 0;
  size_t sounds_taken_ = 0;
};

}  // namespace test
