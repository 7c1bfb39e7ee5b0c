/*
 * Checks and deciphers copy-data records from the hall, and prepares what goes back. Incoming data
 * must pass the size checks before it reaches the cipher. Outgoing text is only built here and
 * left to the caller to send, while status records and posts go out at once. No state is kept
 * between calls.
 */
#include "shell/hall_messages.h"

#include <cstring>
#include <span>

#include "net/net_log.h"
#include "platform/bus.h"
#include "platform/window.h"
#include "shell/game_app_base.h"
#include "shell/hall_cipher.h"

size_t HallRecordMinimum(uint32_t kind) {
  switch (kind) {
    case kCopyLookerEnter:
    case kCopyUserClicked:
      return kUserRecordBytes;
    case kCopyUserLeft:
      return sizeof(HallUserLeft);
    default:
      return 0;
  }
}

std::optional<std::vector<uint8_t>> DecipherCopyData(const plat::CopyData& data) {
  const size_t minimum = HallRecordMinimum(data.kind);
  // A kind with minimum 0 may come empty, even with a null pointer; kind 6 needs 16 bytes, so 0 or
  // 24 is refused.
  if (data.size % 16 != 0 || data.size < minimum || (data.size && !data.bytes)) {
    LogPrintf("hall record %u refused: %u bytes (a multiple of 16 and at least %zu)", data.kind,
              data.size, minimum);
    return std::nullopt;
  }
  if (data.size == 0) return std::vector<uint8_t>{};
  return DecipherHallRecord(std::span<const uint8_t>(data.bytes, data.size));
}

std::vector<uint8_t> BuildHallTextMessage(int32_t main_wnd, int32_t user_id, int32_t game_kind,
                                          int32_t hall_side_id, int32_t kind, const char* text) {
  // Zeroed first because all 532 bytes are enciphered, unused text included; padding makes them
  // 544.
  HallTextMessage m{};
  m.mainWnd = main_wnd;
  m.userId = user_id;
  m.gameKind = game_kind;
  m.hallSideId = hall_side_id;
  m.kind = kind;
  const char* t = text ? text : "";
  CopyTextField(m.text, sizeof m.text, t, std::strlen(t) + 1);
  std::vector<uint8_t> cipher = EncipherHallRecord(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&m), sizeof m));
  return cipher;
}

std::optional<intptr_t> SendHallStatus(plat::Hwnd hall, const HallStatusMessage& message,
                                       uint32_t timeout_ms) {
  const uint32_t kind = message.disconnected ? kCopyStatusDisconnected : kCopyStatus;
  // Going through uint32_t keeps a negative code from being sign-extended into a wider handle.
  return plat::send_copy_data(
      hall, plat::Hwnd(uint32_t(message.code)), kind,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&message), sizeof message),
      timeout_ms);
}

bool PostToHallFrame(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  // Looked up on each call, so no stale handle is kept.
  const plat::Hwnd hall = plat::find_window(kHallFrameClass);
  return hall && plat::post_message(hall, message, wparam, lparam);
}
