// The shell's application records with nothing behind them: six chairs, the
// module name and version the replay files carry, message boxes dropped.
#pragma once

#include "shell/game_app_base.h"

class FuzzGameApp : public CGameAppBase {
 public:
  FuzzGameApp() : CGameAppBase("vrsk", 21478, 4, 0) {}
  uint32_t GetPlayerCount() override { return 6; }
};
