// The card-table framework's application: the replay file type and the
// replay argument of the command line, the network-failure notice, and the
// framework's answers that this game's application overrides.
#pragma once

#include <string>

#include "shell/game_app_base.h"

struct TableStateRecord;

class CCardGameApp : public CGameAppBase {
 public:
  CCardGameApp(const char* module_name, int default_port, int version_major,
               int version_minor);
  ~CCardGameApp() override;

  // The replay file type, then the base start-up.
  bool InitInstance() override;
  int ExitInstance() override;
  int PlaySoundRes(int id, uint32_t flags) override;
  // The recorder is never fed here.
  bool IsRecorderOn() override { return false; }

  // The replay file named on the command line: kept as the replay argument
  // when it exists, and replay mode (offline) when the line ends in "tvrep".
  virtual void ParseReplayCommandLine();
  // The connection is lost for good: the game view hears it, the program
  // restarts on exit and the player is told.
  void OnNetworkFailure() override;
  bool RejectKanPaiAsk() override { return false; }
  virtual int GetCardGameValue20() { return 20; }
  virtual int GetCardGameValue0() { return 0; }
  virtual int GetMaxHandCards() { return 64; }
  // The table-information block of the game's rules (its idle-kick time
  // among them); none in the framework.
  virtual TableStateRecord* GetTableInfoBlock() { return nullptr; }

  void RegisterReplayFileType();
  const std::string& GetReplayArgument() const { return replay_argument_; }
  // The ranking text of the last match notice (211400); empty before one.
  void SetMatchNotice(const char* text) override { match_notice_ = text ? text : ""; }
  const std::string& GetMatchNotice() const { return match_notice_; }

 protected:
  // The game view's two network-failure operations; empty in the framework.
  virtual void OnNetworkFailureView1() {}
  virtual void OnNetworkFailureView2() {}

 private:
  std::string replay_argument_;
  std::string match_notice_;
};

// The running card game's application: the first one made that still lives
// (null before one is built).  The card-table framework reaches it here.
CCardGameApp* GetCardGameApp();
