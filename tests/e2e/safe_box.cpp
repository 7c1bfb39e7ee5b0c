// The safe box of a silver room through the client's own dialogs: opened
// from the input bar, silver saved into it, then taken back behind the
// protect password on the key pad, a wrong password first.  The box's amount
// and the seat's silver follow the server, and the balance is in the file.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>

#include "panels/combo_input.h"
#include "panels/deposit_dlg.h"
#include "panels/num_key_pad_dlg.h"
#include "panels/safe_box_dlg.h"
#include "panels/system_bar_host.h"
#include "panels/system_input_bar.h"
#include "platform/file_system.h"
#include "tests/e2e/local_game.h"
#include "tests/support/temp_folder.h"

namespace safe_box {

void Tell(CEngineObject* target, uint32_t id) {
  ASSERT_NE(target, nullptr);
  EngineEvent e{0, id, 0, 0};
  target->OnEvent(&e);
}

// Types `digits` on the shuffled key pad and submits them.
void TypePassword(CNumKeyPadDlg& pad, const std::string& digits) {
  const int32_t* order = pad.GetDigitOrder();
  for (char d : digits)
    for (int32_t key = 0; key < 10; ++key)
      if (order[key] == d - '0') {
        pad.AppendDigit(key);
        break;
      }
  ASSERT_EQ(pad.GetPassword(), digits);
  pad.Submit();
}

TEST(LocalGameSafeBox, ADepositAndATakeBehindThePasswordAWrongOneFirst) {
  test::TempFolder folder;
  const std::string boxes = folder / "safe_boxes.txt";
  ASSERT_TRUE(plat::fs::write_file_atomic(boxes, std::string_view("10001 5000 12345678\n")));
  test::LocalGameOptions options;
  options.roomFlags = 0x4;  // a silver room
  options.table.roomOptions = 0x1000000;
  options.safeBoxFile = boxes;
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  ASSERT_TRUE(game.app().IsSafeBoxAllowed());

  auto* host = dynamic_cast<CSystemBarHost*>(game.app().GetSubSystem());
  ASSERT_NE(host, nullptr);
  auto* bar = dynamic_cast<CSystemInputBar*>(host->FindBar(INPUT_BAR_NAME));
  ASSERT_NE(bar, nullptr);
  bar->OpenSafeBox();
  auto* box = dynamic_cast<CSafeBoxDlg*>(bar->FindObjectByName(SAFEBOX_NAME));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetAmount(), 5000);
  const auto ownSilver = [&] { return game.app().GetSeatUser(0)->silver; };

  // Save 2000 of the game's 10000: confirmed, sent, the box refreshed.
  Tell(box, SAFEBOX_EVENT_SAVE);
  auto* save = dynamic_cast<CSaveDepositDlg*>(box->FindObjectByName(SAVE_DEPOSIT_NAME));
  ASSERT_NE(save, nullptr);
  ASSERT_NE(save->GetAmountEntry(), nullptr);
  save->GetAmountEntry()->SetText("2000");
  Tell(save, DEPOSIT_EVENT_SAVE_OK);
  Tell(save, DEPOSIT_EVENT_SAVE_CONFIRMED);  // the confirmation's OK
  ASSERT_TRUE(game.RunUntil([&] { return ownSilver() == 8000; }, 5000, "the seat's silver"));
  EXPECT_EQ(box->GetAmount(), 7000);

  // Take 500: the key pad with a wrong password, then the right one.
  Tell(box, SAFEBOX_EVENT_TAKE);
  auto* take = dynamic_cast<CTakeDepositDlg*>(box->FindObjectByName(TAKE_DEPOSIT_NAME));
  ASSERT_NE(take, nullptr);
  ASSERT_NE(take->GetAmountEntry(), nullptr);
  take->GetAmountEntry()->SetText("500");
  for (const char* password : {"87654321", "12345678"}) {
    SCOPED_TRACE(password);
    Tell(take, DEPOSIT_EVENT_TAKE_OK);
    CNumKeyPadDlg* pad = bar->GetKeyPad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->IsVisible());
    ASSERT_NE(pad->GetChallenge(), 0);
    TypePassword(*pad, password);
    ASSERT_TRUE(game.Settle());
  }
  ASSERT_TRUE(game.RunUntil([&] { return ownSilver() == 8500; }, 5000, "the silver taken"));
  EXPECT_EQ(box->GetAmount(), 6500);
  // The wrong password was refused, and nothing else.
  EXPECT_EQ(game.server().RefusalCount(), 1);
  const std::vector<std::string> log = game.ServerLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) {
                            return l.find("wrong password answer") != std::string::npos;
                          }),
            1);
  const auto file = plat::fs::read_file(boxes);
  ASSERT_TRUE(file);
  EXPECT_NE(std::string(file->begin(), file->end()).find("10001 6500 12345678"), std::string::npos);
}

}  // namespace safe_box
