// What the game channel's requests need of the application: the values they
// send, the records their replies fill and the operations their replies call.
// The shell's application object implements it; net/ knows it only as this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/message_queue.h"
#include "rules/table_record.h"

class CEngineObject;
class CGameChannel;

inline constexpr size_t kUserRecordBytes = 320;
inline constexpr size_t kCompactUserRecordBytes = 120;
inline constexpr size_t kMachineIdBytes = 32;
inline constexpr size_t kEnterReplyBlockBytes = sizeof(TableStateRecord);  // 1096

// The room options bits the requests test (room-block word 73).
inline constexpr uint32_t kRoomOptionStartCheck = 0x2;
inline constexpr uint32_t kRoomOptionRandomTable = 0x8;
inline constexpr uint32_t kRoomOptionSendUserRecord = 0x40;
inline constexpr uint32_t kRoomOptionStartCheck2 = 0x80;
// Seats may change while a game runs.
inline constexpr uint32_t kRoomOptionSeatsWhilePlaying = 0x1000;

// The match-player block: a 24-byte head and room for 100 records of 64.
inline constexpr size_t kMatchPlayerHeadBytes = 24;
inline constexpr size_t kMatchPlayerRecordBytes = 64;
inline constexpr size_t kMatchPlayerRecords = 100;
inline constexpr size_t kMatchPlayerBlockBytes =
    kMatchPlayerHeadBytes + kMatchPlayerRecords * kMatchPlayerRecordBytes;

// What the notification handlers call on the table window.  Records are the
// application's 320-byte user records; bodies are lent for the call only and
// hold `length` bytes (plus one zero byte past them), which the receiver
// checks against the record it expects.
class CTableWindowServices {
 public:
  virtual ~CTableWindowServices() = default;
  virtual void OnUserEnter(uint8_t* /*user*/) {}
  virtual void OnUserLeave(uint8_t* /*user*/) {}
  virtual void OnLookerLeave(uint8_t* /*user*/) {}
  virtual void OnRandomTable() {}
  virtual void OnTableChanged() {}
  virtual void ShowExitRequestBox(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void ShowMatchRound() {}
  virtual void ScheduleMatchEnd(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void ScheduleMatchResult(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void OnMatchBegin(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void ShowTablesLeft(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void RefreshMatchPlayers(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void ShowSystemCancel() {}
  virtual void OnSignUpOk() {}
  virtual void OnWithdrawn() {}
  virtual void ShowMessageBoard(const char* /*text*/, uint32_t /*colour*/, int /*size*/) {}
  // Plays a named sound of the skin through the engine.
  virtual void PlaySound(const char* /*name*/, int /*a*/, int /*b*/) {}
};

// The game view's operations that the card-table session calls (its events
// go through the engine object that GetMainGame gives).  Bodies are lent for
// the call only.
class CGameViewServices {
 public:
  virtual ~CGameViewServices() = default;
  virtual void OnGameStarted(int32_t /*chair*/) {}
  virtual void OnPlayerOffline(uint32_t /*value*/) {}
  virtual void On211300() {}
  virtual void On221165(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void On221168(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void OnPlayerThrow(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void OnPlayerPass(const uint8_t* /*body*/, uint32_t /*length*/) {}
  // The whole message, its 20-byte game header first.
  virtual void OnGameMessage(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void OnLookOnRequest(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void OnLookOnPermission(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void On229580(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void FeedReplayRecorder(uint32_t /*id*/, const uint8_t* /*body*/,
                                  uint32_t /*length*/) {}
};

class CGameAppServices {
 public:
  virtual ~CGameAppServices() = default;

  // The command-line user id and chair, the room block's and the table
  // block's first words, the command-line game kind.
  virtual uint32_t GetUserId() = 0;
  virtual uint32_t GetRoomId() = 0;
  virtual uint32_t GetTableNo() = 0;
  virtual uint32_t GetMyChair() = 0;
  virtual uint32_t GetGameKind() = 0;
  // Fills the 32-byte machine id text field.
  virtual void GetMachineUniqueID(std::span<char, kMachineIdBytes> out) = 0;
  // Word 1 of the table snapshot head.
  virtual uint32_t GetSnapshotValue() = 0;

  // Room-block words: 4 the room flags (written by the leave query), 73 the
  // room options, 74 and 76 carried values.
  virtual void SetRoomFlags(uint32_t flags) = 0;
  virtual uint32_t GetRoomOptions() = 0;
  virtual uint32_t GetRoomWord74() = 0;
  virtual uint32_t GetRoomWord76() = 0;
  // Word 72 of the enter record (this game supplies 0).
  virtual uint32_t GetEnterValue() = 0;

  virtual bool IsLooker() = 0;
  // The own 320-byte user record, null when the own user is not found.
  virtual const uint8_t* GetOwnUserRecord() = 0;
  virtual int32_t GetOwnSeatSilver() = 0;
  virtual const char* GetOwnUserName() = 0;
  virtual const char* GetWindowTitle() = 0;
  // The address a link opens: `url`, signed for the own user when `sign`
  // asks for it (the application adds the hall's sign).
  virtual std::string MakeSignedUrl(const char* url, bool /*sign*/) { return url ? url : ""; }
  // The chair of a user at the table, -1 when unknown.
  virtual int32_t FindUserChair(uint32_t user_id) = 0;
  // The four words the notification handler keeps about the last message it
  // dispatched: id, game message id, length, tick.
  virtual void GetLastNotification(uint32_t (&words)[4]) = 0;

  virtual void PackUserRecord(std::span<uint8_t, kCompactUserRecordBytes> compact,
                              std::span<const uint8_t, kUserRecordBytes> user) = 0;

  // Enter replies.  `reply` holds `length` bytes and lives only during the
  // call.
  virtual void SetEnterReplyValue(uint32_t value) = 0;
  virtual void OnEnterReply210200(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnEnterReply210210(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnEnterReply210220(const uint8_t* reply, uint32_t length) = 0;

  // Match enter replies.
  virtual void OnMatchEntered(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchNoSignUp(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchWashout(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchStarted(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchEnd(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchSystemCancel(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchSelfCancel(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchWaitSignUpCheck(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchSystemRejected(const uint8_t* reply, uint32_t length) = 0;
  virtual void OnMatchLate(const uint8_t* reply, uint32_t length) = 0;
  virtual void CloseAfterText(const uint8_t* reply, uint32_t length) = 0;

  virtual void UpdateOtherSeats(const uint8_t* reply, uint32_t length) = 0;
  virtual void PromptTooLittleSilver(const uint8_t* reply, uint32_t length) = 0;
  virtual void PromptTooMuchSilver(const uint8_t* reply, uint32_t length) = 0;
  // One system line in the chat area (markup).
  virtual void ShowSystemText(const char* text) = 0;
  // A player in a silver room whose options allow transfers.
  virtual bool IsSafeBoxAllowed() = 0;
  // The game view's start check passed.
  virtual void OnStartCheckPassed() = 0;

  // The table state's records the replies are copied into.
  virtual std::span<uint8_t, sizeof(TableRecord)> GetTableRecordBytes() = 0;
  virtual std::span<uint8_t, kEnterReplyBlockBytes> GetEnterReplyBlock() = 0;

  // --- what the notification handlers use --------------------------------
  // The defaults do nothing and answer 0 or none, as a base application does
  // for what only a derived one has.

  // Objects: the table window, the game view's operations and its engine
  // object ("MainGame"), the side-bar host ("SubSystem"); none when missing.
  virtual CTableWindowServices* GetTableWnd() { return nullptr; }
  virtual CGameViewServices* GetGameView() { return nullptr; }
  virtual CEngineObject* GetMainGame() { return nullptr; }
  virtual CEngineObject* GetSubSystem() { return nullptr; }
  virtual CGameChannel* GetGameChannel() { return nullptr; }
  virtual plat::Hwnd GetMainWnd() { return 0; }
  virtual plat::Hwnd GetHallWnd() { return 0; }

  // Users and seats.  Records are the 320-byte user records.
  virtual uint8_t* FindUser(uint32_t /*user_id*/) { return nullptr; }
  virtual uint8_t* GetSeatRecord(int32_t /*chair*/) { return nullptr; }
  // The nickname; the display name adds a second name in brackets.
  virtual std::string GetUserName(uint32_t /*user_id*/) { return {}; }
  virtual std::string GetUserDisplayName(uint32_t /*user_id*/) { return {}; }
  virtual std::string GetChairDisplayName(int32_t /*chair*/) { return {}; }
  virtual uint32_t GetUserField41(uint32_t /*user_id*/) { return 0; }
  virtual uint32_t GetPlayerCount() { return 6; }
  virtual uint32_t GetSeatedCount() { return 0; }
  virtual void SetSeatedCount(uint32_t /*count*/) {}
  virtual void UnpackUserRecord(std::span<uint8_t, kUserRecordBytes> /*user*/,
                                std::span<const uint8_t, kCompactUserRecordBytes> /*compact*/) {}

  // Loaders and updates from notification bodies; each checks the body's
  // length against the record it reads.
  virtual bool LoadTableSnapshot(const uint8_t* /*body*/, uint32_t /*length*/) { return false; }
  virtual void RebuildSeatsByUserId(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void RebuildSeatsFromTable(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void ApplySingleUserResult(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void OnUserSilverChanged(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual void OnUserNamesChanged(const uint8_t* /*body*/, uint32_t /*length*/) {}
  virtual bool OnUserStateChanged(const uint8_t* /*body*/, uint32_t /*length*/) { return false; }
  virtual bool SetUserFlagBit0(const uint8_t* /*body*/, uint32_t /*length*/) { return false; }
  // The match players: their block, the three standing values of a user's
  // chair record (false when the user has none), the ranking.
  virtual std::span<uint8_t, kMatchPlayerBlockBytes> GetMatchPlayerBlock() {
    static uint8_t unused[kMatchPlayerBlockBytes];
    return unused;
  }
  virtual bool SetChairInfoValues(uint32_t /*user_id*/, uint32_t /*a*/, uint32_t /*b*/,
                                  uint32_t /*c*/) {
    return false;
  }
  virtual void UpdateMatchRanking() {}
  // The match state code: below 500 before a match, 500 from its start, 600
  // from its end.
  virtual void SetMatchStateCode(uint32_t /*code*/) {}
  // The match notice that the game view's round displays read.
  virtual void SetMatchNotice(const char* /*text*/) {}

  // Flags.
  virtual bool IsGamePlaying() { return false; }
  virtual void SetGamePlaying() {}
  virtual bool IsReplayMode() { return false; }
  // The replay recorder's gate (this game keeps it shut).
  virtual bool IsRecorderOn() { return false; }
  // The player's setting that drops look-on asks.
  virtual bool RejectKanPaiAsk() { return false; }

  // The table state's words: a chair's ready mark (bit 2 of its flag word),
  // the phase word and the exit-request word.
  virtual void MarkChairReady(int32_t /*chair*/) {}
  virtual void SetPhaseFlags(uint32_t /*flags*/) {}
  virtual void ClearExitRequest() {}

  // Texts and boxes: message boxes of the table window (seconds, style,
  // picture), the wait text, the frame's close flag, the connection.
  virtual bool HasMainWindow() { return false; }
  virtual int ShowMsgBox2(const char* /*text*/, int /*seconds*/, uint32_t /*style*/,
                          const char* /*picture*/) {
    return 0;
  }
  // A quit box whose link opens `link` (signed when `link_flag` is set),
  // with its face picture and button pictures.
  virtual int ShowMsgBox3(const char* /*text*/, const char* /*link*/, int /*link_flag*/,
                          int /*seconds*/, int /*style*/, const char* /*face*/,
                          const char* /*ok_image*/, const char* /*cancel_image*/) {
    return 0;
  }
  virtual void ShowWaitText(const char* /*text*/, int /*show*/) {}
  virtual void ClearCloseFlag() {}
  virtual void CloseConnection() {}
};
