// The side bar beside the table, "SubSystem": one view object that makes the
// side panels (the advert bar and the user list, or the match bar in match
// mode; the chat bar and the input bar always), stacks them in a column that
// fills its rectangle, draws the background strip behind the advert bar and
// the user list, and receives every side-bar event of the table: each goes
// to a bar, found by its engine name, or becomes a chat or table line here.
// The player's own chat leaves through here too, with its length limits and
// its flood check.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/view_object.h"
#include "shell/advert_bar_services.h"  // SYSTEMBAR_EVENT_ADVERT_URL

class CCanvasObject;
class CGameAppBase;
class CSystemChatBox;
class CToolTip;
class CUserListBar;

// The bar buttons' events, and the match bar's press on the own picture.
constexpr uint32_t SYSTEMBAR_EVENT_CLEAR = 19840395;
constexpr uint32_t SYSTEMBAR_EVENT_EMOTICON = 19840396;
constexpr uint32_t SYSTEMBAR_EVENT_SCREENSHOT = 19840397;
constexpr uint32_t SYSTEMBAR_EVENT_ADVICE = 19840398;
constexpr uint32_t SYSTEMBAR_EVENT_SAFE_BOX = 19840399;
constexpr uint32_t SYSTEMBAR_EVENT_PLAYER_INFO = 19840401;

// The table's events on the host (p1 as named; p2 the body's length where a
// body comes with one).
constexpr uint32_t SYSTEMBAR_EVENT_USER_ENTER = 80000014;    // p1 UserRecord*
constexpr uint32_t SYSTEMBAR_EVENT_LOOKER_ENTER = 80000015;  // p1 UserRecord*
constexpr uint32_t SYSTEMBAR_EVENT_USER_LEAVE = 80000016;    // p1 UserRecord*
constexpr uint32_t SYSTEMBAR_EVENT_LOOKER_LEAVE = 80000017;  // p1 UserRecord*
constexpr uint32_t SYSTEMBAR_EVENT_RANDOM_TABLE = 80000018;
constexpr uint32_t SYSTEMBAR_EVENT_REFRESH_USERS = 80000019;
constexpr uint32_t SYSTEMBAR_EVENT_TABLE_CHANGED = 80000020;
constexpr uint32_t SYSTEMBAR_EVENT_DEPOSIT = 80000021;
constexpr uint32_t SYSTEMBAR_EVENT_MATCH_ROWS = 80000022;
constexpr uint32_t SYSTEMBAR_EVENT_MATCH_START = 80000025;
constexpr uint32_t SYSTEMBAR_EVENT_MATCH_STOP = 80000026;
constexpr uint32_t SYSTEMBAR_EVENT_SIGN_UP_COUNT = 80000028;
constexpr uint32_t SYSTEMBAR_EVENT_SYSTEM_TEXT = 80000057;  // p1 the markup
constexpr uint32_t SYSTEMBAR_EVENT_USER_MESSAGE = 80000058;
constexpr uint32_t SYSTEMBAR_EVENT_CHAT_NOTICE = 80000059;
constexpr uint32_t SYSTEMBAR_EVENT_MEMBER_SKILL = 80000061;
constexpr uint32_t SYSTEMBAR_EVENT_LOTTERY_STATE = 80000066;
constexpr uint32_t SYSTEMBAR_EVENT_LOTTERY_PROGRESS = 80000067;
constexpr uint32_t SYSTEMBAR_EVENT_LOTTERY_RESULT = 80000068;
constexpr uint32_t SYSTEMBAR_EVENT_LOTTERY_BROADCAST = 80000069;
constexpr uint32_t SYSTEMBAR_EVENT_NOTICE = 80000070;
constexpr uint32_t SYSTEMBAR_EVENT_NOTIFY_TEXT = 80000071;  // p1 the downloaded notice
constexpr uint32_t SYSTEMBAR_EVENT_PICK_FACE = 80000072;    // p1 the code
constexpr uint32_t SYSTEMBAR_EVENT_PICK_FACE_TO_FIELD = 80000073;
constexpr uint32_t SYSTEMBAR_EVENT_SUBMIT = 80000074;
constexpr uint32_t SYSTEMBAR_EVENT_SEND_TEXT = 80000075;  // p1 freed by the host
constexpr uint32_t SYSTEMBAR_EVENT_PHRASES = 80000076;
constexpr uint32_t SYSTEMBAR_EVENT_PHRASE = 80000077;  // p1 the phrase, p2 the list
constexpr uint32_t SYSTEMBAR_EVENT_CLEAR_CHAT = 80000082;

// The strip's canvas before its first layout, in the colour key.
constexpr int32_t SYSTEMBAR_STRIP_SIZE = 100;
constexpr uint32_t SYSTEMBAR_STRIP_COLOUR = 0xFF00FF;
// The bars stand this far above the host (the strip at the host's depth).
constexpr double SYSTEMBAR_BAR_DEPTH = 10.0;
// The room option that allows the safe box.
constexpr uint32_t SYSTEMBAR_SAFE_BOX_OPTION = 0x1000000;
// The quick-deposit menu's items.
constexpr int32_t SYSTEMBAR_DEPOSIT_ITEM_WIDTH = 100;
constexpr int32_t SYSTEMBAR_DEPOSIT_ITEM_HEIGHT = 20;
constexpr int32_t SYSTEMBAR_TOOLTIP_WIDTH = 120;

// Own chat: the bytes a player may send, a member more; the shortest gap
// between two messages.
constexpr size_t SYSTEMBAR_CHAT_BYTES = 60;
constexpr size_t SYSTEMBAR_MEMBER_CHAT_BYTES = 250;
constexpr uint32_t SYSTEMBAR_CHAT_GAP_MS = 2000;
constexpr int SYSTEMBAR_SCREENSHOT_QUALITY = 75;

// The web host of the advice page (a deployment constant of the platform).
extern const char* const kAdviceWebHost;

inline constexpr const char* kSystemBarHostName = "SubSystem";

class CSystemBarHost : public CViewObject {
 public:
  // `app` answers the room, the records, the settings and the channel; a
  // host without one (a test's) makes its bars and shows no table lines.
  explicit CSystemBarHost(CGameAppBase* app = nullptr);
  ~CSystemBarHost() override;

  // The engine's creation hook builds the bars.
  void OnCreate() override { Build(); }
  void OnViewResized() override { LayoutBars(); }
  // Welcome line, first refresh of the bars, the notice download.
  void OnInitDone() override;
  void OnRoomChanged() override { ApplyRoomRecord(); }
  // Routes the event; answers 1 for every event.
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void Build();
  virtual void LayoutBars();

  // ---- the bars ------------------------------------------------------------
  virtual void CreateAdvertBar();
  virtual void CreateOperateBar() {}  // the layout keeps a place for one
  virtual void CreateUserListBar();
  virtual void CreateMatchListBar();
  virtual void CreateChatBar();
  virtual void CreateInputBar();

  virtual int32_t GetAdvertBarHeight();
  virtual int32_t GetOperateBarHeight();
  virtual int32_t GetMatchListBarHeight();
  virtual int32_t GetUserListBarHeight();
  virtual int32_t GetUserRowHeight();
  virtual int32_t GetChatBoxHeight();
  virtual int32_t GetInputBarHeight();

  virtual void OnClearButton();
  virtual void OnEmoticonButton();
  virtual void OnSafeBoxButton();
  virtual void RefreshMatchList();
  virtual void ShowDepositPopup();
  virtual void FillQuickPhrases();
  // The controls that follow the room's record (the safe-box button with
  // its quick-deposit menu, the user list's columns and height), put right
  // for the record as it is now: when the bars are made, when the record
  // arrives and whenever it changes.  The same record again changes nothing.
  virtual void ApplyRoomRecord();

  // ---- chat and table lines (system_bar_host_lines.cpp) ----------------------
  // The records arrive as bytes with their length (0: the record's own
  // size); a short one gives no line and a log line.
  virtual void OnUserEnter(uint8_t* user);
  virtual void OnUserLeave(uint8_t* user);
  virtual void OnLookerEnter(uint8_t* user);
  virtual void OnLookerLeave(uint8_t* user);
  virtual void OnRandomTable();
  virtual void OnTableChanged();
  virtual void OnDepositBroadcast(const uint8_t* body, uint32_t length);
  virtual void ShowLotteryState(const uint8_t* body, uint32_t length);
  virtual void ShowLotteryProgress(const uint8_t* body, uint32_t length);
  virtual void ShowLotteryResult(const uint8_t* body, uint32_t length);
  virtual void ShowLotteryBroadcast(const uint8_t* body, uint32_t length);
  virtual void ShowNotice(const uint8_t* body, uint32_t length);
  virtual void ShowMemberSkill(const uint8_t* body, uint32_t length);
  virtual void SendChatText(const char* text);
  virtual void ShowUserMessage(const uint8_t* body, uint32_t length);
  virtual void ShowChatNotice(const uint8_t* body, uint32_t length);
  virtual void InsertEmoticon(const char* code, uintptr_t unused, bool to_field);
  virtual void CaptureScreen();
  virtual void OpenAdvicePage();
  virtual void ShowNotifyText(const char* text);

  CGameAppBase* GetApp() const { return app_; }
  CCanvasObject* GetStrip() const { return strip_; }
  uint32_t GetLastChatTime() const { return last_chat_time_; }
  // The bar of that engine name under the host, none when absent.
  CEngineObject* FindBar(const char* name);
  // The tip of a bar button the host made, none for another object.
  CToolTip* GetBarButtonTip(CEngineObject* button);

 private:
  int32_t Setting(int32_t key);
  int32_t FrameHeight(const char* picture);
  int32_t ChairCount();
  bool SeatedInRandomRoom();
  // The room allows the safe box to this client (a replay's viewer has no
  // server to keep one).
  bool SafeBoxAllowed();
  // Adds `bar` to the host; one the engine refused is deleted and false returned.
  bool AddBar(CEngineObject* bar);
  // A bar made by the host: depth above the host, shown.
  void Adopt(CEngineObject* bar);
  void AddBarButton(const char* picture, uint32_t event_id, const char* name,
                    const char* tooltip);
  // Hides the tip of every bar button held down (its menu or picker open).
  void HideTipsOfHeldButtons();
  void LayoutStrip(double cx, double top, int32_t height, int32_t width);
  // The safe-box button and its menu added, or taken away, as the room
  // allows now.
  void ApplySafeBoxButton();
  // The room's columns appended to the user list.
  void AddUserListColumns(CUserListBar* bar);
  // The two roads into the chat display.
  void ShowSystemLine(const std::string& line);
  void InsertDirect(const std::string& line);
  void AppendToChat(const char* text);
  CSystemChatBox* ChatBar();

  uint32_t last_chat_time_ = 0;
  bool chatted_ = false;  // a message has gone since the host was made
  CCanvasObject* strip_ = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> button_tips_;  // bar button id, its tip's id
  CGameAppBase* app_;
};
