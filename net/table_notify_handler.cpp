// The table notifications.  Dispatch checks each body against the highest
// fixed offset its handler reads, so the handlers below read their words
// without further checks; texts stop at the body's end, and counts are
// bounded by it.
#include "net/table_notify_handler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/engine_object.h"
#include "engine/core/format_text.h"
#include "net/game_app_services.h"
#include "net/game_channel.h"
#include "net/markup_escape.h"
#include "net/net_log.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/message_box.h"

namespace {

using NotifyHandler = void (CTableNotifyHandler::*)(const uint8_t*, uint32_t);

// One row of the dispatch table. Dispatch drops bodies shorter than min_length, and that is the
// handlers' guard for fixed offsets, so a handler that starts to read further needs a larger value
// here. OnCalled reads 4-byte words at 0 and 16, hence 20; OnTextNotice reads a text at 8, hence
// 9.
struct NotifyRoute {
  uint32_t id;
  uint32_t min_length;  // the highest fixed offset read, plus its size
  NotifyHandler handler;
};

// Sorted by id.  A text at offset k needs at least its first byte.
constexpr NotifyRoute kNotifyRoutes[] = {
    {60031, 0, &CTableNotifyHandler::OnServerText},
    {201200, 20, &CTableNotifyHandler::OnCalled},
    {201210, 0, &CTableNotifyHandler::On201210},
    {201212, 0, &CTableNotifyHandler::On201212},
    {201213, 24, &CTableNotifyHandler::OnExitRequest},
    {210530, 0, &CTableNotifyHandler::On210530},
    {211000, 0, &CTableNotifyHandler::OnPlayerLeft},
    {211010, 36, &CTableNotifyHandler::OnPlayerLeftTable},
    {211011, kCompactUserRecordBytes, &CTableNotifyHandler::On211011},
    {211020, 4, &CTableNotifyHandler::On211020},
    {211025, 4, &CTableNotifyHandler::On211025},
    {211028, 64, &CTableNotifyHandler::On211028},
    {211030, 4, &CTableNotifyHandler::OnUserInfoList},
    {211110, 4, &CTableNotifyHandler::OnSilverTooLow},
    {211120, 0, &CTableNotifyHandler::OnPlayerNotSeated},
    {211130, 4, &CTableNotifyHandler::OnScoreTooLow},
    {211132, 4, &CTableNotifyHandler::OnScoreOverLimit},
    {211134, 16, &CTableNotifyHandler::OnUserBoutLimit},
    {211136, 12, &CTableNotifyHandler::OnTableBoutLimit},
    {211137, 12, &CTableNotifyHandler::OnOutsideOpenHours},
    {211138, 9, &CTableNotifyHandler::OnTextNotice},
    {211150, 0, &CTableNotifyHandler::On211150},
    {211170, kMatchPlayerHeadBytes, &CTableNotifyHandler::On211170},
    {211190, 0, &CTableNotifyHandler::On211190},
    {211191, 0, &CTableNotifyHandler::On211191},
    {211199, 0, &CTableNotifyHandler::On211199},
    {211200, 0, &CTableNotifyHandler::OnChat},
    {211201, 0, &CTableNotifyHandler::On211201},
    {211202, 0, &CTableNotifyHandler::On211202},
    {211203, 0, &CTableNotifyHandler::On211203},
    {211204, 0, &CTableNotifyHandler::On211204},
    {211205, 17, &CTableNotifyHandler::OnSignUpFailed},
    {211206, 17, &CTableNotifyHandler::OnWithdrawFailed},
    {211210, 12, &CTableNotifyHandler::OnOutCountFull},
    {211220, 0, &CTableNotifyHandler::On211220},
    {211230, 0, &CTableNotifyHandler::OnGameTimeout},
    {211241, 0, &CTableNotifyHandler::On211241},
    {211242, 12, &CTableNotifyHandler::On211242},
    {211243, 25, &CTableNotifyHandler::On211243},
    {211400, 33, &CTableNotifyHandler::On211400},
    {211410, 33, &CTableNotifyHandler::OnMatchResult},
    {211430, 0, &CTableNotifyHandler::On211430},
    {211440, 0, &CTableNotifyHandler::On211440},
    {211510, 0, &CTableNotifyHandler::On211510},
    {211600, 0, &CTableNotifyHandler::On211600},
    {211700, 0, &CTableNotifyHandler::On211700},
    {211800, 12, &CTableNotifyHandler::OnChangeTableHint},
    {211900, 0, &CTableNotifyHandler::On211900},
    {211910, 0, &CTableNotifyHandler::On211910},
    {211920, 0, &CTableNotifyHandler::On211920},
    {214100, 0, &CTableNotifyHandler::On214100},
    {214101, 0, &CTableNotifyHandler::On214101},
    {214102, 0, &CTableNotifyHandler::On214102},
    {214103, 0, &CTableNotifyHandler::On214103},
};
// A row added or removed must be counted here too, or the build stops.
static_assert(std::size(kNotifyRoutes) == 54);

// The comparison is strict, so a duplicate id fails the build as well as a misplaced one; the
// binary search below relies on this order.
constexpr bool Sorted() {
  for (size_t i = 1; i < std::size(kNotifyRoutes); ++i)
    if (kNotifyRoutes[i - 1].id >= kNotifyRoutes[i].id) return false;
  return true;
}
static_assert(Sorted());

// lower_bound gives the first row whose id is not smaller, which need not be a match: 201205 lands
// on 201210, and the equality test turns that into null.
const NotifyRoute* FindNotifyRoute(uint32_t id) {
  const auto* it = std::lower_bound(std::begin(kNotifyRoutes), std::end(kNotifyRoutes), id,
                                    [](const NotifyRoute& r, uint32_t v) { return r.id < v; });
  return it != std::end(kNotifyRoutes) && it->id == id ? it : nullptr;
}

// An empty body still reads as an empty text.
constexpr uint8_t kNoNotifyBody[4] = {};

// Does no bounds check: the offset must lie within the route's min_length, or the caller must have
// checked it against the body's length.
uint32_t Word(const uint8_t* body, size_t offset) { return ReadU32(body + offset); }

// The NUL-terminated text at `offset`, ending at the body's end at the latest.
std::string TextAt(const uint8_t* body, uint32_t length, size_t offset) {
  // Also keeps the unsigned subtraction below from wrapping when the offset lies past the end.
  if (offset >= length) return {};
  const char* text = reinterpret_cast<const char*>(body + offset);
  return std::string(text, strnlen(text, length - offset));
}

// For names put into marked-up system text, where a player's name must not act as markup. Boxes
// drawn with kBoxPlainText take the name unescaped.
std::string Name(std::string_view name) { return EscapeMarkup(name); }

// A text a player can read: GBK characters that all have a form, and no
// control characters but tabs and line breaks.
bool ReadableText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = plat::gbk::char_size(text, i);
    const uint8_t first = uint8_t(text[i]);
    // A two-byte character is looked up as lead byte, then trail byte: B0 A1 becomes 0xB0A1. The
    // control-character test applies to single bytes alone.
    const uint16_t code = n == 2 ? uint16_t(first << 8 | uint8_t(text[i + 1])) : first;
    if (n == 1 && first < 0x20 && first != '\t' && first != '\r' && first != '\n') return false;
    if (plat::gbk::decode(code) == U'\uFFFD') return false;
    i += n;
  }
  return true;
}

// A box whose text names a player: drawn as plain text (the message box's
// MSGBOX_STYLE_PLAIN_TEXT), so the name goes in as it is, unescaped.
constexpr uint32_t kBoxPlainText = 0x40;

// User record fields.
constexpr size_t kUserSilver = 80;
constexpr size_t kUserLevelIndex = 84;
// The name fills bytes 88 to 103 and the score starts at 104, so a text longer than its field
// would overwrite the score.
constexpr size_t kUserLevelName = 88;
// Includes the closing NUL, which leaves 15 bytes for text.
constexpr size_t kUserLevelNameBytes = 16;
constexpr size_t kUserScore = 104;
constexpr size_t kUserTable = 140;
constexpr size_t kUserChair = 144;
// Nonzero for a user who is not seated as a player; OnPlayerLeftTable leaves such records alone.
constexpr size_t kUserLooker = 148;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kBoardTextSize = 16;

}  // namespace

// --- dispatch and the last message --------------------------------------------

int64_t CTableNotifyHandler::MinimumBodyLength(uint32_t id) {
  // An unknown id gives -1, which differs from a known id that accepts an empty body and gives 0.
  // The signed 64-bit result holds every 32-bit length beside it.
  const NotifyRoute* route = FindNotifyRoute(id);
  return route ? int64_t(route->min_length) : -1;
}

// Looks up the row, checks the length and calls the handler. An id without a row is ignored
// without a log line, while a short body is logged and dropped.
void CTableNotifyHandler::Dispatch(uint32_t id, const uint8_t* body, uint32_t length) {
  const NotifyRoute* route = FindNotifyRoute(id);
  if (!route) return;
  if (!body) {
    // Handlers get a readable pointer even without a body. The length becomes 0, so just the
    // routes with a min_length of 0 go on from here.
    body = kNoNotifyBody;
    length = 0;
  }
  // The handlers read fixed offsets: a short body would have them read past it.
  if (length < route->min_length) {
    LogPrintf("notification %u dropped: %u bytes, its handler reads %u", id, length,
              route->min_length);
    return;
  }
  (this->*route->handler)(body, length);
}

void CTableNotifyHandler::OnDispatched(uint32_t id, const uint8_t*, uint32_t length) {
  // The game message id is 0 here; callers that have one pass it to RememberMessage themselves.
  RememberMessage(id, 0, length);
}

void CTableNotifyHandler::RememberMessage(uint32_t id, uint32_t game_message_id, uint32_t length) {
  last_id_ = id;
  last_game_message_id_ = game_message_id;
  last_length_ = length;
  last_tick_ = plat::Clock::tick_ms();
}

void CTableNotifyHandler::GetLastNotification(uint32_t (&words)[4]) const {
  // Callers read these by position: notification id, game message id, body length, then the tick
  // of arrival.
  words[0] = last_id_;
  words[1] = last_game_message_id_;
  words[2] = last_length_;
  words[3] = last_tick_;
}

// --- shared steps ---------------------------------------------------------------

void CTableNotifyHandler::SendToView(uint32_t event_id, uintptr_t p1, uintptr_t p2) {
  CEngineObject* view = app_ ? app_->GetMainGame() : nullptr;
  if (!view) return;
  // The event lives on this stack frame, so a receiver must not keep its address after OnEvent
  // returns. Without an app or a view the event is dropped.
  EngineEvent event{0, event_id, p1, p2};
  view->OnEvent(&event);
}

void CTableNotifyHandler::SendToHost(uint32_t event_id, uintptr_t p1, uintptr_t p2) {
  CEngineObject* host = app_ ? app_->GetSubSystem() : nullptr;
  if (!host) return;
  EngineEvent event{0, event_id, p1, p2};
  host->OnEvent(&event);
}

void CTableNotifyHandler::SendToViewThenHost(uint32_t event_id, const uint8_t* body,
                                             uint32_t length) {
  // Both receivers get the same body pointer, not copies, and the view has finished with it before
  // the host is called.
  SendToView(event_id, reinterpret_cast<uintptr_t>(body), length);
  SendToHost(event_id, reinterpret_cast<uintptr_t>(body), length);
}

// A chair from a body indexes the seats: one outside the table would reach
// past them.
int32_t CTableNotifyHandler::ChairOf(uint32_t word) const {
  // The comparison is unsigned, so a chair sent as -1 (0xFFFFFFFF) is refused like any other large
  // number. Without an app there are no chairs and the answer is -1.
  const uint32_t chairs = app_ ? app_->GetPlayerCount() : 0;
  return word < chairs ? int32_t(word) : -1;
}

bool CTableNotifyHandler::SeatsMayChange() const {
  // Reads app_ without a test, so callers must check it first, as the seat handlers do with their
  // short-circuit conditions.
  return !app_->IsGamePlaying() || (app_->GetRoomOptions() & kRoomOptionSeatsWhilePlaying);
}

void CTableNotifyHandler::ShowTableBox(const char* text, int seconds, uint32_t style,
                                       const char* picture) {
  // Without a main window the box is dropped, not kept for later.
  if (app_->HasMainWindow()) app_->ShowMsgBox2(text, seconds, style, picture);
}

// --- texts, chat and calls --------------------------------------------------------

void CTableNotifyHandler::OnServerText(const uint8_t* body, uint32_t length) {
  SendToViewThenHost(kEventServerText, body, length);
}

void CTableNotifyHandler::OnCalled(const uint8_t* body, uint32_t) {
  if (!app_) return;
  // The caller's id is at 0 and the called player's at 16. The line is shown whoever is called;
  // the sound plays only if it is the local user.
  const uint32_t caller = Word(body, 0);
  const uint32_t called = Word(body, 16);
  const std::string text =
      FormatText(" %s呼叫 <c=%d>%s\n", Name(app_->GetUserDisplayName(caller)).c_str(), 32768,
             Name(app_->GetUserDisplayName(called)).c_str());
  app_->ShowSystemText(text.c_str());
  if (called == app_->GetUserId()) {
    if (CTableWindowServices* wnd = app_->GetTableWnd()) wnd->PlaySound("SndAhoo", 1, 0);
  }
}

void CTableNotifyHandler::On201210(const uint8_t* body, uint32_t length) {
  // Goes to the host alone, with the body passed on unread; the view is not told.
  SendToHost(kEventExitText, reinterpret_cast<uintptr_t>(body), length);
}

void CTableNotifyHandler::OnChat(const uint8_t* body, uint32_t length) {
  SendToHost(kEventChat, reinterpret_cast<uintptr_t>(body), length);
}

void CTableNotifyHandler::On201212(const uint8_t* body, uint32_t length) {
  if (CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr)
    wnd->ShowExitRequestBox(body, length);
}

void CTableNotifyHandler::OnExitRequest(const uint8_t* body, uint32_t) {
  if (!app_) return;
  const uint32_t answering = Word(body, 0);
  const uint32_t requesting = Word(body, 16);
  // Zero means refused, anything else agreed. A refusal also clears the pending exit request,
  // while an agreement leaves it in place.
  const uint32_t answer = Word(body, 20);
  const std::string text =
      FormatText(" <c=%d>%s%s%s的退出请求 \r\n", 2906200, Name(app_->GetUserName(answering)).c_str(),
             answer ? "答应" : "拒绝", Name(app_->GetUserName(requesting)).c_str());
  app_->ShowSystemText(text.c_str());
  if (answer == 0) app_->ClearExitRequest();
}

void CTableNotifyHandler::On210530(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  const std::string text = TextAt(body, length, 0);
  plat::message_box(app_->GetMainWnd(), text, "", plat::Buttons::ok, plat::Icon::none);
}

void CTableNotifyHandler::OnGameTimeout(const uint8_t*, uint32_t) {
  if (app_) app_->ShowSystemText(" <z=tv系统通知>#r 游戏超时，本局结束!\r\n");
}

void CTableNotifyHandler::OnOutCountFull(const uint8_t* body, uint32_t) {
  if (!app_) return;
  const std::string text = FormatText(
      " <z=tv系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前%d名晋级者。\r\n",
      int32_t(Word(body, 8)));
  app_->ShowSystemText(text.c_str());
}

// --- the connection and the hall ------------------------------------------------

void CTableNotifyHandler::OnPlayerLeft(const uint8_t*, uint32_t) {
  if (!app_) return;
  app_->ClearCloseFlag();
  app_->ShowWaitText(nullptr, 0);
  app_->CloseConnection();
}

void CTableNotifyHandler::On211025(const uint8_t* body, uint32_t) {
  if (!app_) return;
  const plat::Hwnd hall = app_->GetHallWnd();
  // The value is posted to the hall's window together with this program's main window, so the
  // handler does not wait for the hall to act on it.
  if (hall) plat::post_message(hall, kHallMessage211025, app_->GetMainWnd(), Word(body, 0));
}

// --- seats and users ----------------------------------------------------------------

void CTableNotifyHandler::OnPlayerLeftTable(const uint8_t* body, uint32_t) {
  // Takes a player out of a seat: checks that the notice fits the local records, tells the local
  // user when it concerns their chair, lets the window react, then wipes the records and lowers
  // the count.
  if (!app_ || !SeatsMayChange()) return;
  const uint32_t user_id = Word(body, 0);
  const int32_t chair = ChairOf(Word(body, 4));
  const uint32_t table = Word(body, 28);
  const uint32_t agreed = Word(body, 32);
  if (chair < 0) return;
  uint8_t* user = app_->FindUser(user_id);
  // The user's own record must agree on table and chair and must not be a looker's; otherwise a
  // late notice could empty a seat that someone else now holds.
  if (!user || ReadU32(user + kUserTable) != table ||
      ReadU32(user + kUserChair) != uint32_t(chair) || ReadU32(user + kUserLooker) != 0)
    return;
  // The name is fetched while the seat still holds its record; after the wipe below it could no
  // longer be read from there.
  const std::string name = app_->GetChairDisplayName(chair);
  // The chair is the local one in two cases: a player is being let out, who sees a box only if the
  // others agreed, or a looker's watched player has gone.
  if (uint32_t(chair) == app_->GetMyChair()) {
    if (!app_->IsLooker()) {
      if (agreed) app_->ShowMsgBox2("其他玩家同意您退出游戏！", 10, 0x30, "wzf胜利");
    } else {
      const std::string text = FormatText("%s 已经离开，旁观结束。", name.c_str());
      app_->ShowMsgBox2(text.c_str(), 10, 0x30 | kBoxPlainText, "wzf抱歉");
    }
  }
  uint8_t* seat = app_->GetSeatRecord(chair);
  // The window is told while the record is still filled, so it can see who leaves; the wipe must
  // stay after this call. A seat already empty causes no notice.
  if (seat && ReadU32(seat) != 0) {
    if (CTableWindowServices* wnd = app_->GetTableWnd()) wnd->OnUserLeave(seat);
  }
  if (seat) std::memset(seat, 0, kUserRecordBytes);
  const uint32_t seated = app_->GetSeatedCount();
  // Stops at 0: the count is unsigned and would wrap to a huge number.
  app_->SetSeatedCount(seated > 0 ? seated - 1 : 0);
  // The seat's record and the user's may be the same one.
  if (user != seat) std::memset(user, 0, kUserRecordBytes);
}

void CTableNotifyHandler::On211011(const uint8_t* body, uint32_t) {
  if (!app_ || !SeatsMayChange()) return;
  // Read as signed, so ids of 0 and those with the top bit set are refused; a first word of 0 in a
  // seat record means an empty seat.
  if (int32_t(Word(body, 0)) <= 0) return;
  const int32_t chair = ChairOf(Word(body, 16));
  uint8_t* seat = chair >= 0 ? app_->GetSeatRecord(chair) : nullptr;
  if (!seat) return;
  // Only an empty seat raises the count, so a repeated notice for a taken seat does not count
  // twice. At a table for 4 the count stays at 4 at most.
  if (ReadU32(seat) == 0)
    app_->SetSeatedCount(std::min(app_->GetSeatedCount() + 1, app_->GetPlayerCount()));
  // Cleared before unpacking, so nothing of the seat's earlier user can remain in fields the
  // compact record might not fill.
  std::memset(seat, 0, kUserRecordBytes);
  app_->UnpackUserRecord(
      std::span<uint8_t, kUserRecordBytes>(seat, kUserRecordBytes),
      std::span<const uint8_t, kCompactUserRecordBytes>(body, kCompactUserRecordBytes));
  // Comes after the unpacking, because the window is handed the seat record itself.
  if (CTableWindowServices* wnd = app_->GetTableWnd()) wnd->OnUserEnter(seat);
}

void CTableNotifyHandler::On211020(const uint8_t* body, uint32_t) {
  if (!app_) return;
  // Here the record is only looked up and handed to the window; this handler does not clear it.
  uint8_t* user = app_->FindUser(Word(body, 0));
  CTableWindowServices* wnd = app_->GetTableWnd();
  if (user && wnd) wnd->OnLookerLeave(user);
}

// A seat count that the body does not hold is a lying body: nothing is rebuilt
// from it, and the block behind the seats is not looked for past the end.
void CTableNotifyHandler::On211028(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  constexpr uint64_t kHead = 64, kEntry = 136;
  // Worked out in 64 bits, since a large count times 136 would wrap in 32 bits and pass the test
  // below. With 4 seats the block behind them starts at 64 + 4 * 136 = 608.
  const uint64_t trailing = kHead + kEntry * Word(body, 8);
  if (trailing > length) {
    LogPrintf("notification 211028 dropped: %u seats do not fit in %u bytes", Word(body, 8),
              length);
    return;
  }
  // The seats are rebuilt before the window is told, so it finds the new seating.
  app_->RebuildSeatsByUserId(body, length);
  if (CTableWindowServices* wnd = app_->GetTableWnd()) wnd->OnRandomTable();
  // The length left may be 0, and then the pointer stands at the body's end and must not be read.
  OnRandomTableData(body + trailing, length - uint32_t(trailing));
}

void CTableNotifyHandler::OnRandomTableData(const uint8_t*, uint32_t) {}

void CTableNotifyHandler::OnUserInfoList(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  constexpr uint32_t kFirst = 20, kEntry = 52;
  // Whole entries that fit behind the 20-byte head: 124 bytes hold (124 - 20) / 52 = 2. The length
  // test keeps the subtraction from wrapping, as bodies from 4 bytes up are let in.
  const uint32_t room = length > kFirst ? (length - kFirst) / kEntry : 0;
  const uint32_t count = std::min(Word(body, 0), room);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = body + kFirst + i * kEntry;
    uint8_t* user = app_->FindUser(ReadU32(entry));
    // Users without a local record are passed over; the list updates records and creates none.
    if (!user) continue;
    WriteU32(user + kUserScore, ReadU32(entry + 8));
    WriteU32(user + kUserSilver, ReadU32(entry + 12));
    WriteU32(user + kUserLevelIndex, ReadU32(entry + 16));
    const auto* name = reinterpret_cast<const char*>(entry + 20);
    // The name has 32 bytes in the entry and may fill them without a NUL, so the scan is bounded.
    const std::string_view level(name, strnlen(name, 32));
    const size_t n = plat::gbk::cut(level, kUserLevelNameBytes - 1);
    // Zeroing the whole field first removes the old name's tail and supplies the NUL, since at
    // most 15 bytes are copied.
    std::memset(user + kUserLevelName, 0, kUserLevelNameBytes);
    std::memcpy(user + kUserLevelName, level.data(), n);
  }
}

void CTableNotifyHandler::On211700(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  // The records must be rebuilt before OnTableChanged, which tells the window of the new state.
  app_->RebuildSeatsFromTable(body, length);
  if (CTableWindowServices* wnd = app_->GetTableWnd()) wnd->OnTableChanged();
}

void CTableNotifyHandler::On211430(const uint8_t* body, uint32_t length) {
  // The app applies the change first, and view and host hear of it only if the app reports
  // success.
  if (app_ && app_->OnUserStateChanged(body, length))
    SendToViewThenHost(kEventUserState, body, length);
}

void CTableNotifyHandler::On211440(const uint8_t* body, uint32_t length) {
  if (app_ && app_->SetUserFlagBit0(body, length)) SendToViewThenHost(kEventUserFlag, body, length);
}

void CTableNotifyHandler::On211510(const uint8_t* body, uint32_t length) {
  if (app_) app_->ApplySingleUserResult(body, length);
}

void CTableNotifyHandler::On211600(const uint8_t* body, uint32_t length) {
  if (app_) app_->OnUserSilverChanged(body, length);
}

void CTableNotifyHandler::On211910(const uint8_t* body, uint32_t length) {
  if (app_) app_->OnUserNamesChanged(body, length);
}

// --- table boxes -------------------------------------------------------------------

void CTableNotifyHandler::OnSilverTooLow(const uint8_t* body, uint32_t) {
  // A notice about a user without a local record shows nothing, as there would be no one to name.
  if (!app_ || !app_->FindUser(Word(body, 0))) return;
  const std::string text =
      FormatText("%s的银子不够了，这一桌游戏结束。", app_->GetUserName(Word(body, 0)).c_str());
  // The name goes in unescaped, so the plain-text bit is needed: 1 | 0x40 gives style 0x41. The
  // other boxes that name a player do the same.
  ShowTableBox(text.c_str(), 5, 1 | kBoxPlainText);
}

void CTableNotifyHandler::OnPlayerNotSeated(const uint8_t*, uint32_t) {
  if (app_) ShowTableBox("有玩家未入座，游戏结束。", 5, 1);
}

void CTableNotifyHandler::OnScoreTooLow(const uint8_t* body, uint32_t) {
  if (!app_ || !app_->FindUser(Word(body, 0))) return;
  const std::string text =
      FormatText("%s的积分不够了，这一桌游戏结束。", app_->GetUserName(Word(body, 0)).c_str());
  ShowTableBox(text.c_str(), 5, 1 | kBoxPlainText);
}

void CTableNotifyHandler::OnScoreOverLimit(const uint8_t* body, uint32_t) {
  if (!app_ || !app_->FindUser(Word(body, 0))) return;
  const std::string text =
      FormatText("%s的积分超出限制，这一桌游戏结束。", app_->GetUserName(Word(body, 0)).c_str());
  ShowTableBox(text.c_str(), 5, 1 | kBoxPlainText);
}

void CTableNotifyHandler::OnUserBoutLimit(const uint8_t* body, uint32_t) {
  if (!app_ || !app_->FindUser(Word(body, 0))) return;
  const std::string text =
      FormatText("%s的总局数超出限制(%d局)，这一桌游戏结束。",
             app_->GetUserName(Word(body, 0)).c_str(), int32_t(Word(body, 12)));
  ShowTableBox(text.c_str(), 30, 1 | kBoxPlainText);
}

void CTableNotifyHandler::OnTableBoutLimit(const uint8_t* body, uint32_t) {
  if (!app_) return;
  const std::string text = FormatText("这一桌的局数超出限制(%d局)，游戏结束。", int32_t(Word(body, 8)));
  // No player is named here, so the plain-text bit is not needed.
  ShowTableBox(text.c_str(), 30, 1);
}

void CTableNotifyHandler::OnOutsideOpenHours(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  constexpr uint32_t kMaxWindows = 8, kStarts = 28, kEnds = 60;
  // The route promises only 12 bytes, so the windows are checked here. Starts lie at 28 and ends
  // at 60, and the end is the later word to be read: a body of 68 bytes holds (68 - 60) / 4 = 2
  // windows.
  const uint32_t fits = length >= kEnds + 4 ? (length - kEnds) / 4 : 0;
  const int32_t asked = int32_t(Word(body, 8));
  // A negative or zero count lists nothing. The cap of 8 also keeps the starts, 28 + 8 * 4 = 60,
  // from running into the ends.
  const uint32_t count = asked > 0 ? std::min({uint32_t(asked), kMaxWindows, fits}) : 0;
  std::string text = "已超出限定时间，不能继续游戏。";
  if (count > 0) text += "下列时间段开放：\r\n\r\n";
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t start = int32_t(Word(body, kStarts + 4 * i));
    const int32_t end = int32_t(Word(body, kEnds + 4 * i));
    // Times are hours * 100 + minutes: 930 is shown as 9 and 30, 1400 as 14 and 00.
    text += FormatText("%d点%02d分 ~ %d点%02d分\r\n", start / 100, start % 100, end / 100, end % 100);
  }
  ShowTableBox(text.c_str(), 60, 1);
}

void CTableNotifyHandler::OnTextNotice(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  ShowTableBox(TextAt(body, length, 8).c_str(), 60, 1);
}

void CTableNotifyHandler::OnChangeTableHint(const uint8_t* body, uint32_t) {
  if (!app_) return;
  const int32_t chair = ChairOf(Word(body, 4));
  // The hint must name the local user in the local chair, and a looker never gets it, since a
  // looker's chair belongs to the player being watched.
  if (Word(body, 0) != app_->GetUserId() || chair < 0 || uint32_t(chair) != app_->GetMyChair() ||
      app_->IsLooker())
    return;
  const std::string text =
      FormatText("您已经连续%d局未参与本桌游戏了，请您换张桌子！", int32_t(Word(body, 8)));
  ShowTableBox(text.c_str(), 5, 1);
}

// --- matches -------------------------------------------------------------------------

void CTableNotifyHandler::On211150(const uint8_t* body, uint32_t length) {
  // If the snapshot does not load, the round is not shown and the game is not marked as playing.
  if (!app_ || !app_->LoadTableSnapshot(body, length)) return;
  if (CTableWindowServices* wnd = app_->GetTableWnd()) wnd->ShowMatchRound();
  app_->SetGamePlaying();
}

void CTableNotifyHandler::On211170(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  const auto block = app_->GetMatchPlayerBlock();
  // The route's min_length is the head's size, so the subtraction cannot wrap.
  const uint32_t fits = uint32_t((length - kMatchPlayerHeadBytes) / kMatchPlayerRecordBytes);
  // The smallest of three limits: what the body claims, what the block is meant to hold and what
  // the body really contains. A claim of 10 with bytes for 3 gives 3.
  const uint32_t count = std::min({Word(body, 4), uint32_t(kMatchPlayerRecords), fits});
  const size_t bytes = kMatchPlayerHeadBytes + count * kMatchPlayerRecordBytes;
  // Copies the head and the counted records only; bytes behind them in the block keep their
  // earlier content, which is why the count in the head matters.
  std::memcpy(block.data(), body, bytes);
  // The block's readers take its count from the head: it says what is there.
  WriteU32(block.data() + 4, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = body + kMatchPlayerHeadBytes + i * kMatchPlayerRecordBytes;
    app_->SetChairInfoValues(ReadU32(r), ReadU32(r + 4), ReadU32(r + 8), ReadU32(r + 12));
  }
  // Runs once after the loop, so the ranking is worked out from all the new values.
  app_->UpdateMatchRanking();
}

void CTableNotifyHandler::On211190(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  app_->SetMatchStateCode(600);
  // The host gets 0 where other events carry the body pointer, so it must not read a body here;
  // the window does receive it.
  SendToHost(kEventMatchEnd, 0, length);
  if (CTableWindowServices* wnd = app_->GetTableWnd()) wnd->ScheduleMatchEnd(body, length);
}

void CTableNotifyHandler::On211191(const uint8_t* body, uint32_t length) {
  if (CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr)
    wnd->ScheduleMatchResult(body, length);
}

void CTableNotifyHandler::On211199(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  // The state code is set before the window is told, so OnMatchBegin already runs under the new
  // state.
  app_->SetMatchStateCode(500);
  if (CTableWindowServices* wnd = app_->GetTableWnd()) wnd->OnMatchBegin(body, length);
}

void CTableNotifyHandler::On211201(const uint8_t*, uint32_t) {
  if (CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr) wnd->ShowSystemCancel();
}

void CTableNotifyHandler::On211202(const uint8_t*, uint32_t) {}

void CTableNotifyHandler::On211203(const uint8_t*, uint32_t) {
  if (CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr) wnd->OnSignUpOk();
}

void CTableNotifyHandler::On211204(const uint8_t*, uint32_t) {
  if (CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr) wnd->OnWithdrawn();
}

// Shows the text at offset 16 on the window's board, or the fallback when that text is empty, as
// when its first byte is NUL. Both callers have a min_length of 17, so that first byte is there.
void CTableNotifyHandler::ShowMatchMessage(const uint8_t* body, uint32_t length,
                                           const char* fallback) {
  CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr;
  if (!wnd) return;
  const std::string text = TextAt(body, length, 16);
  wnd->ShowMessageBoard(text.empty() ? fallback : text.c_str(), kWhite, kBoardTextSize);
}

void CTableNotifyHandler::OnSignUpFailed(const uint8_t* body, uint32_t length) {
  ShowMatchMessage(body, length, "报名失败,请重试!");
}

void CTableNotifyHandler::OnWithdrawFailed(const uint8_t* body, uint32_t length) {
  ShowMatchMessage(body, length, "退赛失败,请重试!");
}

void CTableNotifyHandler::On211220(const uint8_t* body, uint32_t length) {
  if (CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr)
    wnd->ShowTablesLeft(body, length);
}

void CTableNotifyHandler::On211241(const uint8_t* body, uint32_t length) {
  if (CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr)
    wnd->RefreshMatchPlayers(body, length);
}

void CTableNotifyHandler::On211242(const uint8_t* body, uint32_t length) {
  // The word at offset 8 travels by value in the first parameter, not as a pointer to the body,
  // though the second is still the body's length.
  SendToView(kEventMatchValue, Word(body, 8), length);
  SendToHost(kEventMatchValue, Word(body, 8), length);
}

void CTableNotifyHandler::On211243(const uint8_t* body, uint32_t length) {
  // skip
  if (CTableWindowServices* wnd = app_ ? app_->GetTableWnd() : nullptr)
    wnd->ShowMessageBoard(TextAt(body, length, 24).c_str(), kWhite, kBoardTextSize);
}

void CTableNotifyHandler::On211400(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  const std::string text = TextAt(body, length, 32);
  app_->SetMatchNotice(text.c_str());
  // The host takes the copy over and frees it.
  if (app_->GetSubSystem()) SendToHost(kEventMatchNotice, NewEventText(text.c_str()), text.size());
}

void CTableNotifyHandler::OnMatchResult(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  const std::string text = TextAt(body, length, 32);
  // The text is judged before anything is changed, so an unreadable body leaves the channel
  // connected and shows no box.
  if (!ReadableText(text)) {
    LogPrintf("notification 211410 dropped: its %zu bytes of text are no text", text.size());
    return;
  }
  if (CGameChannel* channel = app_->GetGameChannel()) channel->Disconnect();
  // The bar is found by characters: a trail byte may be '|'.
  size_t bar = std::string::npos;
  // Steps over two-byte characters whole, so a trail byte of 0x7C is not taken for the bar. A lead
  // byte at the very end moves the index past the size, and the loop stops.
  for (size_t i = 0; i < text.size(); i += plat::gbk::is_lead(uint8_t(text[i])) ? 2 : 1) {
    if (text[i] == '|') {
      bar = i;
      break;
    }
  }
  // The first bar splits title from message: "A|B|C" gives title "A" and message "B|C". Without a
  // bar the title is empty and the whole text is the message.
  const std::string title = bar == std::string::npos ? std::string() : text.substr(0, bar);
  const std::string message = bar == std::string::npos ? text : text.substr(bar + 1);
  app_->ShowMsgBox3(title.c_str(), message.c_str(), 1, 60, 1, nullptr, "查看成绩", "退出");
}

// --- events for the view and the host -----------------------------------------------

void CTableNotifyHandler::On211900(const uint8_t* body, uint32_t length) {
  // The host comes first here, the reverse of SendToViewThenHost, so the shared helper cannot
  // replace these two calls without changing the order.
  SendToHost(kEvent211900, reinterpret_cast<uintptr_t>(body), length);
  SendToView(kEvent211900, reinterpret_cast<uintptr_t>(body), length);
}

void CTableNotifyHandler::On211920(const uint8_t* body, uint32_t length) {
  SendToView(kEvent211920, reinterpret_cast<uintptr_t>(body), length);
}

void CTableNotifyHandler::On214100(const uint8_t* body, uint32_t length) {
  SendToViewThenHost(kEvent214100, body, length);
}

void CTableNotifyHandler::On214101(const uint8_t* body, uint32_t length) {
  // This event and the next two are numbered upward from kEvent214100, in step with the
  // notification ids, so receivers must keep those three numbers free for them.
  SendToViewThenHost(kEvent214100 + 1, body, length);
}

void CTableNotifyHandler::On214102(const uint8_t* body, uint32_t length) {
  SendToViewThenHost(kEvent214100 + 2, body, length);
}

void CTableNotifyHandler::On214103(const uint8_t* body, uint32_t length) {
  SendToViewThenHost(kEvent214100 + 3, body, length);
}
