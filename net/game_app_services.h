// What the game channel's requests need of the application: the values they
// send, the records their replies fill and the operations their replies call.
// The shell's application object implements it; net/ knows it only as this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "rules/table_record.h"

inline constexpr size_t kUserRecordBytes = 320;
inline constexpr size_t kCompactUserRecordBytes = 120;
inline constexpr size_t kMachineIdBytes = 32;
inline constexpr size_t kEnterReplyBlockBytes = sizeof(TableStateRecord);  // 1096

// The room options bits the requests test (room-block word 73).
inline constexpr uint32_t kRoomOptionStartCheck = 0x2;
inline constexpr uint32_t kRoomOptionRandomTable = 0x8;
inline constexpr uint32_t kRoomOptionSendUserRecord = 0x40;
inline constexpr uint32_t kRoomOptionStartCheck2 = 0x80;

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
};
