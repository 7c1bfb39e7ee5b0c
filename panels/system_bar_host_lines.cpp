// The bar host's chat and table lines: each table event read from its record,
// made into its line (system_bar_lines.h) and sent down its road; the own
// chat with its cut and its flood check; the screenshot, the advice page and
// the welcome.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/engine_log.h"
#include "net/game_channel.h"
#include "panels/advert_bar.h"
#include "panels/chat_box.h"
#include "panels/deposit_dlg.h"
#include "panels/jpeg_file.h"
#include "panels/system_bar_host.h"
#include "panels/system_bar_lines.h"
#include "panels/system_chat_box.h"
#include "panels/system_input_bar.h"
#include "panels/system_match_list_bar.h"
#include "panels/user_list_bar.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "shell/game_app_base.h"
#include "shell/game_frame_wnd.h"
#include "shell/game_table_wnd.h"
#include "shell/tiny_global.h"

// Carries table events into the chat as finished lines. A handler gives the raw body and its
// length to a reader, logs and stops if the reader answers nothing, and otherwise passes the
// values to a line maker. Finished lines leave through the app (ShowSystemLine), as markup into
// the chat's display (InsertDirect) or through the chat box (AppendToChat). The own chat runs the
// other way: cut, time gap, filter, then the game channel. Bars are looked up by name at the
// moment of use and may be absent, so each lookup is tested before its result is used.
const char* const kAdviceWebHost = "http://www.tavrel.example";

namespace {

// These three are setting ids, not colours: Setting() gives the value that ends up in a line's
// <c=...> tag.
constexpr int32_t kOwnNameColour = 50013;
constexpr int32_t kOtherNameColour = 50014;
constexpr int32_t kOtherTextColour = 50015;
// Masks for UserRecord::flags. The highlighted one keeps a looker's coming and going out of the
// chat and frees the own chat from the time gap.
constexpr uint32_t kHighlightedFlag = 0x1000;
constexpr uint32_t kMemberFlag = 1;
// Room for the longest own chat and its end.
constexpr size_t kChatBuffer = 256;

// A view of the caller's bytes, not a copy: null stays null, and what is written through it
// changes the caller's record.
UserRecord* AsUser(uint8_t* user) { return reinterpret_cast<UserRecord*>(user); }

// Where a file written under `folder` lands: the per-user overlay when the
// program folder cannot be written.
std::string LandingFolder(const std::string& folder) {
  const plat::Folders& f = plat::folders();
  // An empty program folder would count as the head of any path, so it is turned away before the
  // comparison.
  if (plat::program_folder_writable() || f.program.empty()) return folder;
  std::string slashed = folder;
  // Only the copy compared gets forward slashes. The swap is byte for byte, so a length measured
  // on it also fits the original path.
  for (char& c : slashed)
    if (c == '\\') c = '/';
  if (slashed.compare(0, f.program.size(), f.program) != 0) return folder;
  return f.data + folder.substr(f.program.size());
}

}  // namespace

// ---- the two roads -------------------------------------------------------------------

void CSystemBarHost::ShowSystemLine(const std::string& line) {
  if (app_) app_->ShowSystemText(line.c_str());
}

void CSystemBarHost::InsertDirect(const std::string& line) {
  // Both the chat bar and its display may be missing; the line is then dropped.
  CSystemChatBox* chat = ChatBar();
  if (chat && chat->GetDisplay()) chat->GetDisplay()->InsertMarkup(line.c_str());
}

void CSystemBarHost::AppendToChat(const char* text) {
  if (CSystemChatBox* chat = ChatBar()) chat->AppendText(text);
}

// ---- welcome and table lines ---------------------------------------------------------

void CSystemBarHost::OnInitDone() {
  // The room's record has come since the bars were made.
  ApplyRoomRecord();
  // Null when the bar is missing or of another type. It is kept for the title below, which is set
  // after the user list is refreshed.
  auto* match = dynamic_cast<CSystemMatchListBar*>(FindBar(kMatchListBarName));
  if (match) match->SetUserPicture();
  if (auto* users = dynamic_cast<CUserListBar*>(FindBar("UserListBar"))) users->Refresh();
  if (match) match->ShowMatchTitle();
  if (auto* advert = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName)))
    advert->ShowScoreHistory();
  // A replay's viewer is in no room: its chat holds what the file's records write.
  if (!ChatBar() || !app_ || app_->IsReplayMode()) return;
  ShowSystemLine(WelcomeLine(SeatedInRandomRoom(), app_->GetRoomName(),
                             app_->GetLocationText(), app_->GetMyTableNo()));
  // Reached only with a chat bar and outside a replay, so a replay starts no download here.
  if (auto* frame = dynamic_cast<CGameFrameWnd*>(app_->GetMainFrame()))
    frame->StartNotifyDownload();
}

void CSystemBarHost::OnUserEnter(uint8_t* user) {
  UserRecord* u = AsUser(user);
  if (!u || !app_) return;
  // The table number comes from the record of the user who enters, not from this client's own
  // table.
  ShowSystemLine(UserEnterLine(SeatedInRandomRoom(), app_->GetUserDisplayName(uint32_t(u->userId)),
                               u->tableNo));
  if (auto* advert = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName))) advert->RefreshScores();
}

// The order matters: the line needs the id and table number from the record, so the record is
// wiped last. The score history is emptied before the advert bar refreshes its scores.
void CSystemBarHost::OnUserLeave(uint8_t* user) {
  UserRecord* u = AsUser(user);
  if (!u || !app_) return;
  ShowSystemLine(UserLeaveLine(SeatedInRandomRoom(), app_->GetUserDisplayName(uint32_t(u->userId)),
                               u->tableNo));
  app_->ClearScoreHistory();
  if (auto* advert = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName))) advert->RefreshScores();
  // Clears the caller's record in place; a user id read from it afterwards is 0.
  std::memset(u, 0, sizeof *u);
}

void CSystemBarHost::OnLookerEnter(uint8_t* user) {
  UserRecord* u = AsUser(user);
  // A highlighted looker comes in without a line.
  if (!u || !app_ || (u->flags & kHighlightedFlag)) return;
  ShowSystemLine(LookerEnterLine(app_->GetUserDisplayName(uint32_t(u->userId))));
}

void CSystemBarHost::OnLookerLeave(uint8_t* user) {
  UserRecord* u = AsUser(user);
  if (!u || !app_) return;
  // Only the line is held back for a highlighted looker. The removal below runs for both sorts, or
  // such a looker would stay in the user list.
  if (!(u->flags & kHighlightedFlag))
    ShowSystemLine(LookerLeaveLine(app_->GetUserDisplayName(uint32_t(u->userId))));
  auto* users = dynamic_cast<CUserListBar*>(FindBar("UserListBar"));
  if (CUserListBlock* block = users ? users->GetBlock() : nullptr) block->RemoveUser(u->userId);
}

void CSystemBarHost::OnRandomTable() {
  if (!app_) return;
  ShowSystemLine(RandomTableLine(SeatedInRandomRoom(), app_->GetMyTableNo()));
  app_->ClearScoreHistory();
  if (auto* advert = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName))) advert->RefreshScores();
}

void CSystemBarHost::OnTableChanged() {
  if (!app_) return;
  ShowSystemLine(TableChangedLine(app_->GetMyTableNo()));
  app_->ClearScoreHistory();
  if (auto* advert = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName))) advert->RefreshScores();
}

void CSystemBarHost::OnDepositBroadcast(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  const std::optional<DepositBroadcast> r = ReadDepositBroadcast(body, length);
  if (!r) {
    // A null body is logged as 0 bytes, whatever length came with it.
    WriteGameLog("safe-box broadcast refused: %u bytes", body ? length : 0u);
    return;
  }
  // Without a table state the base silver counts as 0, so any positive value in the broadcast
  // differs from it and gets its own line.
  CTinyGlobal* table = app_->GetTableState();
  for (const std::string& line :
       DepositLines(*r, app_->GetUserName(uint32_t(r->userId)), table ? table->GetBaseSilver() : 0))
    ShowSystemLine(line);
}

// ---- lottery, notices, member skill --------------------------------------------------

void CSystemBarHost::ShowLotteryState(const uint8_t* body, uint32_t length) {
  const std::optional<LotteryState> r = ReadLotteryState(body, length);
  if (!r) {
    WriteGameLog("lottery state refused: %u bytes", body ? length : 0u);
    return;
  }
  // The own id is used only when the record has no text and the line is built from its numbers.
  ShowSystemLine(LotteryStateLine(*r, app_ ? int32_t(app_->GetUserId()) : 0));
}

void CSystemBarHost::ShowLotteryProgress(const uint8_t* body, uint32_t length) {
  const std::optional<LotteryProgress> r = ReadLotteryProgress(body, length);
  if (!r) {
    WriteGameLog("lottery progress refused: %u bytes", body ? length : 0u);
    return;
  }
  // The reader has already put the progress record's words into the state's fields, so the state's
  // line maker serves here too.
  ShowSystemLine(LotteryStateLine(*r, app_ ? int32_t(app_->GetUserId()) : 0));
}

void CSystemBarHost::ShowLotteryResult(const uint8_t* body, uint32_t length) {
  const std::optional<LotteryResult> r = ReadLotteryResult(body, length);
  if (!r) {
    WriteGameLog("lottery result refused: %u bytes", body ? length : 0u);
    return;
  }
  ShowSystemLine(LotteryResultLine(*r));
}

void CSystemBarHost::ShowLotteryBroadcast(const uint8_t* body, uint32_t length) {
  const std::optional<LotteryBroadcast> r = ReadLotteryBroadcast(body, length);
  if (!r) {
    WriteGameLog("lottery broadcast refused: %u bytes", body ? length : 0u);
    return;
  }
  // A broadcast of another kind is readable but has no line, so it is passed over without a log
  // entry.
  if (const std::optional<std::string> line = LotteryBroadcastLine(*r)) ShowSystemLine(*line);
}

void CSystemBarHost::ShowNotice(const uint8_t* body, uint32_t length) {
  const std::optional<NoticeText> r = ReadNoticeText(body, length);
  if (!r) {
    WriteGameLog("notice refused: %u bytes", body ? length : 0u);
    return;
  }
  ShowSystemLine(NoticeLine(r->text));
}

void CSystemBarHost::ShowMemberSkill(const uint8_t* body, uint32_t length) {
  // A null body leaves here without a log entry, so the refusal below can log the length as it
  // came.
  if (!body || !app_) return;
  const std::optional<MemberSkillNotice> r = ReadMemberSkill(body, length);
  if (!r) {
    WriteGameLog("member skill refused: %u bytes", length);
    return;
  }
  if (!(r->flags & 1)) return;
  // The record has 8 slots, whatever the game's size: 4 chairs read slots 0 to 3, and 10 chairs
  // would still stop after slot 7.
  const int chairs = std::min(ChairCount(), kMemberSkillChairs);
  for (int i = 0; i < chairs; ++i) {
    // A line needs both a user with flag 1 and points above 0; other slots are skipped and the
    // loop goes on.
    if (!app_->UserHasFlag1(r->userIds[i]) || r->points[i] <= 0) continue;
    const std::string line = MemberSkillLine(app_->GetUserName(uint32_t(r->userIds[i])),
                                             r->points[i], Setting(kOtherNameColour));
    AppendToChat(line.c_str());
  }
}

void CSystemBarHost::ShowNotifyText(const char* text) {
  if (CSystemChatBox* chat = ChatBar(); chat && text) chat->ResetDisplay(text);
}

// ---- chat --------------------------------------------------------------------------------

void CSystemBarHost::ShowUserMessage(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  const std::optional<UserChatText> r = ReadUserChatText(body, length);
  if (!r) {
    WriteGameLog("user message refused: %u bytes", body ? length : 0u);
    return;
  }
  // The sender's flags are asked from the app, as the record carries only the id and the text.
  const ChatAuthor author{app_->UserHasFlag1(r->sender), app_->UserHasFlag1000(r->sender)};
  InsertDirect(UserMessageLine(author, app_->GetUserName(uint32_t(r->sender)), r->text,
                               Setting(kOtherNameColour), Setting(kOtherTextColour)));
}

void CSystemBarHost::ShowChatNotice(const uint8_t* body, uint32_t length) {
  if (!app_) return;
  const std::optional<ChatNotice> r = ReadChatNotice(body, length);
  if (!r) {
    WriteGameLog("chat notice refused: %u bytes", body ? length : 0u);
    return;
  }
  const std::string name = app_->GetUserName(uint32_t(r->sender));
  // A player's chat from a sender nobody knows shows nothing.
  if (r->kind == 8 && name.empty()) return;
  const ChatAuthor author{app_->UserHasFlag1(r->sender), app_->UserHasFlag1000(r->sender)};
  const bool own = uint32_t(r->sender) == app_->GetUserId();
  // A server text (kind 2) gets here even when its sender has no name; kinds other than 2 and 8
  // give no line.
  if (const std::optional<std::string> line =
          ChatNoticeLine(r->kind, own, author, name, r->text, Setting(kOwnNameColour),
                         Setting(kOtherNameColour)))
    InsertDirect(*line);
}

void CSystemBarHost::SendChatText(const char* text) {
  if (!text || !app_) return;
  const int32_t own = int32_t(app_->GetUserId());
  // Without an own record the flags are 0: the shorter cut of 60 bytes and the time gap both
  // apply.
  const UserRecord* me = app_->FindUser(own);
  const uint32_t flags = me ? me->flags : 0;
  const ChatAuthor author{(flags & kMemberFlag) != 0, (flags & kHighlightedFlag) != 0};
  const std::string cut = CutOwnChat(text, author.member);
  // Leaves before the gap check, so an empty message does not use up the time until the next one.
  if (cut.empty()) return;
  if (!author.highlighted && !app_->IsOffline()) {
    const uint32_t now = plat::Clock::tick_ms();
    // Too soon after the last message: dropped, and the field keeps it.  The
    // first message is never held, whatever the tick.
    if (chatted_ && plat::ticks_since(last_chat_time_, now) < SYSTEMBAR_CHAT_GAP_MS) return;
    // Set before the filter runs, so a message the filter stops still starts a new gap. A message
    // dropped for coming too soon does not restart it.
    last_chat_time_ = now;
    chatted_ = true;
  }
  // Cleared only once the gap is passed. The words are already copied into cut, so emptying the
  // field cannot change them.
  if (auto* input = dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME))) input->ClearInput();
  char buffer[kChatBuffer] = {};
  // CutOwnChat gives at most 250 bytes, so at least 6 of the buffer's 256 zeroed bytes remain and
  // the text stays terminated. This copy relies on that limit: raise both together.
  std::memcpy(buffer, cut.data(), cut.size());
  // A result other than 0 stops the message. Otherwise whatever the filter leaves in the buffer is
  // what is sent and echoed.
  if (app_->FilterChatText(buffer) != 0) return;
  if (CGameChannel* channel = app_->GetGameChannel()) channel->SendChat(buffer);
  // Online, the own chat is shown when the server brings it back through ShowChatNotice; an echo
  // here would show it twice. Offline nothing comes back, so it is written at once.
  if (app_->IsOffline()) {
    const std::string echo = OwnEchoLine(author, buffer, Setting(kOwnNameColour));
    AppendToChat(echo.c_str());
  }
}

void CSystemBarHost::InsertEmoticon(const char* code, uintptr_t /*unused*/, bool to_field) {
  if (!code) return;
  auto* input = dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME));
  if (to_field) {
    if (input) input->InsertText(code);
    return;
  }
  // With words already in the field the emoticon joins them. With an empty field it goes out as a
  // message of its own, under the same gap and filter as typed chat.
  if (input && input->HasInputText()) {
    input->InsertText(code);
  } else if (ChatBar()) {
    SendChatText(code);
  }
}

// ---- screenshot and advice -------------------------------------------------------------

void CSystemBarHost::CaptureScreen() {
  if (!app_) return;
  const std::string name =
      ScreenshotName(app_->GetName(), int32_t(app_->GetUserId()), plat::Clock::local_time());
  const std::string folder = app_->GetExeDir() + "temp\\";
  // The folder has to exist before the picture is written into it.
  plat::fs::create_directories(folder);
  const std::string path = folder + name + ".jpg";
  if (!CaptureScreenToJpeg(path, SYSTEMBAR_SCREENSHOT_QUALITY)) {
    // The log names the path that was asked for, while the chat names the folder where the file
    // would land.
    WriteGameLog("screenshot not saved: %s", path.c_str());
    // A player who pressed the button sees the window: the line is for him.
    if (plat::main_window()) ShowSystemLine(ScreenshotFailedLine(LandingFolder(folder)));
    return;
  }
  ShowSystemLine(ScreenshotLine(LandingFolder(folder)));
}

void CSystemBarHost::OpenAdvicePage() {
  if (!app_) return;
  // The address is made once and serves both ways, the hall and the program's own opening of the
  // page.
  const std::string address = AdviceAddress(kAdviceWebHost, app_->GetGameKind());
  if (!app_->IsOffline() && app_->SendStringToHall(address.c_str(), 1)) return;
  // No hall to open it (offline, or gone): the program opens the page
  // itself, as the character shop's offline, and a machine without a
  // browser says so in the chat.
  app_->OpenUrl(address.c_str(), false);
}
