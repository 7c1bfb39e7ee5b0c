// The application's services: objects of the table window, texts and boxes,
// bars, prompts, the enter and match replies, paths and web addresses, and
// the game channel's seam.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/engine_object.h"
#include "engine/core/format_text.h"
#include "engine/core/orvalis_wnd.h"
#include "net/game_channel.h"
#include "net/net_log.h"
#include "net/table_notify_handler.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "shell/app_table_window.h"
#include "net/game_comm_thread.h"
#include "shell/game_app_base.h"
#include "shell/hall_cipher.h"
#include "shell/platform_helpers.h"
#include "shell/tiny_global.h"
#include "shell/url_scheme_handler.h"

namespace {

// Has the same prefix and line end that SystemLine puts around its texts; keep the two alike.
constexpr const char* kUrlNotOpenedLine =
    " <z=tv系统通知> <c=255>无法打开网页：本机没有可以打开网页的浏览器。\r\n";

// Gives 0 for a missing reply or one too short, so a caller cannot tell that from a real zero.
// Word 2 needs at least 12 bytes.
int32_t ReplyWord(const uint8_t* reply, uint32_t length, uint32_t word) {
  if (!reply || length < (word + 1) * 4) return 0;
  int32_t v;
  std::memcpy(&v, reply + word * 4, 4);
  return v;
}

// A heap copy of a text for another thread (its length + 2 bytes, as the
// receiver expects), freed by the receiver or by the dropper.
char* HeapText(const char* text) {
  const size_t n = std::strlen(text);
  // The parentheses zero the array, which is what ends the copied text.
  char* copy = new char[n + 2]();
  std::memcpy(copy, text, n);
  return copy;
}

// Handed along with a posted text as its dropper. It must release with delete[], since HeapText
// allocates an array.
void FreeHeapText(const plat::Msg& m) { delete[] reinterpret_cast<char*>(m.wparam); }

}  // namespace

// ---- objects ----------------------------------------------------------------

plat::Hwnd CGameAppBase::GetMainWnd() { return main_frame_ ? main_frame_->GetSafeHwnd() : 0; }

// Gives null when there is no window or the object is of another class. The helpers below test for
// that, so they can be called while no table window exists.
CAppTableWindow* CGameAppBase::GetAppTableWnd() {
  // The frame's engine owns the table window and forgets it when the window
  // goes; without a frame, the one attached.
  if (main_frame_) return dynamic_cast<CAppTableWindow*>(main_frame_->GetRootObject());
  return dynamic_cast<CAppTableWindow*>(table_wnd_);
}

CTableWindowServices* CGameAppBase::GetTableWnd() { return GetAppTableWnd(); }

CFrameTableWindow* CGameAppBase::GetTableWindow() { return GetAppTableWnd(); }

// Asked of the window at each call and not kept here, so no pointer to an earlier game object is
// held.
CEngineObject* CGameAppBase::GetMainGame() {
  CAppTableWindow* wnd = GetAppTableWnd();
  return wnd ? wnd->GetMainGameObject() : nullptr;
}

CGameViewServices* CGameAppBase::GetGameView() {
  return dynamic_cast<CGameViewServices*>(GetMainGame());
}

CEngineObject* CGameAppBase::GetSubSystem() {
  CAppTableWindow* wnd = GetAppTableWnd();
  return wnd ? wnd->GetSubSystemObject() : nullptr;
}

// Setting the same value again tells nobody; only a real change reaches the view object.
void CGameAppBase::SetRoomFlags(uint32_t flags) {
  if (room_.roomFlags == int32_t(flags)) return;
  room_.roomFlags = int32_t(flags);
  TellRoomChanged();
}

// Reaches the room's view only when the sub system object is a CViewObject; otherwise the change
// is stored and nothing is told.
void CGameAppBase::TellRoomChanged() {
  if (auto* host = dynamic_cast<CViewObject*>(GetSubSystem())) host->OnRoomChanged();
}

void CGameAppBase::SetMainWindowTitle(const std::string& title) {
  if (plat::Hwnd w = GetMainWnd()) plat::set_title(w, title);
}

void CGameAppBase::ShowUserCardAtCursor() {
  if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->ShowUserCardAtCursor();
}

// Without a table window this is 0, the value OnUserStateChanged then compares with the user's id.
int32_t CGameAppBase::GetUserCardShownId() {
  CAppTableWindow* wnd = GetAppTableWnd();
  return wnd ? wnd->GetUserCardShownId() : 0;
}

void CGameAppBase::TableOnSilverChanged(const uint8_t* data, uint32_t length) {
  if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->OnSilverChanged(data, length);
}

void CGameAppBase::TableOnEvent62(const uint8_t* names, uint32_t length) {
  if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->OnEvent62(names, length);
}

void CGameAppBase::SendBarsAndViewEvent(uint32_t id) {
  for (CEngineObject* o : {GetSubSystem(), GetMainGame()}) {
    if (!o) continue;
    // Built anew for each receiver, so whatever the first one writes into its event does not reach
    // the second.
    EngineEvent e{0, id, 0, 0};
    o->OnEvent(&e);
  }
}

// ---- texts and boxes ----------------------------------------------------------

void CGameAppBase::ShowSystemText(const char* text) {
  CEngineObject* host = GetSubSystem();
  if (!host || !text) return;
  // The event carries the caller's pointer, not a copy. Callers pass temporary strings, so the
  // host must have finished with the text or copied it when OnEvent returns.
  EngineEvent e{0, kEventSystemText, reinterpret_cast<uintptr_t>(text), 0};
  host->OnEvent(&e);
}

// Goes through the communication object when there is one, otherwise by a message to the thread
// with the stored id. With show at 0 or no text, the wait text is taken down; with neither object
// nor thread id, nothing happens.
void CGameAppBase::ShowWaitText(const char* text, int show) {
  if (comm_) {
    comm_->PostWaitText(show ? text : nullptr, 0);
    return;
  }
  if (!comm_thread_id_) return;
  if (!show || !text) {
    plat::post_thread_message(comm_thread_id_, kCommWaitTextMessage, 0, 0);
    return;
  }
  char* copy = HeapText(text);
  // A posted copy belongs to the receiver, or to FreeHeapText if the message is dropped. A failed
  // post leaves it here, so it is deleted at once.
  if (!plat::post_thread_message(comm_thread_id_, kCommWaitTextMessage,
                                 reinterpret_cast<uintptr_t>(copy), 0, FreeHeapText))
    delete[] copy;
}

// Unlike ShowWaitText, a null text is ignored and does not take the shown text down. The seconds
// travel as the message's second value, and the copy follows the same ownership rule.
void CGameAppBase::ShowWaitTextTimed(const char* text, int seconds) {
  if (comm_) {
    if (text) comm_->PostWaitText(text, uint32_t(seconds));
    return;
  }
  if (!comm_thread_id_ || !text) return;
  char* copy = HeapText(text);
  if (!plat::post_thread_message(comm_thread_id_, kCommWaitTextMessage,
                                 reinterpret_cast<uintptr_t>(copy), uintptr_t(seconds),
                                 FreeHeapText))
    delete[] copy;
}

// As with the other two boxes, 0 comes back when there is no table window to show it.
int CGameAppBase::ShowMsgBox(const char* text, const EngineEvent* ok_event,
                             const EngineEvent* cancel_event, int seconds, int style,
                             const char* picture) {
  CAppTableWindow* wnd = GetAppTableWnd();
  return wnd ? wnd->ShowMsgBox1(text, ok_event, cancel_event, seconds, style, picture) : 0;
}

int CGameAppBase::ShowMsgBox2(const char* text, int seconds, uint32_t style,
                              const char* picture) {
  CAppTableWindow* wnd = GetAppTableWnd();
  return wnd ? wnd->ShowQuitBox(text, seconds, int(style), picture) : 0;
}

int CGameAppBase::ShowMsgBox3(const char* text, const char* link, int link_flag, int seconds,
                              int style, const char* face, const char* ok_image,
                              const char* cancel_image) {
  CAppTableWindow* wnd = GetAppTableWnd();
  return wnd ? wnd->ShowQuitBox2(text, link, link_flag, seconds, style, face, ok_image,
                                 cancel_image)
             : 0;
}

// Sleeps on the calling thread for the set time so that the text can be read, then takes it down.
// The close is posted, so it is handled after this call and not inside it.
void CGameAppBase::CloseAfterText(const char* text) {
  ShowWaitText(text, 1);
  plat::Clock::sleep_ms(timings_.close_after_text_ms);
  ShowWaitText(nullptr, 0);
  if (plat::Hwnd w = GetMainWnd()) plat::post_message(w, plat::msg::close, 0, 0);
}

void CGameAppBase::CloseAfterText(const uint8_t* reply, uint32_t length) {
  // The reply's text, ended at its NUL or its length.
  const char* text = reinterpret_cast<const char*>(reply);
  // The temporary string lives until the whole call ends, the sleep included, so its pointer stays
  // valid. A null reply shows an empty text and still closes.
  CloseAfterText(reply ? std::string(text, strnlen(text, length)).c_str() : "");
}

// A window already in the foreground is not flashed.
void CGameAppBase::FlashMainWindow() {
  plat::Hwnd w = GetMainWnd();
  if (w && !plat::is_foreground(w)) plat::flash(w);
}

CEngineObject* CGameAppBase::FindBar(const char* name) {
  CAppTableWindow* wnd = GetAppTableWnd();
  return wnd ? wnd->FindBar(name) : nullptr;
}

// An event for a bar that is not found is dropped, so data code may ask for a refresh before the
// bars exist.
void CGameAppBase::EventToBar(const char* bar, uint32_t id) {
  CEngineObject* o = FindBar(bar);
  if (!o) return;
  EngineEvent e{0, id, 0, 0};
  o->OnEvent(&e);
}

void CGameAppBase::RefreshAdvertBar() { EventToBar("AdvertBar", kEventRefreshAdvert); }
void CGameAppBase::RefreshUserListBar() { EventToBar("UserListBar", kEventRefreshUserList); }
void CGameAppBase::NotifyUserListBar() { EventToBar("UserListBar", kEventNotifyUserList); }

int CGameAppBase::PlaySoundRes(int id, uint32_t flags) {
  // A nonzero value from IsSoundOff becomes the result and the sound is not played.
  if (int off = IsSoundOff()) return off;
  return PlaySoundResource(id, flags);
}

// ---- flag tests ------------------------------------------------------------------

bool CGameAppBase::CanOfferForceExit() {
  if (HasOption2()) return false;
  CTinyGlobal* state = GetTableState();
  // Two requests are the limit: with 0 or 1 sent the offer stands, with 2 it does not. With no
  // table state yet, none are counted and the offer stands.
  return !state || state->exitRequestsSent < 2;
}

uint32_t CGameAppBase::GetForceExitRequestTick() {
  CTinyGlobal* state = GetTableState();
  return state ? state->lastExitRequestTick : 0;
}

// Needs all three: the own user is not a looker, the room is a silver room, and bit 24 of the room
// options is set. Both silver prompts depend on it.
bool CGameAppBase::CanOfferSafeBoxTransfer() {
  return !IsSelfLooker() && IsSilverRoom() && (uint32_t(room_.roomOptions) & 0x1000000) != 0;
}

uint32_t CGameAppBase::GetReplayUploadValue() {
  return replay_ ? 0 : uint32_t(snapshot_.words29_35[6]);
}

// Turning replay on also sets offline_; turning it off leaves offline_ set.
void CGameAppBase::SetReplayMode(bool flag) {
  replay_ = flag;
  if (flag) offline_ = true;
}

// ---- prompts -----------------------------------------------------------------------

namespace {

constexpr const char* kCaiShen = "wzf财神";

}  // namespace

// Word 2 of the record is the silver carried, word 3 the room's limit; a short record gives 0 for
// what it lacks. The transfer question needs both the permission and an input bar to receive the
// answer, otherwise a plain notice is shown.
void CGameAppBase::PromptTooLittleSilver(const uint8_t* record, uint32_t length) {
  const int32_t carried = ReplyWord(record, length, 2);
  const int32_t limit = ReplyWord(record, length, 3);
  CEngineObject* input = FindBar("InputBar");
  if (CanOfferSafeBoxTransfer() && input) {
    // With a limit of 1000 and 300 carried, the text names 700 missing. The subtraction is
    // unsigned because odd values from the record could overflow a signed one.
    const std::string text = FormatText(
        "本房间最少需携带银子%d两\r\n您只携带了%d两\r\n仍少了%d两,是否从保险箱划银？", limit,
        carried, int32_t(uint32_t(limit) - uint32_t(carried)));
    // Addressed to the input bar by its id. It carries the limit, not the missing amount.
    EngineEvent ok{input->GetId(), kEventTransferSilver, uintptr_t(uint32_t(limit)), 0};
    ShowMsgBox(text.c_str(), &ok, nullptr, 10, 53, kCaiShen);
    return;
  }
  ShowMsgBox2("对不起，您的银子不够啦！", 10, 48, "wzf没钱");
}

// The counterpart of PromptTooLittleSilver, with the same record words and the difference the
// other way round: 1500 carried and a limit of 1000 give 500 too many.
void CGameAppBase::PromptTooMuchSilver(const uint8_t* record, uint32_t length) {
  const int32_t carried = ReplyWord(record, length, 2);
  const int32_t limit = ReplyWord(record, length, 3);
  CEngineObject* input = FindBar("InputBar");
  if (CanOfferSafeBoxTransfer() && input) {
    const std::string text = FormatText(
        "本房间最多可携带银子%d两\r\n您携带了%d两\r\n仍超了%d两,是否将银子存入保险箱？", limit,
        carried, int32_t(uint32_t(carried) - uint32_t(limit)));
    // Same event and same value, the limit, as in the other prompt; nothing in the event itself
    // tells the two cases apart.
    EngineEvent ok{input->GetId(), kEventTransferSilver, uintptr_t(uint32_t(limit)), 0};
    ShowMsgBox(text.c_str(), &ok, nullptr, 10, 53, kCaiShen);
    return;
  }
  ShowMsgBox2("客官，您的银子也太多了，快去存起来吧！", 10, 48, kCaiShen);
}

namespace {

// A null or an empty text is replaced by the fallback, so a failure without a text still shows a
// reason.
std::string SystemLine(const char* text, const char* fallback) {
  char line[256];
  std::snprintf(line, sizeof line, " <z=tv系统通知> <c=255>%s\r\n",
                text && *text ? text : fallback);
  // snprintf may cut inside a character; keep whole characters only.
  std::string s = line;
  return s;
}

}  // namespace

// Success shows nothing; only a failure writes a system line.
void CGameAppBase::ShowReliefConfigResult(bool ok, const char* text, int32_t /*arg*/,
                                          const uint8_t* /*record*/) {
  if (ok) return;
  ShowSystemText(SystemLine(text, "获取低保活动配置失败!").c_str());
}

// Success opens a box with the amount, while a failure writes a system line with the given text or
// the fallback. The amount is used only on success.
void CGameAppBase::ShowReliefGrantResult(bool ok, const char* text, int32_t /*a*/,
                                         int32_t /*b*/, int32_t amount) {
  if (ok) {
    const std::string box = FormatText("已赠送银子%d两到%s中!", amount, "游戏");
    ShowMsgBox(box.c_str(), nullptr, nullptr, 10, 52, kCaiShen);
    return;
  }
  ShowSystemText(SystemLine(text, "领取银子失败!").c_str());
}

// ---- enter and match replies ---------------------------------------------------------

void CGameAppBase::OnEnterReply210200(const uint8_t* reply, uint32_t length) {
  // The own chair may still be -1, as RebuildSeatsFromTable allows; it becomes 0 before the window
  // handles the reply.
  if (cmd_.chair == -1) cmd_.chair = 0;
  if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->OnEnterReply210200(reply, length);
}

// Unlike the 210200 reply, this one and 210220 call SetGamePlaying, and they do it before the
// window gets the reply.
void CGameAppBase::OnEnterReply210210(const uint8_t* reply, uint32_t length) {
  if (cmd_.chair == -1) cmd_.chair = 0;
  SetGamePlaying();
  if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->OnEnterReply210210(reply, length);
}

void CGameAppBase::OnEnterReply210220(const uint8_t* reply, uint32_t length) {
  if (cmd_.chair == -1) cmd_.chair = 0;
  SetGamePlaying();
  if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->OnEnterReply210220(reply, length);
}

// The reply is 65 chair words followed by the match record. When it is long enough, both are
// stored and seat 0 is derived from chair 0. The window gets the reply in either case, so it must
// check the length for itself.
void CGameAppBase::OnMatchEntered(const uint8_t* reply, uint32_t length) {
  if (cmd_.chair == -1) cmd_.chair = 0;
  constexpr uint32_t kChairWords = 65;
  if (reply && length >= (kChairWords + kMatchRecordWords) * 4) {
    ChairRecord& own = chairs_[0];
    // Only the first 65 words of the chair record come from the reply. The word set from
    // nextGradePoints does not, so the match record must be copied before it is read.
    std::memcpy(&own, reply, kChairWords * 4);
    std::memcpy(&match_record_, reply + kChairWords * 4, sizeof match_record_);
    own.word66 = match_record_.nextGradePoints;
    // Comes last, because it converts the chair record as it stands, with the grade points already
    // in it.
    ConvertChairRecord(seats_[0], own, 0, cmd_.tableNo);
  } else {
    LogPrintf("OnMatchEntered: a reply of %u bytes is too short", length);
  }
  if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->UpdateMatchSignUp(reply, length);
}

// Each of these replies goes to one window operation unchanged, with no check of its length and no
// member touched; without a table window it is dropped.
#define FORWARD_MATCH_REPLY(Name, WindowOperation)                        \
  void CGameAppBase::Name(const uint8_t* reply, uint32_t length) {        \
    if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->WindowOperation(reply, length); \
  }
FORWARD_MATCH_REPLY(OnMatchNoSignUp, ShowNoSignUp)
FORWARD_MATCH_REPLY(OnMatchWashout, ShowWashout)
FORWARD_MATCH_REPLY(OnMatchEnd, ShowMatchEndPicture)
FORWARD_MATCH_REPLY(OnMatchLate, ShowMatchLate)
FORWARD_MATCH_REPLY(OnMatchStarted, ShowMatchStarted)
FORWARD_MATCH_REPLY(OnMatchSelfCancel, ShowSelfCancel)
FORWARD_MATCH_REPLY(OnMatchWaitSignUpCheck, ShowWaitSignUpCheck)
FORWARD_MATCH_REPLY(OnMatchSystemRejected, ShowSystemRejected)
#undef FORWARD_MATCH_REPLY

void CGameAppBase::OnMatchSystemCancel(const uint8_t*, uint32_t) {
  if (CAppTableWindow* wnd = GetAppTableWnd()) wnd->ShowSystemCancel();
}

// ---- paths ----------------------------------------------------------------------------

std::string CGameAppBase::ProgramFolder() const { return plat::folders().program; }
std::string CGameAppBase::GetExeDir() const { return ProgramFolder(); }

// Folder and name are joined without a separator, so the program folder must end in a backslash.
// The other paths built here need the same of their folder.
std::string CGameAppBase::GetIniPath() const {
  return FormatText("%s%s.ini", ProgramFolder().c_str(), module_name_.c_str());
}

// Creates the folder when it is not there, so a caller can write into it at once. The path ends in
// a backslash, ready for a file name.
std::string CGameAppBase::GetTempDir() {
  const std::string dir = FormatText("%stemp\\", ProgramFolder().c_str());
  if (!plat::fs::is_directory(dir)) plat::fs::create_directories(dir);
  return dir;
}

// Lies in the hall's folder, whereas GetIniPath names the game module's own file in the program
// folder.
std::string CGameAppBase::GetHallIniPath() const {
  return FormatText("%s%s.ini", GetHallFolder().c_str(), "RaziZudu");
}

std::string CGameAppBase::GetPortraitDir() {
  return FormatText("%sShare\\Image\\portrait\\", GetHallFolder().c_str());
}

std::string CGameAppBase::GetCharacterDir(int n) {
  return FormatText("%sShare\\Image\\Character\\%d\\", GetHallFolder().c_str(), n);
}

// One file for each user: id 1234 gives users\1234.dat under the hall's folder.
std::string CGameAppBase::GetUserDataPath() {
  return FormatText("%susers\\%d.dat", GetHallFolder().c_str(), cmd_.userId);
}

// ---- web addresses ----------------------------------------------------------------

namespace {

// The whole value: a web address has no length limit.
std::string TrimmedValue(const char* section, const char* key, const std::string& ini) {
  // A missing key is treated like an empty value, so callers test only for an empty string.
  std::string value = plat::profile_value(section, key, ini).value_or("");
  return TrimBlanks(value.data());
}

}  // namespace

// An address in the ini file takes precedence; without one, it is built from the room's web host
// and the game kind.
std::string CGameAppBase::GetAdvertUrl() const {
  std::string url = TrimmedValue("ADVERT", "WWW3", GetIniPath());
  if (url.empty())
    url = FormatText("http://%s/advert/window/%d/wz.htm", TextField(room_.webHost).c_str(),
                 cmd_.gameKind);
  return url;
}

std::string CGameAppBase::GetPayUrl() const { return TrimmedValue("ADVERT", "Pay", GetIniPath()); }
std::string CGameAppBase::GetShopHost() const {
  return TrimmedValue("ADVERT", "Shop", GetIniPath());
}
std::string CGameAppBase::GetMatchPageUrl() const {
  return TrimmedValue("ADVERT", "MatchPage", GetIniPath());
}

// Files a request under a new token, posts the token to the hall and waits on the calling thread
// for the answer, at most web_sign_ms. FindWaitingSignRequest gives the answering side the request
// to fill in. No hall window, a failed post or a timeout all give an empty text.
std::string CGameAppBase::GetWebSign() {
  const plat::Hwnd hall = GetHallWnd();
  if (!hall || !plat::is_window(hall)) return {};
  // Stays valid after the lock is released: the list holds the requests by unique_ptr, so its
  // growth moves the pointers and not the requests.
  SignRequest* r;
  {
    std::lock_guard<std::mutex> hold(sign_lock_);
    auto made = std::make_unique<SignRequest>();
    // Tokens start at 1 so a zeroed answer never names a request.
    if (++next_sign_token_ == 0) ++next_sign_token_;
    made->token = next_sign_token_;
    made->request.user_id = GetUserId();
    r = made.get();
    sign_requests_.push_back(std::move(made));
  }
  // The answer goes to the wait dialog, the communication thread's window.
  bool answered = false;
  // The wait runs without the lock. With it held, FindWaitingSignRequest would block and no answer
  // could arrive before the timeout.
  if (plat::post_message(hall, kHallWebSign, GetWaitDialogWnd(), r->token))
    answered = r->request.event.wait_for(timings_.web_sign_ms);
  std::lock_guard<std::mutex> hold(sign_lock_);
  // Cleared under the lock, so an answer that looks up its token after a timeout finds no waiting
  // request.
  r->waiting = false;
  return answered ? TextField(r->request.sign) : std::string();
}

// Null means either an unknown token or a request whose wait is over; the answer then has nowhere
// to go.
WebSignRequest* CGameAppBase::FindWaitingSignRequest(uint32_t token) {
  std::lock_guard<std::mutex> hold(sign_lock_);
  for (auto& r : sign_requests_)
    if (r->token == token) return r->waiting ? &r->request : nullptr;
  return nullptr;
}

// The deciphered size is held against the capacity before the copy, so on failure neither out nor
// out_length is written. The caller may pass null for out_length.
bool CGameAppBase::DecipherCopyData(const uint8_t* in, uint32_t length, uint8_t* out,
                                    uint32_t capacity, uint32_t* out_length) {
  if (!in || !out) return false;
  auto plain = DecipherHallRecord({in, length});
  if (!plain || plain->size() > capacity) return false;
  std::memcpy(out, plain->data(), plain->size());
  if (out_length) *out_length = uint32_t(plain->size());
  return true;
}

// The sign is fetched only when it is wanted, because GetWebSign can block until its timeout.
std::string CGameAppBase::MakeSignedUrl(const char* url, bool sign) {
  return MakeSignedUrlWith(url, sign, sign ? GetWebSign() : std::string());
}

// Takes the sign ready-made and so never waits. Without signing, the address comes back unchanged,
// and a null one as an empty text. An empty sign is still appended.
std::string CGameAppBase::MakeSignedUrlWith(const char* url, bool sign,
                                            const std::string& sign_text) {
  const std::string out = url ? url : "";
  if (!sign) return out;
  return AppendUrlQuery(out, FormatText("uid=%d&sign=%s", cmd_.userId, sign_text.c_str()));
}

// Shared by the opener's callback and the list of openings. Whichever holder goes last frees the
// context, unless the callback has taken it by then. The flag is atomic because it can be read
// while the callback runs elsewhere.
struct CGameAppBase::UrlOpening {
  uint8_t* context = nullptr;  // freed here unless handed on
  std::atomic<bool> told{false};
  ~UrlOpening() { delete[] context; }
};

// Shows a wait text for 15 seconds, builds the context and starts the opener, whose callback posts
// the context to the main window. With sign set, the call can first block for the web sign.
void CGameAppBase::OpenUrl(const char* url, bool sign) {
  if (!url) return;
  char head[33];  // the first 32 bytes, whole characters only
  CopyTextField(head, sizeof head, url, std::strlen(url));
  ShowWaitTextTimed(FormatText("正在打开%s...", head).c_str(), 15);
  // The context: the main window, then the address (1028 bytes in all).
  constexpr size_t kContextBytes = 1028;
  uint8_t* context = new uint8_t[kContextBytes]();
  const plat::Hwnd window = GetMainWnd();
  std::memcpy(context, &window, sizeof window);
  const std::string address = MakeSignedUrl(url, sign);
  CopyTextField(reinterpret_cast<char*>(context) + 4, kContextBytes - 4, address.c_str(),
                address.size());
  // The context goes to the frame when the opener ends; until then, and
  // when the watch is stopped first, it is the opening's.
  auto opening = std::make_shared<UrlOpening>();
  opening->context = context;
  // Read back from the context, so the address opened is the one the context carries, even when a
  // long one was cut to fit.
  const std::string target(reinterpret_cast<const char*>(context) + 4);
  std::unique_ptr<plat::ExitWatch> watch = plat::open_with_default_handler_watched(
      target, [opening, window](bool opened) {
        // Taking the pointer out leaves null behind, so the destructor does not free a block that
        // has been handed on.
        uint8_t* block = std::exchange(opening->context, nullptr);
        opening->told = true;
        // The second value is 0 for opened and 1 for not opened. Without a window or when the post
        // fails, the block is deleted here; a dropped message is freed by the function passed
        // along with it.
        if (!window || !plat::post_message(window, kFreeUrlContext,
                                           reinterpret_cast<uintptr_t>(block), opened ? 0 : 1,
                                           [](const plat::Msg& m) {
                                             delete[] reinterpret_cast<uint8_t*>(m.wparam);
                                           }))
          delete[] block;
      });
  std::lock_guard<std::mutex> hold(url_lock_);
  // Finished openings are cleared at the next OpenUrl and not in the callback, since dropping the
  // entry also destroys the watch that runs it.
  std::erase_if(url_openers_, [](const auto& o) { return o.first->told.load(); });
  if (watch) url_openers_.emplace_back(std::move(opening), std::move(watch));
}

// Takes down the wait text from OpenUrl first, so that it does not stay beside the failure line.
void CGameAppBase::OnUrlNotOpened() {
  ShowWaitText(nullptr, 0);
  ShowSystemText(kUrlNotOpenedLine);
}

// ---- the game channel's seam -------------------------------------------------------

uint8_t* CGameAppBase::FindUser(uint32_t user_id) {
  // The cast to int32_t chooses the overload that returns a UserRecord; without it this function
  // would call itself without end.
  return reinterpret_cast<uint8_t*>(FindUser(int32_t(user_id)));
}

// The leading :: calls the free function of the same name and not this member. The span's fixed
// size makes a buffer of the wrong length a compile error.
void CGameAppBase::GetMachineUniqueID(std::span<char, kMachineIdBytes> out) {
  ::GetMachineUniqueID(out.data());
}

const uint8_t* CGameAppBase::GetOwnUserRecord() { return FindUser(uint32_t(cmd_.userId)); }

// Read from the user record, not from the chair record, where a match keeps its silver. An unknown
// own user counts as 0.
int32_t CGameAppBase::GetOwnSeatSilver() {
  const UserRecord* u = FindUser(cmd_.userId);
  return u ? u->silver : 0;
}

// Points into the user record itself, so a caller that needs the name after the seats are rebuilt
// must copy it.
const char* CGameAppBase::GetOwnUserName() {
  const UserRecord* u = FindUser(cmd_.userId);
  return u ? u->nickname : "";
}

// Without a handler the words are zeroed, so the caller never reads unset values.
void CGameAppBase::GetLastNotification(uint32_t (&words)[4]) {
  if (CTableNotifyHandler* h = GetNotifyHandler()) {
    h->GetLastNotification(words);
  } else {
    words[0] = words[1] = words[2] = words[3] = 0;
  }
}

uint8_t* CGameAppBase::GetSeatRecord(int32_t chair) {
  return reinterpret_cast<uint8_t*>(GetSeatUser(chair));
}

// A writable view of ranking_, not a copy: bytes written here are what UpdateMatchRanking checks
// and sorts. ranking_ must be at least kMatchPlayerBlockBytes long.
std::span<uint8_t, kMatchPlayerBlockBytes> CGameAppBase::GetMatchPlayerBlock() {
  return std::span<uint8_t, kMatchPlayerBlockBytes>(reinterpret_cast<uint8_t*>(&ranking_),
                                                    kMatchPlayerBlockBytes);
}

// Stores the three values bit for bit in the user's chair record; false means that no such record
// was found and nothing was written.
bool CGameAppBase::SetChairInfoValues(uint32_t user_id, uint32_t a, uint32_t b, uint32_t c) {
  ChairRecord* cr = FindChairInfo(int32_t(user_id));
  if (!cr) return false;
  cr->value = int32_t(a);
  cr->word25 = int32_t(b);
  cr->words26_45[0] = int32_t(c);
  return true;
}

// Clears only the pending mark. The number of requests sent stays, so CanOfferForceExit still
// counts the earlier ones.
void CGameAppBase::ClearExitRequest() {
  if (CTinyGlobal* state = GetTableState()) state->exitRequestPending = 0;
}

void CGameAppBase::CloseConnection() {
  if (CGameChannel* channel = GetGameChannel()) channel->Disconnect();
}

// The block is allocated and zeroed at the first call. Later calls return the same bytes with
// whatever was written to them, so a caller that needs a clean block must clear it. The
// application owns the memory.
std::span<uint8_t, sizeof(TableRecord)> CGameAppBase::GetTableRecordBytes() {
  if (!table_record_bytes_) table_record_bytes_.reset(new uint8_t[sizeof(TableRecord)]());
  return std::span<uint8_t, sizeof(TableRecord)>(table_record_bytes_.get(), sizeof(TableRecord));
}

// Works like GetTableRecordBytes: one zeroed block made on first use, then shared by all later
// calls.
std::span<uint8_t, kEnterReplyBlockBytes> CGameAppBase::GetEnterReplyBlock() {
  if (!enter_reply_block_) enter_reply_block_.reset(new uint8_t[kEnterReplyBlockBytes]());
  return std::span<uint8_t, kEnterReplyBlockBytes>(enter_reply_block_.get(),
                                                   kEnterReplyBlockBytes);
}
