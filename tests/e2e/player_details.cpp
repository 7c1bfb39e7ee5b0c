// 查看详细 in the user list's menu asks the hall for a user's card; the hall
// stand-in answers with the user's record and the client's detail board shows
// that player.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/canvas_object.h"
#include "panels/system_bar_host.h"
#include "panels/user_list_bar.h"
#include "panels/user_list_block.h"
#include "shell/game_table_wnd.h"
#include "tests/e2e/local_game.h"

namespace player_details {

TEST(LocalGameDetails, TheMenusDetailsShowAPlayersBoard) {
  test::LocalGameOptions options;
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  auto* wnd = dynamic_cast<CGameTableWnd*>(game.app().GetAppTableWnd());
  ASSERT_NE(wnd, nullptr);
  auto* host = dynamic_cast<CSystemBarHost*>(game.app().GetSubSystem());
  ASSERT_NE(host, nullptr);
  auto* bar = dynamic_cast<CUserListBar*>(host->FindBar("UserListBar"));
  ASSERT_NE(bar, nullptr);
  CUserListBlock* block = bar->GetBlock();
  ASSERT_NE(block, nullptr);

  // The row of chair 3's user, selected; then the menu's "查看详细".
  const int32_t user = options.table.seats[3].userId;
  int32_t row = -1;
  for (int32_t i = 0; i < 16 && row < 0; ++i)
    if (block->GetRowUserId(i) == user) row = i;
  ASSERT_GE(row, 0) << "the user is in the list";
  block->SelectRow(row);
  EngineEvent details{0, USERLIST_EVENT_DETAILS, 0, 0};
  block->OnEvent(&details);
  ASSERT_TRUE(game.RunUntil(
      [&] { return wnd->detailBoard && wnd->detailBoard->IsVisible() && wnd->shownUserId == user; },
      3000, "the detail board of the user"));
  EXPECT_TRUE(wnd->IsShowingUserDetail(user));
}

}  // namespace player_details
