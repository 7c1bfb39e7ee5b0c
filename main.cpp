// The Tavrel table client: the game's application, started by the hall with
// its command line, by a replay file, or by hand on the demonstration table.
#include "platform/init.h"
#include "table/game/game_app.h"

int main() {
  plat::InitOptions options;
  options.terminate_signals = true;
  if (!plat::init(options)) return 1;
  int code = 0;
  {
    CGameApp app;
    code = app.Run();
  }
  plat::shutdown();
  return code;
}
