// A recording stand-in for the application behind the game channel, and a
// game channel whose requests never reach a socket: it keeps what each
// request sent and answers from a script.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/engine_object.h"
#include "net/game_app_services.h"
#include "net/game_channel.h"
#include "rules/table_record.h"

namespace test {

// Every call the notification side makes, in order, as one line each.
using CallLog = std::vector<std::string>;

// A signed value is cast to uint64_t on its way here, so a negative one is logged wrapped: chair
// -1 reads 18446744073709551615.
inline std::string Decimal(uint64_t v) { return std::to_string(v); }

// An engine object that records the events it is given: "Name event p1 p2",
// with p1 written as "body" when it is the body being dispatched.  A text
// that it takes over (80000060) is recorded and freed.
class NotifyRecordingObject : public CEngineObject {
 public:
  // Keeps the address of the owner's body pointer, not its value, so each event is compared with
  // the body that is set at that moment. The log and that pointer must outlive this object.
  NotifyRecordingObject(const char* name, CallLog* log, const uint8_t** body)
      : name_(name), log_(log), body_(body) {}
  uint32_t OnEvent(EngineEvent* e) override {
    std::string p1;
    // The text is copied into the line before it is freed, since the pointer is no use afterwards.
    // With a p1 of 0 there is nothing to free and the line shows "0".
    if (e->id == 80000060 && e->p1) {
      p1 = "\"" + std::string(reinterpret_cast<const char*>(e->p1)) + "\"";
      FreeEventText(e->p1);
    } else if (*body_ && e->p1 == reinterpret_cast<uintptr_t>(*body_)) {
      // Reached only while a body is set; otherwise a p1 of 0 would match the null pointer and be
      // logged as "body".
      p1 = "body";
    } else {
      p1 = Decimal(e->p1);
    }
    log_->push_back(name_ + " " + Decimal(e->id) + " " + p1 + " " + Decimal(e->p2));
    return 1;
  }

 private:
  std::string name_;
  CallLog* log_;
  const uint8_t** body_;
};

// Turns each window call into one "wnd" line. Of a body only the length is kept, so two bodies of
// the same size look alike in the log; a test that cares about the bytes must check them
// elsewhere.
class FakeTableWindow : public CTableWindowServices {
 public:
  explicit FakeTableWindow(CallLog* log) : log_(log) {}
  void OnUserEnter(uint8_t* user) override { Record("OnUserEnter", user); }
  void OnUserLeave(uint8_t* user) override { Record("OnUserLeave", user); }
  void OnLookerLeave(uint8_t* user) override { Record("OnLookerLeave", user); }
  void OnRandomTable() override { log_->push_back("wnd OnRandomTable"); }
  void OnTableChanged() override { log_->push_back("wnd OnTableChanged"); }
  void ShowExitRequestBox(const uint8_t*, uint32_t n) override { Body("ShowExitRequestBox", n); }
  void ShowMatchRound() override { log_->push_back("wnd ShowMatchRound"); }
  void ScheduleMatchEnd(const uint8_t*, uint32_t n) override { Body("ScheduleMatchEnd", n); }
  void ScheduleMatchResult(const uint8_t*, uint32_t n) override { Body("ScheduleMatchResult", n); }
  void OnMatchBegin(const uint8_t*, uint32_t n) override { Body("OnMatchBegin", n); }
  void ShowTablesLeft(const uint8_t*, uint32_t n) override { Body("ShowTablesLeft", n); }
  void RefreshMatchPlayers(const uint8_t*, uint32_t n) override { Body("RefreshMatchPlayers", n); }
  void ShowSystemCancel() override { log_->push_back("wnd ShowSystemCancel"); }
  void OnSignUpOk() override { log_->push_back("wnd OnSignUpOk"); }
  void OnWithdrawn() override { log_->push_back("wnd OnWithdrawn"); }
  void ShowMessageBoard(const char* text, uint32_t colour, int size) override {
    // `text` goes straight into a std::string, so it must be a zero-terminated string and not
    // null.
    log_->push_back("wnd ShowMessageBoard " + std::string(text) + "|" + Decimal(colour) + "|" +
                    Decimal(uint64_t(size)));
  }
  void PlaySound(const char* name, int a, int b) override {
    log_->push_back("wnd PlaySound " + std::string(name) + "|" + Decimal(uint64_t(a)) + "|" +
                    Decimal(uint64_t(b)));
  }

 private:
  // Reads the id from the record's first four bytes; memcpy asks no alignment of `user`, but it
  // must not be null. A record with id 42 gives "wnd OnUserEnter user 42".
  void Record(const char* what, const uint8_t* user) {
    uint32_t id = 0;
    std::memcpy(&id, user, 4);
    log_->push_back(std::string("wnd ") + what + " user " + Decimal(id));
  }
  void Body(const char* what, uint32_t n) {
    log_->push_back(std::string("wnd ") + what + " " + Decimal(n));
  }
  CallLog* log_;
};

// Follows the window's scheme with the prefix "game". Both write to the log they are given, so
// with a shared log the order between window and view calls can be checked too.
class FakeGameView : public CGameViewServices {
 public:
  explicit FakeGameView(CallLog* log) : log_(log) {}
  void OnGameStarted(int32_t chair) override { log_->push_back("game OnGameStarted " + Decimal(uint64_t(chair))); }
  void OnPlayerOffline(uint32_t v) override { log_->push_back("game OnPlayerOffline " + Decimal(v)); }
  void On211300() override { log_->push_back("game On211300"); }
  void On221165(const uint8_t*, uint32_t n) override { Body("On221165", n); }
  void On221168(const uint8_t*, uint32_t n) override { Body("On221168", n); }
  void OnPlayerThrow(const uint8_t*, uint32_t n) override { Body("OnPlayerThrow", n); }
  void OnPlayerPass(const uint8_t*, uint32_t n) override { Body("OnPlayerPass", n); }
  void OnGameMessage(const uint8_t*, uint32_t n) override { Body("OnGameMessage", n); }
  void OnLookOnRequest(const uint8_t*, uint32_t n) override { Body("OnLookOnRequest", n); }
  void OnLookOnPermission(const uint8_t*, uint32_t n) override { Body("OnLookOnPermission", n); }
  void On229580(const uint8_t*, uint32_t n) override { Body("On229580", n); }
  void FeedReplayRecorder(uint32_t id, const uint8_t*, uint32_t n) override {
    // The event id comes before the length here, so an event 229500 with 48 bytes reads "game
    // FeedReplayRecorder 229500 48".
    log_->push_back("game FeedReplayRecorder " + Decimal(id) + " " + Decimal(n));
  }

 private:
  void Body(const char* what, uint32_t n) {
    log_->push_back(std::string("game ") + what + " " + Decimal(n));
  }
  CallLog* log_;
};

// The public fields are the script that the getters answer from. What replies trigger is mostly
// kept in `calls`, what notifications trigger in `log`. The member fakes hold the addresses of
// `log` and `dispatched_body`, so the object has to stay in place while they are in use.
class FakeGameApp : public CGameAppServices {
 public:
  FakeGameApp() {
    // Zeroed first, so every word not set below reads as 0. The id is copied once: a test that
    // changes user_id later must also write it into own_record if the two are to agree.
    own_record.assign(kUserRecordBytes, 0);
    WriteU32(own_record.data(), user_id);
    WriteU32(own_record.data() + 4, 0x1005);  // flags
    WriteU32(own_record.data() + 80, 777);    // silver
    // Filled with 0xEE instead of 0, so that a zero written by a reply can be told from a byte
    // that was left alone.
    table_record.assign(sizeof(TableRecord), 0xEE);
    enter_block.assign(kEnterReplyBlockBytes, 0xEE);
  }

  // What the requests read.
  uint32_t user_id = 0x11223344;
  uint32_t room_id = 501;
  uint32_t table_no = 17;
  uint32_t chair = 3;
  uint32_t game_kind = 88;
  uint32_t snapshot_value = 0xABCD;
  uint32_t room_options = 0;
  uint32_t room_word74 = 74074;
  uint32_t room_word76 = 76076;
  uint32_t enter_value = 0;
  bool looker = false;
  bool has_own_record = true;
  bool safe_box_allowed = true;
  int32_t seat_silver = 1234;
  std::string user_name = "Player";
  std::string title = "Tavrel";
  uint32_t last_notification[4] = {229500, 19840330, 48, 1000};
  std::vector<uint8_t> own_record;

  // What the replies wrote.
  uint32_t room_flags = 0xFFFFFFFF;
  std::vector<uint8_t> table_record;
  std::vector<uint8_t> enter_block;
  // PackUserRecord and OnStartCheckPassed are entered without a length, and SetEnterReplyValue
  // with its value in that place.
  std::vector<std::string> calls;  // "Name:length"
  std::string system_text;

  uint32_t GetUserId() override { return user_id; }
  uint32_t GetRoomId() override { return room_id; }
  uint32_t GetTableNo() override { return table_no; }
  uint32_t GetMyChair() override { return chair; }
  uint32_t GetGameKind() override { return game_kind; }
  // Everything after the 12 characters is zero, so the whole field has the same bytes on each run
  // and can be compared in a payload.
  void GetMachineUniqueID(std::span<char, kMachineIdBytes> out) override {
    std::memset(out.data(), 0, out.size());
    std::memcpy(out.data(), "MACHINE-0001", 12);
  }
  uint32_t GetSnapshotValue() override { return snapshot_value; }
  void SetRoomFlags(uint32_t flags) override { room_flags = flags; }
  uint32_t GetRoomOptions() override { return room_options; }
  uint32_t GetRoomWord74() override { return room_word74; }
  uint32_t GetRoomWord76() override { return room_word76; }
  uint32_t GetEnterValue() override { return enter_value; }
  bool IsLooker() override { return looker; }
  // The pointer leads into own_record itself: changes made there are seen through it, and resizing
  // the vector may invalidate it.
  const uint8_t* GetOwnUserRecord() override {
    return has_own_record ? own_record.data() : nullptr;
  }
  int32_t GetOwnSeatSilver() override { return seat_silver; }
  const char* GetOwnUserName() override { return user_name.c_str(); }
  const char* GetWindowTitle() override { return title.c_str(); }
  // Knows one user, 42 in chair 5, whatever `seats` holds. A user placed with Seat is found by
  // FindUser and not here.
  int32_t FindUserChair(uint32_t user) override { return user == 42 ? 5 : -1; }
  void GetLastNotification(uint32_t (&words)[4]) override {
    std::memcpy(words, last_notification, sizeof words);
  }
  // Writes the first 12 bytes of `compact`; the rest keeps what the caller had in it.
  void PackUserRecord(std::span<uint8_t, kCompactUserRecordBytes> compact,
                      std::span<const uint8_t, kUserRecordBytes> user) override {
    // Enough of the compact form to see it arrive: the first three words.
    std::memcpy(compact.data(), user.data(), 12);
    calls.push_back("PackUserRecord");
  }
  // The value goes into the list and not into enter_value, so GetEnterValue keeps its answer.
  void SetEnterReplyValue(uint32_t value) override {
    calls.push_back("SetEnterReplyValue:" + std::to_string(value));
  }
// The name and the colon join into one literal: OnMatchLate with 16 bytes is entered as
// "OnMatchLate:16". The pointer is ignored, so it may be null.
#define TAVREL_FAKE_CALL(name)                                  \
  void name(const uint8_t*, uint32_t length) override {         \
    calls.push_back(#name ":" + std::to_string(length));        \
  }
  TAVREL_FAKE_CALL(OnEnterReply210200)
  TAVREL_FAKE_CALL(OnEnterReply210210)
  TAVREL_FAKE_CALL(OnEnterReply210220)
  TAVREL_FAKE_CALL(OnMatchEntered)
  TAVREL_FAKE_CALL(OnMatchNoSignUp)
  TAVREL_FAKE_CALL(OnMatchWashout)
  TAVREL_FAKE_CALL(OnMatchStarted)
  TAVREL_FAKE_CALL(OnMatchEnd)
  TAVREL_FAKE_CALL(OnMatchSystemCancel)
  TAVREL_FAKE_CALL(OnMatchSelfCancel)
  TAVREL_FAKE_CALL(OnMatchWaitSignUpCheck)
  TAVREL_FAKE_CALL(OnMatchSystemRejected)
  TAVREL_FAKE_CALL(OnMatchLate)
  TAVREL_FAKE_CALL(CloseAfterText)
  TAVREL_FAKE_CALL(UpdateOtherSeats)
  TAVREL_FAKE_CALL(PromptTooLittleSilver)
  TAVREL_FAKE_CALL(PromptTooMuchSilver)
#undef TAVREL_FAKE_CALL
  void ShowSystemText(const char* text) override {
    // Holds the latest text alone; earlier ones remain in `log`.
    system_text = text;
    log.push_back("app ShowSystemText " + system_text);
  }
  bool IsSafeBoxAllowed() override { return safe_box_allowed; }
  void OnStartCheckPassed() override { calls.push_back("OnStartCheckPassed"); }
  // The caller writes through this span into table_record, where the test reads the result. A span
  // of fixed extent must be given exactly that many bytes, so a test may change the vector's
  // contents but not its size.
  std::span<uint8_t, sizeof(TableRecord)> GetTableRecordBytes() override {
    return std::span<uint8_t, sizeof(TableRecord)>(table_record.data(), table_record.size());
  }
  // The same rule on size holds for enter_block.
  std::span<uint8_t, kEnterReplyBlockBytes> GetEnterReplyBlock() override {
    return std::span<uint8_t, kEnterReplyBlockBytes>(enter_block.data(), enter_block.size());
  }

  // --- the notification side ----------------------------------------------
  // Every call lands in `log` (system texts too); the seats and onlookers are
  // real 320-byte records.
  CallLog log;
  // Nothing in this class sets it: whoever dispatches a body points it there first, and both event
  // objects see the change through its address.
  const uint8_t* dispatched_body = nullptr;  // written "body" in event lines
  FakeTableWindow table_wnd{&log};
  FakeGameView game_view{&log};
  NotifyRecordingObject main_game{"view", &log, &dispatched_body};
  NotifyRecordingObject sub_system{"host", &log, &dispatched_body};
  bool has_table_wnd = true, has_view = true, has_host = true, has_main_window = true;
  CGameChannel* game_channel = nullptr;
  plat::Hwnd main_wnd = 0x1001, hall_wnd = 0;
  // Each record is a vector of its own that Fill rewrites in place, so a pointer from Seat or
  // FindUser stays good while the lists and records keep their size.
  std::vector<std::vector<uint8_t>> seats = std::vector<std::vector<uint8_t>>(
      8, std::vector<uint8_t>(kUserRecordBytes, 0));
  std::vector<std::vector<uint8_t>> lookers = std::vector<std::vector<uint8_t>>(
      4, std::vector<uint8_t>(kUserRecordBytes, 0));
  uint32_t seated_count = 0;
  bool playing = false, replay_mode = false, recorder_on = false, reject_look_on = false;
  bool snapshot_loads = true, state_changes = true, flag_changes = true;
  std::vector<uint8_t> match_block = std::vector<uint8_t>(kMatchPlayerBlockBytes, 0xEE);

  // Puts a user into a seat (or an onlooker slot) with a name.
  uint8_t* Seat(int chair, uint32_t id, const std::string& name, const std::string& second = "") {
    // `chair` is used as an index unchecked and must be 0 to 7, whereas GetSeatRecord answers null
    // outside that range.
    return Fill(seats[size_t(chair)], id, name, second, chair, 0);
  }
  // `slot` picks the place in the onlooker list, 0 to 3; `chair` is just written into the record.
  uint8_t* Looker(int slot, uint32_t id, const std::string& name, int chair) {
    return Fill(lookers[size_t(slot)], id, name, "", chair, 1);
  }

  CTableWindowServices* GetTableWnd() override { return has_table_wnd ? &table_wnd : nullptr; }
  CGameViewServices* GetGameView() override { return has_view ? &game_view : nullptr; }
  // Shares has_view with GetGameView, so the view and its event object are present or absent
  // together.
  CEngineObject* GetMainGame() override { return has_view ? &main_game : nullptr; }
  CEngineObject* GetSubSystem() override { return has_host ? &sub_system : nullptr; }
  CGameChannel* GetGameChannel() override { return game_channel; }
  plat::Hwnd GetMainWnd() override { return main_wnd; }
  plat::Hwnd GetHallWnd() override { return hall_wnd; }
  uint8_t* FindUser(uint32_t id) override {
    // Empty places are records full of zeros, so id 0 would otherwise match the first free seat.
    if (id == 0) return nullptr;
    // Seats are searched before onlookers: an id present in both gives the seat's record.
    for (auto& r : seats)
      if (ReadU32(r.data()) == id) return r.data();
    for (auto& r : lookers)
      if (ReadU32(r.data()) == id) return r.data();
    return nullptr;
  }
  uint8_t* GetSeatRecord(int32_t chair) override {
    return chair >= 0 && chair < 8 ? seats[size_t(chair)].data() : nullptr;
  }
  std::string GetUserName(uint32_t id) override {
    const uint8_t* r = FindUser(id);
    // The name is a 32-byte field at offset 20. strnlen stops at its end, so a name that fills the
    // field without a closing zero is still read correctly. An unknown id gives "".
    return r ? std::string(reinterpret_cast<const char*>(r + 20), strnlen(reinterpret_cast<const char*>(r + 20), 32)) : std::string();
  }
  std::string GetUserDisplayName(uint32_t id) override { return DisplayName(FindUser(id)); }
  std::string GetChairDisplayName(int32_t chair) override {
    return DisplayName(GetSeatRecord(chair));
  }
  uint32_t GetUserField41(uint32_t id) override {
    const uint8_t* r = FindUser(id);
    // The field is the record's 32-bit word 41, counted from 0: 41 * 4 = 164.
    return r ? ReadU32(r + 164) : 0;
  }
  uint32_t GetSeatedCount() override { return seated_count; }
  // Stands apart from `seats`: placing a user with Seat does not raise the count, so a test sets
  // both.
  void SetSeatedCount(uint32_t count) override { seated_count = count; }
  void UnpackUserRecord(std::span<uint8_t, kUserRecordBytes> user,
                        std::span<const uint8_t, kCompactUserRecordBytes> compact) override {
    // A test's compact record needs the id at 0, table and chair at 12 and 16, and the name at 36:
    // these go to 0, 140, 144 and 20 in the full record. Other bytes of `user` stay as they were.
    // PackUserRecord fills just the first 12 bytes, so the two do not make a round trip.
    std::memcpy(user.data(), compact.data(), 12);
    std::memcpy(user.data() + 140, compact.data() + 12, 8);
    std::memcpy(user.data() + 20, compact.data() + 36, 32);
    log.push_back("app UnpackUserRecord");
  }
  bool LoadTableSnapshot(const uint8_t*, uint32_t n) override {
    // Logged before the scripted answer is given, so a load that is made to fail shows up as well.
    // table_record is not touched.
    log.push_back("app LoadTableSnapshot " + Decimal(n));
    return snapshot_loads;
  }
// Writes to `log` with a space before the length, unlike the macro above: OnUserSilverChanged with
// 16 bytes gives "app OnUserSilverChanged 16". The seat records are left as they are.
#define TAVREL_FAKE_BODY(name) \
  void name(const uint8_t*, uint32_t n) override { log.push_back("app " #name " " + Decimal(n)); }
  TAVREL_FAKE_BODY(RebuildSeatsByUserId)
  TAVREL_FAKE_BODY(RebuildSeatsFromTable)
  TAVREL_FAKE_BODY(ApplySingleUserResult)
  TAVREL_FAKE_BODY(OnUserSilverChanged)
  TAVREL_FAKE_BODY(OnUserNamesChanged)
#undef TAVREL_FAKE_BODY
  bool OnUserStateChanged(const uint8_t*, uint32_t n) override {
    log.push_back("app OnUserStateChanged " + Decimal(n));
    // The answer comes from the script whatever the body says, and no record changes.
    return state_changes;
  }
  bool SetUserFlagBit0(const uint8_t*, uint32_t n) override {
    log.push_back("app SetUserFlagBit0 " + Decimal(n));
    return flag_changes;
  }
  // Gives direct access to match_block, whose size must also stay as it was made.
  std::span<uint8_t, kMatchPlayerBlockBytes> GetMatchPlayerBlock() override {
    return std::span<uint8_t, kMatchPlayerBlockBytes>(match_block.data(), match_block.size());
  }
  bool SetChairInfoValues(uint32_t id, uint32_t a, uint32_t b, uint32_t c) override {
    // Accepts any id, seated or not, and stores nothing; this line is the one trace of the call.
    log.push_back("app SetChairInfoValues " + Decimal(id) + " " + Decimal(a) + " " + Decimal(b) +
                  " " + Decimal(c));
    return true;
  }
  void UpdateMatchRanking() override { log.push_back("app UpdateMatchRanking"); }
  void SetMatchStateCode(uint32_t code) override {
    log.push_back("app SetMatchStateCode " + Decimal(code));
  }
  void SetMatchNotice(const char* text) override {
    log.push_back("app SetMatchNotice " + std::string(text));
  }
  bool IsGamePlaying() override { return playing; }
  // Leaves `playing` alone, so IsGamePlaying goes on answering what the test set.
  void SetGamePlaying() override { log.push_back("app SetGamePlaying"); }
  bool IsReplayMode() override { return replay_mode; }
  bool IsRecorderOn() override { return recorder_on; }
  bool RejectKanPaiAsk() override { return reject_look_on; }
  void MarkChairReady(int32_t chair) override {
    log.push_back("app MarkChairReady " + Decimal(uint64_t(chair)));
  }
  void SetPhaseFlags(uint32_t flags) override { log.push_back("app SetPhaseFlags " + Decimal(flags)); }
  void ClearExitRequest() override { log.push_back("app ClearExitRequest"); }
  bool HasMainWindow() override { return has_main_window; }
  // Returns 0 at once, with no wait for `seconds`. A null picture is logged as "-", but `text`
  // must not be null.
  int ShowMsgBox2(const char* text, int seconds, uint32_t style, const char* picture) override {
    log.push_back("app ShowMsgBox2 " + std::string(text) + "|" + Decimal(uint64_t(seconds)) +
                  "|" + Decimal(style) + "|" + (picture ? picture : "-"));
    return 0;
  }
  int ShowMsgBox3(const char* text, const char* link, int link_flag, int seconds, int style,
                  const char* face, const char* ok_image, const char* cancel_image) override {
    // `face` is the one string that may be null here; the text, the link and both images are
    // joined as they come.
    log.push_back("app ShowMsgBox3 " + std::string(text) + "|" + link + "|" +
                  Decimal(uint64_t(link_flag)) + "|" + Decimal(uint64_t(seconds)) + "|" +
                  Decimal(uint64_t(style)) + "|" + (face ? face : "-") + "|" + ok_image + "|" +
                  cancel_image);
    return 0;
  }
  void ShowWaitText(const char* text, int show) override {
    // A null text is logged as "-": hiding with null and 0 reads "app ShowWaitText -|0".
    log.push_back("app ShowWaitText " + std::string(text ? text : "-") + "|" +
                  Decimal(uint64_t(show)));
  }
  void ClearCloseFlag() override { log.push_back("app ClearCloseFlag"); }
  // Records the request and leaves game_channel in place, so later calls still get the same
  // channel.
  void CloseConnection() override { log.push_back("app CloseConnection"); }

 private:
  static uint8_t* Fill(std::vector<uint8_t>& r, uint32_t id, const std::string& name,
                       const std::string& second, int chair, uint32_t looker) {
    // Clearing first means that a seat used again keeps nothing of its former user, and that both
    // names below end in a zero.
    std::fill(r.begin(), r.end(), 0);
    WriteU32(r.data(), id);
    // The caps leave room for that zero in the fields of 32 and 16 bytes: a name of 40 characters
    // is stored as its first 31, a second name of 20 as its first 15.
    std::memcpy(r.data() + 20, name.data(), std::min<size_t>(name.size(), 31));
    std::memcpy(r.data() + 52, second.data(), std::min<size_t>(second.size(), 15));
    // Equals the starting value of table_no but does not follow it when a test changes that field.
    WriteU32(r.data() + 140, 17);  // the fake's table
    WriteU32(r.data() + 144, uint32_t(chair));
    WriteU32(r.data() + 148, looker);
    return r.data();
  }
  // The second name is added in brackets when there is one: "Player" with "Two" gives
  // "Player[Two]", without it "Player". A null record, as FindUser returns for an unknown id,
  // gives "".
  static std::string DisplayName(const uint8_t* r) {
    if (!r) return {};
    const auto* name = reinterpret_cast<const char*>(r + 20);
    const auto* second = reinterpret_cast<const char*>(r + 52);
    std::string out(name, strnlen(name, 32));
    if (second[0]) out += "[" + std::string(second, strnlen(second, 16)) + "]";
    return out;
  }
};

// A game channel whose SendRequest records the request and plays the next
// scripted answer (or a plain "done" with no data).
class CaptureChannel : public CGameChannel {
 public:
  // The payload is a copy, so it can be checked after the caller's buffer has gone.
  struct Sent {
    uint32_t id = 0;
    std::string payload;
    int want_reply = 0;
  };
  struct Answer {
    int ok = 1;           // what SendRequest returns
    uint32_t result = 10;  // the result code
    std::string reply;    // the reply bytes (a fresh heap block of exactly this size)
    std::string err_text;  // set when ok is 0
  };

  std::vector<Sent> sent;
  // Each request takes one answer from the front, even a request that wants no reply, so a script
  // needs an entry for that one too or the later answers move up.
  std::deque<Answer> answers;

  // `length` works both ways: the size of `data` on entry and the size of the reply on return.
  int SendRequest(std::string& err_text, uint32_t request_id, uint32_t& length,
                  const void* data, uint32_t& result, uint8_t*& reply, int want_reply) override {
    // Must come before `length` is cleared below. A null `data` is recorded as an empty payload
    // whatever the length says.
    sent.push_back({request_id,
                    std::string(static_cast<const char*>(data), data ? length : 0), want_reply});
    Answer a;
    if (!answers.empty()) {
      a = answers.front();
      answers.pop_front();
    }
    // Set ahead of every return, so an answer without bytes leaves a null reply and length 0
    // instead of the caller's old values.
    reply = nullptr;
    length = 0;
    result = a.result;
    // Tested before want_reply, so a scripted failure also reaches requests that want no reply.
    // `result` already holds the scripted code by then.
    if (!a.ok) {
      err_text = a.err_text;
      return 0;
    }
    // The scripted code and bytes are dropped here: an answer with result 10 comes back as 0, and
    // err_text is not touched.
    if (!want_reply) {
      result = 0;
      return 1;
    }
    if (!a.reply.empty()) {
      // The caller takes over this block and has to release it with delete[].
      reply = new uint8_t[a.reply.size()];
      std::memcpy(reply, a.reply.data(), a.reply.size());
      length = uint32_t(a.reply.size());
    }
    // The script's err_text plays no part in a successful answer; the text is asked for by result
    // code.
    GetResultText(err_text, result);
    return 1;
  }
};

}  // namespace test
