// The game view's construction: every object of the table made once, in
// order, and laid out again at every size.
#include "table/game/game_view.h"

#include <utility>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "platform/cursor.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_set_board.h"
#include "table/game/view_helpers.h"

namespace {

constexpr const char* kPlateSmall = "PlayerBoardSmall";

// The engine draws an object where it last heard of it: a move is told.

}  // namespace

CGameView::CGameView() { ChairCount = kGameChairCount; }

// The clock is not stopped here: stopping it redraws the auto-play buttons
// through the table window, which the engine may already have destroyed.
// The clock's event goes to this view's id, which nothing answers after it.
CGameView::~CGameView() = default;

// Null when there is no application or it is of another class, so the result has to be tested
// before use.
CGameApp* CGameView::GetApp() { return dynamic_cast<CGameApp*>(GetGameApp()); }

// The state belongs to the application; the view only borrows a pointer to it and gets null when
// GetApp does.
CGameTableState* CGameView::TableState() {
  CGameApp* app = GetApp();
  return app ? &app->GetGameTableState() : nullptr;
}

CGameTableState* CGameView::GetTableState() { return TableState(); }

// The comparison is strict: a view exactly kWidePictureWidth wide still takes the normal pictures.
bool CGameView::UseWidePictures() { return GetViewWidth() > kWidePictureWidth; }

CCardHandCtrl* CGameView::NewCardControl() { return new CCardSprite; }

CPlayerBoard* CGameView::NewPlayerBoard() { return new CGamePlayerBoard; }

// ---- construction ---------------------------------------------------------------

void CGameView::Create() {
  CreateCountdownDigits();
  CreateClock();
  CreateTableObjects();
  CreateMouseCatcher();
  CreatePlayerBoards(kGameChairCount);
  CreateCardSprites();
  CreateButtons();
  // The slogan hangs on the start button, so CreateButtons must have run. Half of both heights
  // plus 20 leaves a 20 pixel gap: a button 40 high and a slogan 30 high put their centres 55
  // apart. LayoutObjects later moves the button and never names the slogan, which depends on being
  // its child.
  if (StartButton) {
    const ImageFrameRecord picture = LoadResource("slogan", 0);
    if ((Slogan = CreateImage(&picture))) {
      Slogan->MoveTo(StartButton->GetX(),
                     StartButton->GetY() + (StartButton->GetHeight() + Slogan->GetHeight()) / 2 +
                         20);
      Slogan->SetZ(StartButton->GetZ());
      StartButton->AddChild(Slogan, kChildLink);
    }
  }
  if (CGameApp* app = GetApp(); app && app->HasCardCounter()) CreateCardCounter();
  CreateReplay();
  // A table record with status bit 0 set keeps the round as it stands; with the bit clear, or with
  // no state at all, the view starts from ResetRound.
  CGameTableState* state = TableState();
  if (!state || !state->IsPhaseFlag1()) ResetRound();
  HandCursor = plat::system_cursor(plat::SystemCursor::hand);
  ArrowCursor = plat::system_cursor(plat::SystemCursor::arrow);
  SortMode = kSortSizeDown;
  PreviousSortMode = kSortSizeDown;
  ApplySoundSwitch();
}

void CGameView::CreateCountdownDigits() {
  // A repeated call keeps the existing digits instead of adding a second control.
  if (CountdownDigits) return;
  CountdownDigits = new CNumberControl;
  AddObject(CountdownDigits);
  CountdownDigits->LoadDigits("digiti_Clock", 2);
  CountdownDigits->SetZ(kDigitDepth);
  CountdownDigits->Invalidate();
}

void CGameView::CreateClock() {
  Clock = new CNumberControl;
  AddObject(Clock);
  Clock->LoadDigits(UseWidePictures() ? "放大版_时钟数字" : "digiti_Clock", 2);
  Clock->SetZ(kDigitDepth);
  Clock->Invalidate();
}

// Gives back a hidden prompt without a position, or null when its picture cannot be made; placing
// it is left to the layout.
CImageObject* CGameView::CreatePrompt(const char* name) {
  const ImageFrameRecord picture = LoadResource(name, 0);
  CImageObject* prompt = CreateImage(&picture);
  if (!prompt) return nullptr;
  prompt->SetTopmost();
  prompt->SetZ(kPromptDepth);
  prompt->Hide();
  prompt->Invalidate();
  return prompt;
}

// Makes one yes/no question: a canvas the size of its background picture, with the question image
// and two buttons as children. Returns null if the canvas fails, and then the three output
// pointers are left unwritten. The caller's two event ids are all that tells one board's answers
// from another's.
CCanvasObject* CGameView::CreateQuestionBoard(const char* question, uint32_t yes_event,
                                              uint32_t no_event, CImageObject** question_image,
                                              CButtonControl** yes, CButtonControl** no) {
  const ImageFrameRecord picture = LoadResource("buttonboard", 0);
  CCanvasObject* board = CreateCanvas(picture.width, picture.height, 0xFF00FF);
  if (!board) return nullptr;
  board->SetTopmost();
  board->SetZ(kQuestionBoardDepth);
  board->DrawImage(&picture, 0, 0, 0, 0, 0.0, 1.0);
  board->Hide();
  board->Invalidate();
  const double depth = board->GetZ() + 1.0;
  const ImageFrameRecord text = LoadResource(question, 0);
  // The output pointer is set even on failure, to null; the board then goes on to get its buttons
  // without a question image.
  if ((*question_image = CreateImage(&text))) {
    (*question_image)->SetTopmost();
    (*question_image)->SetZ(depth);
    (*question_image)->MoveTo(board->GetX(), board->GetTop() + 42);
    board->AddChild(*question_image, kChildLink);
  }
  const EngineEvent yes_notify{GetId(), yes_event, 0, 0};
  const EngineEvent no_notify{GetId(), no_event, 0, 0};
  *yes = CreateButton("选择_是", &yes_notify, nullptr, 0, 0, 4);
  *no = CreateButton("选择_否", &no_notify, nullptr, 0, 0, 4);
  // The answers stand 82 pixels in from either edge, so they stay symmetric for a picture of
  // another width: edges at 100 and 400 put them at 182 and 318.
  for (const auto& [button, x] : {std::pair{*yes, board->GetLeft() + 82},
                                  std::pair{*no, board->GetRight() - 82}}) {
    if (!button) continue;
    button->SetZ(depth);
    button->MoveTo(x, board->GetTop() + 95);
    board->AddChild(button, kChildLink);
  }
  return board;
}

void CGameView::CreateTableObjects() {
  // The background, the two pens and the pass hint are the card table's own.
  CCardTableView::CreateTableObjects();
  // No Create call follows, unlike for the player boards and cards: the settings board builds
  // itself from its OnCreate.
  SettingsBoard = new CGameSetBoard;
  AddObject(SettingsBoard);
  WaitBuyThreePrompt = CreatePrompt("等待买三");
  WaitTributePrompt = CreatePrompt("等待玩家进贡");
  WaitReturnPrompt = CreatePrompt("等待玩家还贡");
  DeclareBoard = CreateQuestionBoard("是否选择宣点", kGameEventDeclareYes, kGameEventDeclareNo,
                                     &DeclareQuestion, &DeclareYes, &DeclareNo);
  RevolutionBoard =
      CreateQuestionBoard("是否选择革命", kGameEventRevolutionYes, kGameEventRevolutionNo,
                          &RevolutionQuestion, &RevolutionYes, &RevolutionNo);
  ClaimLeadBoard =
      CreateQuestionBoard("是否选择要头", kGameEventClaimLeadYes, kGameEventClaimLeadNo,
                          &ClaimLeadQuestion, &ClaimLeadYes, &ClaimLeadNo);
  WaitDeclarePrompt = CreatePrompt("等待宣点");
  if ((ReturnTributeBoard = CreateCanvas(kReturnBoardWidth, kReturnBoardHeight, 0xFF00FF))) {
    ReturnTributeBoard->SetTopmost();
    ReturnTributeBoard->SetZ(kPromptDepth);
    ReturnTributeBoard->Hide();
    ReturnTributeBoard->Invalidate();
  }
  NoOpenPointNotice = CreatePrompt("直接出4将无法开点");
}

// The argument is ignored: this table has kGameChairCount chairs whatever the caller passes.
void CGameView::CreatePlayerBoards(int32_t /*chairs*/) {
  ChairCount = kGameChairCount;
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) {
    const int32_t seat = SeatOfChair(chair);
    // Boards is indexed by seat, not by chair. A chair without a valid seat is skipped, and so is
    // a seat already filled, so another call only fills gaps.
    if (seat < 0 || seat >= kViewBoardSlots || Boards[seat]) continue;
    CPlayerBoard* board = NewPlayerBoard();
    board->SetApp(GetGameApp());
    Boards[seat] = board;
    AddObject(board);
    board->Create(seat);
  }
}

// Makes a fixed pool of hidden card controls once. The application is handed over before AddObject
// and Create, so it is already set when they run.
void CGameView::CreateCardSprites() {
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardHandCtrl* card = NewCardControl();
    card->SetApp(GetGameApp());
    Cards[i] = card;
    AddObject(card);
    card->Create();
    card->Hide();
    card->Invalidate();
  }
}

void CGameView::CreateButtons() {
  // One line per button; member is the address of the view's pointer, which lets a single loop
  // fill them all. HintButton and SmallHintButton carry the same event, so the view answers both
  // alike.
  struct Row {
    CButtonControl** member;
    uint32_t event;
    const char* wide;  // null: the normal picture at every width
    const char* normal;
    int32_t flag;
  };
  const Row rows[] = {
      {&StartButton, kViewEventStart, nullptr, "放大版_开始按钮", 1},
      {&SortToggleButton, kGameEventSortToggle, nullptr, "排序24_49", 1},
      {&SmallHintButton, kViewEventHint, nullptr, "提示24_49", 1},
      {&AutoPlayButton, kViewEventAutoPlay, nullptr, "btn_AutoPlay", 1},
      {&AskCardViewButton, kViewEventAskCardView, nullptr, "btn_AskCardView", 0},
      {&ThrowButton, kViewEventThrow, "放大版_按钮_出牌", "btnThrow", 1},
      {&PassButton, kViewEventPass, "放大版_按钮__不出", "btnPass", 1},
      {&HintButton, kViewEventHint, "放大版_按钮__提示", "btnRemaind", 1},
      {&BidButtons[0], 80000142, "放大版_按钮__1分", "叫庄1分", 1},
      {&BidButtons[1], 80000143, "放大版_按钮__2分", "叫庄2分", 1},
      {&BidButtons[2], 80000144, "放大版_按钮__3分", "叫庄3分", 1},
      {&BidButtons[3], 80000145, "放大版_按钮__不叫", "不叫庄", 1},
      {&YieldButton, kGameEventYield, nullptr, "btnRang", 1},
      {&BurnButton, kGameEventBurn, nullptr, "btnShao", 1},
      {&NoBurnButton, kGameEventNoBurn, nullptr, "btnNotShao", 1},
      {&ReturnButton, kGameEventReturnTribute, nullptr, "btn_还贡小", 1},
      {&ValueSortButton, kGameEventSortValue, nullptr, "btn_SortBig", 1},
      {&ClassButtons[0], kGameEventClass1, nullptr, "btn_Sort1", 1},
      {&ClassButtons[1], kGameEventClass2, nullptr, "btn_Sort2", 1},
      {&ClassButtons[2], kGameEventClass3, nullptr, "btn_Sort3", 1},
      {&TypeSortButton, kGameEventSortType, nullptr, "btn_SortType", 1},
      {&BigCardsButton, kGameEventBigCards, nullptr, "btn_Sort_级", 1},
  };
  const bool wide = UseWidePictures();
  for (const Row& row : rows) {
    const EngineEvent notify{GetId(), row.event, 0, 0};
    // The wide picture needs both a wide view and an entry of its own. In a wide view the pass
    // button takes its enlarged picture, while the yield button, whose entry is null, keeps
    // btnRang.
    const char* picture = wide && row.wide ? row.wide : row.normal;
    *row.member = CreateButton(picture, &notify, nullptr, row.flag, 0, 4);
  }
  // The yield button waits for the flow to enable it.
  if (YieldButton) YieldButton->ShowPanel(false);
}

// Create calls this only when the application has a card counter, so ArrangeTable and
// LayoutObjects test the board before touching it.
void CGameView::CreateCardCounter() {
  const EngineEvent notify{GetId(), kGameEventCardCounter, 0, 0};
  CardCounterButton = CreateButton("btn_Cardmaster", &notify, "记牌器", 0, 0, 4);
  CardCounterBoard = NewCardCounterBoard();
}

void CGameView::OnInitDone() {
  // The framework's step loads the replay named on the command line; without
  // it a replay file opens an empty table.
  CCardTableView::OnInitDone();
  CGameApp* app = GetApp();
  // Seat 0 is the player's own, so its board takes the own chair number.
  if (Boards[0] && app) Boards[0]->SetChair(int32_t(app->GetMyChair()));
}

void CGameView::ArrangeTable() {
  CCardTableView::ArrangeTable();
  if (CardCounterBoard) RedrawCardCounter();
}

// ---- layout -------------------------------------------------------------------------

void CGameView::PlaceBurnButtons(int32_t cx, int32_t y0) {
  // The pair stands 110 apart around the centre: with cx 500, at 445 and 555.
  Place(BurnButton, cx - 55, y0);
  Place(NoBurnButton, cx + 55, y0);
}

// Works every position out again from the current view rectangle, so it can run after any change
// of size. The order matters: the layout values are set for the new size first, then the cards
// choose their size, and only then are boards and hands laid out and the layout settings read back
// for the button rows.
void CGameView::LayoutObjects() {
  RECT r;
  GetViewRect(&r);
  const int32_t L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
  const int32_t cx = L + W / 2, cy = T + H / 2;
  ShowPassHint();
  SetLayoutValues(W, H);
  Place(Background, cx, cy);
  Place(SettingsBoard, cx, cy);
  for (CCardHandCtrl* card : Cards) {
    if (!card) continue;
    card->ChooseCardSize();
    card->Draw();
  }
  for (int32_t chair = 0; chair < ChairCount; ++chair) {
    if (CPlayerBoard* board = BoardOfChair(chair)) board->Layout();
    LayoutHandOfChair(chair);
  }
  // The start button's x uses the width alone, not the view's left edge.
  const int32_t hb = LoadResource(kPlateSmall, 0).height;
  // With the own character shown, the button moves right and sits above the small plate. In a 1000
  // by 700 view with top 0 and a plate 100 high that is 627, 465; otherwise it is 500, 525.
  if (Boards[0] && Boards[0]->IsCharacterShown())
    Place(StartButton, W / 2 + 127, T + H - hb - 135);
  else
    Place(StartButton, W / 2, 3 * H / 4);

  // These two heights lift y0, the line shared by the return, burn and bid buttons, clear of the
  // own cards and board. With top 0, H 700, cards 120, board 90 and a pass button 40 high, y0 is
  // 700 - 120 - 90 - 30 - 20 = 440.
  const int32_t s19 = GetIntSetting(kLayoutBigCardHeight);
  const int32_t s16 = GetIntSetting(kLayoutBoardHeight);
  const int32_t y0 =
      T + H - s19 - s16 - 30 - (PassButton ? int32_t(PassButton->GetHeight() / 2) : 0);
  // The pass button stands for the whole set that CreateButtons makes; before that call there is
  // nothing here to place.
  if (PassButton) {
    LayoutTurnButtons();
    Place(SortToggleButton, L + W - 77, T + H - 17);
    Place(SmallHintButton, L + W - 127, T + H - 17);
    // Each layout hides the small hint button again, so code that wants it visible has to show it
    // afterwards.
    if (SmallHintButton) SmallHintButton->Hide();
    // Three sort buttons step 28 pixels along the bottom edge: with L 0 and W 1000 they stand at
    // 929, 957 and 985.
    Place(BigCardsButton, L + W - 71, T + H - 15);
    Place(TypeSortButton, L + W - 43, T + H - 15);
    Place(ValueSortButton, L + W - 15, T + H - 15);
    Place(AutoPlayButton, L + 27, T + H - 15);
  }
  Place(ReturnButton, cx, y0);
  Place(ReturnTributeBoard, cx, T + H / 2 + 50);
  PlaceBurnButtons(cx, y0);
  PlaceGameClock();
  Place(CardCounterButton, L + W - 177, T + H - 17);
  Place(AskCardViewButton, L + 41, T + H - 18);
  // Takes its height from the throw button, so it has to come after anything that moves that
  // button.
  if (ThrowButton) Place(PassHint, cx, ThrowButton->GetY() + 30);
  if (InfoPanel) {
    CGameApp* app = GetApp();
    // Positions are centres, hence the half sizes: a 200 by 80 panel in a view at 0, 0 goes to
    // 100, 40, and to 110, 50 in the wide layout, which keeps 10 pixels off the corner.
    const int32_t more = app && app->IsWideLayout() ? 10 : 0;
    Place(InfoPanel, L + int32_t(InfoPanel->GetWidth()) / 2 + more,
          T + int32_t(InfoPanel->GetHeight()) / 2 + more);
  }
  Place(ResultBoard, cx, cy);
  // The base-score board shown takes the pictures of the layout the width
  // chose and stands at the view's corner again.
  if (Visible(BaseScoreBoard())) ShowGameInfo();
  if (CardCounterBoard) LayoutCardCounter();
  Place(WaitSolo, cx, cy);
  // The offsets from cx are -121, -40, 41 and 122, which centres the four buttons to within a
  // pixel.
  for (int i = 0; i < 4; ++i) Place(BidButtons[i], cx - 121 + 81 * i, y0);
  for (CCanvasObject* board : {DeclareBoard, RevolutionBoard, ClaimLeadBoard})
    Place(board, cx, T + H - s19 - s16 - 122);
  Place(WaitDeclarePrompt, cx, cy - 50);
  for (CImageObject* prompt : {WaitBuyThreePrompt, WaitTributePrompt, WaitReturnPrompt})
    Place(prompt, cx, cy);
  // The countdown stays at seat 0 with the fixed anchor kind 2, whoever is acting; the game clock
  // is the one that follows the acting chair.
  if (Boards[0] && CountdownDigits) {
    POINT at{};
    Boards[0]->GetClockAnchor(&at, 2);
    Place(CountdownDigits, at.x, at.y);
  }
  // Left until the end because the bubbles have to avoid objects at their new positions, and the
  // redraw must cover everything moved above.
  KeepChatBubblesClear();
  InvalidateAll();
}

// Chooses which of a board's anchor points the clock uses. The tests run by priority and the first
// match wins: an own return that is due beats any phase flag, and flags holding both kPhaseBid and
// kPhaseDeclare give 2, not 4.
int32_t CGameView::ClockPointKind() {
  if (OwnReturnDue()) return kReturnClockKind;
  CGameTableState* state = TableState();
  // Without a state the flags count as 0, so the choice falls through to the state area and
  // MustLead.
  const int32_t flags = state ? state->GetPhaseFlags() : 0;
  if (flags & kPhaseBid) return 2;
  if (flags & (kPhaseDeclare | kPhaseRevolution | kPhaseClaimLead)) return 4;
  const int32_t* area = GetGameStateArea();
  // A missing area is passed over, not taken for -1, and MustLead then decides between 0 and 5.
  if (area && area[0] == -1) return 1;
  return MustLead ? 0 : 5;
}

void CGameView::PlaceGameClock() {
  CGameTableState* state = TableState();
  if (!Clock || !state) return;
  // A clock parked off the table (nobody acts) stays there.
  if (Clock->GetX() <= kParkedClockAt) return;
  // The record holds a chair, while Boards goes by seat. An acting chair that maps to no board
  // leaves the clock where it was.
  const int32_t seat = SeatOfChair(state->GetActingChair());
  if (seat < 0 || seat >= kViewBoardSlots || !Boards[seat]) return;
  POINT at{};
  // The anchor depends on the phase as well as the seat, so the clock can change place while the
  // same chair goes on acting.
  Boards[seat]->GetClockAnchor(&at, ClockPointKind());
  Place(Clock, at.x, at.y);
}
