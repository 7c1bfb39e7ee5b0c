// The transfer flow of the save and take dialogs: the amount check, the
// confirmation, the safe-box requests bracketed by their wait texts, the
// result boxes and the list of recent amounts.
#include "panels/deposit_dlg.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "net/game_channel.h"
#include "panels/combo_input.h"
#include "panels/num_key_pad_dlg.h"
#include "panels/system_input_bar.h"
#include "platform/log.h"
#include "platform/profile.h"
#include "shell/game_app_base.h"

namespace {

// Shows the wait text for the life of the object: hidden on every way out.
class WaitText {
 public:
  // Both pointers are kept as given, so the app and the text have to outlive the object. With a
  // null app neither call is made.
  WaitText(CGameAppBase* app, const char* text) : app_(app), text_(text) {
    if (app_) app_->ShowWaitText(text_, 1);
  }
  ~WaitText() {
    if (app_) app_->ShowWaitText(text_, 0);
  }
  // A copy would run the destructor a second time and hide the text while the first object still
  // needs it.
  WaitText(const WaitText&) = delete;
  WaitText& operator=(const WaitText&) = delete;

 private:
  CGameAppBase* app_;
  const char* text_;
};

}  // namespace

// ---- amounts --------------------------------------------------------------------------------

bool CAmountDepositDlg::ReadAmount() {
  // amount_ is overwritten even when the check fails. SendSave and SendTake work from amount_ and
  // do not read the entry again.
  amount_ = ReadDecimalAmount(entry_ ? entry_->GetText() : std::string());
  if (amount_ >= 1) return true;
  ShowDepositBox(app_, "请输入银子数额。", 0, 0);
  return false;
}

void CAmountDepositDlg::ReadRecentAmounts() {
  char text[RECENT_AMOUNTS_TEXT_BYTES] = {};
  if (app_)
    plat::profile_string("DEPOSIT", key_, "", text, sizeof text, app_->GetIniPath());
  recent_.Parse(text);
}

void CAmountDepositDlg::FillRecentAmounts() {
  if (!entry_) return;
  for (int32_t amount : recent_.Amounts()) entry_->AddRecentValue(std::to_string(amount).c_str());
}

// Runs only after a transfer has succeeded. When Add returns false, the entry and the profile are
// left alone; a failed write is just logged, since the transfer is already done.
void CAmountDepositDlg::WriteRecentAmounts() {
  if (!recent_.Add(amount_)) return;
  if (entry_) entry_->AddRecentValue(std::to_string(amount_).c_str());
  if (!app_) return;
  const std::string path = app_->GetIniPath();
  if (!plat::write_profile_string("DEPOSIT", key_, recent_.Format().c_str(), path))
    plat::log_line("the recent amounts could not be written to %s", path.c_str());
}

// ---- saving ----------------------------------------------------------------------------------

void CSaveDepositDlg::ConfirmSave() {
  if (!entry_) return;
  if (!ReadAmount()) return;
  char text[256];
  std::snprintf(text, sizeof text, "确定要从【%s】划出【%d两】银子到保险箱?", title_.c_str(),
                amount_);
  // The box gets this dialog's id and an event number, so the player's yes arrives in OnEvent and
  // leads to SendSave. The dialog can be hidden meanwhile because amount_ keeps the checked
  // number.
  ShowDepositBox(app_, text, GetId(), DEPOSIT_EVENT_SAVE_CONFIRMED, DEPOSIT_CONFIRM_STYLE);
  HideDialog();
}

void CSaveDepositDlg::SendSave() {
  CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr;
  std::string err;
  // The channel gets a local copy. On SAFEBOX_AMOUNT_CUT that copy is written into the entry,
  // while amount_ keeps the number the player confirmed.
  int32_t amount = amount_;
  uint32_t code = 0;
  int ok = 0;
  {
    // The inner block ends the wait text before a result box opens. Without a channel ok stays 0
    // and the failure branch runs.
    WaitText wait(app_, DEPOSIT_SAVE_WAIT);
    ok = channel ? channel->SaveToSafeBox(err, amount, code) : 0;
  }
  if (!ok) {
    ShowDepositBox(app_, err.c_str(), 0, 0);
    if (code == SAFEBOX_AMOUNT_CUT && entry_) {
      entry_->Clear();
      entry_->SetText(std::to_string(amount).c_str());
    }
    return;
  }
  TellDialog(this, SAFEBOX_NAME, SAFEBOX_EVENT_REFRESH);
  WriteRecentAmounts();
  ShowDepositBox(app_, "银子已经存入保险箱！", GetId(), DEPOSIT_EVENT_DONE_OK);
}

// Handled events also go on to CDepositDlg::OnEvent, whose result is returned; only a null event
// ends here.
uint32_t CSaveDepositDlg::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case DEPOSIT_EVENT_SAVE_OK: ConfirmSave(); break;
    case DEPOSIT_EVENT_SAVE_CANCEL: HideDialog(); break;
    case DEPOSIT_EVENT_SAVE_CONFIRMED: SendSave(); break;
    case DEPOSIT_EVENT_DONE_OK: TellDialog(this, SAFEBOX_NAME, SAFEBOX_EVENT_CLOSE); break;
    default: break;
  }
  return CDepositDlg::OnEvent(event);
}

// ---- taking ----------------------------------------------------------------------------------

void CTakeDepositDlg::SendQueryPassword() {
  if (!entry_) return;
  if (!ReadAmount()) return;
  CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr;
  // One buffer serves both directions: the user id goes out in bytes 0 to 3 and, on success, the
  // challenge is read from bytes 4 to 7. memcpy avoids access through a misaligned or wrongly
  // typed pointer.
  std::array<uint8_t, 24> query{};
  const uint32_t user = app_ ? app_->GetUserId() : 0;
  std::memcpy(query.data(), &user, sizeof user);
  std::string err;
  uint32_t code = 0;
  int ok = 0;
  {
    WaitText wait(app_, DEPOSIT_QUERY_WAIT);
    ok = channel ? channel->QuerySafeBoxPassword(err, std::span<uint8_t, 24>(query), code) : 0;
  }
  if (ok) {
    int32_t challenge = 0;
    std::memcpy(&challenge, query.data() + 4, sizeof challenge);
    if (auto* bar = dynamic_cast<CSystemInputBar*>(FindObjectByName(INPUT_BAR_NAME)))
      bar->OpenKeyPad(true, challenge, KEYPAD_FOR_TAKE_DIALOG);
    HideDialog();
    return;
  }
  if (code == SAFEBOX_NO_PASSWORD) {
    // No protect password: answer 0, never a key pad's answer left from
    // an earlier take.
    SendTake(0);
    HideDialog();
    return;
  }
  ShowDepositBox(app_, err.c_str(), 0, 0);
}

// Second half of a take with a password, run on DEPOSIT_EVENT_PASSWORD_DONE. Without an input bar
// the answer is 0.
void CTakeDepositDlg::SendTakeAfterKeyPad() {
  auto* bar = dynamic_cast<CSystemInputBar*>(FindObjectByName(INPUT_BAR_NAME));
  SendTake(bar ? bar->OnKeyPadDone() : 0);
}

// Both ways of taking end here, with or without a key pad; ReadAmount has checked amount_ in
// SendQueryPassword. The cast keeps the bits of a negative answer: -1 goes out as 0xFFFFFFFF.
void CTakeDepositDlg::SendTake(int32_t answer) {
  CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr;
  std::string err;
  int ok = 0;
  {
    WaitText wait(app_, DEPOSIT_TAKE_WAIT);
    ok = channel ? channel->TakeFromSafeBox(err, amount_, uint32_t(answer)) : 0;
  }
  if (!ok) {
    ShowDepositBox(app_, err.c_str(), 0, 0);
    return;
  }
  WriteRecentAmounts();
  char text[256];
  std::snprintf(text, sizeof text, "银子已经成功划入 %s", title_.c_str());
  TellDialog(this, SAFEBOX_NAME, SAFEBOX_EVENT_REFRESH);
  ShowDepositBox(app_, text, GetId(), DEPOSIT_EVENT_DONE_OK);
}

uint32_t CTakeDepositDlg::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case DEPOSIT_EVENT_TAKE_OK: SendQueryPassword(); break;
    case DEPOSIT_EVENT_TAKE_CANCEL: HideDialog(); break;
    case DEPOSIT_EVENT_PASSWORD_DONE: SendTakeAfterKeyPad(); break;
    case DEPOSIT_EVENT_DONE_OK: TellDialog(this, SAFEBOX_NAME, SAFEBOX_EVENT_CLOSE); break;
    default: break;
  }
  return CDepositDlg::OnEvent(event);
}
