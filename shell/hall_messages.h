// The records and message numbers between the frame and the hall: the status
// record (sent plain), the text record (enciphered), the copy-data kinds the
// hall sends, and their checked deciphering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bus.h"
#include "shell/game_app_base.h"

// Window messages to the hall (the start messages and the web-sign request
// are the application's, shell/game_app_base.h).
constexpr uint32_t kHallShowUser = 0x9108;      // show a user's information
// From the hall, posted: a page the client handed it (a text record of kind
// 1) could not be opened; w 0, l 1, no address.  Shown in the chat as a page
// the client's own opener could not open.
constexpr uint32_t kHallPageNotOpened = 0x8619;
// The hall's frame window class, for posts found by name.
inline constexpr char kHallFrameClass[] = "RaziZuduFrame";

// Copy-data kinds.
constexpr uint32_t kCopyEnterData = 1;
constexpr uint32_t kCopyStatus = 2;
constexpr uint32_t kCopyLookerEnter = 4;
constexpr uint32_t kCopyStatusDisconnected = 5;
constexpr uint32_t kCopyUserLeft = 6;
constexpr uint32_t kCopyUserClicked = 7;
constexpr uint32_t kCopyText = 11;
constexpr uint32_t kCopyIgnored = 13;

// The waits of the sends to the hall.
constexpr uint32_t kHallSendTimeoutMs = 5000;

#pragma pack(push, 1)
// The frame's status, sent plain with kind 2 (5 when disconnected).
struct HallStatusMessage {
  int32_t code;              // 0 when start-up fails, the main window when it closes
  int32_t userId;            // command-line field 5
  int32_t tableNo;           // field 6
  int32_t chair;             // field 7
  int32_t versionMajor;      // required by the server's version check
  int32_t looker;            // field 8
  int32_t disconnected;
  int32_t gameKind;          // field 0
  int32_t versionMinor;
  int32_t zero[38];
};

// A text for the hall (kind 1: open the web address it holds), enciphered to
// 544 bytes.
struct HallTextMessage {
  int32_t mainWnd;
  int32_t userId;
  int32_t gameKind;
  int32_t hallSideId;        // command-line field 2
  int32_t kind;
  char text[256];            // at most 255 bytes and a NUL
  uint8_t zero[256];
};

// The hall's record of a user who left: {hall window, user id, table, chair}.
struct HallUserLeft {
  int32_t hallWnd;
  int32_t userId;
  int32_t tableNo;
  int32_t chair;
};
#pragma pack(pop)

static_assert(sizeof(HallStatusMessage) == 188);
static_assert(offsetof(HallStatusMessage, versionMajor) == 16);
static_assert(offsetof(HallStatusMessage, disconnected) == 24);
static_assert(offsetof(HallStatusMessage, versionMinor) == 32);
static_assert(sizeof(HallTextMessage) == 532);
static_assert(offsetof(HallTextMessage, kind) == 16);
static_assert(offsetof(HallTextMessage, text) == 20);
static_assert(offsetof(HallTextMessage, zero) == 276);
static_assert(sizeof(HallUserLeft) == 16);

constexpr size_t kHallTextCipherBytes = 544;
constexpr uint32_t kHallTextOpenUrl = 1;

// The least bytes a copy-data kind must carry: a user record for 4 and 7,
// the user-left record for 6, none for the rest (the entry data's loader
// checks its own).
size_t HallRecordMinimum(uint32_t kind);

// Deciphers a copy-data record from the hall into exactly `size` bytes.
// Nothing, and one log line, when its size is no multiple of 16 or below the
// kind's minimum.
std::optional<std::vector<uint8_t>> DecipherCopyData(const plat::CopyData& data);

// The text record enciphered, 544 bytes.  The text is cut to 255 bytes on a
// character boundary.
std::vector<uint8_t> BuildHallTextMessage(int32_t main_wnd, int32_t user_id, int32_t game_kind,
                                          int32_t hall_side_id, int32_t kind, const char* text);

// Sends the status record to the hall window (kind 2, or 5 when its
// disconnected word is set; wparam = the record's code), waiting at most
// `timeout_ms` (0: the record goes, its answer is not waited for).  The
// hall's answer, or nothing when it did not answer.
std::optional<intptr_t> SendHallStatus(plat::Hwnd hall, const HallStatusMessage& message,
                                       uint32_t timeout_ms = kHallSendTimeoutMs);

// Posts to the hall's frame window, found by its class; false when none.
bool PostToHallFrame(uint32_t message, uintptr_t wparam, uintptr_t lparam);
