// The base of the application's notification handler: the notifications the
// server pushes to a table, each mapped by its id to one handler that turns it
// into texts for the player, changes of the user and seat records, calls of
// the table window, or engine events for the game view and the side-bar host.
// The card-table session derives from it and the game's session from that.
#pragma once

#include <cstdint>

class CGameAppServices;

// Engine events given to the game view and the side-bar host: {0, id, the
// body, its length}.
constexpr uint32_t kEventMatchEnd = 80000026;
constexpr uint32_t kEventMatchValue = 80000028;
constexpr uint32_t kEventExitText = 80000058;
constexpr uint32_t kEventChat = 80000059;
constexpr uint32_t kEventMatchNotice = 80000060;
constexpr uint32_t kEvent211900 = 80000061;
constexpr uint32_t kEvent211920 = 80000063;
constexpr uint32_t kEventUserState = 80000064;
constexpr uint32_t kEventUserFlag = 80000065;
constexpr uint32_t kEvent214100 = 80000066;  // to 80000069 for 214103
constexpr uint32_t kEventServerText = 80000070;

// The hall message that carries the value of notification 211025.
constexpr uint32_t kHallMessage211025 = 0x9107;

class CTableNotifyHandler {
 public:
  CTableNotifyHandler() = default;
  CTableNotifyHandler(const CTableNotifyHandler&) = delete;
  CTableNotifyHandler& operator=(const CTableNotifyHandler&) = delete;
  virtual ~CTableNotifyHandler() = default;

  // Calls the handler of the id.  A body shorter than what its handler reads
  // is dropped with one log line; an id without a handler is ignored.
  // `body` holds `length` bytes and is lent for the call only.
  virtual void Dispatch(uint32_t id, const uint8_t* body, uint32_t length);

  // The handlers, in slot order.
  virtual void OnCalled(const uint8_t* body, uint32_t length);
  // The after-dispatch hook: remembers the message.
  virtual void OnDispatched(uint32_t id, const uint8_t* body, uint32_t length);
  virtual void On211400(const uint8_t* body, uint32_t length);
  virtual void On201210(const uint8_t* body, uint32_t length);
  virtual void OnUserInfoList(const uint8_t* body, uint32_t length);
  virtual void OnPlayerLeft(const uint8_t* body, uint32_t length);
  virtual void On201212(const uint8_t* body, uint32_t length);
  virtual void OnExitRequest(const uint8_t* body, uint32_t length);
  virtual void On211025(const uint8_t* body, uint32_t length);
  virtual void On211020(const uint8_t* body, uint32_t length);
  virtual void OnPlayerNotSeated(const uint8_t* body, uint32_t length);
  virtual void OnSilverTooLow(const uint8_t* body, uint32_t length);
  virtual void OnScoreTooLow(const uint8_t* body, uint32_t length);
  virtual void OnScoreOverLimit(const uint8_t* body, uint32_t length);
  virtual void OnUserBoutLimit(const uint8_t* body, uint32_t length);
  virtual void OnTableBoutLimit(const uint8_t* body, uint32_t length);
  virtual void OnOutsideOpenHours(const uint8_t* body, uint32_t length);
  virtual void OnTextNotice(const uint8_t* body, uint32_t length);
  virtual void OnChat(const uint8_t* body, uint32_t length);
  virtual void OnMatchResult(const uint8_t* body, uint32_t length);
  virtual void OnChangeTableHint(const uint8_t* body, uint32_t length);
  virtual void On211900(const uint8_t* body, uint32_t length);
  virtual void On211910(const uint8_t* body, uint32_t length);
  virtual void On211920(const uint8_t* body, uint32_t length);
  virtual void On211011(const uint8_t* body, uint32_t length);
  virtual void OnPlayerLeftTable(const uint8_t* body, uint32_t length);
  virtual void On211028(const uint8_t* body, uint32_t length);
  // The block behind the seat list of 211028; nothing here.
  virtual void OnRandomTableData(const uint8_t* block, uint32_t length);
  virtual void On211150(const uint8_t* body, uint32_t length);
  virtual void On211170(const uint8_t* body, uint32_t length);
  virtual void On210530(const uint8_t* body, uint32_t length);
  virtual void On211199(const uint8_t* body, uint32_t length);
  virtual void On211220(const uint8_t* body, uint32_t length);
  virtual void On211241(const uint8_t* body, uint32_t length);
  virtual void On211190(const uint8_t* body, uint32_t length);
  virtual void On211191(const uint8_t* body, uint32_t length);
  virtual void OnOutCountFull(const uint8_t* body, uint32_t length);
  // Gets no body.
  virtual void OnGameTimeout(const uint8_t* body, uint32_t length);
  virtual void On211201(const uint8_t* body, uint32_t length);
  virtual void On211202(const uint8_t* body, uint32_t length);
  virtual void On211203(const uint8_t* body, uint32_t length);
  virtual void On211204(const uint8_t* body, uint32_t length);
  virtual void OnSignUpFailed(const uint8_t* body, uint32_t length);
  virtual void OnWithdrawFailed(const uint8_t* body, uint32_t length);
  virtual void On211242(const uint8_t* body, uint32_t length);
  virtual void On211243(const uint8_t* body, uint32_t length);
  virtual void On211510(const uint8_t* body, uint32_t length);
  virtual void On211600(const uint8_t* body, uint32_t length);
  virtual void On211700(const uint8_t* body, uint32_t length);
  virtual void On211430(const uint8_t* body, uint32_t length);
  virtual void On211440(const uint8_t* body, uint32_t length);
  virtual void On214100(const uint8_t* body, uint32_t length);
  virtual void On214101(const uint8_t* body, uint32_t length);
  virtual void On214102(const uint8_t* body, uint32_t length);
  virtual void On214103(const uint8_t* body, uint32_t length);
  virtual void OnServerText(const uint8_t* body, uint32_t length);

  // The application every handler works on (null: handlers do nothing).
  void SetGameApp(CGameAppServices* app) { app_ = app; }
  CGameAppServices* GetGameApp() const { return app_; }

  // The four words about the last dispatched message: id, game message id,
  // body length, tick.
  void GetLastNotification(uint32_t (&words)[4]) const;
  uint32_t LastId() const { return last_id_; }
  uint32_t LastGameMessageId() const { return last_game_message_id_; }
  uint32_t LastLength() const { return last_length_; }
  uint32_t LastTick() const { return last_tick_; }

  // How many bytes the handler of `id` reads at least; -1 for an id the
  // table does not know.
  static int64_t MinimumBodyLength(uint32_t id);

 protected:
  void RememberMessage(uint32_t id, uint32_t game_message_id, uint32_t length);
  // Engine events {0, id, p1, p2} given at once to the view and then the
  // host (or only one of them); either is skipped when missing.
  void SendToView(uint32_t event_id, uintptr_t p1, uintptr_t p2);
  void SendToHost(uint32_t event_id, uintptr_t p1, uintptr_t p2);
  void SendToViewThenHost(uint32_t event_id, const uint8_t* body, uint32_t length);
  // The chair of a body word, or -1 when it is no chair of this table.
  int32_t ChairOf(uint32_t word) const;
  // A box that shows only while the application has a main window.
  void ShowTableBox(const char* text, int seconds, uint32_t style, const char* picture = nullptr);

 private:
  // Seats change only between games, or in rooms that allow it meanwhile.
  bool SeatsMayChange() const;
  void ShowMatchMessage(const uint8_t* body, uint32_t length, const char* fallback);

  CGameAppServices* app_ = nullptr;
  uint32_t last_id_ = 0;
  uint32_t last_game_message_id_ = 0;
  uint32_t last_length_ = 0;
  uint32_t last_tick_ = 0;
};
