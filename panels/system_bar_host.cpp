// The bar host's making of the bars, their column, the bar buttons and the
// event router.  The chat and table lines are in system_bar_host_lines.cpp.
#include "panels/system_bar_host.h"

#include <algorithm>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"
#include "engine/widgets/control_notify_record.h"
#include "engine/widgets/tool_tip.h"
#include "net/game_channel.h"
#include "panels/advert_bar.h"
#include "panels/deposit_dlg.h"
#include "panels/system_chat_box.h"
#include "panels/system_input_bar.h"
#include "panels/system_match_list_bar.h"
#include "panels/system_operate_bar.h"
#include "panels/user_list_bar.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"

namespace {

// These three name pictures for LoadResource, while kUserListName below is an object name for
// FindBar; the two kinds of name are not interchangeable.
constexpr const char* kStripPicture = "bit_SystemBar";
constexpr const char* kUserListPicture = "SystemUserListBar";
constexpr const char* kUserRowPicture = "UserListBlock";
constexpr const char* kUserListName = "UserListBar";
// The bar buttons stand over the input bar's picture.
constexpr double kButtonDepth = 0.3;

// The ten quick phrases, in their order in the list.
constexpr const char* kQuickPhrases[] = {
    "快点吧，我等到花儿也谢了!", "我是菜鸟，大侠手下留情!", "小意思，这些赏你的。",
    "晕，打错牌啦!",             "不要走，再战三百回合!",   "555~~~你们都欺负我!",
    "这牌打的也太给力了吧!",     "神马都是浮云，打好牌才是关键。",
    "真不好意思，我要离开一会。", "下次再玩，我要走了。"};

// The user list's columns: kind, width, caption; silver rooms show the
// silver and the wealth first.
struct UserListColumnSpec {
  // ApplyRoomRecord compares columns by kind alone, so a change made here only to a width or
  // caption does not rebuild a list already on screen.
  int32_t kind, width;
  const char* caption;
};
// Silver rooms get six columns and the others five, so a room that changes between the two already
// differs in column count.
std::vector<UserListColumnSpec> UserListColumnsFor(bool silver) {
  if (silver)
    return {{0, 138, "用户名"}, {2, 60, "银子"},   {1, 60, "积分"},
            {4, 80, "财富等级"}, {3, 80, "级别"}, {5, 80, "旁观对象"}};
  return {{0, 138, "用户名"}, {1, 60, "积分"}, {3, 80, "级别"}, {2, 60, "银子"},
          {5, 80, "旁观对象"}};
}

// A bar button's tip stands over the button, where the menu or picker the
// button opens has its last row: it does not show while its button is held
// down (what it opened is up).
class CBarButtonTip : public CToolTip {
 public:
  // Answering 1 without calling CToolTip swallows the show request; every other event still
  // reaches the base class.
  uint32_t OnEvent(EngineEvent* event) override {
    if (event && event->id == ORVALIS_EVENT_SHOW) {
      // The event's p1 is taken as an object id. An id that finds nothing, or something that is
      // not a button, gives null here, and the tip then shows as usual.
      auto* button = dynamic_cast<CButtonControl*>(FindObjectById(uint32_t(event->p1)));
      if (button && button->IsChecked()) return 1;
    }
    return CToolTip::OnEvent(event);
  }
};

}  // namespace

CSystemBarHost::CSystemBarHost(CGameAppBase* app) : app_(app) {}

// The raw pointers app_ and strip_ are not deleted here.
CSystemBarHost::~CSystemBarHost() = default;

CEngineObject* CSystemBarHost::FindBar(const char* name) { return FindObjectByName(name); }

int32_t CSystemBarHost::Setting(int32_t key) { return GetIntSetting(key); }

// Only frame 0 is measured. A missing picture counts as height 0, so its bar takes no room in the
// column sums.
int32_t CSystemBarHost::FrameHeight(const char* picture) {
  const ImageFrameRecord frame = LoadResource(picture, 0);
  return frame.image ? frame.height : 0;
}

// Without an app there are 0 chairs: the advert bar then falls back to its least of four rows and
// the user list to a single row.
int32_t CSystemBarHost::ChairCount() { return app_ ? int32_t(app_->GetPlayerCount()) : 0; }

bool CSystemBarHost::SeatedInRandomRoom() {
  return app_ && app_->IsRandomTableRoom() && !app_->IsSelfLooker();
}

// All the conditions must hold at once, and each can change with the room or the seat, so
// ApplySafeBoxButton asks again on every call instead of keeping the answer.
bool CSystemBarHost::SafeBoxAllowed() {
  return app_ && !app_->IsSelfLooker() && !app_->IsReplayMode() && app_->IsSilverRoom() &&
         (app_->GetRoomOptions() & SYSTEMBAR_SAFE_BOX_OPTION) != 0;
}

// ---- making ----------------------------------------------------------------------

void CSystemBarHost::Build() {
  SetName(kSystemBarHostName);
  // Match mode swaps the advert bar and user list for the match bar, and strip_ then stays null.
  // Nothing is placed here: positions come from LayoutBars. Each bar is guarded by a look-up of
  // its name and the strip by its pointer, so a second Build does not double what is there.
  if (app_ && app_->IsMatchMode()) {
    CreateMatchListBar();
  } else {
    if (!strip_) strip_ = CreateCanvas(SYSTEMBAR_STRIP_SIZE, SYSTEMBAR_STRIP_SIZE,
                                       SYSTEMBAR_STRIP_COLOUR);
    // The key is the same colour the canvas was filled with, so parts of the strip that no picture
    // covers stay see-through.
    if (strip_) strip_->SetColourKey(SYSTEMBAR_STRIP_COLOUR);
    CreateAdvertBar();
    CreateUserListBar();
  }
  CreateChatBar();
  CreateInputBar();
}

// Attachment is tested after AddObject because that is where a refusal shows. After false the
// pointer is dead, so callers must return at once without touching it.
bool CSystemBarHost::AddBar(CEngineObject* bar) {
  AddObject(bar);
  if (bar->IsAttached()) return true;
  delete bar;
  return false;
}

// The depth set here is the base for the bar buttons: with the host at 5 the bar stands at 15 and
// its buttons at 15.3. Adopt must therefore run before AddBarButton reads the input bar's depth.
void CSystemBarHost::Adopt(CEngineObject* bar) {
  bar->SetZ(GetZ() + SYSTEMBAR_BAR_DEPTH);
  bar->Show();
}

void CSystemBarHost::CreateAdvertBar() {
  if (FindBar(kAdvertBarName)) return;
  auto* bar = new CAdvertBar(app_);
  if (!AddBar(bar)) return;
  Adopt(bar);
  bar->Create();
}

void CSystemBarHost::CreateUserListBar() {
  if (FindBar(kUserListName)) return;
  auto* bar = new CUserListBar;
  // Set before AddBar, so whatever the bar does while it is being added already has the app.
  bar->SetApp(app_);
  if (!AddBar(bar)) return;
  // The columns go in before Create. Changing them later on a live bar also needs LoadHeader, as
  // ApplyRoomRecord does.
  AddUserListColumns(bar);
  Adopt(bar);
  bar->Create();
}

void CSystemBarHost::AddUserListColumns(CUserListBar* bar) {
  // This only appends, so a list that already has columns must be cleared first.
  for (const UserListColumnSpec& c : UserListColumnsFor(app_ && app_->IsSilverRoom()))
    bar->AddColumn(c.kind, c.width, c.caption, 0, 0, 0);
}

void CSystemBarHost::CreateMatchListBar() {
  if (FindBar(kMatchListBarName)) return;
  auto* bar = new CSystemMatchListBar(app_);
  if (!AddBar(bar)) return;
  Adopt(bar);
}

void CSystemBarHost::CreateChatBar() {
  if (FindBar(kChatBarName)) return;
  auto* bar = new CSystemChatBox;
  bar->SetApp(app_);
  if (!AddBar(bar)) return;
  Adopt(bar);
}

void CSystemBarHost::CreateInputBar() {
  // The early return also skips the buttons and phrases below, so they are added once for each
  // input bar made.
  if (FindBar(INPUT_BAR_NAME)) return;
  auto* bar = new CSystemInputBar;
  bar->SetApp(app_);
  if (!AddBar(bar)) return;
  Adopt(bar);
  // The bar must already be attached at this point: AddBarButton finds it by name and quietly does
  // nothing without it. Only buttons that are looked up by name later are given one.
  AddBarButton("btnFace", SYSTEMBAR_EVENT_EMOTICON, kEmoticonButtonName, " 表情 ");
  AddBarButton("tv清屏按钮", SYSTEMBAR_EVENT_CLEAR, nullptr, "清除聊天");
  AddBarButton("tv截屏按钮", SYSTEMBAR_EVENT_SCREENSHOT, nullptr, " 截图 ");
  AddBarButton("tv投诉按钮", SYSTEMBAR_EVENT_ADVICE, nullptr, " 投诉 ");
  ApplySafeBoxButton();
  FillQuickPhrases();
}

// ---- the room's record --------------------------------------------------------------

void CSystemBarHost::ApplyRoomRecord() {
  // This runs on every room change, so each step first checks whether anything differs.
  ApplySafeBoxButton();
  if (auto* users = dynamic_cast<CUserListBar*>(FindBar(kUserListName))) {
    const std::vector<UserListColumnSpec> wanted =
        UserListColumnsFor(app_ && app_->IsSilverRoom());
    const std::vector<UserListColumn>& have = users->GetColumns();
    // The sizes are compared first, which keeps wanted[i] within range in the loop. The answer is
    // settled before ClearColumns, since `have` may refer to the bar's own list.
    bool same = have.size() == wanted.size();
    for (size_t i = 0; same && i < have.size(); ++i) same = have[i].kind == wanted[i].kind;
    if (!same) {
      users->ClearColumns();
      AddUserListColumns(users);
      users->LoadHeader();
    }
  }
  // The user list's height follows the room (random tables) and the seat.
  RECT r{};
  GetViewRect(&r);
  // An empty view rectangle means there is no size to lay out in yet; OnViewResized runs the
  // layout when one comes.
  if (r.right > r.left && r.bottom > r.top) LayoutBars();
}

void CSystemBarHost::ApplySafeBoxButton() {
  auto* bar = dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME));
  if (!bar) return;
  // The button is in one of three states: never made, made but taken out of the bar and hidden, or
  // in the bar. It is kept when the room stops allowing it, so a later return shows the same
  // button instead of making a second with the same name.
  CEngineObject* button = FindObjectByName(INPUT_BAR_DEPOSIT_BUTTON);
  if (SafeBoxAllowed()) {
    if (!button) {
      AddBarButton("tv保险箱按钮", SYSTEMBAR_EVENT_SAFE_BOX, INPUT_BAR_DEPOSIT_BUTTON, " 保险箱 ");
    } else if (!bar->HasBarButton(button)) {
      button->Show();
      bar->AddBarButton(button);
    }
    // Reached in all three states, so the menu's amounts are read again even when the button was
    // already in place.
    ShowDepositPopup();
    return;
  }
  // Nothing to undo when the button was never made or is already out of the bar, so repeated calls
  // in a room without the safe box end here.
  if (!button || !bar->HasBarButton(button)) return;
  // The room no longer allows it: the button and its menu go.
  bar->ToggleDepositPopup(false);
  // Unchecked along with closing the menu: CBarButtonTip withholds the tip of a checked button, so
  // one left checked would come back without its tip.
  if (auto* toggle = dynamic_cast<CButtonControl*>(button)) toggle->SetChecked(false);
  bar->RemoveBarButton(button);
  button->Hide();
  button->Invalidate();
}

void CSystemBarHost::AddBarButton(const char* picture, uint32_t event_id, const char* name,
                                  const char* tooltip) {
  auto* bar = dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME));
  if (!bar) return;
  auto* button = new CButtonControl;
  AddObject(button);
  // A refused button is deleted before anything refers to it; neither the tip list nor the input
  // bar has seen it yet.
  if (!button->IsAttached()) {
    delete button;
    return;
  }
  const ImageFrameRecord frames = LoadResource(picture, 0);
  // The record carries the host's id and the event id, which is how a press comes back to OnEvent
  // as one of its button cases.
  const ControlNotifyRecord notify{GetId(), event_id, 0, 0};
  button->Create(&frames, &notify, 0, 0);
  if (name) button->SetName(name);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  button->SetZ(bar->GetZ() + kButtonDepth);
  button->Show();
  button->Invalidate();
  auto* tip = new CBarButtonTip;
  AddObject(tip);
  if (tip->IsAttached()) {
    tip->Attach(button, tooltip, SYSTEMBAR_TOOLTIP_WIDTH);
    // Ids are kept instead of pointers, so a button or tip that has since gone is found as null by
    // FindObjectById instead of being a dangling pointer.
    button_tips_.emplace_back(button->GetId(), tip->GetId());
  } else {
    // Losing the tip does not lose the button, which still joins the bar below.
    delete tip;
  }
  // This is the input bar's own method of the same name; HasBarButton and RemoveBarButton in
  // ApplySafeBoxButton refer to what is registered here.
  bar->AddBarButton(button);
}

void CSystemBarHost::ShowDepositPopup() {
  auto* bar = dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME));
  if (!bar) return;
  // The amounts are read before the menu is made, so its items can be built from current values.
  bar->ReadFixedAmounts();
  bar->CreateDepositPopup(SYSTEMBAR_DEPOSIT_ITEM_WIDTH, SYSTEMBAR_DEPOSIT_ITEM_HEIGHT);
}

void CSystemBarHost::FillQuickPhrases() {
  auto* bar = dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME));
  if (!bar) return;
  for (const char* phrase : kQuickPhrases) bar->AddQuickPhrase(phrase);
}

// ---- heights ----------------------------------------------------------------------

int32_t CSystemBarHost::GetOperateBarHeight() {
  // Zero without an operate bar, and CreateOperateBar makes none in this class, so the bars below
  // then start where it would have stood.
  return FindBar(kOperateBarName) ? FrameHeight(kOperateBarPicture) : 0;
}

int32_t CSystemBarHost::GetAdvertBarHeight() {
  // At least four rows are reserved: two chairs with a row setting of 20 still take 80, while six
  // chairs take 120. The tab row, header, one pixel and scroll bar are added to that.
  return std::max(ChairCount(), 4) * Setting(kLayoutListRow) + Setting(kLayoutTabRow) +
         Setting(kLayoutListHeader) + 1 + Setting(kLayoutScrollThickness);
}

int32_t CSystemBarHost::GetMatchListBarHeight() { return FrameHeight(kMatchListBarPicture); }

int32_t CSystemBarHost::GetUserRowHeight() { return FrameHeight(kUserRowPicture); }

int32_t CSystemBarHost::GetUserListBarHeight() {
  // A player seated in a random-table room gets two rows; otherwise it is one per chair plus one,
  // so four chairs give five.
  const int32_t rows = SeatedInRandomRoom() ? 2 : ChairCount() + 1;
  const int32_t fixed = FrameHeight(kUserListPicture) + Setting(kLayoutScrollThickness);
  // A missing row picture gives 0, and the test below then skips the division by this value.
  const int32_t row = GetUserRowHeight();
  int32_t shown = rows;
  // A side bar too low for the list's rows and the chat's least height: the
  // list shows fewer rows (it scrolls), down to one.
  if (row > 0 && rows > 1 && FindBar(kChatBarName) && !(app_ && app_->IsMatchMode())) {
    RECT r{};
    GetViewRect(&r);
    // The subtractions mirror GetChatBoxHeight, with the chat's least height and the list's fixed
    // parts taken off as well; what is left is the space for rows. A height term changed in one
    // place must be changed in the other, or the chat loses its guaranteed minimum.
    const int64_t room = int64_t(r.bottom) - r.top - GetAdvertBarHeight() - GetOperateBarHeight() -
                         GetInputBarHeight() - 1 - CHATBAR_MIN_HEIGHT - fixed;
    // With five rows of 20 and a room of 70, 70 is under 100, so 70 / 20 gives three rows. A room
    // of -45 gives -2, which is raised to one row.
    if (room < int64_t(rows) * row) shown = int32_t(std::max<int64_t>(1, room / row));
  }
  return fixed + shown * row;
}

int32_t CSystemBarHost::GetInputBarHeight() { return FrameHeight(INPUT_BAR_IMAGE); }

int32_t CSystemBarHost::GetChatBoxHeight() {
  // The chat takes whatever the other bars leave. The result can be zero or negative in a low
  // window, and LayoutBars hides the chat in that case.
  RECT r{};
  GetViewRect(&r);
  const int32_t H = r.bottom - r.top;
  if (app_ && app_->IsMatchMode())
    return H - GetOperateBarHeight() - GetMatchListBarHeight() - GetInputBarHeight();
  return H - GetAdvertBarHeight() - GetOperateBarHeight() - GetUserListBarHeight() -
         GetInputBarHeight() - 1;
}

// ---- the column --------------------------------------------------------------------

void CSystemBarHost::LayoutBars() {
  // Heights are worked out anew on each call and bars that do not exist are skipped, so one
  // routine serves both match mode and ordinary tables. MoveTo is given the bar's centre, hence cx
  // and the half heights.
  RECT r{};
  GetViewRect(&r);
  const int32_t L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
  const int32_t cx = L + W / 2;
  const int32_t operate = GetOperateBarHeight();
  const int32_t advert = GetAdvertBarHeight();
  // A y made from a bar's height after its resize is rounded toward zero.
  auto half = [](CEngineObject* bar) { return int32_t(bar->GetHeight()) / 2; };

  if (auto* bar = dynamic_cast<CSystemOperateBar*>(FindBar(kOperateBarName))) {
    bar->Resize(W, operate);
    bar->MoveTo(cx, T + half(bar));
    bar->Invalidate();
    bar->Layout();
  }
  if (auto* bar = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName))) {
    // Two pixels narrower than the column on the same centre: at a width of 200 the bar takes 198
    // and leaves one pixel of the strip on each side.
    bar->Resize(W - 2, advert);
    bar->MoveTo(cx, T + half(bar));
    bar->Invalidate();
    bar->Layout();
  }
  if (auto* bar = dynamic_cast<CSystemMatchListBar*>(FindBar(kMatchListBarName))) {
    bar->Resize(W, GetMatchListBarHeight());
    bar->MoveTo(cx, T + half(bar) + operate);
    bar->Show();
    bar->Invalidate();
    bar->Layout();
  }
  if (auto* bar = dynamic_cast<CUserListBar*>(FindBar(kUserListName))) {
    // Kept in a local because the strip's height below must be built from the same value as the
    // bar's.
    const int32_t users = GetUserListBarHeight();
    bar->Resize(W - 2, users);
    // With an advert bar of 150, no operate bar and a list of 120, the centre is T + 210, so the
    // list covers T + 150 to T + 270.
    bar->MoveTo(cx, T + half(bar) + advert + operate);
    bar->Show();
    bar->Invalidate();
    bar->LayoutRows();
    // There is no strip when its canvas could not be made, and LayoutStrip does not test for that
    // itself.
    if (strip_) LayoutStrip(cx, T + operate, advert + 2 + users, W);
  }
  if (auto* bar = dynamic_cast<CSystemChatBox*>(FindBar(kChatBarName))) {
    const int32_t chat = GetChatBoxHeight();
    // Hidden instead of being given an empty size; the next layout with enough room shows it
    // again.
    if (chat < 1) {
      bar->Hide();
    } else {
      bar->Resize(W, chat);
      // Placed from the bottom up, so its lower edge meets the input bar: with H 600, input 50 and
      // chat 100 the centre is T + 500. The x is rounded up where cx is rounded down, so a width
      // of 201 gives L + 101 and not L + 100.
      bar->MoveTo(L + (W + 1) / 2, T + H - GetInputBarHeight() - half(bar));
      bar->Show();
      bar->Invalidate();
      bar->LayoutDisplay();
    }
  }
  if (auto* bar = dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME))) {
    const int32_t input = GetInputBarHeight();
    // The bar sizes its own picture (its geometry is its body's).
    bar->SetSize(W + 1, input);
    bar->MoveTo(cx, T + H - half(bar));
    bar->Invalidate();
    bar->Layout();
  }
}

// The strip: frame 2 of its picture at the top, frame 0 at the bottom, frame
// 1 stretched between them.
void CSystemBarHost::LayoutStrip(double cx, double top, int32_t height, int32_t width) {
  // The parameters run height then width, while SizeCanvas below takes width first; swapping them
  // would compile without complaint.
  if (width <= 0 || height <= 0) {
    strip_->Hide();
    return;
  }
  SizeCanvas(this, strip_, width, height);
  // The canvas is reused from one layout to the next, so the old picture is wiped before the parts
  // are drawn.
  strip_->Clear();
  const ImageFrameRecord head = LoadResource(kStripPicture, 2);
  const ImageFrameRecord middle = LoadResource(kStripPicture, 1);
  const ImageFrameRecord foot = LoadResource(kStripPicture, 0);
  // The head has first claim on the height and the foot takes what remains. With height 50, a head
  // of 30 and a foot of 40, the foot is squeezed to 20 and the middle is left out. A missing head
  // or foot counts as 0, and the middle stretches over its place.
  const int32_t h_head = head.image ? std::min(head.height, height) : 0;
  const int32_t h_foot = foot.image ? std::min(foot.height, height - h_head) : 0;
  if (head.image) strip_->DrawImage(&head, 0, 0, width, h_head, 0.0, 1.0);
  if (middle.image && height - h_head - h_foot > 0)
    strip_->DrawImage(&middle, 0, h_head, width, height - h_head - h_foot, 0.0, 1.0);
  if (foot.image && h_foot > 0)
    strip_->DrawImage(&foot, 0, height - h_foot, width, h_foot, 0.0, 1.0);
  // At the host's own depth the strip lies behind the bars, which Adopt lifts above it.
  strip_->SetZ(GetZ());
  strip_->MoveTo(cx, top + height / 2);
  strip_->Show();
  strip_->Invalidate();
}

// ---- the router --------------------------------------------------------------------

uint32_t CSystemBarHost::OnEvent(EngineEvent* event) {
  // Null, unknown ids and handled events are all answered with 1, and nothing is passed on to
  // CViewObject.
  if (!event) return 1;
  // The meaning of p1 and p2 depends wholly on the event id. The casts below check nothing, so a
  // sender must pair each id with the kind of data its case expects.
  const uintptr_t p1 = event->p1, p2 = event->p2;
  auto text = [](uintptr_t p) { return reinterpret_cast<const char*>(p); };
  auto bytes = [](uintptr_t p) { return reinterpret_cast<const uint8_t*>(p); };
  // Bars are looked up by name when an event needs one.
  auto input = [this] { return dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME)); };
  auto match = [this] { return dynamic_cast<CSystemMatchListBar*>(FindBar(kMatchListBarName)); };
  switch (event->id) {
    case SYSTEMBAR_EVENT_CLEAR: OnClearButton(); break;
    case SYSTEMBAR_EVENT_EMOTICON: OnEmoticonButton(); break;
    case SYSTEMBAR_EVENT_SCREENSHOT: CaptureScreen(); break;
    case SYSTEMBAR_EVENT_ADVICE: OpenAdvicePage(); break;
    case SYSTEMBAR_EVENT_SAFE_BOX: OnSafeBoxButton(); break;
    case SYSTEMBAR_EVENT_PLAYER_INFO:
      // The request is dropped when there is no app or no channel.
      if (CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr)
        channel->Request201230(uint32_t(p1));
      break;
    case SYSTEMBAR_EVENT_USER_ENTER: OnUserEnter(reinterpret_cast<uint8_t*>(p1)); break;
    case SYSTEMBAR_EVENT_LOOKER_ENTER: OnLookerEnter(reinterpret_cast<uint8_t*>(p1)); break;
    case SYSTEMBAR_EVENT_USER_LEAVE: OnUserLeave(reinterpret_cast<uint8_t*>(p1)); break;
    case SYSTEMBAR_EVENT_LOOKER_LEAVE: OnLookerLeave(reinterpret_cast<uint8_t*>(p1)); break;
    case SYSTEMBAR_EVENT_RANDOM_TABLE: OnRandomTable(); break;
    case SYSTEMBAR_EVENT_REFRESH_USERS:
      if (auto* list = dynamic_cast<CUserListBar*>(FindBar(kUserListName))) list->Refresh();
      break;
    case SYSTEMBAR_EVENT_TABLE_CHANGED: OnTableChanged(); break;
    case SYSTEMBAR_EVENT_DEPOSIT: OnDepositBroadcast(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_MATCH_ROWS:
      if (auto* bar = match()) bar->RefreshRows();
      break;
    case SYSTEMBAR_EVENT_MATCH_START:
      if (auto* bar = match()) bar->StartTimer();
      break;
    case SYSTEMBAR_EVENT_MATCH_STOP:
      if (auto* bar = match()) bar->StopTimer();
      break;
    case SYSTEMBAR_EVENT_SIGN_UP_COUNT:
      if (auto* bar = match()) bar->ShowSignUpCount(int32_t(p1));
      break;
    // The text is not freed in this case, unlike the advert address and the text to send, which
    // are handed over with their events.
    case SYSTEMBAR_EVENT_SYSTEM_TEXT: AppendToChat(text(p1)); break;
    case SYSTEMBAR_EVENT_USER_MESSAGE: ShowUserMessage(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_CHAT_NOTICE: ShowChatNotice(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_ADVERT_URL:
      if (auto* advert = dynamic_cast<CAdvertBar*>(FindBar(kAdvertBarName)); advert && p1)
        advert->NavigateUrl(text(p1));
      // Handed over with the event: freed here, with or without the bar.
      if (p1) FreeEventText(p1);
      break;
    case SYSTEMBAR_EVENT_MEMBER_SKILL: ShowMemberSkill(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_LOTTERY_STATE: ShowLotteryState(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_LOTTERY_PROGRESS: ShowLotteryProgress(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_LOTTERY_RESULT: ShowLotteryResult(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_LOTTERY_BROADCAST: ShowLotteryBroadcast(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_NOTICE: ShowNotice(bytes(p1), uint32_t(p2)); break;
    case SYSTEMBAR_EVENT_NOTIFY_TEXT: ShowNotifyText(text(p1)); break;
    // The two face events share one handler and differ only in the last argument, which is true
    // when the code is meant for the field.
    case SYSTEMBAR_EVENT_PICK_FACE: InsertEmoticon(text(p1), p2, false); break;
    case SYSTEMBAR_EVENT_PICK_FACE_TO_FIELD: InsertEmoticon(text(p1), p2, true); break;
    case SYSTEMBAR_EVENT_SUBMIT:
      if (auto* bar = input()) bar->SubmitInput();
      break;
    case SYSTEMBAR_EVENT_SEND_TEXT:
      // The text is released right after the call, so SendChatText must not keep the pointer.
      if (p1) {
        SendChatText(text(p1));
        FreeEventText(p1);
      }
      break;
    case SYSTEMBAR_EVENT_PHRASES:
      if (auto* bar = input()) bar->ToggleQuickPhrases();
      break;
    case SYSTEMBAR_EVENT_PHRASE:
      // The phrase is not freed here, unlike the text of SYSTEMBAR_EVENT_SEND_TEXT. The list that
      // sent it comes in p2 and is closed after the send; a null p2 skips that.
      SendChatText(text(p1));
      if (auto* list = reinterpret_cast<CEngineObject*>(p2)) {
        list->Hide();
        list->Invalidate();
      }
      break;
    case SYSTEMBAR_EVENT_CLEAR_CHAT:
      if (CSystemChatBox* chat = ChatBar()) chat->Clear();
      break;
    default: break;
  }
  return 1;
}

CSystemChatBox* CSystemBarHost::ChatBar() {
  // Null when the chat bar is absent or the object of that name is of another type, so callers
  // test the result.
  return dynamic_cast<CSystemChatBox*>(FindBar(kChatBarName));
}

// ---- bar buttons and the match list --------------------------------------------

void CSystemBarHost::OnClearButton() {
  if (CSystemChatBox* chat = ChatBar()) chat->Clear();
}

void CSystemBarHost::OnEmoticonButton() {
  if (CSystemChatBox* chat = ChatBar()) chat->ShowEmoticonBoard();
  // Called after the board is opened, because only tips of buttons that are checked at this moment
  // are hidden.
  HideTipsOfHeldButtons();
}

void CSystemBarHost::OnSafeBoxButton() {
  auto* bar = dynamic_cast<CSystemInputBar*>(FindBar(INPUT_BAR_NAME));
  if (!bar) return;
  // True lets the press open or close the menu, whereas ApplySafeBoxButton passes false to put it
  // away. The amounts are then read before the items are refreshed, so the items do not show old
  // values.
  bar->ToggleDepositPopup(true);
  bar->ReadFixedAmounts();
  bar->RefreshPresetItems();
  HideTipsOfHeldButtons();
}

CToolTip* CSystemBarHost::GetBarButtonTip(CEngineObject* button) {
  // A plain search is enough for a handful of buttons. A null button matches no entry and gives
  // null.
  for (const auto& [button_id, tip_id] : button_tips_)
    if (button && button_id == button->GetId())
      return dynamic_cast<CToolTip*>(FindObjectById(tip_id));
  return nullptr;
}

void CSystemBarHost::HideTipsOfHeldButtons() {
  // The pointer rests on the button just clicked: its tip, up since the
  // pointer came, would stand over what the button opened.
  for (const auto& [button_id, tip_id] : button_tips_) {
    // Either object may be gone by now, so both look-ups are tested. This covers tips already
    // showing; CBarButtonTip keeps new ones from appearing while the button is held.
    auto* button = dynamic_cast<CButtonControl*>(FindObjectById(button_id));
    auto* tip = dynamic_cast<CToolTip*>(FindObjectById(tip_id));
    if (button && tip && button->IsChecked() && tip->IsVisible()) tip->Hide();
  }
}

void CSystemBarHost::RefreshMatchList() {
  // Outside match mode Build makes no match bar, so the call then does nothing.
  if (auto* bar = dynamic_cast<CSystemMatchListBar*>(FindBar(kMatchListBarName)))
    bar->RestartTimer();
}
