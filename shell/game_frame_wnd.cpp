/*
 * Turns window messages, timers and the hall's copied records into calls on the app, the server
 * channel and the table window. The hall's entry record loads the game or match data, and a posted
 * message then lets the table and the advert bar start. Server notifications arrive as a context
 * and a record that this window owns: they are dispatched under the engine's lock and then freed.
 * A close may first be held back by the server or a running match; once leaving succeeds, left_ is
 * set and a further close just destroys the window. Destroying it stops timers and downloads and,
 * for the program's main window, ends the message loop.
 */
#include "shell/game_frame_wnd.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "engine/core/engine_event.h"
#include "engine/core/engine_object.h"
#include "engine/core/game_core.h"
#include "net/game_channel.h"
#include "net/net_log.h"
#include "net/packet_records.h"
#include "net/table_notify_handler.h"
#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/file_system.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/terminate_signal.h"
#include "platform/timer.h"
#include "platform/transfer.h"
#include "platform/window.h"
#include "shell/advert_bar_services.h"
#include "shell/app_table_window.h"
#include "shell/game_app_base.h"
#include "shell/url_scheme_handler.h"

namespace {

constexpr uint32_t kHallWatchMs = 1000;
constexpr uint32_t kHallWatchSlackMs = 150;
constexpr uint32_t kLeaveCloseMs = 3000;
constexpr uint32_t kInitFailCloseMs = 2000;
// In seconds, while kLeaveCloseMs is in milliseconds. Both come to three seconds, so the notice
// about a leaver lasts as long as the window waits before it closes; change them together.
constexpr int kLeaveTextSeconds = 3;

// Connection notices among the notification ids.
constexpr uint32_t kNotifyConnectionClosed1 = 1;
// OnCommNotify takes both ids itself and calls OnDisconnected, so the table's notify handler does
// not get them.
constexpr uint32_t kNotifyConnectionClosed2 = 2;

// What the window manager's work area gives a frame of this style.
plat::Rect FrameRect() { return plat::work_area(); }

}  // namespace

// app may be null: the handlers reached from WindowProc test it before use. Helpers such as
// LeaveGame and InitFailed do not, and rely on their callers having done so.
CGameFrameWnd::CGameFrameWnd(CFrameAppServices* app) : app_(app) {}

CGameFrameWnd::~CGameFrameWnd() {
  // Destroyed here, the window's destroy still reaches this class's OnDestroy.
  if (GetSafeHwnd() && plat::is_window(GetSafeHwnd())) plat::destroy_window(GetSafeHwnd());
  // A transfer still running is cancelled and waited for before the contexts
  // it writes to go.
  StopDownloads();
}

// Overwrites whatever the caller filled in. The rectangle that CGameAppBase::CreateMainFrame works
// out is therefore replaced by the work area.
bool CGameFrameWnd::PreCreateWindow(CreateStruct& cs) {
  cs.style = kFrameStyle;
  cs.rect = FrameRect();
  return true;
}

bool CGameFrameWnd::PreTranslateMessage(const plat::Msg&) { return false; }

bool CGameFrameWnd::Create(const char* window_name, uint32_t style, uint32_t ex_style,
                           const plat::Rect& rect, plat::Hwnd parent) {
  // PreCreateWindow has the last word on style and placement; whether the
  // window shows at once stays the caller's.
  CreateStruct cs{style, rect};
  if (!PreCreateWindow(cs)) return false;
  const plat::WindowClass cls{"GameFrameWnd", true, plat::system_cursor(plat::SystemCursor::arrow)};
  // Just the visible bit of the caller's style survives. A caller that leaves it out gets a hidden
  // window and has to show it, as CreateMainFrame does after starting the engine.
  return CreateWithClass(cls, window_name, cs.style | (style & ORVALIS_WS_VISIBLE), ex_style,
                         cs.rect, parent);
}

bool CGameFrameWnd::CreateFrame(const char* title) {
  CreateStruct cs;
  // PreCreateWindow runs here and again inside Create. That does no harm as long as it assigns its
  // values afresh instead of adjusting what it finds.
  if (!PreCreateWindow(cs)) return false;
  return Create(title, cs.style | ORVALIS_WS_VISIBLE, 0, cs.rect, 0);
}

// ---- the message table ------------------------------------------------------

intptr_t CGameFrameWnd::WindowProc(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  namespace msg = plat::msg;
  switch (message) {
    case msg::create:
      OnCreate();
      return COrvalisWnd::WindowProc(message, wparam, lparam);
    case msg::get_min_max:
      OnGetMinMaxInfo(reinterpret_cast<MinMaxInfo*>(lparam));
      return 0;
    case msg::timer:
      OnTimer(uint32_t(wparam));
      return COrvalisWnd::WindowProc(message, wparam, lparam);
    case msg::close:
      // A close that stands for a terminate signal must not wait for an answer, so it skips
      // OnClose and its questions. The closes posted in this file carry 0 and take the normal way.
      if (wparam == plat::kCloseOnSignal)
        OnTerminateSignal();
      else
        OnClose();
      return 0;
    case kMsgInitDone:
      OnInitDone();
      return 0;
    case kMsgNotifyDownloaded:
      OnNotifyDownloaded(reinterpret_cast<NotifyDownloadContext*>(lparam));
      return 0;
    case kMsgStatusClear:
      OnStatusClear(wparam, lparam);
      return 0;
    case kMsgCommNotify:
      OnCommNotify(reinterpret_cast<RecvContext*>(wparam),
                   reinterpret_cast<RequestRecord*>(lparam));
      return 0;
    case kMsgSystemText:
      OnSystemTextMessage(reinterpret_cast<const char*>(wparam));
      return 0;
    case kUrlSchemeMessage:  // a web control's page passed on to its parent
      RunUrlSchemeMessage(wparam);
      return 0;
    case kHallPageNotOpened:
      if (app_) app_->GetAppBase().OnUrlNotOpened();
      return 0;
    default:
      return COrvalisWnd::WindowProc(message, wparam, lparam);
  }
}

// Answers false for the private messages whose parameters are used here as pointers, since an
// address from another process means nothing in this one. A new message that carries a pointer
// needs its own case, because the default answers true.
bool CGameFrameWnd::takes_from_other_process(uint32_t id) const {
  switch (id) {
    case kMsgCommNotify:        // a receive context and a request record
    case kMsgNotifyDownloaded:  // a download's context
    case kMsgStatusClear:       // the URL opener's block, freed here
    case kMsgSystemText:        // a text
    case kUrlSchemeMessage:     // a URL handler, run and freed here
      return false;
    default:
      return true;
  }
}

void CGameFrameWnd::OnCreate() {
  // A timer field holds the timer's id while it runs and 0 otherwise, which is what StopTimer goes
  // by. If the timer cannot be set, the field stays 0 and the hall is not watched.
  timer1_ = plat::set_timer(GetSafeHwnd(), kTimerHallWatch, kHallWatchMs) ? kTimerHallWatch : 0;
  // The watch may wait for the table's next frame rather than wake the
  // program itself.
  if (timer1_) plat::set_timer_slack(GetSafeHwnd(), kTimerHallWatch, kHallWatchSlackMs);
}

void CGameFrameWnd::OnGetMinMaxInfo(MinMaxInfo* info) {
  if (!info) return;
  CFrameTableWindow* table = app_ ? app_->GetTableWindow() : nullptr;
  // Until the table reports that it is fitted, the largest size is held to the table's own
  // minimum; after that, or with no table, the frame may fill the work area.
  if (table && !table->IsFitted()) {
    info->maxSize = {table->GetMinTrackWidth(), table->GetMinTrackHeight()};
  } else {
    const plat::Rect area = plat::work_area();
    info->maxSize = {area.right - area.left, area.bottom - area.top};
  }
}

void CGameFrameWnd::OnDestroy() {
  StopTimer(timer1_);
  StopTimer(timer2_);
  StopTimer(timer3_);
  StopTimer(timer5_);
  StopDownloads();
  // The program's main window gone, its message loop ends.
  const bool main = GetSafeHwnd() && GetSafeHwnd() == plat::main_window();
  // Whether this is the main window is decided before this call, while the handle can still be
  // compared; the quit is posted after it.
  COrvalisWnd::OnDestroy();
  if (main) plat::post_quit_message(0);
}

// Clears the caller's field through the reference, so stopping a timer twice, or one that was
// never set, does nothing.
void CGameFrameWnd::StopTimer(uint32_t& timer) {
  if (timer) plat::kill_timer(GetSafeHwnd(), timer);
  timer = 0;
}

void CGameFrameWnd::StopDownloads() {
  // The entries stay in the list with an empty transfer. The destructor can therefore call this
  // again after OnDestroy, and the second pass finds nothing to wait for.
  for (NotifyDownload& d : downloads_) {
    if (d.transfer) {
      d.transfer->cancel();
      d.transfer.reset();  // waits for the worker
    }
  }
}

// ---- timers -----------------------------------------------------------------

void CGameFrameWnd::SetAppTimer(int seconds) {
  // The old pulse goes first, so 0 or a negative number simply turns it off. With 30 seconds the
  // period is 30 * 1000 = 30000 ms, and each tick sends one pulse from OnTimer.
  StopTimer(timer5_);
  if (seconds <= 0) return;
  if (plat::set_timer(GetSafeHwnd(), kTimerPulse, uint32_t(seconds) * 1000u)) timer5_ = kTimerPulse;
}

void CGameFrameWnd::OnTimer(uint32_t id) {
  if (!app_) return;
  switch (id) {
    case kTimerHallWatch: {
      const plat::Hwnd hall = app_->GetHallWnd();
      // An offline program has no hall to follow. Otherwise the message loop is ended directly,
      // without OnClose and its questions, and CGameAppBase::Run goes on to ExitInstance.
      if (!app_->IsOffline() && !plat::is_window(hall)) {
        LogPrintf("the hall window %u is gone; quitting", hall);
        plat::post_quit_message(0);
      }
      break;
    }
    case kTimerNotice:
      StartNotifyDownload();
      break;
    case kTimerLeaveClose:
      // The timer would repeat, so it is stopped on its first tick. follow_hall_ is tested again
      // because it may have changed since the timer was set.
      StopTimer(timer3_);
      if (follow_hall_ && app_->GetMainWnd())
        plat::post_message(GetSafeHwnd(), plat::msg::close, 0, 0);
      break;
    case kTimerPulse:
      if (CGameChannel* channel = app_->GetGameChannel()) channel->SendPulse();
      break;
    default:
      break;
  }
}

// ---- the hall's records -------------------------------------------------------

intptr_t CGameFrameWnd::OnCopyData(uintptr_t wparam, uintptr_t lparam) {
  const auto* data = reinterpret_cast<const plat::CopyData*>(lparam);
  if (data && app_) {
    switch (data->kind) {
      case kCopyEnterData:
      case kCopyLookerEnter:
      case kCopyUserLeft:
      case kCopyUserClicked:
      case kCopyIgnored: {
        std::optional<std::vector<uint8_t>> plain = DecipherCopyData(*data);
        if (!plain) {
          // A record that cannot be deciphered is dropped, but without the entry data there is no
          // game to run, so that kind also ends the program through InitFailed.
          if (data->kind == kCopyEnterData)
            InitFailed(app_->GetAppBase().IsMatchMode() ? "比赛程序初始化失败!"
                                                        : "游戏程序初始化失败!");
          break;
        }
        switch (data->kind) {
          case kCopyEnterData:
            if (app_->GetAppBase().IsMatchMode())
              InitMatch(plain->data(), uint32_t(plain->size()));
            else
              InitGame(plain->data(), uint32_t(plain->size()));
            break;
          case kCopyLookerEnter:
            OnLookerRecord(plain->data());
            break;
          case kCopyUserLeft: {
            HallUserLeft record;
            std::memcpy(&record, plain->data(), sizeof record);
            OnUserLeftRecord(record);
            break;
          }
          case kCopyUserClicked:
            OnUserClickedRecord(plain->data());
            break;
          default:
            break;  // deciphered and dropped
        }
        break;
      }
      default:
        break;
    }
  }
  // The base is given the record whether or not it was handled above, and its result is what the
  // sender gets back.
  return COrvalisWnd::OnCopyData(wparam, lparam);
}

void CGameFrameWnd::OnLookerRecord(uint8_t* record) {
  CGameAppBase& base = app_->GetAppBase();
  for (int i = 0; i < kLookerCount; ++i) {
    UserRecord* slot = base.GetLookerUser(i);
    // A user id of 0 marks a free place. With places 0 and 1 taken, the record goes into place 2
    // and the count rises by one.
    if (slot->userId != 0) continue;
    std::memcpy(slot, record, sizeof *slot);
    EndUserTexts(*slot);
    ++base.GetTableInfo().lookerCount;
    // The table is handed the stored slot, not the incoming record, whose buffer goes when
    // OnCopyData is done with it.
    if (CFrameTableWindow* table = app_->GetTableWindow())
      table->OnLookerEnter(reinterpret_cast<uint8_t*>(slot));
    return;
  }
  LogPrintf("onlooker record dropped: all %d places are taken", kLookerCount);
}

void CGameFrameWnd::OnUserLeftRecord(const HallUserLeft& record) {
  CGameAppBase& base = app_->GetAppBase();
  // The record has to name this program's own table and its own hall window. At table 7, a record
  // for table 5 is ignored.
  if (!follow_hall_ || record.tableNo != base.GetTableInfo().tableNo ||
      plat::Hwnd(uint32_t(record.hallWnd)) != app_->GetHallWnd())
    return;
  // The request carries the leaver's id and chair, where CGameAppBase::QuitAndDisconnect sends
  // this program's own. An onlooker sends none but still gets the notice and the delayed close.
  if (!base.IsSelfLooker())
    if (CGameChannel* channel = app_->GetGameChannel())
      channel->Request201120(uint32_t(record.userId), uint32_t(record.chair));
  OnPlayerQuitGameOver(record);
}

void CGameFrameWnd::OnUserClickedRecord(const uint8_t* record) {
  CFrameTableWindow* table = app_->GetTableWindow();
  if (!table) return;
  int32_t user_id;
  // The user id is the first four bytes of the record. It is copied out because a byte pointer
  // promises no alignment for an int32_t.
  std::memcpy(&user_id, record, sizeof user_id);
  table->ShowPlayerDetail(record);
  if (table->IsShowingUserDetail(user_id)) return;
  // The small board opens where the mouse is when the record is handled, turned from screen to
  // client coordinates. It is skipped if the table already shows this user's details.
  const plat::Point p = plat::screen_to_client(GetSafeHwnd(), plat::cursor_pos());
  table->ShowSmallPlayerBoard(user_id, p.x, p.y);
}

void CGameFrameWnd::InitGame(const uint8_t* data, uint32_t length) {
  // The rest of the set-up is posted, not called, because the hall's send waits until OnCopyData
  // returns.
  if (app_->GetAppBase().LoadGameEnterData(data, length))
    plat::post_message(GetSafeHwnd(), kMsgInitDone, 0, 0);
  else
    InitFailed("游戏程序初始化失败!");
}

void CGameFrameWnd::InitMatch(const uint8_t* data, uint32_t length) {
  // The notice poll's period is the room block's; the entry data just came.
  // A period of 0 or less polls never.
  if (app_->GetAppBase().LoadMatchEnterData(data, length)) {
    const int32_t period = app_->GetAppBase().GetRoomInfo().noticePeriod;
    StopTimer(timer2_);
    // The upper bound keeps the product within 32 bits: 0xFFFFFFFF / 1000 is 4294967, and 4294967
    // * 1000 still fits while 4294968 * 1000 would wrap to a very short period. A period of 60
    // gives 60000 ms.
    if (period > 0 && period <= int32_t(0xFFFFFFFFu / 1000u) &&
        plat::set_timer(GetSafeHwnd(), kTimerNotice, uint32_t(period) * 1000u))
      timer2_ = kTimerNotice;
    plat::post_message(GetSafeHwnd(), kMsgInitDone, 0, 0);
  } else {
    InitFailed("比赛程序初始化失败!");
  }
}

// Holds the close back for two seconds after the text is asked for. The posted close then takes
// the ordinary way through OnClose.
void CGameFrameWnd::InitFailed(const char* text) {
  LogPrintf("%s", text);
  app_->ShowWaitText(text, 1);
  plat::Clock::sleep_ms(kInitFailCloseMs);
  plat::post_message(GetSafeHwnd(), plat::msg::close, 0, 0);
}

void CGameFrameWnd::OnInitDone() {
  if (!app_) return;
  if (CFrameTableWindow* table = app_->GetTableWindow()) table->OnInitDone();
  // The game is set up: the advert bar loads its page.
  CAppTableWindow* wnd = app_->GetAppBase().GetAppTableWnd();
  // Without a table window, or when the bar of that name is missing or of another type, the cast
  // gives null and no page is loaded.
  if (auto* advert = wnd ? dynamic_cast<CAdvertBarServices*>(wnd->FindBar(kAdvertBarName))
                         : nullptr)
    advert->Navigate();
}

// ---- notices ----------------------------------------------------------------

void CGameFrameWnd::StartNotifyDownload() {
  CGameAppBase& base = app_->GetAppBase();
  auto context = std::make_shared<NotifyDownloadContext>();
  context->frame = GetSafeHwnd();
  context->flags = 0;
  const int32_t kind = base.GetCommandLine().gameKind;
  CopyTextField(context->host, base.GetRoomInfo().noticeHost);
  std::snprintf(context->path, sizeof context->path, "/notify/game/%d.txt", kind);
  // The folder is put straight before the room number, so it must end in a separator. Room 305
  // with game kind 12 fetches /notify/game/12.txt into 305_12.txt.
  std::snprintf(context->localFile, sizeof context->localFile, "%s%d_%d.txt",
                app_->GetTempDir().c_str(), base.GetRoomInfo().roomNumber, kind);
  NotifyDownload download{context, StartNotifyWorker(context)};
  if (!download.transfer) LogPrintf("notice download: no worker could start");
  // The list's reference keeps the context alive for the message that brings its address back. An
  // entry is added even if no worker started; its transfer is then empty, which StopDownloads
  // allows for.
  downloads_.push_back(std::move(download));
}

void CGameFrameWnd::OnNotifyDownloaded(NotifyDownloadContext* context) {
  // Only a context of this frame's list is trusted.
  NotifyDownloadContext* found = nullptr;
  // The address is compared before anything is read through it, so one that is not in the list is
  // never dereferenced.
  for (const NotifyDownload& d : downloads_)
    if (d.context.get() == context) found = context;
  if (!found || !found->done || found->flags != 0) return;
  const std::string path = TextField(found->localFile);
  std::optional<std::vector<uint8_t>> bytes = plat::fs::read_file(path, kNotifyBodyLimit);
  plat::fs::remove_file(path);
  if (!bytes) return;
  std::string text(bytes->begin(), bytes->end());  // keeps its NUL end
  SendHostEvent(kEventNotice, reinterpret_cast<uintptr_t>(text.c_str()), 0);
}

// ---- the relayed notifications ------------------------------------------------

void CGameFrameWnd::OnCommNotify(RecvContext* context, RequestRecord* message) {
  last_notify_tick_ = plat::Clock::tick_ms();
  CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr;
  // A notification left over from an earlier connection fails the id test and is not dispatched,
  // but it still reaches the deletes at the end.
  if (context && message && channel && context->connection_id == channel->GetConnectionId()) {
    const uint32_t id = message->head.id;
    if (id == kNotifyConnectionClosed1 || id == kNotifyConnectionClosed2) {
      OnDisconnected();
    } else if (CTableNotifyHandler* handler = app_->GetNotifyHandler()) {
      const uint8_t* data = message->data;
      const uint32_t length = message->data_length;
      bool failed = false;
      {
        // The lock covers just the dispatch: the inner block ends before the failure report and
        // OnDispatched. Unlock's destructor releases it on each way out of the block.
        GameCore* core = GetCore();
        core->Lock();
        struct Unlock {
          GameCore* core;
          ~Unlock() { core->Unlock(); }
        } unlock{core};
        // An exception must not travel out of the window procedure. A failed notification is noted
        // here, reported to the channel after the unlock, and still passed to OnDispatched.
        try {
          handler->Dispatch(id, data, length);
        } catch (const std::exception& e) {
          LogPrintf("notification %u: its handler failed: %s", id, e.what());
          failed = true;
        } catch (...) {
          LogPrintf("notification %u: its handler failed", id);
          failed = true;
        }
      }
      if (failed) channel->ReportMessageState(id, data, length);
      handler->OnDispatched(id, data, length);
    }
  }
  // The handler's data belongs to the record, so it is released after the last use above and
  // before the record itself. Either pointer may be null here.
  if (message) FreeRequestData(message);
  delete message;
  delete context;
}

void CGameFrameWnd::OnStatusClear(uintptr_t buffer, uintptr_t failed) {
  // The buffer is freed before the test of app_, so it does not leak without an app. Whoever posts
  // it must have made it with new uint8_t[].
  delete[] reinterpret_cast<uint8_t*>(buffer);
  if (!app_) return;
  app_->ShowWaitText(nullptr, 0);
  // The URL opener's word that the desktop could not open the page.
  if (failed) app_->GetAppBase().OnUrlNotOpened();
}

void CGameFrameWnd::OnSystemTextMessage(const char* text) {
  SendHostEvent(kEventSystemText, reinterpret_cast<uintptr_t>(text), 0);
}

void CGameFrameWnd::SendHostEvent(uint32_t id, uintptr_t p1, uintptr_t p2) {
  CEngineObject* host = app_ ? app_->GetSubSystem() : nullptr;
  if (!host) return;
  EngineEvent event{0, id, p1, p2};
  // The host is called directly, not through the queue. OnNotifyDownloaded passes the text of a
  // local string, so a host that needs it later has to copy it.
  host->OnEvent(&event);
}

// ---- leaving ------------------------------------------------------------------

void CGameFrameWnd::OnDisconnected() {
  if (!app_) return;
  // Read once, before the state is changed and the channel closed, so that the message and the
  // last step below go by the same answer.
  const bool playing = app_->IsGamePlaying();
  app_->SetDisconnected(playing);
  if (CGameChannel* channel = app_->GetGameChannel()) channel->Disconnect();
  CGameAppBase& base = app_->GetAppBase();
  std::string text;
  if (playing && !base.IsSelfLooker()) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "断线了！请尽快重入房间续玩。\r\n\r\n您的位置【%s_%s】。",
                  TextField(base.GetRoomInfo().roomName).c_str(),
                  TextField(base.GetRoomInfo().locationText).c_str());
    text = buffer;
  } else {
    text = "与服务器连接断开。";
  }
  if (app_->GetMainWnd()) app_->ShowMsgBox2(text.c_str(), 30, 49, "wzf大哭");
  // A player's running game cannot go on over this connection.
  if (playing && !base.IsSelfLooker()) app_->OnNetworkFailure();
}

void CGameFrameWnd::OnPlayerQuitGameOver(const HallUserLeft& record) {
  const std::string name = app_->GetAppBase().GetChairDisplayName(record.chair);
  char text[256];
  std::snprintf(text, sizeof text, "%s已经退出,游戏结束。", name.c_str());
  app_->ShowWaitTextTimed(text, kLeaveTextSeconds);
  // If another player leaves while the close is pending, the three seconds start again.
  StopTimer(timer3_);
  if (plat::set_timer(GetSafeHwnd(), kTimerLeaveClose, kLeaveCloseMs)) timer3_ = kTimerLeaveClose;
}

void CGameFrameWnd::OnClose() {
  if (!app_) {
    plat::destroy_window(GetSafeHwnd());
    return;
  }
  // Once left, a close (the table window's quit posts one) only closes.
  if (left_) {
    plat::destroy_window(GetSafeHwnd());
    return;
  }
  CGameAppBase& base = app_->GetAppBase();
  CGameChannel* channel = app_->GetGameChannel();
  if (base.IsMatchMode()) {
    const int32_t state = base.GetMatchRecordBlock().stateCode;
    // States 500 to 599 leave the decision to the table's board. A match in any other state, such
    // as 499 or 600, goes on to LeaveGame without a question.
    if (state >= 500 && state < 600) {
      if (CFrameTableWindow* table = app_->GetTableWindow()) table->ShowQuitConfirmBoard();
      return;
    }
  } else if (!base.IsSelfLooker() && channel) {
    std::string err;
    // Non-zero means the player cannot simply leave. The cases below are tried in order: a request
    // already waiting, the offer to force an exit, a confirmation with a penalty, and last a plain
    // refusal.
    if (channel->QueryLeave(err) != 0) {
      const uint32_t asked = app_->GetForceExitRequestTick();
      const uint32_t since = plat::ticks_since(asked, plat::Clock::tick_ms());
      if (app_->IsGamePlaying() && asked != 0 && since < kForceExitWaitMs) {
        char text[256];
        // A tick of 0 means no request was made. If 12400 ms have passed and the wait still runs,
        // the text shows 30 - 12 = 18 seconds.
        std::snprintf(text, sizeof text,
                      " <c=%d>已经请求退出，请耐心等候其他玩家回应(%d秒)。\r\n",
                      int(kForceExitTextColour), int(30 - since / 1000));
        SendHostEvent(kEventSystemText, reinterpret_cast<uintptr_t>(text), 0);
        return;
      }
      if (app_->CanOfferForceExit()) {
        if (CFrameTableWindow* table = app_->GetTableWindow()) table->ShowForceExitDialog();
        return;
      }
      // Without the stay-in-game flag, the box carries an event addressed to the table's object,
      // so confirming it can go on to leave. With the flag, the box below has no event and the
      // player stays.
      if ((base.GetRoomFlags() & kRoomFlagStayInGame) == 0) {
        CFrameTableWindow* table = app_->GetTableWindow();
        const EngineEvent ok{table ? table->GetObjectId() : 0u, kEventConfirmLeave, 0, 0};
        app_->ShowMsgBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", &ok,
                         nullptr, 5, 53, "wzf疑问");
        return;
      }
      app_->ShowMsgBox(
          "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)",
          nullptr, nullptr, 5, 49, "wzf打牌");
      return;
    }
  }
  if (LeaveGame() == 0) plat::destroy_window(GetSafeHwnd());
}

// A terminate signal: nobody is there to answer a box.  Before a game this
// is the close path's own end; during one the leave request that the close
// path sends once its box is confirmed goes out now, and the program ends
// whatever the answer (a refusal only goes to the log).  The settings are
// saved as the program ends.
void CGameFrameWnd::OnTerminateSignal() {
  if (app_ && !left_) {
    if (CGameChannel* channel = app_->GetGameChannel()) {
      std::string err;
      const HallCommandLine& cmd = app_->GetAppBase().GetCommandLine();
      if (channel->LeaveGame(err, uint32_t(cmd.userId), uint32_t(cmd.chair)) != 0)
        LogPrintf("leaving on a terminate signal: %s", err.c_str());
    }
    // Set whatever the server answered, so that a close arriving later goes straight to destroying
    // the window.
    left_ = true;
    app_->SendStatusToHall(int32_t(GetSafeHwnd()));
    app_->StopCommThread();
  }
  plat::destroy_window(GetSafeHwnd());
}

// Returns 0 once the game is left and 1 if the server refused; having no channel counts as
// leaving. After a refusal left_ is still false and the comm thread still runs, so the player can
// play on or try again.
int CGameFrameWnd::LeaveGame() {
  CGameAppBase& base = app_->GetAppBase();
  if (CGameChannel* channel = app_->GetGameChannel()) {
    std::string err;
    const HallCommandLine& cmd = base.GetCommandLine();
    if (channel->LeaveGame(err, uint32_t(cmd.userId), uint32_t(cmd.chair)) != 0) {
      app_->ShowMsgBox(err.c_str(), nullptr, nullptr, 5, 0, nullptr);
      return 1;
    }
  }
  // Set before the hall is told and the thread is stopped, so a close handled from here on asks
  // nothing more. CGameAppBase::ExitInstance stops the thread again, which then finds nothing to
  // do.
  left_ = true;
  app_->SendStatusToHall(int32_t(GetSafeHwnd()));
  app_->StopCommThread();
  return 0;
}

// ---- the splitter -------------------------------------------------------------

bool CLockedSplitterWnd::OnLButtonDown(int32_t, int32_t) { return !locked_; }
