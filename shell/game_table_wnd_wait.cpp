// The table window's match wait objects: the wait animation, the event
// sequencer, the countdown, fee, round and tables-left texts drawn from
// picture glyphs, the sign-up and give-up buttons, and the picture placed
// over the view between the match screens.
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/event_sequencer.h"
#include "engine/widgets/glyph_text_control.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"

namespace {

// The glyph cells of the wait texts and their flags.
constexpr int32_t kGlyphWidth = 40;
constexpr int32_t kGlyphHeight = 42;
constexpr uint32_t kGlyphFlags = 0x12;
constexpr const char* kDigits = "0123456789";
constexpr const char* kDigitPicture = "digit_waitmatchstart";
// The fee text follows the sign-up button in place, depth and visibility.
constexpr uint32_t kFeeTextLink = 0x180A3;
// How far above the wait animation the tables-left text stands.
constexpr int32_t kTablesLeftGap = 10;
// Between the result shade at 50000 and the result dialog at 60000, so the dialog still covers a
// placed picture.
constexpr double kPlacedBoardDepth = 52000.0;
// Frame animation: whole cycles, endless or once.
constexpr uint32_t kCycles = 0;
constexpr uint32_t kForever = 0xFFFFFFFF;

// Kinds other than 1, 3 and 4 give null, which ShowWaitAnimation takes as leaving the screen as it
// is.
const char* WaitPicture(int32_t kind) {
  switch (kind) {
    case 1: return "animation_WaitArrangeTable";
    case 3: return "animation_WaitCaclRank";
    case 4: return "animation_WaitFinal";
    default: return nullptr;
  }
}

}  // namespace

RECT CGameTableWnd::GameViewArea() {
  RECT r{};
  if (gameView)
    gameView->GetViewRect(&r);
  else
    GetViewRect(&r);
  return r;
}

// The digits are added to every text, so one control can show words and numbers together. The new
// text is already registered with AddObject when it is returned.
CGlyphTextControl* CGameTableWnd::NewGlyphText(const char* words, const char* word_picture) {
  auto* text = new CGlyphTextControl;
  AddObject(text);
  text->Create(kGlyphWidth, kGlyphHeight, kGlyphFlags);
  text->AddGlyphStrip(words, word_picture);
  text->AddGlyphStrip(kDigits, kDigitPicture);
  return text;
}

// Each object is made only while its member is null, so a repeated call creates no duplicates and
// fills in what an earlier one skipped.
void CGameTableWnd::CreateMatchWaitObjects() {
  if (!waitAnimation) {
    const ImageFrameRecord picture = LoadResource(WaitPicture(1), 0);
    if (picture.image && (waitAnimation = CreateImage(&picture))) waitAnimation->SetTopmost();
  }
  if (!eventSequencer) {
    eventSequencer = new CEventSequencer;
    AddObject(eventSequencer);
  }
  // The countdown and fee texts exist only if a call came while the state was below 500, so their
  // users must check for null.
  const bool signing_up = app_ && app_->IsStateBelow500();
  if (signing_up && !countdownText)
    countdownText = NewGlyphText("比赛倒计时:天时分秒小", "word_waitmatchstart");
  const uint32_t self = GetId();
  if (!btnSignUp) {
    btnSignUp = new CButtonControl;
    AddObject(btnSignUp);
    const ImageFrameRecord picture = LoadResource("btn_signup", 0);
    const ControlNotifyRecord notify{self, kTableEventSignUp, 0, 0};
    btnSignUp->Create(&picture, &notify, BUTTON_FLAG_ENTER_KEY, 0);
  }
  if (!btnGiveUp) {
    btnGiveUp = new CButtonControl;
    AddObject(btnGiveUp);
    const ImageFrameRecord picture = LoadResource("btn_giveup", 0);
    const ControlNotifyRecord notify{self, kTableEventGiveUp, 0, 0};
    btnGiveUp->Create(&picture, &notify, BUTTON_FLAG_ENTER_KEY, 0);
  }
  // The fee text becomes a child of the sign-up button, so this has to come after the button's
  // creation.
  if (signing_up && !feeText) {
    feeText = NewGlyphText("比赛倒计时:天时分秒小报名费银两通宝", "word_waitmatchstart");
    btnSignUp->AddChild(feeText, kFeeTextLink);
  }
  if (!roundText) roundText = NewGlyphText("定局淘汰第轮", "word_washturn");
  if (!tablesLeftText) {
    tablesLeftText = NewGlyphText("还有桌游戏中前名晋级，", "word_resttable");
    // The point is the text's centre: for a text 42 high it lies 21 + 10 = 31 above the
    // animation's top edge, which leaves a gap of 10.
    if (waitAnimation)
      tablesLeftText->MoveTo(waitAnimation->GetX(), waitAnimation->GetTop() -
                                                        tablesLeftText->GetHeight() / 2 -
                                                        kTablesLeftGap);
  }
}

// If the picture fails to load, the previous image is shown and animated again; ShowWaitPicture
// gives up in that case.
void CGameTableWnd::ShowWaitAnimation(int32_t kind) {
  const char* name = WaitPicture(kind);
  if (!waitAnimation || !name) return;
  const ImageFrameRecord picture = LoadResource(name, 0);
  // The earlier animation is endless, so without this it would keep running beside the one started
  // below.
  CancelActionsOf(waitAnimation->GetId());
  if (picture.image) waitAnimation->SetImage(&picture, true);
  waitAnimation->Show();
  waitAnimation->Invalidate();
  StartFrameAnimation(waitAnimation, kCycles, kForever, 0, 0, nullptr);
}

// The countdown is not stopped here; ClearSignUpScreen does that. The fee text goes with the
// sign-up button through its link.
void CGameTableWnd::HideMatchWaitUI() {
  if (waitAnimation) {
    CancelActionsOf(waitAnimation->GetId());
    waitAnimation->Hide();
    if (tablesLeftText) tablesLeftText->Hide();
  }
  if (btnSignUp) btnSignUp->Hide();
  if (btnGiveUp) btnGiveUp->Hide();
}

// One image object serves both the match-begin and match-end pictures. If the picture is missing,
// whatever board is there stays untouched.
void CGameTableWnd::PlaceBoardOnView(const char* name) {
  const ImageFrameRecord picture = LoadResource(name, 0);
  if (!picture.image) return;
  if (!placedBoard) {
    placedBoard = CreateImage(&picture);
    if (!placedBoard) return;
    placedBoard->SetTopmost();
    placedBoard->SetZ(kPlacedBoardDepth);
  } else {
    placedBoard->SetImage(&picture, true);
    // The match-begin fade takes the alpha from 1.0 to 0 in 50 steps of 0.02, about 1.5 s, so a
    // reused board would stay invisible without this.
    placedBoard->SetAlpha(1.0);
  }
  const RECT r = GameViewArea();
  // Centred across and a third of the way down: a view of 800 by 600 at the origin puts the
  // board's point at 400, 200.
  placedBoard->MoveTo(r.left + (r.right - r.left) / 2.0, r.top + (r.bottom - r.top) / 3.0);
  placedBoard->Show();
  placedBoard->Invalidate();
  StartFrameAnimation(placedBoard, kCycles, 1, 0, 0, nullptr);
}

void CGameTableWnd::HidePlacedBoard() {
  if (!placedBoard) return;
  // A fade still running has to end before the alpha is restored, or its next step would lower it
  // again. The board itself is kept for the next picture.
  CancelActionsOf(placedBoard->GetId());
  placedBoard->SetAlpha(1.0);
  placedBoard->Hide();
  placedBoard->Invalidate();
}
