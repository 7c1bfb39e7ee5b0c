// The card-table view's creation, its layout at every size, the waiting
// animation and the boards' refresh when users come and go.
#include "table/framework/card_table_view.h"

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "engine/widgets/tool_tip.h"
#include "platform/input.h"
#include "shell/card_game_app.h"
#include "shell/hall_records.h"
#include "shell/replay_wnd.h"
#include "shell/tiny_global.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/player_board.h"

namespace {

// The buttons the view makes, in order: field, skin name, event, tooltip,
// stored flag.
struct ButtonRow {
  // A pointer to member, so that one loop in CreateButtons can store each new button in the view's
  // own field. A button added here needs such a field in the header, and a place in LayoutObjects
  // or it stays where it was created.
  CButtonControl* CCardTableView::*field;
  const char* name;
  uint32_t event;
  const char* tooltip;
  int32_t flag;
};
// The event ids go back to the view itself, so a new row also needs its id answered by the view's
// event handling. A null tooltip makes CreateButton attach none.
constexpr ButtonRow kButtons[] = {
    {&CCardTableView::StartButton, "btn_StartGame", kViewEventStart, nullptr, 1},
    {&CCardTableView::ThrowButton, "btnThrow", kViewEventThrow, nullptr, 1},
    {&CCardTableView::PassButton, "btnPass", kViewEventPass, nullptr, 1},
    {&CCardTableView::HintButton, "btnRemaind", kViewEventHint, nullptr, 1},
    {&CCardTableView::SelectSinglesButton, "btn_Sort1", kViewEventSelectSingles, "单张", 1},
    {&CCardTableView::SelectPairsButton, "btn_Sort2", kViewEventSelectPairs, "对子", 1},
    {&CCardTableView::SelectTriplesButton, "btn_Sort3", kViewEventSelectTriples, "三张", 1},
    {&CCardTableView::SelectBombsButton, "btn_SortBomb", kViewEventSelectBombs, "炸弹", 1},
    {&CCardTableView::SortSizeButton, "btn_SortBig", kViewEventSortSize, "大小排序", 1},
    {&CCardTableView::SortCountButton, "btn_SortType", kViewEventSortCount, "张数排序", 1},
    {&CCardTableView::AutoPlayButton, "btn_AutoPlay", kViewEventAutoPlay, nullptr, 1},
    {&CCardTableView::CheckResultButton, "btn_CheckResult", kViewEventCheckResult, nullptr, 1},
    {&CCardTableView::AskCardViewButton, "btn_AskCardView", kViewEventAskCardView, nullptr, 0},
};

constexpr int32_t kToolTipWidth = 120;
// Its height is the room kept for the own board: SetLayoutValues publishes it and PlaceWaitSolo
// reads it directly.
constexpr const char* kSmallBoardPicture = "PlayerBoardSmall";
constexpr const char* kSmallBackPicture = "牌背面50x68";
constexpr const char* kBigBackPicture = "牌背面71x96";

}  // namespace

CCardTableView::CCardTableView() = default;

CCardTableView::~CCardTableView() = default;

// Virtual, so a game's view may supply its own application. The result can be null, and the
// methods here that call into it test it first.
CCardGameApp* CCardTableView::GetGameApp() { return GetCardGameApp(); }

// ---- small answers ---------------------------------------------------------------------

int32_t CCardTableView::OwnChair() {
  CCardGameApp* app = GetGameApp();
  return app ? int32_t(app->GetMyChair()) : -1;
}

int32_t CCardTableView::ChairTotal() {
  CCardGameApp* app = GetGameApp();
  // Clamped to 0..kViewBoardSlots because the number becomes ChairCount and bounds the boards
  // made: 10 players give 8, a negative count gives 0.
  const int32_t n = app ? int32_t(app->GetPlayerCount()) : 0;
  return n < 0 ? 0 : (n > kViewBoardSlots ? kViewBoardSlots : n);
}

bool CCardTableView::IsLooker() {
  CCardGameApp* app = GetGameApp();
  // Without an application the client counts as a looker, so nothing is offered to play;
  // IsReplaying answers false in the same case.
  return !app || app->IsSelfLooker();
}

bool CCardTableView::IsReplaying() {
  CCardGameApp* app = GetGameApp();
  return app && app->IsReplayMode();
}

bool CCardTableView::GameRunning() {
  CTinyGlobal* state = GetAppGameData();
  return state && state->IsPhaseFlag1();
}

// Boards is indexed by position, not by chair, so a chair number must pass through here before it
// reaches the array. The answer is null for a chair off the table or a slot not yet filled;
// callers must test it.
CPlayerBoard* CCardTableView::BoardOfChair(int32_t chair) {
  const int32_t position = ChairToPosition(chair);
  return position >= 0 && position < kViewBoardSlots ? Boards[position] : nullptr;
}

// ---- creation ---------------------------------------------------------------------------

void CCardTableView::Create() {
  // The steps run from the table's objects to the buttons, and ResetDeal comes after them so that
  // it finds boards, cards and buttons in place. It is skipped while a game is running, which
  // leaves that game's state alone.
  CreateClock();
  CreateTableObjects();
  CreateMouseCatcher();
  CreatePlayerBoards(ChairTotal());
  CreateCardSprites();
  CreateButtons();
  if (!GameRunning()) ResetDeal();
  HandCursor = plat::system_cursor(plat::SystemCursor::hand);
  ArrowCursor = plat::system_cursor(plat::SystemCursor::arrow);
  SortMode = kSortSizeDown;
  PreviousSortMode = kSortSizeDown;
  ApplySoundSwitch();
}

void CCardTableView::CreateClock() {
  Clock = new CNumberControl;
  // Objects made with new are handed to AddObject before they are set up, here and in the steps
  // below. This class's own destructor deletes none of them.
  AddObject(Clock);
  Clock->LoadDigits("digiti_Clock", 2);
  Clock->SetZ(kDigitDepth);
}

void CCardTableView::CreateTableObjects() {
  const ImageFrameRecord pattern = LoadResource("bit_BkgPattern", 0);
  // The assignment is also the test: if no image comes back the field stays null, and Place later
  // passes over it.
  if ((Background = CreateImage(&pattern))) {
    Background->SetZ(kBackgroundDepth);
    Background->Show();
    Background->Invalidate();
  }
  auto* pen = new CNumberControl;
  AddObject(pen);
  pen->LoadDigits("digit_Pen", 2);
  // The two signs are not covered by the LoadDigits call here, so they are added as glyphs from
  // frames 10 and 11 of the same picture. The second pen gets no signs.
  for (const auto& [glyph, frame] : {std::pair{"+", 10}, std::pair{"-", 11}}) {
    const ImageFrameRecord picture = LoadResource("digit_Pen", frame);
    pen->AddGlyph(glyph, &picture);
  }
  pen->SetZ(kDigitDepth);
  pen->Invalidate();
  // No field of the view keeps either pen; the name is what identifies it once this local pointer
  // is gone.
  pen->SetName("DigitPen");
  auto* pen2 = new CNumberControl;
  AddObject(pen2);
  pen2->LoadDigits("digit_Pen2", 2);
  pen2->SetZ(kDigitDepth);
  pen2->Invalidate();
  pen2->SetName("DigitPen2");
  const ImageFrameRecord hint = LoadResource("过牌提示", 0);
  if ((PassHint = CreateImage(&hint))) PassHint->Hide();
}

void CCardTableView::CreateMouseCatcher() {
  MouseCatcher = CreateObject();
  // Without the catcher no listener is added, so table clicks raise neither of the two events
  // below.
  if (!MouseCatcher) return;
  SetWindowEventTarget(MouseCatcher->GetId());
  // Both right-press listeners reach the view: they differ in their event.
  const EngineEvent clear{GetId(), kViewEventTableRightDown, 0, 0};
  // Both events are addressed to the view by its own id. A right press raises this one and the
  // clearing one; a left press raises this one alone.
  const EngineEvent click{GetId(), kViewEventAutoPlayClick, 0, 0};
  AddInputListener(ORVALIS_EVENT_RBUTTON_DOWN, &clear);
  AddInputListener(ORVALIS_EVENT_RBUTTON_DOWN, &click);
  AddInputListener(ORVALIS_EVENT_LBUTTON_DOWN, &click);
}

// CreatePlayerBoards calls this during Create, not from the constructor, so a derived view's
// override takes effect. NewCardControl works the same way for the cards.
CPlayerBoard* CCardTableView::NewPlayerBoard() { return new CPlayerBoard; }

CCardHandCtrl* CCardTableView::NewCardControl() { return new CCardHandCtrl; }

void CCardTableView::CreatePlayerBoards(int32_t chairs) {
  if (chairs < 0) chairs = 0;
  if (chairs > kViewBoardSlots) chairs = kViewBoardSlots;
  // Stored after the clamp, since the later loops over chairs run to ChairCount.
  ChairCount = chairs;
  for (int32_t c = 0; c < chairs; ++c) {
    const int32_t position = ChairToPosition(c);
    // A slot that already has a board is kept, so a second call adds only the missing ones and
    // does not replace a board still in use.
    if (position < 0 || position >= kViewBoardSlots || Boards[position]) continue;
    CPlayerBoard* board = NewPlayerBoard();
    board->SetApp(GetGameApp());
    AddObject(board);
    Boards[position] = board;
    // The board is created for a position, not a chair. Its chair comes later through SetChair,
    // when the users are known.
    board->Create(position);
  }
}

void CCardTableView::CreateCardSprites() {
  const int32_t n = GetCardObjectCount();
  // Two limits: what the game asks for and what the array holds. A game answering 108 fills
  // Cards[0] to Cards[107] and leaves the rest null, which is why loops over Cards must test each
  // entry.
  for (int32_t i = 0; i < n && i < kViewCardCount; ++i) {
    CCardHandCtrl* card = NewCardControl();
    // The application is set before Create because the card takes its chair count from it.
    card->SetApp(GetGameApp());
    AddObject(card);
    card->Create();
    Cards[i] = card;
    card->Hide();
    card->Invalidate();
  }
}

void CCardTableView::CreateButtons() {
  for (const ButtonRow& row : kButtons) {
    const EngineEvent notify{GetId(), row.event, 0, 0};
    // Unlike the boards, an existing button is not looked for: a second call would make new ones
    // and overwrite the pointers, so this runs once per view.
    this->*row.field = CreateButton(row.name, &notify, row.tooltip, row.flag, 0, 0);
  }
}

CButtonControl* CCardTableView::CreateButton(const char* name, const EngineEvent* notify,
                                             const char* tooltip, int32_t flag,
                                             uint32_t button_flags, uint32_t p6) {
  auto* button = new CButtonControl;
  AddObject(button);
  const ImageFrameRecord picture = LoadResource(name, 0);
  button->Create(&picture, notify, button_flags, p6);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  button->SetZ(kButtonDepth);
  button->SetStoredFlag(flag);
  // Both a null and an empty text mean no tooltip.
  if (tooltip && *tooltip) AttachToolTip(button, tooltip);
  return button;
}

void CCardTableView::AttachToolTip(CEngineObject* target, const char* text) {
  if (!target) return;
  auto* tip = new CToolTip;
  AddObject(tip);
  // A panel takes the pointer on its body, where the tooltip must listen.
  auto* panel = dynamic_cast<CPanelObject*>(target);
  tip->Attach(panel ? panel->GetBody() : target, text, kToolTipWidth);
}

// ---- layout --------------------------------------------------------------------------------

void CCardTableView::SetLayoutValues(int32_t /*width*/, int32_t /*height*/) {
  // The window's size is not used here: the published measures come from the pictures alone. A
  // derived view may override this and use the two parameters.
  const ImageFrameRecord small_back = LoadResource(kSmallBackPicture, 0);
  const ImageFrameRecord big_back = LoadResource(kBigBackPicture, 0);
  const ImageFrameRecord board = LoadResource(kSmallBoardPicture, 0);
  SetIntSetting(kLayoutColour1, 0x408000);
  SetIntSetting(kLayoutColour2, 0xF67130);
  SetIntSetting(kLayoutColour3, 0x404040);
  SetIntSetting(kLayoutBoardHeight, board.height);
  SetIntSetting(kLayoutBigCardWidth, big_back.width);
  // Only a starting value: LayoutObjects replaces it with the height of the cards as really sized.
  SetIntSetting(kLayoutBigCardHeight, big_back.height);
  SetIntSetting(kLayoutSmallCardWidth, small_back.width);
  SetIntSetting(kLayoutSmallCardHeight, small_back.height);
}

namespace {

// The engine draws an object where it last heard of it: a move is told.
void Place(CEngineObject* object, double x, double y) {
  // Null is accepted so that LayoutObjects can pass fields whose objects are made later or not at
  // all, such as ResultBoard.
  if (!object) return;
  object->MoveTo(x, y);
  object->Invalidate();
}

}  // namespace

void CCardTableView::LayoutObjects() {
  RECT r;
  GetViewRect(&r);
  const int32_t X = r.left, Y = r.top, W = r.right - r.left, H = r.bottom - r.top;
  // Must come first, because the placements below read these settings back.
  SetLayoutValues(W, H);
  Place(Background, X + W / 2, Y + H / 2);
  for (CCardHandCtrl* card : Cards) {
    if (!card) continue;
    // The size is chosen before the card is drawn, since picture and place both depend on it.
    card->ChooseCardSize();
    card->Draw();
  }
  for (int32_t c = 0; c < ChairCount; ++c) {
    if (CPlayerBoard* board = BoardOfChair(c)) board->Layout();
    RelayoutHand(c);
  }
  PlaceStartButton();
  PlaceWaitSolo();
  // Has to follow the ChooseCardSize loop and precede the play buttons, whose height above the
  // hand is worked out from this setting.
  if (Cards[0]) SetIntSetting(kLayoutBigCardHeight, Cards[0]->GetBigCardHeight());

  if (PassButton) {
    // Counts up from the bottom edge: own board, big card, a gap of 30, then half the button
    // because places are centres. With Y 0, H 700, card 96, board 100 and button 30 it gives 700 -
    // 96 - 30 - 100 - 15 = 459.
    const int32_t yb = int32_t(Y + H - GetIntSetting(kLayoutBigCardHeight) - 30 -
                               GetIntSetting(kLayoutBoardHeight) - PassButton->GetHeight() / 2);
    Place(PassButton, X + W / 2 - 80, yb);
    Place(ThrowButton, X + W / 2, yb);
    Place(HintButton, X + W / 2 + 80, yb);
  }
  PlaceClock();

  const int32_t corner_y = Y + H - 17;
  const std::pair<CButtonControl*, int32_t> corner[] = {
      {SelectBombsButton, 17},  {SelectTriplesButton, 47}, {SelectPairsButton, 77},
      {SelectSinglesButton, 107}, {SortCountButton, 137}, {SortSizeButton, 167}};
  // The second number is the distance from the right edge, in steps of 30: in a view 1000 wide
  // starting at 0, the bomb button is at 983 and the size sort button at 833.
  for (const auto& [button, from_right] : corner) Place(button, X + W - from_right, corner_y);
  Place(AutoPlayButton, X + 37, Y + H - 18);
  Place(CheckResultButton, X + 107, Y + H - 18);
  Place(AskCardViewButton, X + 35, Y + H - 20);
  // Follows the throw button's current place, so it must run after the play buttons have been
  // moved.
  if (ThrowButton) Place(PassHint, ThrowButton->GetX(), ThrowButton->GetY() + 28.0);
  if (InfoPanel) {
    CCardGameApp* app = GetGameApp();
    const bool match = app && app->IsMatchMode();
    // In a match the panel sits flush in the corner, otherwise 10 in from both edges. Half its
    // size is added since Place takes the centre: a panel 200 wide at X 0 goes to 100 or 110.
    const double left = match ? X : X + 10, top = match ? Y : Y + 10;
    Place(InfoPanel, left + InfoPanel->GetWidth() / 2, top + InfoPanel->GetHeight() / 2);
  }
  Place(ResultBoard, X + W / 2, Y + H / 2);
  InvalidateAll();
}

void CCardTableView::PlaceClock() {
  if (!Clock) return;
  CTinyGlobal* state = GetAppGameData();
  const int32_t position = state ? ChairToPosition(state->GetActingChair()) : -1;
  // With no chair to act, or no board there, the clock stays where it was.
  if (position < 0 || position >= kViewBoardSlots || !Boards[position]) return;
  const int32_t* area = GetGameStateArea();
  // Kind 1 means a free table (word 0 is -1). A view without a state area gets kind 0, the same as
  // a table with a play on it.
  const int32_t kind = area && area[0] == -1 ? 1 : 0;
  POINT at{};
  Boards[position]->GetClockAnchor(&at, kind);
  Place(Clock, at.x, at.y);
}

void CCardTableView::OnInitDone() {
  if (Boards[0]) Boards[0]->SetChair(OwnChair());
  CCardGameApp* app = GetGameApp();
  // Beyond the own board, the rest is for replays: it needs both replay mode and a Replay object.
  if (!app || !app->IsReplayMode() || !Replay) return;
  Replay->LoadFile(app->GetReplayArgument());
  RECT r;
  GetViewRect(&r);
  Place(Replay, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// ---- the waiting animation -------------------------------------------------------------------

void CCardTableView::ShowWaitSolo() {
  CCardGameApp* app = GetGameApp();
  if (app && app->IsGamePlaying()) return;
  // Made on first use and then kept: HideWaitSolo only hides it, so later calls reuse the same
  // image.
  if (!WaitSolo) {
    const ImageFrameRecord picture = LoadResource("waitsolo", 0);
    if (!(WaitSolo = CreateImage(&picture))) return;
    WaitSolo->SetZ(kWaitSoloDepth);
  }
  // Placed at each showing, because LayoutObjects skips it before it exists and its place depends
  // on whether the own board shows a character.
  PlaceWaitSolo();
  StartFrameAnimation(WaitSolo, 0, 0xFFFFFFFF, 0, 0, nullptr);
  WaitSolo->Show();
  WaitSolo->Invalidate();
}

void CCardTableView::HideWaitSolo() {
  if (!WaitSolo) return;
  // The animation is cancelled by the image's id before hiding, so that it does not go on running
  // on a hidden image.
  CancelActionsOf(WaitSolo->GetId());
  WaitSolo->Hide();
  WaitSolo->Invalidate();
}

void CCardTableView::PlaceWaitSolo() {
  if (!WaitSolo) return;
  RECT r;
  GetViewRect(&r);
  const int32_t X = r.left, Y = r.top, W = r.right - r.left, H = r.bottom - r.top;
  const int32_t hb = LoadResource(kSmallBoardPicture, 0).height;
  const double h = WaitSolo->GetHeight();
  // No character at the own seat: three quarters down. Otherwise the middle, if the picture then
  // clears the board and 270 above it, else just above that zone. With Y 0, board 100 and picture
  // 100: H 900 gives 450 < 480, so 450; H 700 gives 350 against 280, so 280.
  if (!IsBoardCharacterShown(0))
    Place(WaitSolo, X + W / 2, Y + 3 * H / 4);
  else if (H / 2 < (H - hb - 270) - h / 2)
    Place(WaitSolo, X + W / 2, Y + H / 2);
  else
    Place(WaitSolo, X + W / 2, (Y + H - hb - 270) - h / 2);
}

void CCardTableView::ClearReadyMarks() {
  for (int32_t c = 0; c < ChairCount; ++c)
    if (CPlayerBoard* board = BoardOfChair(c)) board->HideReady();
  // This may show nothing: ShowWaitSolo returns at once while a game is being played.
  ShowWaitSolo();
}

// ---- boards and users ---------------------------------------------------------------------------

void CCardTableView::RefreshOwnBoard() {
  if (Boards[0]) Boards[0]->SetChair(OwnChair());
}

void CCardTableView::RefreshAllBoards() {
  CCardGameApp* app = GetGameApp();
  if (!app) return;
  CTinyGlobal* state = GetAppGameData();
  for (int32_t c = 0; c < ChairCount; ++c) {
    CPlayerBoard* board = BoardOfChair(c);
    // A board of an empty chair is passed over, not detached; removing a user is left to
    // OnUserLeft and the table moves.
    if (!board || !app->IsChairTaken(c)) continue;
    board->SetChair(c);
    if (state && state->IsChairReady(c)) board->ShowReady();
  }
  // Decides what a waiting player sees: the animation with option 2 on a client not relaunched,
  // otherwise the start button. A looker gets neither, and in the option 2 case a running game
  // shows nothing.
  if (app->HasOption2() && !app->IsRelaunched()) {
    if (!app->IsSelfLooker() && !GameRunning()) ShowWaitSolo();
  } else if (!app->IsSelfLooker()) {
    ShowStartButtonAgain();
  }
}

void CCardTableView::RefreshSeatedBoards() {
  CCardGameApp* app = GetGameApp();
  if (!app) return;
  for (int32_t c = 0; c < ChairCount; ++c)
    if (CPlayerBoard* board = BoardOfChair(c); board && app->IsChairTaken(c)) board->SetChair(c);
  // Unlike RefreshAllBoards this sets no ready marks and offers no start button; it restores the
  // table's display instead.
  RestoreTableDisplay();
}

void CCardTableView::OnUserEntered(const UserRecord* user) {
  if (!user) return;
  if (CPlayerBoard* board = BoardOfChair(user->chair)) board->SetChair(user->chair);
}

void CCardTableView::OnUserLeft(const UserRecord* user) {
  if (!user) return;
  // The board itself stays in its slot, ready for the next user of that chair.
  if (CPlayerBoard* board = BoardOfChair(user->chair)) board->Detach();
}

void CCardTableView::SetSeatedUsers(int32_t count) {
  // Takes the seated users to fill chairs 0 to count - 1. With count 3 at a table of 4, the board
  // of chair 3 is left untouched.
  for (int32_t c = 0; c < count && c < ChairCount; ++c) {
    if (CPlayerBoard* board = BoardOfChair(c)) {
      // Detached first, so the board drops its former user before it takes the chair again.
      board->Detach();
      board->SetChair(c);
    }
  }
  PlaySound("snd_ArrageTable", 1, nullptr);
}

void CCardTableView::ArrangeTable() {
  // The record and the table are cleared before the boards are filled again, so the refill is not
  // wiped by the reset.
  if (CTinyGlobal* state = GetAppGameData()) state->ResetTableRecord();
  ResetTable();
  CCardGameApp* app = GetGameApp();
  SetSeatedUsers(app ? int32_t(app->GetSeatedCount()) : 0);
}

void CCardTableView::OnRandomTable() {
  CCardGameApp* app = GetGameApp();
  // Same refill as ArrangeTable, but the record and the table are not cleared. Without an
  // application the count is 0 and only the sound is played.
  SetSeatedUsers(app ? int32_t(app->GetSeatedCount()) : 0);
}

void CCardTableView::OnMovedToTable() {
  CCardGameApp* app = GetGameApp();
  for (int32_t c = 0; c < ChairCount; ++c) {
    CPlayerBoard* board = BoardOfChair(c);
    if (!board) continue;
    // Every chair's board is emptied here, then only taken chairs are filled, so seats may have
    // gaps, which SetSeatedUsers does not allow for.
    board->Detach();
    if (app && app->IsChairTaken(c)) board->SetChair(c);
  }
  PlaySound("snd_ArrageTable", 1, nullptr);
}

void CCardTableView::ApplySoundSwitch() {
  // A missing application gives option 1, the same as sound not switched off.
  CCardGameApp* app = GetGameApp();
  // The switch's name reads backwards: on, it lets the sounds play.
  SetSoundOption(app && app->IsSoundOff() ? 0 : 1);
}
