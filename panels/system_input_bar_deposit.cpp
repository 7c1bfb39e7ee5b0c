// The input bar's quick deposit: the popup of presets, bringing the carried
// silver to an amount, the presets' file, and the safe box, preset dialog
// and key pad it opens.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/input_module.h"
#include "engine/scene/view_object.h"
#include "engine/widgets/button_control.h"
#include "net/game_channel.h"
#include "panels/deposit_dlg.h"
#include "panels/num_key_pad_dlg.h"
#include "panels/popup_menu.h"
#include "panels/popup_menu_item.h"
#include "panels/safe_box_dlg.h"
#include "panels/system_input_bar.h"
#include "platform/profile.h"
#include "shell/game_app_base.h"

namespace {

constexpr int32_t kDefaultPresets[INPUT_BAR_PRESETS] = {100, 200, 500, 1000, 10000, 30000};
constexpr const char* kPresetCaption = "%d 两";
constexpr int32_t kPopupFont = 12;
constexpr uint32_t kPopupBackground = 0xBEDCD2;
constexpr uint32_t kPopupHover = 0x55C8E1;
constexpr uint32_t kPopupPressed = 0x6000;
constexpr uint32_t kPopupFrame = 0x0A503C;
constexpr uint32_t kPopupSeparatorDark = 0xAFC8BE;
constexpr uint32_t kPopupSeparatorLight = 0xC8E6DC;
constexpr int32_t kPopupRightInset = 50;
// Items are counted without the separators: presets 0 to 5, then these two, so both depend on
// INPUT_BAR_PRESETS.
constexpr int32_t kSetDepositItem = 6;
constexpr int32_t kSafeBoxItem = 7;

constexpr const char* kEqualText = "当前银子等于设定值。";
// The arguments come in this order: amount moved, title, silver now carried.
constexpr const char* kSavedText = "设定成功。\r\n\r\n(已经存入保险箱 %d 两，%s当前有银子 %d 两)";
constexpr const char* kTakenText = "设定成功。\r\n\r\n(已经从保险箱中取出 %d 两，%s当前有银子 %d 两)";
constexpr const char* kOpenWait = "正在打开保险箱，请稍等......";

std::string PresetCaption(int32_t amount) {
  // The longest int32_t takes 11 characters, so the caption fits with room to spare.
  char caption[32];
  std::snprintf(caption, sizeof caption, kPresetCaption, amount);
  return caption;
}

}  // namespace

int32_t CSystemInputBar::CurrentSilver() {
  if (!app_) return 0;
  const UserRecord* own = app_->GetSeatUser(int(app_->GetMyChair()));
  return own ? own->silver : 0;
}

void CSystemInputBar::ShowResult(const char* text) { ShowDepositBox(app_, text, 0, 0); }

// ---- the popup -----------------------------------------------------------------------------

void CSystemInputBar::CreateDepositPopup(int32_t item_width, int32_t item_height) {
  if (popup_) return;  // made once
  auto* popup = new CPopupMenu;
  AddObject(popup);
  if (!popup->IsAttached()) {
    delete popup;
    return;
  }
  popup_ = popup;
  popup->Create(item_width + 2, item_height, kPopupFont, kPopupBackground);
  popup->SetInputOwner(true);
  popup->SetZ(GetZ() + 100);
  for (int32_t i = 0; i < INPUT_BAR_PRESETS; ++i) {
    // p1 carries the index and not the amount, so OnEvent reads whatever the preset holds when it
    // is picked.
    const ControlNotifyRecord notify{GetId(), INPUT_BAR_EVENT_PRESET, uintptr_t(i), 0};
    // Captions use the presets as they stand now; after a later change RefreshPresetItems must
    // run.
    popup->AddItem(PresetCaption(presets_[i]).c_str(), &notify, 0x000000, 0);
    popup->AddSeparator();
  }
  const ControlNotifyRecord set{GetId(), INPUT_BAR_EVENT_SET_DEPOSIT, 0, 0};
  popup->AddItem("快速设银", &set, 0x000000, 0);
  popup->AddSeparator();
  const ControlNotifyRecord box{GetId(), INPUT_BAR_EVENT_SAFE_BOX, 0, 0};
  popup->AddItem("保 险 箱", &box, 0x000000, 0);
  popup->SetFrameColour(kPopupFrame);
  popup->SetItemBackgrounds(kPopupBackground, kPopupHover, kPopupPressed);
  popup->CenterItemTexts();
  popup->SetItemSeparatorColours(kPopupSeparatorDark, kPopupSeparatorLight);
  popup->SetSeparatorInsets(1);
  popup->AddListener(ORVALIS_EVENT_FOCUS_LOST, GetId(), INPUT_BAR_EVENT_POPUP_LOST, 0, 0);
  const struct {
    int32_t index;
    const char* icon;
  } icons[] = {{kSetDepositItem, "快速设银图标"}, {kSafeBoxItem, "保险箱图标"}};
  for (const auto& it : icons) {
    CPopupMenuItem* item = popup->GetItemAt(it.index);
    const ImageFrameRecord icon = LoadResource(it.icon, 0);
    if (!item || !icon.image) continue;
    item->SetIcon(&icon);
    item->DrawState(0);
  }
}

void CSystemInputBar::ToggleDepositPopup(bool show) {
  if (!popup_) return;
  auto* button = dynamic_cast<CButtonControl*>(FindObjectByName(INPUT_BAR_DEPOSIT_BUTTON));
  // A call with show true is a toggle steered by the button's mark: checked closes, unchecked
  // opens. With show false the popup is only hidden, and this method leaves mark and focus as they
  // are.
  if (!show || (button && button->IsChecked())) {
    if (show && button) {
      button->SetChecked(false);
      SetFocusObject(0);
    }
    popup_->Hide();
    popup_->Invalidate();
    return;
  }
  if (button) button->SetChecked(true);
  SetFocusObject(popup_->GetBody()->GetId());
  // The side bar's rectangle: the host is a view object that keeps its
  // place in its layout rectangle, not in its own position.
  CEngineObject* host = FindObjectByName(INPUT_BAR_HOST);
  double right = host ? host->GetRight() : GetRight();
  double bottom = host ? host->GetBottom() : GetBottom();
  if (auto* view = dynamic_cast<CViewObject*>(host)) {
    RECT r{};
    view->GetViewRect(&r);
    right = r.right;
    bottom = r.bottom;
  }
  // Lifts the popup above the input bar. With right 1000, bottom 700, a picture 60 high and a
  // popup of 120 by 200, the centre is (890, 540), so it ends at 950 and 640.
  bottom -= LoadResource(INPUT_BAR_IMAGE, 0).height;
  popup_->MoveTo(right - kPopupRightInset - popup_->GetWidth() / 2,
                 bottom - popup_->GetHeight() / 2);
  popup_->Show();
  popup_->Invalidate();
}

void CSystemInputBar::RefreshPresetItems() {
  if (!popup_) return;
  for (int32_t i = 0; i < INPUT_BAR_PRESETS; ++i)
    if (CPopupMenuItem* item = popup_->GetItemAt(i))
      item->SetCaption(PresetCaption(presets_[i]).c_str());
  popup_->CenterItemTexts();
  // The rest restyles the six presets for when transfers are not allowed; a missing application
  // counts as that. The two dialog entries are left alone.
  if (app_ && app_->CanTransferSilver()) return;
  for (int32_t i = 0; i < INPUT_BAR_PRESETS; ++i) {
    CPopupMenuItem* item = popup_->GetItemAt(i);
    if (!item) continue;
    item->SetBold(1);
    item->DrawState(0);
    item->ShowPanel(false);
  }
}

// ---- the presets -----------------------------------------------------------------------------

void CSystemInputBar::ReadFixedAmounts() {
  const std::string path = app_ ? app_->GetUserDataPath() : std::string();
  char value[32] = {};
  for (int32_t i = 0; i < INPUT_BAR_PRESETS; ++i) {
    const std::string key = "Fix" + std::to_string(i);
    // Emptied on each pass, so after the loop value tells about the last key alone, and with no
    // path every key reads as blank.
    value[0] = 0;
    if (!path.empty())
      plat::profile_string("FIXDEPOSIT", key.c_str(), "", value, sizeof value, path);
    presets_[i] = ReadDecimalAmount(value);
  }
  // The last key decides: without it the file holds no presets.
  if (value[0] == 0) std::memcpy(presets_, kDefaultPresets, sizeof presets_);
}

// ---- moving silver -------------------------------------------------------------------------

void CSystemInputBar::SetSilverTo(int32_t target) {
  if (!app_) return;
  // The target is the amount to end up with, not the amount to move: from 5000 to 1000 stores
  // 4000, from 300 to 1000 takes 700.
  const int32_t current = CurrentSilver();
  if (current == target) {
    ShowResult(kEqualText);
    return;
  }
  CGameChannel* channel = app_->GetGameChannel();
  std::string err;
  if (target < current) {
    // Subtracted in 64 bits, so the subtraction itself cannot overflow.
    int32_t amount = int32_t(int64_t(current) - target);
    uint32_t code = 0;
    app_->ShowWaitText(DEPOSIT_SAVE_WAIT, 1);
    // Without a channel the save counts as failed. The wait text is taken down before the result
    // is looked at, so both outcomes clear it.
    const int ok = channel ? channel->SaveToSafeBox(err, amount, code) : 0;
    app_->ShowWaitText(DEPOSIT_SAVE_WAIT, 0);
    if (ok) {
      char text[256];
      std::snprintf(text, sizeof text, kSavedText, int32_t(int64_t(current) - target),
                    app_->GetTitle().c_str(), target);
      ShowResult(text);
    } else {
      ShowResult(err.c_str());
    }
  } else {
    ProtectPasswordQuery query;
    query.words[0] = int32_t(app_ ? app_->GetUserId() : 0);
    uint32_t code = 0;
    if (app_) app_->ShowWaitText(DEPOSIT_QUERY_WAIT, 1);
    const int ok = channel ? channel->QuerySafeBoxPassword(err, query.Bytes(), code) : 0;
    if (app_) app_->ShowWaitText(DEPOSIT_QUERY_WAIT, 0);
    // Set before the key pad opens: its done event calls TakeToTarget with amount 0, which falls
    // back on this value.
    keypad_target_ = target;
    // A nonzero result means a password is wanted: the key pad opens and the silver moves only
    // once OnEvent gets INPUT_BAR_EVENT_KEYPAD_DONE. Otherwise the take is tried at once with
    // answer 0, which is also the path without a channel.
    if (ok) {
      OpenKeyPad(true, query.Challenge(), KEYPAD_FOR_INPUT_BAR);
    } else {
      TakeToTarget(target, 0);
    }
  }
  if (safe_box_ && safe_box_->IsVisible()) safe_box_->RefreshAmount();
}

void CSystemInputBar::TakeToTarget(int32_t amount, int32_t answer) {
  if (!app_) return;
  // Read afresh, since the key pad may have been open for a while after SetSilverTo compared the
  // amounts.
  const int32_t current = CurrentSilver();
  // An amount of 0 means none given: then the target kept for the key pad is used, and if that is
  // 0 too, the preset picked last.
  const int32_t target = amount        ? amount
                         : keypad_target_ ? keypad_target_
                                          : presets_[selected_];
  // Ends without a message; past this line there is a shortfall to take.
  if (target <= current) return;
  CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr;
  std::string err;
  const int32_t difference = int32_t(int64_t(target) - current);
  if (app_) app_->ShowWaitText(DEPOSIT_TAKE_WAIT, 1);
  const int ok = channel ? channel->TakeFromSafeBox(err, difference, uint32_t(answer)) : 0;
  if (app_) app_->ShowWaitText(DEPOSIT_TAKE_WAIT, 0);
  if (!ok) {
    ShowResult(err.c_str());
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, kTakenText, difference, app_->GetTitle().c_str(), target);
  ShowResult(text);
}

// ---- the dialogs -----------------------------------------------------------------------------

void CSystemInputBar::OpenSafeBox() {
  CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr;
  SafeBoxInfo info;
  std::string err;
  if (app_) app_->ShowWaitText(kOpenWait, 1);
  // Asked on each opening, before any dialog is made or shown; when it fails, a box made earlier
  // is left as it was.
  const int ok = channel ? channel->QuerySafeBox(err, info.Bytes()) : 0;
  if (app_) app_->ShowWaitText(kOpenWait, 0);
  if (!ok) {
    ShowResult("保险箱打开失败。");
    return;
  }
  if (!safe_box_) {
    auto* dialog = new CSafeBoxDlg;
    AddObject(dialog);
    if (!dialog->IsAttached()) {
      delete dialog;
      return;
    }
    safe_box_ = dialog;
    dialog->SetApp(app_);
    dialog->SetupTemplate(info.Silver());
    // The frame is the dialog's body: it takes the depth once it exists.
    dialog->SetZ(INPUT_BAR_SAFE_BOX_DEPTH);
    dialog->SetDraggable(true);
  }
  // The room's record may have changed since the box was made.
  safe_box_->EnableTransfers();
  // A reused box is brought up to the new answer; its texts are made again only when the amount
  // differs.
  if (safe_box_->GetAmount() != info.Silver()) {
    safe_box_->SetAmount(info.Silver());
    safe_box_->CreateTexts();
  }
  CentreOnView(safe_box_);
  safe_box_->Show();
  safe_box_->Invalidate();
  PlaySound("snd_msg", 1, nullptr);
}

void CSystemInputBar::OpenSetDeposit() {
  if (!set_deposit_) {
    auto* dialog = new CSetDepositDlg;
    AddObject(dialog);
    if (!dialog->IsAttached()) {
      delete dialog;
      return;
    }
    set_deposit_ = dialog;
    dialog->SetApp(app_);
    dialog->SetupTemplate();
    // The frame is the dialog's body: it takes the depth once it exists.
    dialog->SetZ(INPUT_BAR_SET_DEPOSIT_DEPTH);
    dialog->SetDraggable(true);
  }
  // Handed over on each opening, so a reused dialog starts from the presets now held.
  set_deposit_->SetFixedAmounts(presets_);
  CentreOnView(set_deposit_);
  set_deposit_->Show();
  set_deposit_->Invalidate();
}

void CSystemInputBar::OpenKeyPad(bool show, int32_t challenge, int32_t request_code) {
  if (!show) {
    if (key_pad_) key_pad_->HideDialog();
    return;
  }
  if (!key_pad_) {
    auto* pad = new CNumKeyPadDlg;
    AddObject(pad);
    if (!pad->IsAttached()) {
      delete pad;
      return;
    }
    key_pad_ = pad;
    pad->SetApp(app_);
    pad->SetupTemplate(challenge);
    // The frame is the dialog's body: it takes the depth once it exists.
    pad->SetZ(INPUT_BAR_KEYPAD_DEPTH);
    pad->SetDraggable(true);
  }
  // A pad already on screen keeps its challenge, digits and request code; the new request is
  // dropped.
  if (key_pad_->IsVisible()) return;
  // SetupTemplate got the challenge only when the pad was made, so a reused pad needs the new one
  // here.
  key_pad_->SetChallenge(challenge);
  key_pad_->ClearDigits();
  key_pad_->SetRequestCode(request_code);
  CentreOnView(key_pad_);
  key_pad_->Show();
  key_pad_->Invalidate();
}

int32_t CSystemInputBar::OnKeyPadDone() { return key_pad_ ? key_pad_->GetValue() : 0; }

// ---- events ------------------------------------------------------------------------------------

uint32_t CSystemInputBar::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case INPUT_BAR_EVENT_SAFE_BOX:
      OpenSafeBox();
      ToggleDepositPopup(false);
      return 1;
    case INPUT_BAR_EVENT_SET_DEPOSIT:
      OpenSetDeposit();
      ToggleDepositPopup(false);
      return 1;
    case INPUT_BAR_EVENT_PRESET:
      // p1 is unsigned, so this one test also turns away a negative index stored in it.
      if (event->p1 < uintptr_t(INPUT_BAR_PRESETS)) {
        selected_ = int32_t(event->p1);
        SetSilverTo(presets_[selected_]);
      }
      ToggleDepositPopup(false);
      return 1;
    case INPUT_BAR_EVENT_SET_SILVER:
      // p1 is the amount here, not an index; selected_ is not changed.
      SetSilverTo(int32_t(uint32_t(event->p1)));
      return 1;
    case INPUT_BAR_EVENT_KEYPAD_DONE:
      // The 0 makes TakeToTarget use the kept target; the pad's value goes along as the answer.
      TakeToTarget(0, OnKeyPadDone());
      return 1;
    case INPUT_BAR_EVENT_POPUP_LOST: {
      auto* button = dynamic_cast<CButtonControl*>(FindObjectByName(INPUT_BAR_DEPOSIT_BUTTON));
      const auto* mouse = reinterpret_cast<const MouseState*>(event->p2);
      // A press on the button itself leaves the mark set, so a ToggleDepositPopup(true) after it
      // closes the popup instead of opening it again. Without a mouse state the mark stays too.
      if (button && mouse &&
          !(mouse->x >= button->GetLeft() && mouse->x < button->GetRight() &&
            mouse->y >= button->GetTop() && mouse->y < button->GetBottom()))
        button->SetChecked(false);
      return 1;
    }
    default:
      return CPanelObject::OnEvent(event);
  }
}
