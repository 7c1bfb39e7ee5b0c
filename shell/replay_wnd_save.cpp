// Where a recording is saved: the hall's replays folder, one folder per user
// and window title, with the user's name and the game's icon beside.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/engine_files.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "shell/game_app_base.h"
#include "shell/platform_helpers.h"
#include "shell/replay_wnd.h"

namespace {

// A title given by the hall as a piece of a file name: separators, the
// characters no file name may hold, control bytes and leading dots become
// '_', so no name leaves the replays folder.  Double-byte characters stay
// whole (their trail bytes are no separators); a lead byte without its trail
// becomes '_' too.
std::string SafeFileName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool leading = true;
  for (size_t i = 0; i < text.size();) {
    const auto b = uint8_t(text[i]);
    if (plat::gbk::is_lead(b) && i + 1 < text.size() &&
        plat::gbk::is_trail(uint8_t(text[i + 1]))) {
      out.append(text.substr(i, 2));
      i += 2;
      leading = false;
      continue;
    }
    const bool reserved = std::string_view("\\/:*?\"<>|").find(char(b)) != std::string_view::npos;
    const bool bad = reserved || b < 0x20 || b == 0x7F || b >= 0x80 || (leading && b == '.');
    out += bad ? '_' : char(b);
    if (b != '.') leading = false;
    ++i;
  }
  return out.empty() ? "_" : out;
}

}  // namespace

std::string CReplayWnd::MakeSavePath() {
  const std::string hall = GetHallFolder();
  const std::string title = SafeFileName(app_.GetTitle());
  const std::string user = std::to_string(app_.GetUserId());

  const std::string folder = hall + "replays\\" + user + "\\" + title + "\\";
  CreateDirectoryTree(folder, 1);
  const std::string name = app_.GetUserName(app_.GetUserId());
  WriteWholeFile(hall + "replays\\" + user + "\\user.text", name.data(), name.size());

  const std::string skins = hall + "replays\\skins\\";
  CreateDirectoryTree(skins, 1);
  const std::string icon = skins + "ico_" + title + ".pps";
  if (!FileExists(icon)) SaveAsPps("GameIcon", icon.c_str());

  const std::string named = SafeFileName(app_.IsMatchMode() ? app_.GetMatchTitle() : app_.GetTitle());
  const plat::LocalTime now = plat::Clock::local_time();
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "_%d年%d月%d日%d时%d分%d秒", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return folder + named + stamp + kReplayExtension;
}
