// The layer between the engine's view and the card-table view: what a game
// view needs of the game platform rather than of the card game.  It keeps the
// replay object, the idle kick that asks a seated player who does not start
// to leave, the platform's welfare requests (the low allowance "低保" and its
// configuration, the silver reward, request 201302) with their wait texts,
// and turns the platform's notices into calls of its own operations.
#pragma once

#include <cstdint>

#include "engine/scene/view_object.h"

class CCardGameApp;
class CEventSequencer;
class CGameTableWnd;
class CReplayWnd;
class CTinyGlobal;

// The platform's notices to the game view, p1 as each names it.
inline constexpr uint32_t kEventPlatformText = 80000063;  // p1: a record, its text after 32 bytes
inline constexpr uint32_t kEventUserStateChanged = 80000064;
inline constexpr uint32_t kEventPlatformNotice66 = 80000066;
inline constexpr uint32_t kEventPlatformNotice67 = 80000067;
inline constexpr uint32_t kEventPlatformNotice68 = 80000068;
inline constexpr uint32_t kEventPlatformNotice69 = 80000069;
inline constexpr uint32_t kEventPlatformNotice70 = 80000070;
// The idle kick's delayed event to the view itself.
inline constexpr uint32_t kEventIdleKick = 80000102;

// The head of an 80000063 record before its text.
inline constexpr size_t kPlatformTextHeadBytes = 32;
// The room options that together switch the idle kick on.
inline constexpr uint32_t kIdleKickOptions = 0x40 | 0x80;
// The replay object's place and its longest pause between two records.
inline constexpr double kReplayDepth = 10000.0;
inline constexpr int kReplayMaxGapMs = 5000;

inline constexpr const char* kIdleKickText = "由于您长时间没有开始游戏，系统请您离开游戏";
inline constexpr const char* kSorryFace = "wzf抱歉";
inline constexpr const char* kAllowanceConfigWait = "正在获取低保配置，请稍等......";
inline constexpr const char* kAllowanceWait = "正在领取低保，请稍等......";
inline constexpr const char* kSilverRewardWait = "正在领取银子奖励，请稍等......";

class CGameClientBase : public CViewObject {
 public:
  ~CGameClientBase() override;

  // The platform's notices (OnPlatformNotify).
  uint32_t OnEvent(EngineEvent* event) override { return OnPlatformNotify(event); }
  // 80000063 (with a text), 80000064 and 80000066-80000070 to their
  // handlers, 80000102 to the idle kick's quit box; always 1.
  uint32_t OnPlatformNotify(EngineEvent* event);

  // ---- the operations, in order ------------------------------------------
  // Table re-arrangement; nothing here.
  virtual void ArrangeTable() {}
  // With the recorder on or in replay mode: the replay object of the room's
  // kind (a match's or an ordinary table's), made once, a topmost child.
  virtual void CreateReplay();
  virtual void ArrangeTable2() {}
  // Table clearing and the restore of a running game; nothing here.
  virtual void ResetTable() {}
  virtual void RestoreTableDisplay() {}
  // The idle-kick time of the rules block, in a room whose options switch
  // the idle kick on.
  virtual void LoadIdleKickTime();
  // Cancels a pending idle kick, then arms a new one after IdleKickSeconds
  // where the room has the idle kick and the time is positive.
  virtual void ShowIdleKickNotice();
  virtual void CancelIdleKick();
  // Request 201302 in a room with option bit 2; the result is not used.
  virtual void Request201302();
  // The platform's welfare requests, each inside its wait text; the
  // application shows the outcome.  Nothing without an application.
  virtual void RequestLowAllowanceConfig(int32_t arg);
  virtual void RequestLowAllowance(int32_t a, int32_t b);
  virtual void RequestLowAllowance2(int32_t a, int32_t b);
  virtual void RequestSilverReward(int32_t arg);
  // The platform notices' handlers, each given the notice's p1; nothing here.
  virtual void On80000063(uintptr_t /*p1*/) {}
  virtual void OnUserStateChanged(uintptr_t /*p1*/) {}
  virtual void On80000066(uintptr_t /*p1*/) {}
  virtual void On80000067(uintptr_t /*p1*/) {}
  virtual void On80000068(uintptr_t /*p1*/) {}
  virtual void On80000069(uintptr_t /*p1*/) {}
  virtual void On80000070(uintptr_t /*p1*/) {}

  // Other names of the same operations.
  void ClearTable() { ResetTable(); }
  void RestoreGameState() { RestoreTableDisplay(); }
  void RequestTableTransfer() { Request201302(); }
  void On80000064(uintptr_t p1) { OnUserStateChanged(p1); }

  // ---- fields, in order ----------------------------------------------------
  // Owned through the engine's object tree.
  CReplayWnd* Replay = nullptr;
  // The pending idle kick's action; 0 for none.  Firing leaves it set.
  uint64_t IdleKickAction = 0;
  // Seconds a seated player may stay without starting; not positive: none.
  int32_t IdleKickSeconds = -1;

 private:
  bool HasIdleKick();
};

// The application's table state, its table window and the window's event
// sequencer; null where there is none.
CTinyGlobal* GetAppGameData();
CGameTableWnd* GetAppInfoObject();
CEventSequencer* GetTableEventSequencer();
