// The application object's picture of the room and the table: the parsed
// command line, the room and table blocks of the hall's entry data, 8 seat
// and 64 onlooker records, the chair records of the match and snapshot forms,
// the last game result, the match blocks, the level names and the score
// history, with every lookup and the loaders and updates that the hall's
// records, the server's notifications and replay files drive.
//
// Loaders take outside bytes with their length and check them whole before
// anything changes: a refused record leaves every record as it was and
// writes one log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/engine_event.h"
#include "net/game_app_services.h"
#include "shell/hall_records.h"
#include "shell/level_name_map.h"
#include "shell/replay_records.h"

struct TableRecord;

inline constexpr uint32_t kEventMatchRankingChanged = 80000022;

static_assert(sizeof(MatchRankingBlock) == kMatchPlayerBlockBytes);

class CGameAppBase {
 public:
  CGameAppBase(const char* module_name, int default_port, int version_major, int version_minor);
  virtual ~CGameAppBase() = default;
  CGameAppBase(const CGameAppBase&) = delete;
  CGameAppBase& operator=(const CGameAppBase&) = delete;

  // ---- values -------------------------------------------------------------
  const std::string& GetName() const { return module_name_; }
  int GetDefaultPort() const { return default_port_; }
  int GetVersionMajor() const { return version_major_; }
  int GetVersionMinor() const { return version_minor_; }
  // These keep the forms the game channel's application seam declares, so
  // they serve it unchanged.
  uint32_t GetGameKind() { return uint32_t(cmd_.gameKind); }
  uint32_t GetUserId() { return uint32_t(cmd_.userId); }
  uint32_t GetMyChair() { return uint32_t(cmd_.chair); }
  uint32_t GetRoomId() { return uint32_t(room_.roomId); }
  uint32_t GetRoomOptions() { return uint32_t(room_.roomOptions); }
  uint32_t GetTableNo() { return uint32_t(table_.tableNo); }
  uint32_t GetSeatedCount() { return uint32_t(table_.seatedCount); }
  uint32_t GetSnapshotValue() { return uint32_t(snapshot_.snapshotValue); }
  int32_t GetMyTableNo() const { return cmd_.tableNo; }
  bool IsSelfLooker() const { return cmd_.looker != 0; }
  int32_t GetRoomFlags() const { return room_.roomFlags; }
  bool IsSilverRoom() const { return (uint32_t(room_.roomFlags) & kRoomFlagSilver) != 0; }
  bool IsRandomTableRoom() const {
    return (uint32_t(room_.roomOptions) & kRoomOptionRandomTables) != 0;
  }
  std::string GetMatchTitle() const;
  std::string GetMatchText2() const;
  bool IsStateBelow500() const { return match_record_.stateCode < 500; }
  bool IsState500() const { return match_record_.stateCode >= 500; }
  bool IsState600() const { return match_record_.stateCode >= 600; }

  void SetOwnUser(int32_t user_id, int32_t chair) {
    cmd_.userId = user_id;
    cmd_.chair = chair;
  }
  void SetMatchMode(bool on) { match_mode_ = on; }

  // ---- the records --------------------------------------------------------
  HallCommandLine& GetCommandLine() { return cmd_; }
  RoomInfo& GetRoomInfo() { return room_; }
  // Words 111-142 of the match form's 143-word room block.
  int32_t (&GetMatchRoomTail())[kMatchRoomWords - 111] { return match_room_tail_; }
  TableInfo& GetTableInfo() { return table_; }
  MatchBlock& GetMatchBlock() { return match_; }
  GameResultRecord& GetLastResult() { return last_result_; }
  // Seat and chair records of chairs 0-7, onlooker records 0-63; null
  // outside those.
  UserRecord* GetSeatUser(int chair);
  UserRecord* GetLookerUser(int index);
  ChairRecord* GetChairRecord(int chair);
  SnapshotHead& GetSnapshotHead() { return snapshot_; }
  MatchRecordBlock& GetMatchRecordBlock() { return match_record_; }
  // The match players' block (the game channel's seam names it by its size).
  MatchRankingBlock& GetMatchRankingBlock() { return ranking_; }
  const ScoreHistory& GetScoreHistory() const { return history_; }
  CLevelNameMap& GetLevelNames() { return level_names_; }

  // ---- lookups: seats first, then onlookers, each from index 0 -------------
  UserRecord* FindUser(int32_t user_id);
  bool IsPlayer(int32_t user_id) const;
  // Not seated and among the onlookers.
  bool IsLooker(int32_t user_id) const;
  bool IsChairTaken(int chair) const;
  int32_t GetChairUserId(int chair) const;
  // -1 when the user is unknown.
  int32_t GetUserChair(int32_t user_id);
  std::string GetChairUserName(int chair) const;
  std::string GetUserName(uint32_t user_id);
  // "nickname[second name]", or the nickname alone when the second is empty.
  std::string GetChairDisplayName(int32_t chair);
  std::string GetUserDisplayName(uint32_t user_id);
  // The onlooker record decides when the id is seated and watching too.
  bool UserHasFlag1000(int32_t user_id) const;
  bool UserHasFlag1(int32_t user_id);
  uint32_t GetUserField41(uint32_t user_id);
  ChairRecord* FindChairInfo(int32_t user_id);
  // In match mode, word 24 of a chair record whose entry flag is set; else -1.
  int32_t GetChairValue(int chair);
  std::string LookupLevelName(int32_t index) const;

  // ---- the hall's entry data ---------------------------------------------
  // The game form: room and table blocks, the seated and onlooker records,
  // and the level list when the room block asks for it.  True when the own
  // record is found and agrees with the command line's chair and looker flag.
  bool LoadGameEnterData(const uint8_t* data, uint32_t length);
  // The match form: the 143-word room block, the table block, the own record
  // (into seat 0) and the match block.
  bool LoadMatchEnterData(const uint8_t* data, uint32_t length);

  // ---- conversions between the record forms -------------------------------
  // A chair record into a seat record at `chair` of `table`; the own user's
  // conversion also moves the own chair and table number there.
  void ConvertChairRecord(UserRecord& user, const ChairRecord& cr, int32_t chair, int32_t table);
  virtual void PackUserRecord(std::span<uint8_t, kCompactUserRecordBytes> compact,
                              std::span<const uint8_t, kUserRecordBytes> user);
  virtual void UnpackUserRecord(std::span<uint8_t, kUserRecordBytes> user,
                                std::span<const uint8_t, kCompactUserRecordBytes> compact);
  void UnpackUserRecord(UserRecord& user, const CompactUserRecord& compact) const;

  // ---- the server's table records and snapshot ---------------------------
  // Refused records are logged and change nothing.
  virtual void RebuildSeatsByUserId(const uint8_t* data, uint32_t length);
  virtual void UpdateOtherSeats(const uint8_t* data, uint32_t length);
  virtual void RebuildSeatsFromTable(const uint8_t* data, uint32_t length);
  virtual bool LoadTableSnapshot(const uint8_t* data, uint32_t length);

  // ---- replay records (checked by the replay stream before they come) ----
  virtual void ApplyReplayTableHead(const ReplayTableRecord1& head);
  virtual void LoadReplayUserRecord(UserRecord& user, const ReplayPlayerRecord1& record);

  // ---- results and user notifications --------------------------------------
  virtual bool ApplyGameResult(const uint8_t* data, uint32_t length);
  virtual void ApplySingleUserResult(const uint8_t* data, uint32_t length);
  virtual void OnUserSilverChanged(const uint8_t* data, uint32_t length);
  // 52-byte entries per chair, a nickname at the head of each; null: nothing.
  virtual void OnUserNamesChanged(const uint8_t* names, uint32_t length);
  // {user id, chair, state}; true when the state changed.
  virtual bool OnUserStateChanged(const uint8_t* data, uint32_t length);
  // {user id, chair, on}; true when flag bit 0 changed.
  virtual bool SetUserFlagBit0(const uint8_t* data, uint32_t length);
  virtual void AddRoundScores(std::span<const int32_t> values);
  virtual void ClearScoreHistory();
  // Sorts the ranking rows (own row first, then the leading rows, then by
  // ranking value) and tells the bars; a row count outside 0-100 is
  // refused (logged, nothing changes).
  virtual void UpdateMatchRanking();

  // ---- what the derived application supplies ------------------------------
  virtual uint32_t GetPlayerCount() = 0;
  virtual bool IsMatchMode() { return match_mode_; }
  // The table record of the table state; none here.
  virtual const TableRecord* GetTableRecord() { return nullptr; }
  // The table window's message box; nothing without a table window.
  virtual int ShowMsgBox(const char* text, const EngineEvent* ok_event,
                         const EngineEvent* cancel_event, int seconds, int style,
                         const char* picture);
  virtual void RefreshAdvertBar() {}
  virtual void RefreshUserListBar() {}
  virtual void NotifyUserListBar() {}

 protected:
  // Calls into the table window, the game view and the system bar host.
  // None of them exists here; the derived application routes them.
  virtual void SetMainWindowTitle(const std::string& title) { (void)title; }
  virtual void ShowUserCardAtCursor() {}
  // The user whose details board the table window shows, 0 for none.
  virtual int32_t GetUserCardShownId() { return 0; }
  virtual void TableOnSilverChanged(const uint8_t* data, uint32_t length) {
    (void)data;
    (void)length;
  }
  virtual void TableOnEvent62(const uint8_t* names, uint32_t length) {
    (void)names;
    (void)length;
  }
  // Engine event `id` to the system bar host, then to the game view.
  virtual void SendBarsAndViewEvent(uint32_t id) { (void)id; }

 private:
  // The most seats a record may fill: the game's chairs, at most 8.
  int SeatLimit();
  const UserRecord* FindUserConst(int32_t user_id) const;
  // The own record found for the given user and chair, or null (logged).
  UserRecord* FindUserOnChair(const char* what, int32_t user_id, int32_t chair);
  void ClearSeats();

  std::string module_name_;
  int default_port_;
  int version_major_;
  int version_minor_;
  bool match_mode_ = false;

  HallCommandLine cmd_{};
  RoomInfo room_{};
  int32_t match_room_tail_[kMatchRoomWords - 111]{};
  TableInfo table_{};
  MatchBlock match_{};
  GameResultRecord last_result_{};
  UserRecord seats_[kSeatCount]{};
  UserRecord lookers_[kLookerCount]{};
  SnapshotHead snapshot_{};
  ChairRecord chairs_[kSeatCount]{};
  MatchRecordBlock match_record_{};
  MatchRankingBlock ranking_{};
  CLevelNameMap level_names_;
  ScoreHistory history_{};
};

// Copies a NUL-ended text of at most `from_size` bytes into a field of
// `to_size` bytes, cut on a character boundary to leave room for its NUL;
// the rest of the field is zeroed.
void CopyTextField(char* to, size_t to_size, const char* from, size_t from_size);
template <size_t N, size_t M>
void CopyTextField(char (&to)[N], const char (&from)[M]) {
  CopyTextField(to, N, from, M);
}
// Every text field of a record from outside ended with its NUL in place.
void EndUserTexts(UserRecord& user);
// A NUL-ended text of at most `size` bytes.
std::string TextField(const char* field, size_t size);
template <size_t N>
std::string TextField(const char (&field)[N]) {
  return TextField(field, N);
}
