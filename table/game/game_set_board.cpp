/*
 * Builds a settings panel whose four check boxes mirror four words of the application's settings,
 * and carries the player's choices back. Create makes the picture, rows and buttons once and
 * leaves the board hidden; label clicks and button presses return to OnEvent as events addressed
 * to the board's own id. A label click only turns its box, so the settings stay as they were until
 * OK runs Apply, which copies the boxes over; the save and a fresh layout of the hands follow.
 * Cancel goes the other way and refills the boxes from the settings. StoredStates and Apply must
 * invert the sound word alike, or a box would come back reversed.
 */
#include "table/game/game_set_board.h"

#include "engine/core/canvas_object.h"
#include "engine/core/engine_event.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/check_box_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/game/game_app.h"

namespace {

constexpr uint32_t kLink = 0x1BC0EB;
constexpr int32_t kLabelWidth = 170;
// The labels are 170 wide; 12 pixels of height would cut a 12-point line
// drawn 4 pixels down in half, so they take 20, which centres the text on
// its box.
constexpr int32_t kLabelHeight = 20;
constexpr int32_t kRowLeft = 45;
constexpr int32_t kRowTop = 56;
constexpr int32_t kRowStep = 23;

// The rows as shown, top down.
struct Row {
  // A pointer to member lets Create's loop store each new box in its named field, so the order on
  // screen need not follow the order of the fields.
  CCheckBoxControl* CGameSetBoard::*box;
  const char* label;
  uint32_t event;
};
// Create indexes this table, its initial states and Labels with the same i. Moving a row here
// without moving its entry in the initial states would open a box with another setting's value.
constexpr Row kRows[] = {
    {&CGameSetBoard::MusicBox, "打开背景音乐", kSetBoardMusic},
    {&CGameSetBoard::SoundEffectBox, "打开游戏音效", kSetBoardSoundEffect},
    {&CGameSetBoard::PassKnockBox, "屏蔽放弃敲桌声", kSetBoardPassKnock},
    {&CGameSetBoard::LookRequestBox, "不接受看牌请求", kSetBoardLookRequests},
};

// The stored settings as box states.  "SoundEffect" set means silence, so
// the "打开游戏音效" box shows checked exactly when it is 0.
struct BoxStates {
  int32_t music, sound, knock, look;
};
// Without an application the result is 0, 1, 0, 0, the same as settings that are all zero would
// give.
BoxStates StoredStates() {
  CGameApp* app = GetGameApp();
  if (!app) return {0, 1, 0, 0};
  const auto& s = app->settings;
  // The comparisons fold each stored word to 0 or 1: a Music of 5 gives 1, a SoundEffect of 1
  // gives 0.
  return {s.Music != 0, s.SoundEffect == 0, s.RejectPassSound != 0, s.RejectKanPaiAsk != 0};
}

}  // namespace

CGameSetBoard::~CGameSetBoard() = default;

void CGameSetBoard::Create() {
  const ImageFrameRecord picture = LoadResource("bit_gamesetboard", 0);
  // If the picture cannot be made, the box members stay null; Flip, ResetBoxes and Apply all
  // accept that.
  if (!(Body = CreateImage(&picture))) return;
  SetBody(Body, kLink);
  Body->SetTopmost();
  Body->SetDraggable(true);
  const double depth = kSetBoardDepth;
  Body->SetZ(depth);

  const ImageFrameRecord box_picture = LoadResource("复选框", 0);
  const BoxStates states = StoredStates();
  const int32_t initial[] = {states.music, states.sound, states.knock, states.look};
  const int32_t x = int32_t(Body->GetLeft() + kRowLeft);
  int32_t y = int32_t(Body->GetTop() + kRowTop);
  // The loop header advances y, so a row whose label fails still takes its place. Measured from
  // the board's top, the rows stand at 56, 79, 102 and 125.
  for (int i = 0; i < 4; ++i, y += kRowStep) {
    auto* box = new CCheckBoxControl;
    AddObject(box);
    box->Create(&box_picture, initial[i]);
    box->MoveTo(x, y);
    box->SetZ(depth + 0.01);
    this->*kRows[i].box = box;
    Body->AddChild(box, kLink);
    CCanvasObject* label = CreateCanvas(kLabelWidth, kLabelHeight, 0xFF00FF);
    if (!label) continue;
    label->SetTextColour(0, 1.0);
    label->SetFont(12, 400, "宋体");
    label->DrawText(20, 4, kRows[i].label);
    label->MoveTo(Body->GetX(), y);
    label->SetZ(depth + 0.01);
    // A canvas is no button by itself: the listener turns a left press on the text into the row's
    // event, which OnEvent answers by flipping the box.
    label->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, GetId(), kRows[i].event, 0, 0);
    Body->AddChild(label, kLink);
    Labels[i] = label;
  }

  const struct {
    CButtonControl* CGameSetBoard::*button;
    const char* picture;
    uint32_t event;
    int32_t dx;
  } buttons[] = {{&CGameSetBoard::OkButton, "btn_gameset_ok", kSetBoardOk, 84},
                 {&CGameSetBoard::CancelButton, "btn_gameset_cancel", kSetBoardCancel, 163}};
  for (const auto& b : buttons) {
    auto* button = new CButtonControl;
    AddObject(button);
    const ImageFrameRecord frame = LoadResource(b.picture, 0);
    const EngineEvent notify{GetId(), b.event, 0, 0};
    button->Create(&frame, &notify, 0, 4);
    button->SetSound(1, "SndTouchButton");
    button->SetSound(2, "SndHitButton");
    button->MoveTo(Body->GetLeft() + b.dx, Body->GetTop() + 173);
    button->SetZ(depth + 0.1);
    Body->AddChild(button, kLink);
    this->*b.button = button;
  }
  Body->SetZ(depth);
  Hide();
}

void CGameSetBoard::Flip(CCheckBoxControl* box) {
  if (box) box->SetCheck(box->GetCheck() ? 0 : 1);
}

void CGameSetBoard::Close() {
  Hide();
  Invalidate();
}

// The boxes keep their state while the board is hidden, so a flip the player cancelled would show
// again at the next opening, and a later OK would store it.
void CGameSetBoard::ResetBoxes() {
  const BoxStates states = StoredStates();
  if (MusicBox) MusicBox->SetCheck(states.music);
  if (SoundEffectBox) SoundEffectBox->SetCheck(states.sound);
  if (PassKnockBox) PassKnockBox->SetCheck(states.knock);
  if (LookRequestBox) LookRequestBox->SetCheck(states.look);
}

void CGameSetBoard::Apply() {
  CGameApp* app = GetGameApp();
  if (!app) return;
  // A missing box counts as unchecked: Music and both refusals become 0, while SoundEffect becomes
  // 1, which is silence.
  auto checked = [](CCheckBoxControl* box) { return box && box->GetCheck() ? 1 : 0; };
  auto& s = app->settings;
  s.SoundEffect = checked(SoundEffectBox) ? 0 : 1;
  s.Music = checked(MusicBox);
  s.RejectKanPaiAsk = checked(LookRequestBox);
  s.RejectPassSound = checked(PassKnockBox);
  // These three have no box on the board, so each OK overwrites whatever they held.
  s.LikeReMaind = 0;
  s.UnLikeTip = 0;
  s.ShowRestCard = 1;
  // Called directly and last, so the view handles the switch with all the new settings already in
  // place, before Apply returns.
  if (CEngineObject* view = FindObjectByName(kGameViewName)) {
    EngineEvent changed{view->GetId(), kViewEventSoundSwitch, 0, 0};
    view->OnEvent(&changed);
  }
}

uint32_t CGameSetBoard::OnEvent(EngineEvent* event) {
  if (!event) return 0;
  const uint32_t id = event->id;
  switch (id) {
    case kSetBoardSoundEffect: Flip(SoundEffectBox); return 1;
    case kSetBoardMusic: Flip(MusicBox); return 1;
    case kSetBoardPassKnock: Flip(PassKnockBox); return 1;
    case kSetBoardOk: {
      Apply();
      // The choice holds for this session either way; a file that cannot
      // take it is told to the player, who can make room and press again.
      if (CGameApp* app = GetGameApp(); app && !app->SaveGameSettings())
        app->ShowSystemText(
            " <z=tv系统通知> <c=255>游戏设置未能保存：程序目录的磁盘已满或无法写入。"
            "请腾出磁盘空间后重新设置。\r\n");
      // The hands are laid out again even when the save failed, since the new settings are already
      // in force.
      if (auto* view = dynamic_cast<CCardTableView*>(FindObjectByName(kGameViewName)))
        for (int32_t chair = 0; chair < 6; ++chair) view->LayoutHandOfChair(chair);
      Close();
      return 1;
    }
    case kSetBoardCancel: ResetBoxes(); Close(); return 1;
    default: break;
  }
  // Four ids, 80000107 to 80000110, flip the same box, which is why this is a range test outside
  // the switch; Create's label sends the first of them.
  if (id >= kSetBoardLookRequests && id <= kSetBoardLookRequestsLast) {
    Flip(LookRequestBox);
    return 1;
  }
  return CPanelObject::OnEvent(event);
}
