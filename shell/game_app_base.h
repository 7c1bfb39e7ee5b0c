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
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/core/engine_event.h"
#include "net/comm_wait_dlg.h"
#include "net/game_app_services.h"
#include "net/web_sign_request.h"
#include "platform/event.h"
#include "platform/process.h"
#include "rules/table_record.h"
#include "shell/frame_app_services.h"
#include "shell/hall_records.h"
#include "shell/level_name_map.h"
#include "shell/replay_records.h"

struct TableRecord;
class CAppTableWindow;
class CTableBoxes;
class COrvalisWnd;
class CTableNotifyHandler;
class CTinyGlobal;
class CViewObject;
namespace plat {
class Thread;
}

inline constexpr uint32_t kEventMatchRankingChanged = 80000022;

static_assert(sizeof(MatchRankingBlock) == kMatchPlayerBlockBytes);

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

// Hall messages: a game or match client's window, the web-sign request.
inline constexpr uint32_t kHallGameStarted = 0x9105;
inline constexpr uint32_t kHallMatchStarted = 0x9118;
inline constexpr uint32_t kHallWebSign = 0x910C;
// The URL opener's context back to the frame (which frees it); l is 1 when
// the page could not be opened.  Posted by this process only: the frame
// refuses it from another.
inline constexpr uint32_t kFreeUrlContext = 0x8618;
// Engine events to the system bar host and its bars.
inline constexpr uint32_t kEventSystemText = 80000057;
inline constexpr uint32_t kEventRefreshAdvert = 80000054;
inline constexpr uint32_t kEventRefreshUserList = 80000055;
inline constexpr uint32_t kEventNotifyUserList = 80000056;
inline constexpr uint32_t kEventTransferSilver = 80000081;
// The timer of the frame that sends the keep-alive pulse.
inline constexpr uint32_t kKeepAliveTimer = 5;

// The waits of start-up, shut-down and the web sign; tests shorten them.
struct AppTimings {
  uint32_t version_failed_ms = 3000;
  uint32_t connect_failed_ms = 2000;
  uint32_t enter_failed_ms = 2000;
  uint32_t close_after_text_ms = 5000;
  uint32_t web_sign_ms = 6000;
};

// The skin colours of the [CommColors] section, in their order there.
enum SkinColour {
  kAdvHeader, kAdvText, kAdvBk, kAdvGrid, kPlayerViewHeader, kPlayerViewText, kTitleText,
  kSkinColourCount
};

class CGameCommThread;

class CGameAppBase : public CGameAppServices, public CCommWaitOwner, public CFrameAppServices {
 public:
  CGameAppBase(const char* module_name, int default_port, int version_major, int version_minor);
  ~CGameAppBase() override;
  CGameAppBase(const CGameAppBase&) = delete;
  CGameAppBase& operator=(const CGameAppBase&) = delete;

  // ---- values -------------------------------------------------------------
  const std::string& GetName() const { return module_name_; }
  int GetDefaultPort() const { return default_port_; }
  int GetVersionMajor() const { return version_major_; }
  int GetVersionMinor() const { return version_minor_; }
  // These keep the forms the game channel's application seam declares, so
  // they serve it unchanged.
  uint32_t GetGameKind() override { return uint32_t(cmd_.gameKind); }
  uint32_t GetUserId() override { return uint32_t(cmd_.userId); }
  uint32_t GetMyChair() override { return uint32_t(cmd_.chair); }
  uint32_t GetRoomId() override { return uint32_t(room_.roomId); }
  uint32_t GetRoomOptions() override { return uint32_t(room_.roomOptions); }
  uint32_t GetTableNo() override { return uint32_t(table_.tableNo); }
  uint32_t GetSeatedCount() override { return uint32_t(table_.seatedCount); }
  uint32_t GetSnapshotValue() override { return uint32_t(snapshot_.snapshotValue); }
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

  // ---- the match values: words of the match record block ---------------
  int32_t GetMatchStateCode() const { return match_record_.stateCode; }
  // The sign-up countdown, which the match screen counts down.
  int32_t GetSignUpSecondsLeft() const { return match_record_.secondsLeft; }
  void SetSignUpSecondsLeft(int32_t seconds) { match_record_.secondsLeft = seconds; }
  // kMatchFeeSilver or kMatchFeeCoin, and how much.
  int32_t GetMatchFeeKind() const { return match_record_.feeKind; }
  int32_t GetMatchFeeAmount() const { return match_record_.feeAmount; }
  // The elimination round, 0 before the first.
  int32_t GetMatchRound() const { return match_record_.round; }
  void SetMatchRound(int32_t round) { match_record_.round = round; }
  // The value the match screens pass with event 80000028.
  int32_t GetMatchValue() const { return match_record_.matchValue; }
  // The grade points of the next grade: the own chair record's word 66.
  int32_t GetNextGradePoints();
  // What the match result dialog last showed: the rank and the result value.
  int32_t GetLastMatchRank() const { return last_match_rank_; }
  int32_t GetLastMatchResultValue() const { return last_match_result_; }
  void SetLastMatchResult(int32_t rank, int32_t value) {
    last_match_rank_ = rank;
    last_match_result_ = value;
  }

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
  std::string GetUserName(uint32_t user_id) override;
  // "nickname[second name]", or the nickname alone when the second is empty.
  std::string GetChairDisplayName(int32_t chair) override;
  std::string GetUserDisplayName(uint32_t user_id) override;
  // The onlooker record decides when the id is seated and watching too.
  bool UserHasFlag1000(int32_t user_id) const;
  bool UserHasFlag1(int32_t user_id);
  uint32_t GetUserField41(uint32_t user_id) override;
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
                              std::span<const uint8_t, kUserRecordBytes> user) override;
  virtual void UnpackUserRecord(std::span<uint8_t, kUserRecordBytes> user,
                                std::span<const uint8_t, kCompactUserRecordBytes> compact) override;
  void UnpackUserRecord(UserRecord& user, const CompactUserRecord& compact) const;

  // ---- the server's table records and snapshot ---------------------------
  // Refused records are logged and change nothing.
  void RebuildSeatsByUserId(const uint8_t* data, uint32_t length) override;
  void UpdateOtherSeats(const uint8_t* data, uint32_t length) override;
  void RebuildSeatsFromTable(const uint8_t* data, uint32_t length) override;
  bool LoadTableSnapshot(const uint8_t* data, uint32_t length) override;

  // ---- replay records (checked by the replay stream before they come) ----
  virtual void ApplyReplayTableHead(const ReplayTableRecord1& head);
  // Before a replay's table is set up: no room name or hosts, no seated or
  // watching user, no score history or result is left from before (a file
  // says only what it holds; the demonstration table must not show through).
  virtual void ClearForReplay();
  virtual void LoadReplayUserRecord(UserRecord& user, const ReplayPlayerRecord1& record);

  // ---- results and user notifications --------------------------------------
  virtual bool ApplyGameResult(const uint8_t* data, uint32_t length);
  void ApplySingleUserResult(const uint8_t* data, uint32_t length) override;
  void OnUserSilverChanged(const uint8_t* data, uint32_t length) override;
  // 52-byte entries per chair, a nickname at the head of each; null: nothing.
  void OnUserNamesChanged(const uint8_t* names, uint32_t length) override;
  // {user id, chair, state}; true when the state changed.
  bool OnUserStateChanged(const uint8_t* data, uint32_t length) override;
  // {user id, chair, on}; true when flag bit 0 changed.
  bool SetUserFlagBit0(const uint8_t* data, uint32_t length) override;
  virtual void AddRoundScores(std::span<const int32_t> values);
  virtual void ClearScoreHistory();
  // Sorts the ranking rows (own row first, then the leading rows, then by
  // ranking value) and tells the bars; a row count outside 0-100 is
  // refused (logged, nothing changes).
  void UpdateMatchRanking() override;

  // ---- what the derived application supplies ------------------------------
  uint32_t GetPlayerCount() override = 0;
  virtual bool IsMatchMode() { return match_mode_; }
  // The table record of the table state; none here.
  virtual const TableRecord* GetTableRecord() { return nullptr; }
  // The notification handler, the table state, other game data; none here.
  CTableNotifyHandler* GetNotifyHandler() override { return nullptr; }
  virtual CTinyGlobal* GetTableState() { return nullptr; }
  virtual void* GetAuxObject() { return nullptr; }
  virtual void* GetGameData() { return nullptr; }
  virtual int PlaySoundRes(int id, uint32_t flags);
  virtual int IsSoundOff() { return 0; }
  virtual void ReservedAppOperationA() {}
  virtual void ReservedAppOperationB() {}

  // ---- start-up and shut-down ------------------------------------------------
  // Opens the log, parses the command line, starts the communication thread
  // and connects; false ends start-up.
  virtual bool InitInstance();
  virtual int ExitInstance();
  // Fills the command line from the process's; false after the
  // must-start-from-the-hall prompt (the hall started on Yes).
  virtual bool ParseCommandLine();
  virtual bool StartCommThread();
  // Tells the communication thread to end and joins it (plat::Thread::join:
  // a thread that does not end ends the program at once, the hall told).
  void StopCommThread() override;
  // The status record, when the hall's command line was read and none went
  // yet: the main window's handle once it was made, else 0.  Every end after
  // the command line tells the hall (the program's end, and an end at once).
  void TellHallTheEnd(bool at_once);
  virtual bool ConnectServer();
  virtual bool EnterGame();
  virtual bool EnterMatch();
  virtual bool EnterTable();
  virtual bool CreateMainFrame();
  // The table window, the engine's root; the frame's engine takes it.
  virtual CViewObject* CreateTableWnd();
  virtual bool RelaunchSelf();
  virtual bool RelaunchWithArgs(const char* text);
  virtual void LaunchHall();
  virtual void QuitAndDisconnect();
  void SetRelaunch(bool flag) { relaunch_on_exit_ = flag; }
  bool GetRelaunch() const { return relaunch_on_exit_; }
  // The registry's file type: the extension's type, its description, icon
  // and open command.  False when a key could not be written (the rest still
  // are).
  bool RegisterFileType(const char* extension, const char* type, const char* description,
                        const char* icon_path);
  // The program's own message loop between InitInstance and ExitInstance.
  virtual int Run();

  // ---- what the frame window asks (the hall operations are the frame
  // services' own: SendStatusToHall, SendStringToHall, NotifyMainWindow,
  // PostToHall) ------------------------------------------------------------
  CGameAppBase& GetAppBase() override { return *this; }
  bool IsRelaunchOnExit() override { return relaunch_on_exit_; }
  // The table state's tick of the last force-exit request, 0 for none.
  uint32_t GetForceExitRequestTick() override;
  CFrameTableWindow* GetTableWindow() override;
  // The boxes the table window opens over the table (shell/table_boxes.h),
  // drawn by a layer above; without them the table window opens none.
  void SetTableBoxes(CTableBoxes* boxes) { table_boxes_ = boxes; }
  CTableBoxes* GetTableBoxes() const { return table_boxes_; }
  // None here; the game's application has one.
  CGameChannel* GetGameChannel() override { return nullptr; }

  // ---- values --------------------------------------------------------------------
  std::string GetServerAddress() const { return TextField(cmd_.serverAddress); }
  plat::Hwnd GetHallWnd() override { return plat::Hwnd(cmd_.hallWnd); }
  bool IsRelaunched() const { return cmd_.relaunched != 0; }
  std::string GetTitle() const { return TextField(cmd_.title); }
  int GetServerPort() const { return cmd_.port; }
  int32_t GetRoomNumber() const { return room_.roomNumber; }
  std::string GetRoomName() const { return TextField(room_.roomName); }
  std::string GetNotifyHost() const { return TextField(room_.noticeHost); }
  std::string GetLocationText() const { return TextField(room_.locationText); }
  uint32_t GetRoomWord74() override { return uint32_t(room_.word74); }
  uint32_t GetRoomWord76() override { return uint32_t(room_.word76); }
  uint32_t GetExtraFlags() const { return uint32_t(room_.extraFlags); }
  std::string GetExeDir() const;
  int32_t GetRequiredVersionMajor() override { return int32_t(required_major_); }
  int32_t GetRequiredVersionMinor() override { return int32_t(required_minor_); }
  bool IsSmallScreen() const { return small_screen_; }
  bool IsOffline() override { return offline_; }
  bool IsReplayMode() override { return replay_; }
  bool IsGamePlaying() override { return game_playing_; }
  bool IsDisconnected() override { return disconnected_; }
  uint32_t GetSkinColour(SkinColour which) const { return colours_[which]; }
  uint32_t GetAdvHeaderColor() const { return colours_[kAdvHeader]; }
  uint32_t GetAdvTextColor() const { return colours_[kAdvText]; }
  uint32_t GetAdvBkColor() const { return colours_[kAdvBk]; }
  uint32_t GetAdvGridColor() const { return colours_[kAdvGrid]; }
  uint32_t GetPlayerViewHeaderColor() const { return colours_[kPlayerViewHeader]; }
  uint32_t GetPlayerViewTextColor() const { return colours_[kPlayerViewText]; }
  uint32_t GetTitleTextColor() const { return colours_[kTitleText]; }
  uint32_t GetEnterReplyValue() const { return enter_reply_value_; }

  // ---- setters ---------------------------------------------------------------------
  void SetOffline(bool flag) { offline_ = flag; }
  // A non-zero flag also makes the client offline.
  virtual void SetReplayMode(bool flag);
  void SetGamePlaying() override { game_playing_ = true; }
  virtual void ClearGamePlaying() { game_playing_ = false; }
  void SetDisconnected(bool flag) override { disconnected_ = flag; }
  // Nothing at this level; the card-table framework's application fills it.
  void OnNetworkFailure() override {}
  void SetEnterReplyValue(uint32_t value) override { enter_reply_value_ = value; }
  void SetRoomFlags(uint32_t flags) override;
  // The side bar is told that the room's record changed.
  void TellRoomChanged();
  void SetSeatedCount(uint32_t count) override { table_.seatedCount = int32_t(count); }
  void SetMatchStateCode(uint32_t code) override { match_record_.stateCode = int32_t(code); }

  // ---- flag tests ------------------------------------------------------------------
  bool HasRoomFlag4000() const { return (uint32_t(room_.roomFlags) & 0x4000) != 0; }
  bool HasOption2() const { return (uint32_t(room_.roomOptions) & 0x2) != 0; }
  bool HasOption40() const { return (uint32_t(room_.roomOptions) & 0x40) != 0; }
  bool HasOption80() const { return (uint32_t(room_.roomOptions) & 0x80) != 0; }
  bool IsRecorderOn() override { return (GetExtraFlags() & 0x20000) != 0; }
  virtual bool HasExtraFlag40000() { return (GetExtraFlags() & 0x40000) != 0; }
  // Room option 2 clear and fewer than 2 force-exit requests this game.
  bool CanOfferForceExit() override;
  bool CanForceExit() { return CanOfferForceExit(); }
  bool CanRequestForceExit() { return CanOfferForceExit(); }
  // A player (not watching) in a silver room whose options allow transfers.
  virtual bool CanOfferSafeBoxTransfer();
  bool CanTransferSilver() { return CanOfferSafeBoxTransfer(); }
  bool IsSafeBoxAllowed() override { return CanOfferSafeBoxTransfer(); }
  // 0 in replay mode, else snapshot head word 35.
  virtual uint32_t GetReplayUploadValue();

  // ---- objects ------------------------------------------------------------------------
  COrvalisWnd* GetMainFrame() { return main_frame_.get(); }
  // The table window without a frame (a harness that hosts it itself).
  void AttachTableWnd(CViewObject* wnd) { table_wnd_ = wnd; }
  plat::Hwnd GetMainWnd() override;
  bool HasMainWindow() override { return GetMainWnd() != 0; }
  CAppTableWindow* GetAppTableWnd();
  CTableWindowServices* GetTableWnd() override;
  CEngineObject* GetMainGame() override;
  CEngineObject* GetSubSystem() override;
  // The game view's operations that the session calls: "MainGame" when it
  // is a game view.
  CGameViewServices* GetGameView() override;

  // ---- texts and boxes -------------------------------------------------------------
  void ShowSystemText(const char* text) override;
  // Posts the text (a heap copy the thread frees) to the communication
  // thread, or hides the wait text when `show` is 0; nothing without it.
  void ShowWaitText(const char* text, int show) override;
  void ShowWaitTextTimed(const char* text, int seconds) override;
  // The table window's message box; nothing without a table window.
  int ShowMsgBox(const char* text, const EngineEvent* ok_event,
                 const EngineEvent* cancel_event, int seconds, int style,
                 const char* picture) override;
  int ShowMsgBox2(const char* text, int seconds, uint32_t style, const char* picture) override;
  int ShowMsgBox3(const char* text, const char* link, int link_flag, int seconds, int style,
                  const char* face, const char* ok_image, const char* cancel_image) override;
  // Shows the text, waits, hides it and closes the main window.
  virtual void CloseAfterText(const char* text);
  void CloseAfterText(const uint8_t* reply, uint32_t length) override;
  void FlashMainWindow();
  virtual void RefreshAdvertBar();
  virtual void RefreshUserListBar();
  virtual void NotifyUserListBar();

  // ---- prompts ------------------------------------------------------------------------
  // Record word 2 the silver carried, word 3 the room's limit.
  void PromptTooLittleSilver(const uint8_t* record, uint32_t length) override;
  void PromptTooMuchSilver(const uint8_t* record, uint32_t length) override;
  // The outcomes of the card table's relief requests (its request sender
  // calls them with what it sent and got: the configuration request's
  // argument and 124-byte reply record; the grant request's two arguments
  // and the amount granted).
  virtual void ShowReliefConfigResult(bool ok, const char* text, int32_t arg,
                                      const uint8_t* record);
  virtual void ShowReliefGrantResult(bool ok, const char* text, int32_t a, int32_t b,
                                     int32_t amount);

  // ---- enter and match replies -------------------------------------------------
  void OnEnterReply210200(const uint8_t* reply, uint32_t length) override;
  void OnEnterReply210210(const uint8_t* reply, uint32_t length) override;
  void OnEnterReply210220(const uint8_t* reply, uint32_t length) override;
  // Words 0-64 the own chair record, 65-81 the match record block, 74 the
  // next grade's points (into the chair record's word 66).
  void OnMatchEntered(const uint8_t* reply, uint32_t length) override;
  void OnMatchNoSignUp(const uint8_t* reply, uint32_t length) override;
  void OnMatchWashout(const uint8_t* reply, uint32_t length) override;
  void OnMatchEnd(const uint8_t* reply, uint32_t length) override;
  void OnMatchLate(const uint8_t* reply, uint32_t length) override;
  void OnMatchStarted(const uint8_t* reply, uint32_t length) override;
  void OnMatchSystemCancel(const uint8_t* reply, uint32_t length) override;
  void OnMatchSelfCancel(const uint8_t* reply, uint32_t length) override;
  void OnMatchWaitSignUpCheck(const uint8_t* reply, uint32_t length) override;
  void OnMatchSystemRejected(const uint8_t* reply, uint32_t length) override;

  // ---- paths ----------------------------------------------------------------------------
  std::string GetIniPath() const;
  const std::string& GetSkinIniPath() const { return skin_ini_path_; }
  // Made when missing.
  std::string GetTempDir() override;
  std::string GetHallIniPath() const;
  virtual std::string GetPortraitDir();
  virtual std::string GetCharacterDir(int n);
  std::string GetUserDataPath();

  // ---- web addresses ---------------------------------------------------------------
  std::string GetAdvertUrl() const;
  std::string GetPayUrl() const;
  // The shop site's host (no scheme, no path) and the match page's address:
  // section ADVERT, keys Shop and MatchPage, trimmed; "" when unset.
  std::string GetShopHost() const;
  std::string GetMatchPageUrl() const;
  // The hall's sign text, "" when it has none or does not answer in time.
  std::string GetWebSign();
  // What the wait dialog asks: the skin, the hall's cipher, the request
  // that waits under a token.
  std::string GetSkinPath() override { return skin_ini_path_; }
  bool DecipherCopyData(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity,
                        uint32_t* out_length) override;
  WebSignRequest* FindWaitingSignRequest(uint32_t token) override;
  std::string MakeSignedUrl(const char* url, bool sign) override;
  // Opens the page outside the program: the desktop's opener, watched to its
  // end however long it takes, without a thread or a wait of its own; its
  // end hands the context back to the frame with kFreeUrlContext (l = 1 when
  // the desktop could not open the page: the frame then calls
  // OnUrlNotOpened).
  void OpenUrl(const char* url, bool sign);
  // One line in the chat that the page could not be opened; the wait text goes.
  void OnUrlNotOpened();

  // ---- the game channel's seam ----------------------------------------------------
  uint8_t* FindUser(uint32_t user_id) override;
  bool IsLooker() override { return IsSelfLooker(); }
  void GetMachineUniqueID(std::span<char, kMachineIdBytes> out) override;
  uint32_t GetEnterValue() override { return 0; }
  const uint8_t* GetOwnUserRecord() override;
  int32_t GetOwnSeatSilver() override;
  const char* GetOwnUserName() override;
  const char* GetWindowTitle() override { return cmd_.title; }
  int32_t FindUserChair(uint32_t user_id) override { return GetUserChair(int32_t(user_id)); }
  void GetLastNotification(uint32_t (&words)[4]) override;
  uint8_t* GetSeatRecord(int32_t chair) override;
  std::span<uint8_t, kMatchPlayerBlockBytes> GetMatchPlayerBlock() override;
  // The standing values of a match player's chair record: words 24, 25, 26.
  bool SetChairInfoValues(uint32_t user_id, uint32_t a, uint32_t b, uint32_t c) override;
  void OnStartCheckPassed() override {}
  void ClearExitRequest() override;
  void CloseConnection() override;
  std::span<uint8_t, sizeof(TableRecord)> GetTableRecordBytes() override;
  std::span<uint8_t, kEnterReplyBlockBytes> GetEnterReplyBlock() override;

  // ---- what the card-table pieces read -----------------------------------------
  CGameAppBase* GetGameApp() { return this; }
  virtual int GetMainRank() { return 0; }
  virtual int GetTurnSeconds() { return 20; }
  virtual int FilterChatText(char* /*text*/) { return 0; }
  char systemName[16] = {};
  std::string systemDescription;
  std::string rankingText;
  int64_t matchStartTime = 0;

  void SetTimings(const AppTimings& t) { timings_ = t; }
  const AppTimings& Timings() const { return timings_; }
  plat::ThreadId GetCommThreadId() override { return comm_thread_id_; }

 protected:
  // Calls into the main window, the table window, the game view and the
  // system bar host; each does nothing while its object is missing.
  virtual void SetMainWindowTitle(const std::string& title);
  virtual void ShowUserCardAtCursor();
  // The user whose details board the table window shows, 0 for none.
  virtual int32_t GetUserCardShownId();
  virtual void TableOnSilverChanged(const uint8_t* data, uint32_t length);
  virtual void TableOnEvent62(const uint8_t* names, uint32_t length);
  // Engine event `id` to the system bar host, then to the game view.
  virtual void SendBarsAndViewEvent(uint32_t id);

  // The frame window object CreateMainFrame creates: the shell's frame
  // here, the game's own frame class in the game's application.
  virtual std::unique_ptr<COrvalisWnd> NewMainFrame();
  // A body that stands in for the communication thread (tests); empty, the
  // default, runs the communication thread with its wait dialog.  A body may
  // be left running when its thread does not end in time: it must share
  // what it touches with its thread, never use this object.
  virtual std::function<uint32_t()> CommThreadBody() { return {}; }
  // The wait dialog's window, where the hall answers a web-sign request; 0
  // while the communication thread has none.
  virtual plat::Hwnd GetWaitDialogWnd() { return wait_dialog_; }
  // The frame's keep-alive timer, after a successful enter-table request.
  virtual void StartDefaultAppTimer();
  // The window icon resource 128 on the main window.
  virtual void SetMainWindowIcon(plat::Hwnd window);
  // The program ini's path, the log's name, the replay-file opener.
  std::string ProgramFolder() const;

 private:
  CTableBoxes* table_boxes_ = nullptr;
  // The most seats a record may fill: the game's chairs, at most 8.
  int SeatLimit();
  const UserRecord* FindUserConst(int32_t user_id) const;
  // The own record found for the given user and chair, or null (logged).
  UserRecord* FindUserOnChair(const char* what, int32_t user_id, int32_t chair);
  void ClearSeats();

  struct SignRequest {
    uint32_t token = 0;
    bool waiting = true;
    WebSignRequest request;
  };
  std::string MakeSignedUrlWith(const char* url, bool sign, const std::string& sign_text);
  bool SendRequestOrClose(bool enter_table);
  // "IsMatch=<value>" as the program ini's [Test] section holds it, when it
  // turns match mode on; "" otherwise.
  std::string MatchSettingLine() const;
  CEngineObject* FindBar(const char* name);
  void EventToBar(const char* bar, uint32_t id);

  std::string module_name_;
  int default_port_;
  int version_major_;
  int version_minor_;
  bool match_mode_ = false;
  uint32_t required_major_ = 0;
  uint32_t required_minor_ = 0;
  bool small_screen_ = false;
  bool offline_ = false;
  bool replay_ = false;
  bool relaunch_on_exit_ = false;
  bool disconnected_ = false;
  bool game_playing_ = false;
  uint32_t enter_reply_value_ = 0;
  std::string skin_ini_path_;
  uint32_t colours_[kSkinColourCount] = {};
  AppTimings timings_;

  std::unique_ptr<COrvalisWnd> main_frame_;
  CViewObject* table_wnd_ = nullptr;  // the frame's engine holds it
  std::unique_ptr<CGameCommThread> comm_;
  std::unique_ptr<plat::Thread> comm_thread_;  // a stand-in's
  plat::ThreadId comm_thread_id_ = 0;
  plat::Hwnd wait_dialog_ = 0;
  bool hall_line_ = false;  // the hall's command line was read
  plat::Hwnd made_main_wnd_ = 0;
  uint32_t end_hook_ = 0;

  // Sign requests live until the application goes: the hall may answer late.
  std::mutex sign_lock_;
  std::list<std::unique_ptr<SignRequest>> sign_requests_;
  uint32_t next_sign_token_ = 0;

  // The desktop's openers of the pages handed to it, watched to their ends
  // by the process reaper; the application's end stops the watches (the
  // openers themselves run on).
  struct UrlOpening;
  std::mutex url_lock_;
  std::vector<std::pair<std::shared_ptr<UrlOpening>, std::unique_ptr<plat::ExitWatch>>>
      url_openers_;

  std::unique_ptr<uint8_t[]> table_record_bytes_;
  std::unique_ptr<uint8_t[]> enter_reply_block_;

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
  int32_t last_match_rank_ = 0;
  int32_t last_match_result_ = 0;
  MatchRankingBlock ranking_{};
  CLevelNameMap level_names_;
  ScoreHistory history_{};
};
