// This game's application object: six chairs, 216 cards, 49 in a hand.  It
// owns the request sender, the notification handler and the table state,
// keeps the seven game settings of the program ini's "GAMESET" section, runs
// the game's start-up around the shell's (offline: a demonstration table)
// and makes the main frame and the table window.
#pragma once

#include <cstdint>
#include <memory>

#include "table/game/game_session.h"
#include "rules/card_rules_table.h"
#include "shell/card_game_app.h"
#include "table/game/game_requester.h"
#include "table/game/game_table_state.h"

class CGameWnd;

// The game's one rules object, built on first use with the game's values.
CCardRulesTable& GetGameRules();

// What offline start-up fills in place of the hall's command line.
inline constexpr int32_t kOfflineGameKind = 53;
inline constexpr const char* kOfflineTitle = "四副Tavrel";
inline constexpr int kDemoRounds = 100;
inline constexpr int32_t kDemoFirstScore = 1000100;

class CGameApp : public CCardGameApp {
 public:
  CGameApp();
  ~CGameApp() override;

  // ---- the game settings, read and written as process-wide values ------
  // (side by side, in the ini's order; the settings board writes them)
  struct GameSettings {
    int32_t SoundEffect = 0;
    int32_t Music = 0;
    int32_t RejectKanPaiAsk = 0;
    int32_t RejectPassSound = 0;
    int32_t LikeReMaind = 0;
    int32_t UnLikeTip = 0;
    int32_t ShowRestCard = 0;
  } settings;
  // Missing keys (or a missing file) give 0, and 1 for "ShowRestCard".
  void LoadGameSettings();
  // One "%d" write per key, in the settings' order, to the program's ini;
  // false at the first write that fails (the file keeps what it held: each
  // write replaces it whole).
  bool SaveGameSettings();

  // ---- start-up and shut-down ------------------------------------------
  // Settings, replay argument, offline values, the shell's start-up, the
  // main frame; offline, the demonstration table and the start-up-done
  // message.  False ends the program.
  bool InitInstance() override;
  // Saves the settings, then the shell's shut-down.
  int ExitInstance() override;
  // The frame made, the engine running in it with the table window as root,
  // shown, icon set, brought to the front once, the hall told.  False (and
  // a log line) when the frame window or the engine did not start.
  bool CreateMainFrame() override;
  // InitInstance makes the frame itself; then the message loop.
  int Run() override;
  virtual CGameWnd* CreateGameWnd();
  CViewObject* CreateTableWnd() override;
  // Whether the table's own pictures (its packs, the cards, plates and
  // buttons in them) must be there for the start to go on.  A test that
  // runs the game without any skin says so by answering false: the missing
  // packs are then log lines only.
  virtual bool TablePicturesRequired() { return true; }

  // ---- the application's answers -----------------------------------------
  uint32_t GetPlayerCount() override { return 6; }
  CTableNotifyHandler* GetNotifyHandler() override { return &session_; }
  CGameChannel* GetGameChannel() override { return &requester_; }
  CGameRequester& GetRequester() { return requester_; }
  virtual int ReservedGameOperation() { return 0; }
  TableStateRecord* GetTableInfoBlock() override { return &state_.GetTableInfoBlock(); }
  const TableRecord* GetTableRecord() override { return state_.GetTableRecord(); }
  CTinyGlobal* GetTableState() override { return &state_; }
  CGameTableState& GetGameTableState() { return state_; }
  int IsSoundOff() override { return settings.SoundEffect; }
  bool IsRecorderOn() override { return false; }
  virtual int HasCardCounter() { return HasExtraFlag40000() ? 1 : 0; }
  virtual int IsRejectKanPaiAsk() { return settings.RejectKanPaiAsk; }
  int GetTurnSeconds() override { return state_.GetTurnSeconds(); }
  virtual int GetTableMode() { return state_.GetTableMode(); }
  int GetMaxHandCards() override { return 49; }
  virtual int IsRejectPassSound() { return settings.RejectPassSound; }
  virtual int ReservedGameOperation1(int) { return 0; }
  int GetMainRank() override { return 1; }
  int FilterChatText(char*) override { return 0; }

  int GetLikeReMaind() const { return settings.LikeReMaind; }
  void SetWideLayout(int wide) { wideLayout_ = wide; }
  int IsWideLayout() const { return wideLayout_; }
  void SetPlayerLeft() { playerLeft_ = 1; }
  int HasPlayerLeft() const { return playerLeft_; }

  // ---- the game channel's and session's seam ---------------------------
  bool RejectKanPaiAsk() override { return settings.RejectKanPaiAsk != 0; }
  // A chair outside 0..7 is refused with a log line.
  void MarkChairReady(int32_t chair) override;
  void SetPhaseFlags(uint32_t flags) override { state_.SetPhaseFlags(int32_t(flags)); }
  std::span<uint8_t, sizeof(TableRecord)> GetTableRecordBytes() override;

 protected:
  std::unique_ptr<COrvalisWnd> NewMainFrame() override;
  // The lost connection: the table is cleared, then laid out again from the
  // table state's record.
  void OnNetworkFailureView1() override;
  void OnNetworkFailureView2() override;
  // The offline start-up's command-line values.
  void FillOfflineCommandLine();
  // The demonstration table: room, six players, six onlookers, 100 rounds.
  void FillDemoTable();

 private:
  CGameRequester requester_;
  CGameSession session_;
  CGameTableState state_;
  int32_t playerLeft_ = 0;
  int32_t wideLayout_ = 0;
};

// The running application (null before one is built).
CGameApp* GetGameApp();
