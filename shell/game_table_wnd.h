// The main window's root engine object: it draws the borderless window's own
// frame (top bar with icon, title and window buttons, left, right and bottom
// borders), tiles the table under the game view with its halo and corners,
// lays out the game view ("MainGame") and the side bar ("SubSystem") for any
// work area, and lets the player fit, restore, minimise and drag the window
// through the top bar.  This game's table window derives from it and loads
// the skin, makes the children and replaces the top bar.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/rect.h"
#include "engine/render/image_record.h"
#include "shell/app_table_window.h"
#include "shell/frame_app_services.h"
#include "shell/match_records.h"

class CButtonControl;
class CCanvasObject;
class CEventSequencer;
class CGameAppBase;
class CGlyphTextControl;
class CImageObject;
class CNumberControl;
class CRichTextView;
struct ActionGroup;
struct UserRecord;

// The events of the table's own buttons and boxes.
constexpr uint32_t kTableEventMatchBegun = 80000006;
constexpr uint32_t kTableEventForceExitOk = 80000008;      // p1: the reason (NewEventText)
constexpr uint32_t kTableEventForceExitCancel = 80000009;
constexpr uint32_t kTableEventExitAnswer = 80000010;       // p1: user id, p2: 1 agree, 0 refuse
constexpr uint32_t kTableEventMatchEnd = 80000027;         // p1, p2: a sequencer data block
constexpr uint32_t kTableEventMatchResult = 80000029;      // p1, p2: a sequencer data block
// The match screens' own delayed events.
constexpr uint32_t kTableEventRoundDelay = 80000024;
constexpr uint32_t kTableEventCountdownTick = 80000045;
// The user and table events the window passes on, p1 as named.
constexpr uint32_t kTableEventEntered = 80000011;        // enter reply 210200, p1 0
constexpr uint32_t kTableEventEntered210 = 80000012;     // enter reply 210210, p1 0
constexpr uint32_t kTableEventEntered220 = 80000013;     // enter reply 210220, p1 0
constexpr uint32_t kTableEventUserEnter = 80000014;      // p1: the user record
constexpr uint32_t kTableEventLookerEnter = 80000015;    // p1: the user record
constexpr uint32_t kTableEventUserLeave = 80000016;      // p1: the user record
constexpr uint32_t kTableEventLookerLeave = 80000017;    // p1: the user record
constexpr uint32_t kTableEventRandomTable = 80000018;    // p1 0
constexpr uint32_t kTableEventRefreshUserList = 80000019;  // to the side-bar host only
constexpr uint32_t kTableEventTableChanged = 80000020;   // p1 0
constexpr uint32_t kTableEventSilverChanged = 80000021;  // p1: the notification's payload
constexpr uint32_t kTableEventNamesChanged = 80000062;   // p1: the nickname entries
constexpr uint32_t kTableEventSignUp = 80000039;
constexpr uint32_t kTableEventGiveUp = 80000040;
constexpr uint32_t kTableEventCharacterShop = 80000041;
// The player boards and the detail board.
constexpr uint32_t kTableEventPlayerBoardClicked = 80000047;  // p1: user id, p2: MouseState*
constexpr uint32_t kTableEventPlayerBoardLeft = 80000048;     // p1: user id
constexpr uint32_t kTableEventDetailEntered = 80000049;
constexpr uint32_t kTableEventDetailLeft = 80000050;          // p2: MouseState*
constexpr uint32_t kTableEventDetailClosed = 80000051;
constexpr uint32_t kTableEventQuitConfirmed = 80000089;
constexpr uint32_t kTableEventQuitBoardOk = 80000090;
constexpr uint32_t kTableEventAward = 80000098;
// To the game view: open its settings board.
constexpr uint32_t kTableEventGameSettings = 80000083;
constexpr uint32_t kTableEventExchange = 80000099;
// The events of the window buttons and the top bar.
constexpr uint32_t kTableEventSettings = 80000085;
constexpr uint32_t kTableEventHelp = 80000086;
constexpr uint32_t kTableEventShop = 80000087;
constexpr uint32_t kTableEventClose = 80000088;
constexpr uint32_t kTableEventFit = 80000093;
constexpr uint32_t kTableEventMinimise = 80000094;
constexpr uint32_t kTableEventDrag = 80000095;
constexpr uint32_t kTableEventDragBegin = 80000096;
constexpr uint32_t kTableEventDragEnd = 80000097;

// The layout values the side-bar panels read from the engine core.
constexpr int32_t kLayoutTabRow = 50007;
constexpr int32_t kLayoutListHeader = 50008;
constexpr int32_t kLayoutListRow = 50009;
constexpr int32_t kLayoutTableColumn = 50010;
constexpr int32_t kLayoutScrollThickness = 50011;
constexpr int32_t kLayoutPopupCount = 50012;
// The core's string setting naming the horizontal scroll bar's back picture.
constexpr int32_t kScrollBackSetting = 27;

// The frame's depths.
constexpr double kFrameSideDepth = 100000.0;
constexpr double kFrameBottomDepth = 100001.0;
constexpr double kFrameTopDepth = 100100.0;
// A frame canvas whose picture is missing, and the colour key of one with it.
constexpr uint32_t kFrameFallbackColour = 0x4CB122;
constexpr uint32_t kFrameKeyColour = 0xFF00FF;
// The title canvas follows the top bar in place, depth and visibility.
constexpr uint32_t kTitleLink = 0x1980A3;

// The margins of the game view and the side bar inside the window.
constexpr int32_t kTableMarginLeft = 4;
constexpr int32_t kTableMarginTop = 25;
constexpr int32_t kTableMarginBottom = 4;
constexpr int32_t kTableMarginRight = 4;

// What the table window asks of the splitter bar between the game view and
// the side bar.  The side panels' bar implements it: their library stands
// above the shell's, so the window knows the bar only through this and
// makes it through CGameTableWnd::NewSplitterBar.
class CTableSplitter {
 public:
  virtual ~CTableSplitter() = default;
  // The bar's engine object, which the window sizes, places and shows.
  virtual CEngineObject* GetSplitterObject() = 0;
  // Lays out the bar's own parts after the window sized and moved it.
  virtual void Arrange() = 0;
  virtual int32_t SetCollapsed(int32_t flag) = 0;
  virtual bool IsCollapsed() = 0;
  virtual bool IsExpanded() = 0;
};

class CGameTableWnd : public CAppTableWindow {
 public:
  // `app` gives the title, its colour, the main game's entry and the match
  // mode; a window without one (a test's) skips those.
  explicit CGameTableWnd(CGameAppBase* app = nullptr);
  ~CGameTableWnd() override;

  // ---- the view's replaced operations ----------------------------------
  // The engine's creation hook runs the creation.
  void OnCreate() override { CreateMatchWaitUI(); }
  void OnViewResized() override { LayoutChildren(); }
  void OnInitDone() override;
  uint32_t OnEvent(EngineEvent* event) override;
  uint32_t GetObjectId() override { return GetId(); }

  // Names the object "GameFrame" and builds the skin, the table and the
  // children, in that order (and, in match mode, the match wait objects).
  virtual void CreateMatchWaitUI();
  // Lays out the side bar, the game view, the table and the match objects.
  virtual void LayoutChildren();

  // ---- slots 1 to 13 ---------------------------------------------------
  virtual void InitLayoutValues();
  virtual void LoadSkins() {}
  virtual void CreateTableBackground();
  virtual void CreateFrame();
  virtual void LayoutFrameLeft();
  virtual void LayoutFrameRight();
  virtual void LayoutFrameBottom();
  // Sizes and places the splitter between the game view and the side bar.
  virtual void LayoutSplitterBackground();
  virtual void CreateFrameSkin();
  virtual void CreateChildren() {}
  // Keep the object, name it and add it as a child object.
  virtual void SetGameView(CViewObject* view);
  virtual void SetSubSystem(CViewObject* host);
  virtual int32_t GetSideBarWidth();

  // ---- slots 14 to 28: match state and sign-up results -----------------
  // All declared by CAppTableWindow (the enter replies and the screens) and
  // CTableWindowServices (ShowSystemCancel, OnSignUpOk, OnWithdrawn).

  // ---- slots 29 to 36 ----------------------------------------------------
  // The player asks to leave: an onlooker, or a player whom leaving does not
  // cost, quits at once; otherwise a pending force-exit request is waited
  // for, another may be asked for, or a box confirms or refuses the leave.
  virtual void OnExitRequest();
  // The leave request: a refusal shows its text and the window stays;
  // anything else tells the hall, stops the communication thread and closes
  // the main window.
  virtual void QuitGame();
  // The shop page of the character (none for a negative id): through the
  // hall, or opened here when offline.
  virtual void OpenCharacterShop(int32_t character);
  virtual void OnCharacterOperation() {}  // nothing, here and in the game's window
  // Request 201231 or 201232; the pressed button is disabled for 5 s of
  // engine time.
  virtual void OnSignUpButton();
  virtual void OnGiveUpButton();
  // A click on a player's board: his details (in match mode the match
  // board, hidden until placed).  A seated player of a random-table room
  // sees only his own.
  virtual void OnPlayerBoardClicked(int32_t user_id, int32_t x, int32_t y);
  // Fades the detail board out and hides it, when it shows this user.
  virtual void StartDelayedEvent(int32_t user_id);
  // The end of a game: the detail board, which may show a player who has
  // left, is hidden and shows nobody.
  void ResetGameInfo();

  // ---- slots 37 to 46: window control and the top bar's buttons --------
  virtual void ToggleFitWindow();
  virtual void MinimizeWindow();
  virtual void DragWindow();
  // (x, y): the press in the window's client coordinates.
  virtual void BeginDrag(int32_t x, int32_t y);
  virtual void EndDrag();
  // Asks the game view to open its settings board.
  virtual void OnSettingsButton();
  virtual void OnHelpButton() {}
  // The shop site's host goes to the hall, which opens it.
  virtual void OnShopButton();
  // The match page with the last award id, or its exchange page, through
  // the hall.
  virtual void OpenAwardPage();
  virtual void OpenExchangePage();
  int32_t GetMinTrackWidth() override;
  int32_t GetMinTrackHeight() override;

  // ---- slots 47 to 77: boards, match screens and user events -----------
  // Declared here where no base (CAppTableWindow, CTableWindowServices,
  // CFrameTableWindow) declares them already; filled by the window's events,
  // match screens and player details.
  // Shows the detail board beside (x, y) of the view, kept inside it.
  void ShowSmallPlayerBoard(int32_t user_id, int32_t x, int32_t y) override;
  // Shows the detail board at the view's right edge beside the user list
  // (without one, at a third of the view's height); `hold` keeps it from
  // fading while the pointer passes.
  virtual void LayoutUserListBar(int32_t user_id, int32_t hold);
  // The looping auto-play animation over the view, or (0) none.
  virtual void ShowAutoPlaying(int32_t on);
  // Where the auto-play animation's centre stands (x, y): the game view's
  // centre here; a game puts it where no play lies under it.
  virtual void AutoPlayMarkPoint(double* x, double* y);
  // Asks the server for the match details of the user the visible detail
  // board shows (the answer comes back to RefreshMatchPlayers).
  virtual void RequestMatchInfo();
  // Draws a match player record (160 bytes, refused when shorter) on the
  // detail board, which stays where it was (hidden until placed).
  virtual void ShowMatchPlayerDetail(const uint8_t* record, uint32_t length);
  // The same for a user record (320 bytes).
  void ShowPlayerDetail(const uint8_t* user) override;
  // Users, onlookers and table changes: to the game view, then to the
  // side-bar host; those that change the lists then refresh the host's user
  // list.  An onlooker's record is zeroed after his leaving was passed on.
  void OnUserEnter(uint8_t* user) override;
  void OnUserLeave(uint8_t* user) override;
  void OnLookerEnter(uint8_t* user) override;
  void OnLookerLeave(uint8_t* user) override;
  void OnRandomTable() override;
  void OnTableChanged() override;
  void OnSilverChanged(const uint8_t* data, uint32_t length) override;
  // Found through the application, not the window's members.
  void OnEvent62(const uint8_t* names, uint32_t length) override;
  void OnEnterReply210200(const uint8_t* reply, uint32_t length) override;
  void OnEnterReply210210(const uint8_t* reply, uint32_t length) override;
  void OnEnterReply210220(const uint8_t* reply, uint32_t length) override;

  // ---- the match screens --------------------------------------------------
  // Registered for the match: the countdown, the give-up button (until the
  // match starts), the bars told, and the welcome line.
  void UpdateMatchSignUp(const uint8_t* reply, uint32_t length) override;
  // Sign-up offered: the picture, the sign-up button under it and the fee
  // beside the button.
  void ShowNoSignUp(const uint8_t* reply, uint32_t length) override;
  void ShowSelfCancel(const uint8_t* reply, uint32_t length) override;
  // Final states: the state's picture, and the main window closes
  // closeDelay seconds of engine time later without any input.
  void ShowWashout(const uint8_t* reply, uint32_t length) override;
  void ShowMatchLate(const uint8_t* reply, uint32_t length) override;
  void ShowMatchStarted(const uint8_t* reply, uint32_t length) override;
  void ShowWaitSignUpCheck(const uint8_t* reply, uint32_t length) override;
  void ShowSystemRejected(const uint8_t* reply, uint32_t length) override;
  void ShowMatchEndPicture(const uint8_t* reply, uint32_t length) override;
  void ShowSystemCancel() override;
  // The sign-up answers: the screen cleared, a board says so, and the match
  // is entered again (its reply picks the next screen).
  void OnSignUpOk() override;
  void OnWithdrawn() override;
  // The tables-left record: a system line or a picture, and the label.
  void ShowTablesLeft(const uint8_t* body, uint32_t length) override;
  // The match-begin animation fades out and asks for the table (80000006);
  // the wait animation shows after it.
  void OnMatchBegin(const uint8_t* body, uint32_t length) override;
  // The round shown for 2 s; 15 s later the table is asked for (80000024).
  void ShowMatchRound() override;
  // The match end and the result go through the event sequencer one at a
  // time, each with its own copy of the bytes.
  void ScheduleMatchEnd(const uint8_t* body, uint32_t length) override;
  void ScheduleMatchResult(const uint8_t* body, uint32_t length) override;
  // The match-end animation over the table.
  virtual void OnMatchEnd(const uint8_t* payload, uint32_t length);
  // The result dialog over the shade: rank, character, prize lines and its
  // buttons.  A result that comes while the dialog shows is only kept.
  virtual void ShowMatchResult(const uint8_t* record, uint32_t length);
  // Hides the result dialog and the shade.
  virtual void HideMatchBoards();
  // The boards and match objects over the game view placed again (the game
  // view asks for it when it clears the table after a lost connection).
  virtual void RelayoutBoards() { RecentreMatchObjects(); }
  // One tick now, then one a second for as many seconds as are left.
  virtual void StartCountdown();
  virtual void OnCountdownTick();
  virtual void ShowMatchWelcome();
  // The replay player's event 80000003 to the game view.
  virtual void OnReplayEvent3();
  // 15 s after a round began: request 201161 while a game is playing.
  virtual void OnRoundDelayElapsed();

  // ---- pop-up boxes -------------------------------------------------------
  // A message box over the table: the pop-up count (integer setting 50012)
  // goes up by one and the box takes depth 90000 + 2 x count; 1 when shown.
  int ShowMsgBox1(const char* text, const EngineEvent* ok_event, const EngineEvent* cancel_event,
                  int seconds, int style, const char* picture) override;
  // The same, answering "quit" on OK and "close" on Cancel.
  int ShowQuitBox(const char* text, int seconds, int style, const char* picture) override;
  // Another player's request to leave (user id at 0, the text from 20,
  // bounded by the length): a box with his name, text and face whose answers
  // come back as 80000010, slid into the corner.  Unknown users: nothing.
  void ShowExitRequestBox(const uint8_t* body, uint32_t length) override;
  // Slides the board up into the view's bottom-right corner at depth
  // 90000 + 10 x the new pop-up count, and flashes the main window.
  virtual void PopupBoard(CEngineObject* board);
  // The engine's key of the character's picture of size kind 1 (32 x 32),
  // 2 (48 x 48) or else 135 x 270, registered from the hall's character
  // folder on first use; character 0's when the character has none; "" when
  // neither has.
  std::string GetPictureFile(int32_t character, int32_t kind);

  // ---- match wait objects, boards and the user card -----------------------
  // The wait animation of kind 1 (tables being arranged), 3 (ranks being
  // counted) or 4 (waiting for the final), looping; other kinds: nothing.
  virtual void ShowWaitAnimation(int32_t kind);
  virtual void HideMatchWaitUI();
  // A picture played once over the view's upper third, at depth 52000.
  virtual void PlaceBoardOnView(const char* name);
  virtual void HidePlacedBoard();
  // A text on the system board at a third of the view's height, with OK.
  void ShowMessageBoard(const char* text, uint32_t colour, int size) override;
  // The user's card: offline the detail board beside the cursor, online the
  // hall's own card (0x9108); `hide_board` first hides the detail board.
  virtual void ShowUserInfo(int32_t user_id, int32_t hide_board);
  // A match player record from the server: drawn and held beside the list.
  void RefreshMatchPlayers(const uint8_t* body, uint32_t length) override;
  // The card of the user the visible detail board shows.
  void ShowUserCardAtCursor() override;
  int32_t GetUserCardShownId() override { return shownUserId; }
  // The quit box whose OK opens the signed link.
  int ShowQuitBox2(const char* text, const char* link, int link_flag, int seconds, int style,
                   const char* face, const char* ok_image, const char* cancel_image) override;
  // What the user record has no field for: 0 until a layout gives one.
  virtual int32_t GetUserExperience(const UserRecord& /*user*/) { return 0; }
  virtual int32_t GetUserDisconnects(const UserRecord& /*user*/) { return 0; }
  virtual int32_t GetUserNetSpeed(const UserRecord& /*user*/) { return 0; }

  // The detail board (player and match details), the message board and the
  // user on the detail board (-1: none); made on first use.
  CCanvasObject* detailBoard = nullptr;
  CCanvasObject* messageBoard = nullptr;
  int32_t shownUserId = -1;

  // ---- what the main frame asks ------------------------------------------
  bool IsShowingUserDetail(int32_t user_id) override;
  // The board that asks whether to leave the match (OK: 80000090).
  void ShowQuitConfirmBoard() override;
  // The box in which the player asks the others for a forced exit with a
  // reason (OK: 80000008, Cancel: 80000009); nothing while one shows.
  void ShowForceExitDialog() override;
  bool IsFitted() override { return fitted != 0; }

  // ---- non-virtual -------------------------------------------------------
  // Whether the main window's size equals the work area's (positions are
  // not compared); stores the answer in fillsWorkArea.
  int32_t IsFullWorkArea();
  void SetSideBarWidth(int32_t width) { sideBarWidth = width; }
  void SetShownSideBarWidth(int32_t width) { shownSideBarWidth = width; }
  CViewObject* GetGameView() { return gameView; }
  CViewObject* GetSubSystem() { return subSystem; }
  CTableSplitter* GetSplitter() { return splitter; }

  // The rectangles the layout gives the side bar and the game view for a
  // view of W x H (the splitter's state and width as they are now).
  RECT SideBarRect(int32_t W, int32_t H);
  RECT GameViewRect(int32_t W, int32_t H);

  // ---- members, in the system's order -------------------------------------
  // 1. The match events delivered one at a time.
  CEventSequencer* eventSequencer = nullptr;
  // 2.-4. Window placement and dragging.
  int32_t fitted = 1;
  int32_t restoreX = 100;
  int32_t restoreY = 100;
  int32_t dragX = -1;
  int32_t dragY = -1;
  // 5. The side bar's full and shown widths.
  int32_t sideBarWidth = 0;
  int32_t shownSideBarWidth = 0;
  // 6. The two children.
  CViewObject* gameView = nullptr;
  CViewObject* subSystem = nullptr;
  // 7. The frame.
  CCanvasObject* frameTop = nullptr;
  CCanvasObject* frameLeft = nullptr;
  CCanvasObject* frameRight = nullptr;
  CCanvasObject* frameBottom = nullptr;
  CCanvasObject* titleCanvas = nullptr;
  // 8. Frame sizes where a picture is missing.
  int32_t defaultTopHeight = 25;
  int32_t defaultSideWidth = 3;
  int32_t defaultBottomHeight = 3;
  // 9. Window buttons and the splitter (made by the splitter's own code).
  CButtonControl* btnClose = nullptr;
  CButtonControl* btnFit = nullptr;
  CButtonControl* btnMin = nullptr;
  CButtonControl* btnSettings = nullptr;
  CButtonControl* btnHelp = nullptr;
  CButtonControl* btnShop = nullptr;
  CTableSplitter* splitter = nullptr;
  // 10. The match wait and board objects.
  CCanvasObject* matchResultDlg = nullptr;
  CImageObject* placedBoard = nullptr;
  CImageObject* waitAnimation = nullptr;
  CImageObject* autoPlaying = nullptr;
  CCanvasObject* quitBoard = nullptr;
  CButtonControl* btnSignUp = nullptr;
  CButtonControl* btnGiveUp = nullptr;
  CGlyphTextControl* feeText = nullptr;
  CGlyphTextControl* countdownText = nullptr;
  CGlyphTextControl* roundText = nullptr;
  CGlyphTextControl* tablesLeftText = nullptr;
  // 11. The match data block.
  int32_t awardId = 0;
  int32_t matchValue15 = 15;
  // The character of the user on the detail board, whose shop page its
  // button opens; -1 for none.
  int32_t characterId1 = -1;
  int32_t characterId2 = -1;
  int32_t detailBoardHold = 0;
  // The detail board's character-shop button ("btn_buycharacter").
  CButtonControl* detailShopButton = nullptr;
  // 12. The open force-exit box.
  CEngineObject* forceExitBox = nullptr;
  // 13. The main window's size equals the work area's.
  int32_t fillsWorkArea = 1;
  // 14. The match screens' own objects: the result dialog's rank number,
  // prize text, buttons and shade; the countdown's action, the match-begin
  // group, how long a final picture stays, the last result's first bytes.
  CNumberControl* rankNumber = nullptr;
  CRichTextView* resultText = nullptr;
  CButtonControl* resultClose = nullptr;
  CButtonControl* resultAction = nullptr;
  CCanvasObject* resultShade = nullptr;
  uint64_t countdownAction = 0;
  ActionGroup* beginGroup = nullptr;
  int32_t closeDelay = 15;
  MatchResultCopy lastResult{};

 protected:
  CGameAppBase* app() { return app_; }
  // A new splitter bar added as a child object, or none (this window has
  // none; the game's window, which links the side panels, makes one).
  virtual CTableSplitter* NewSplitterBar() { return nullptr; }
  // One text of a detail board at (x, y) in the canvas's current font.
  // Plain text (names and level names are typed by players) unless `markup`.
  virtual void DrawBoardLine(CCanvasObject* board, int32_t x, int32_t y, const char* text,
                             bool markup = false);
  // Hands a web address to the hall, which opens it.
  virtual void OpenThroughHall(const char* address);
  // A page the player asked for by a window button: a page the setting does
  // not give (`address` empty) is said as a system line (`missing`); with
  // the hall it goes to the hall; offline it opens in the side bar's web
  // panel (or, without one, in the user's browser).
  void OpenPageForPlayer(const std::string& address, const char* missing, bool through_hall);
  bool SplitterCollapsed() { return splitter && splitter->IsCollapsed(); }
  int32_t SplitterWidth();
  // On a work area at most `limit` pixels wide an expanded splitter
  // collapses and the shown side-bar width becomes 0.
  void CollapseOnNarrowArea(int32_t limit);
  // The game view's rectangle, else the window's.
  RECT GameViewArea();

 private:
  CButtonControl* MakeWindowButton(const char* picture, uint32_t event_id);
  void PlaceWindowButtons(int32_t W, int32_t yc);
  void DrawTitle(int32_t T, int32_t yc);
  void LayoutSide(CCanvasObject* canvas, const char* picture, bool left);
  void RecentreMatchObjects();
  // The match wait objects of the creation (match mode only).
  void CreateMatchWaitObjects();
  CGlyphTextControl* NewGlyphText(const char* words, const char* word_picture);
  // A button over `board` at (x, y), attached to it one step nearer.
  CButtonControl* AddBoardButton(CEngineObject* board, const char* picture,
                                 const EngineEvent& notify, double x, double y, uint32_t flags,
                                 bool sounds);
  // The detail board, made with its listeners and buttons on first use
  // (`match`: also the hover events); none without its picture.
  CCanvasObject* DetailBoard(bool match);
  void PlaceDetailBoard(double x, double y);
  void DrawCharacterPicture(CCanvasObject* board, int32_t character);
  // The detail board's hover, leave and close events.
  void OnDetailBoardEvent(const EngineEvent& event);
  // Request 201212 with the reason (none: an empty one), counted with its
  // tick in the table state.
  void SendForceExitRequest(const char* reason);
  void PressMatchButton(CButtonControl* button, bool sign_up);
  // Posts a close to the application's main window.
  void CloseMainWindow();
  // Event `id` with p1 to the game view, then to the side-bar host; with
  // `refresh`, then the user-list refresh to the host.
  void SendViewAndHost(uint32_t id, const void* p1, bool refresh);

  // The match screens' steps.  The wait animation takes the named picture
  // and loops it (false, with its actions cancelled, when either is missing).
  bool ShowWaitPicture(const char* name);
  // The picture, then the main window's close after closeDelay seconds.
  void ShowFinalState(const char* picture);
  // The picture, the sign-up button under it, the fee `fee_gap` pixels right
  // of the button.
  void OfferSignUp(const char* picture, int32_t fee_gap);
  // Hides the sign-up screen's objects and stops the countdown (only where
  // the sign-up button exists).
  void ClearSignUpScreen();
  void StopCountdown();
  // The result dialog, its rank number and text view, made once.
  bool CreateResultDialog();
  // The close button and the exchange or award button, made anew each time.
  void CreateResultButtons(int32_t prize_count);
  void ShowResultShade();

  CGameAppBase* app_;
};

// The game view's (or the side bar's) view rectangle, else the table
// window's, of the main window's engine; an empty rectangle without one.
RECT* GetGameViewRect(RECT* out);
RECT* GetSubSystemRect(RECT* out);
// The engine's key of a character's picture (CGameTableWnd::GetPictureFile
// of the main window's table window); "" without one.
std::string GetCharacterPicture(int32_t character, int32_t kind);
