// The safe box and its amount dialogs on the panel harness against the
// loopback game server: opening, the amount checks, the confirmation, the
// save and take with their result boxes, the recent amounts in the game
// ini, and the preset dialog's writes to the user's file.
#include "panels/safe_box_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "panels/combo_input.h"
#include "panels/deposit_dlg.h"
#include "panels/num_key_pad_dlg.h"
#include "platform/profile.h"
#include "tests/panels/deposit_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/words.h"

namespace safe_box_dlg_test {

// The reply body as the peer's command line takes it.
std::string HexWords(std::initializer_list<uint32_t> values) {
  return test::hex(test::WireWords(values));
}

using test::Box;

struct StoredCase {
  const char* stored;
  std::vector<int32_t> amounts;
};

const std::vector<StoredCase>& StoredCases() {
  static const std::vector<StoredCase> cases = {
      {"", {}},
      {"0|abc||500|", {500}},
      {"100|2000|30000|", {100, 2000, 30000}},
      {"1|2|3|4|5|6|7|8|9|10|", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // hand-edited: read whole
      {" 12x|-7|99999999999|2147483647", {12, -7, 2147483647}},
  };
  return cases;
}

TEST(RecentAmounts, TheStoredValueIsReadPartByPartAndWrittenWithABarAfterEach) {
  for (const StoredCase& c : StoredCases()) {
    SCOPED_TRACE(c.stored);
    RecentAmountList list;
    list.Parse(c.stored);
    EXPECT_EQ(list.Amounts(), c.amounts);
  }
  RecentAmountList list;
  list.Parse("100|2000|30000|");
  EXPECT_EQ(list.Format(), "100|2000|30000|");

  // Only the first hundred parts count.
  std::string many;
  for (int i = 1; i <= 120; ++i) many += std::to_string(i) + "|";
  list.Parse(many);
  EXPECT_EQ(list.Amounts().size(), 100u);
  EXPECT_EQ(list.Amounts().back(), 100);
}

// The fuzz seeds are the stored values of the table.  Written when
// TAVREL_WRITE_CORPUS names a folder; otherwise checked against the stored
// ones.
TEST(RecentAmounts, FuzzSeedsAreTheTablesValues) {
  const char* write_to = std::getenv("TAVREL_WRITE_CORPUS");
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  int index = 0;
  for (const StoredCase& c : StoredCases()) {
    char name[32];
    std::snprintf(name, sizeof name, "case_%02d", index++);
    if (write_to) test::write_text(std::string(write_to) + "/" + name, c.stored);
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/recent_amounts/" + name),
              c.stored)
        << name;
  }
}

TEST(RecentAmounts, ANewAmountPushesTheOldestOutAndAListedOneChangesNothing) {
  RecentAmountList list;
  list.Parse("1|2|3|4|5|6|");
  EXPECT_FALSE(list.Add(3));
  EXPECT_EQ(list.Format(), "1|2|3|4|5|6|");
  EXPECT_TRUE(list.Add(7));
  EXPECT_EQ(list.Format(), "2|3|4|5|6|7|");
  // A hand-edited list of ten loses only its oldest.
  list.Parse("1|2|3|4|5|6|7|8|9|10|");
  EXPECT_TRUE(list.Add(11));
  EXPECT_EQ(list.Format(), "2|3|4|5|6|7|8|9|10|11|");
}

TEST(RecentAmounts, AmountsAreReadAsAtoiWouldWithoutOverflow) {
  const struct {
    const char* text;
    int32_t amount;
  } cases[] = {{"", 0},           {"0", 0},          {"-5", -5},         {"abc", 0},
               {"12abc", 12},     {"  +7", 7},       {"2147483647", 2147483647},
               {"2147483648", 0}, {"-2147483648", INT32_MIN}, {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(ReadDecimalAmount(c.text), c.amount) << c.text;
}

class SafeBoxTest : public ::testing::Test, public test::DepositScene {
 protected:
  // Opens the safe box holding `kept` silver.
  CSafeBoxDlg* Open(int32_t kept) {
    if (!server) {
      EXPECT_TRUE(Connect());
    }
    EXPECT_TRUE(
        server->command("reply 200040 10 " + HexWords({0, uint32_t(kept), 0, 0, 0, 0, 0, 0})));
    EngineEvent open{bar->GetId(), INPUT_BAR_EVENT_SAFE_BOX, 0, 0};
    bar->OnEvent(&open);
    EXPECT_EQ(Request().substr(0, 7), "200040 ");
    return bar->GetSafeBox();
  }
  void Send(CEngineObject* to, uint32_t id) {
    EngineEvent e{to->GetId(), id, 0, 0};
    to->OnEvent(&e);
  }
  CSaveDepositDlg* OpenSave(CSafeBoxDlg* box) {
    Send(box, SAFEBOX_EVENT_SAVE);
    return box->GetSaveDialog();
  }
  CTakeDepositDlg* OpenTake(CSafeBoxDlg* box) {
    Send(box, SAFEBOX_EVENT_TAKE);
    return box->GetTakeDialog();
  }
  void Type(CAmountDepositDlg* dialog, const char* text) {
    dialog->GetAmountEntry()->Clear();
    if (*text) dialog->GetAmountEntry()->SetText(text);
  }
  std::string Stored(const char* key) {
    return plat::profile_value("DEPOSIT", key, GameIni()).value_or("<none>");
  }
};

TEST_F(SafeBoxTest, AFailedOpeningSaysSoAndShowsNothing) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(server->command("reply 200040 60031 -"));
  EngineEvent open{bar->GetId(), INPUT_BAR_EVENT_SAFE_BOX, 0, 0};
  bar->OnEvent(&open);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("保险箱打开失败。")}));
  EXPECT_EQ(bar->GetSafeBox(), nullptr);
}

TEST_F(SafeBoxTest, ItOpensCentredWithTheAmountAndTitleAndEnabledTransfers) {
  CSafeBoxDlg* box = Open(12345);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsVisible());
  EXPECT_EQ(box->GetAmount(), 12345);
  EXPECT_EQ(box->GetTitle(), "保险箱");
  EXPECT_EQ(h.root()->FindObjectByName(SAFEBOX_NAME), box);
  EXPECT_DOUBLE_EQ(box->GetX(), kViewW / 2);
  EXPECT_DOUBLE_EQ(box->GetY(), kViewH / 2);
  EXPECT_TRUE(box->GetTakeButton()->IsInputEnabled());
  EXPECT_TRUE(box->GetSaveButton()->IsInputEnabled());
  // Closing hides; the next opening shows the new amount.
  Send(box, SAFEBOX_EVENT_CLOSE);
  EXPECT_FALSE(box->IsVisible());
  EXPECT_EQ(Open(7), box);
  EXPECT_EQ(box->GetAmount(), 7);
  EXPECT_TRUE(box->IsVisible());
  box->SetAmount(-1);
  EXPECT_EQ(box->GetAmount(), 7);
}

TEST_F(SafeBoxTest, AnOnlookerSeesTheTransfersDisabled) {
  ASSERT_TRUE(Connect());
  h.app().GetCommandLine().looker = 1;
  // The query is refused for an onlooker without being sent: a box made
  // here directly shows what an onlooker would see.
  auto* box = h.Add(new CSafeBoxDlg);
  box->SetApp(&h.app());
  box->SetupTemplate(100);
  EXPECT_FALSE(box->GetTakeButton()->IsInputEnabled());
  EXPECT_FALSE(box->GetSaveButton()->IsInputEnabled());
  EXPECT_TRUE(box->GetCloseButton()->IsInputEnabled());
}

// The room's record decides at every opening, not only at the first.
TEST_F(SafeBoxTest, TheTransfersFollowTheRoomAtEveryOpening) {
  CSafeBoxDlg* box = Open(100);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetTakeButton()->IsInputEnabled());
  Send(box, SAFEBOX_EVENT_CLOSE);
  h.app().GetRoomInfo().roomOptions = 0;
  Open(100);
  EXPECT_FALSE(box->GetTakeButton()->IsInputEnabled());
  EXPECT_FALSE(box->GetSaveButton()->IsInputEnabled());
  Send(box, SAFEBOX_EVENT_CLOSE);
  h.app().GetRoomInfo().roomOptions = 0x1000000;
  Open(100);
  EXPECT_TRUE(box->GetTakeButton()->IsInputEnabled());
  EXPECT_TRUE(box->GetSaveButton()->IsInputEnabled());
}

TEST_F(SafeBoxTest, ASaveNeedsAnAmountAndAConfirmation) {
  CSafeBoxDlg* box = Open(1000);
  CSaveDepositDlg* save = OpenSave(box);
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->IsVisible());
  EXPECT_EQ(save->GetTitle(), "存入保险箱");
  for (const char* bad : {"", "0", "-5"}) {
    Type(save, bad);
    Send(save, DEPOSIT_EVENT_SAVE_OK);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("请输入银子数额。")})) << bad;
    EXPECT_TRUE(save->IsVisible());
  }
  Type(save, "300");
  Send(save, DEPOSIT_EVENT_SAVE_OK);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Box("确定要从【六人牌】划出【300两】银子到保险箱?", 53) + "|ok " +
                          std::to_string(save->GetId()) + " 80000009 0");
  EXPECT_FALSE(save->IsVisible());
  // Cancel or the countdown send nothing: no record was given for them.
  EXPECT_TRUE(NoRequest());
}

TEST_F(SafeBoxTest, ASuccessfulSaveRefreshesRemembersAndHidesOnOk) {
  CSafeBoxDlg* box = Open(1000);
  CSaveDepositDlg* save = OpenSave(box);
  Type(save, "300");
  Send(save, DEPOSIT_EVENT_SAVE_OK);
  // The refresh will find the new amount.
  ASSERT_TRUE(server->command("reply 200040 10 " + HexWords({0, 1300, 0, 0, 0, 0, 0, 0})));
  AnswerOk(Boxes().at(0));
  EXPECT_EQ(Word(Request(), 5), 300u);
  EXPECT_EQ(Request().substr(0, 7), "200040 ");
  EXPECT_EQ(box->GetAmount(), 1300);
  EXPECT_EQ(Stored("Save"), "300|");
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Box("银子已经存入保险箱！") + "|ok " + std::to_string(save->GetId()) +
                          " 80000006 0");
  EXPECT_TRUE(box->IsVisible());
  AnswerOk(boxes[0]);
  EXPECT_FALSE(box->IsVisible());

  // The same amount again changes nothing in the ini; a new one joins.
  test::write_text(GameIni(), "[DEPOSIT]\r\nSave=300|\r\n");
  Send(box, SAFEBOX_EVENT_SAVE);
  Send(save, DEPOSIT_EVENT_SAVE_CONFIRMED);
  Request();
  Request();
  EXPECT_EQ(Stored("Save"), "300|");
  Type(save, "40");
  Send(save, DEPOSIT_EVENT_SAVE_OK);
  Send(save, DEPOSIT_EVENT_SAVE_CONFIRMED);
  EXPECT_EQ(Stored("Save"), "300|40|");
  EXPECT_EQ(save->GetAmountEntry()->GetValues().back(), "40");
}

// The room's record changes while the confirmation is up (the safe box is no
// longer allowed): the save is not sent, and the player is told so rather
// than left with nothing.
TEST_F(SafeBoxTest, ASaveTheRoomNoLongerAllowsIsToldAndNotSent) {
  CSafeBoxDlg* box = Open(0);
  CSaveDepositDlg* save = OpenSave(box);
  Type(save, "500");
  Send(save, DEPOSIT_EVENT_SAVE_OK);
  const std::vector<std::string> confirm = Boxes();
  ASSERT_EQ(confirm.size(), 1u);
  h.app().GetRoomInfo().roomOptions = 0;
  AnswerOk(confirm[0]);
  EXPECT_TRUE(NoRequest());
  const std::string told =
      std::string("系统禁止在【") + h.app().GetWindowTitle() + "】里存放银子。";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(told)}));
  EXPECT_EQ(box->GetAmount(), 0);
}

TEST_F(SafeBoxTest, ACutSaveRewritesTheEntryAndKeepsItHidden) {
  CSafeBoxDlg* box = Open(1000);
  CSaveDepositDlg* save = OpenSave(box);
  ASSERT_TRUE(server->command("reply 200042 60092 " + HexWords({500, 200})));
  Type(save, "800");
  Send(save, DEPOSIT_EVENT_SAVE_OK);
  Send(save, DEPOSIT_EVENT_SAVE_CONFIRMED);
  EXPECT_EQ(Word(Request(), 5), 800u);
  EXPECT_EQ(save->GetAmountEntry()->GetText(), "300");
  EXPECT_FALSE(save->IsVisible());
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], Box("很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出300两。(至少保留200两)"));
  EXPECT_TRUE(NoRequest()) << "no refresh after a failure";
  EXPECT_EQ(Stored("Save"), "<none>");
}

TEST_F(SafeBoxTest, ATakeGoesThroughTheKeyPadOrWithoutItOrStaysOnAFailure) {
  test::write_text(GameIni(), "[DEPOSIT]\r\nTake=0|abc||500|\r\n");
  CSafeBoxDlg* box = Open(5000);
  CTakeDepositDlg* take = OpenTake(box);
  ASSERT_NE(take, nullptr);
  EXPECT_EQ(take->GetTitle(), "划拨到游戏");
  EXPECT_EQ(take->GetRecentAmounts().Amounts(), (std::vector<int32_t>{500}));

  // A protect password: the key pad for the take dialog, which hides.
  ASSERT_TRUE(server->command("reply 200043 10 " + HexWords({kUser, 20000, 0, 0, 0, 0})));
  Type(take, "700");
  Send(take, DEPOSIT_EVENT_TAKE_OK);
  const std::string query = Request();
  EXPECT_EQ(query.substr(0, 7), "200043 ");
  CNumKeyPadDlg* pad = bar->GetKeyPad();
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(pad->IsVisible());
  EXPECT_EQ(pad->GetRequestCode(), KEYPAD_FOR_TAKE_DIALOG);
  EXPECT_FALSE(take->IsVisible());
  for (int32_t k = 0; k < 8; ++k) pad->AppendDigit(0);
  Send(pad, KEYPAD_EVENT_OK);
  std::string sent = Request();
  EXPECT_EQ(sent.substr(0, 7), "200041 ");
  EXPECT_EQ(Word(sent, 5), 700u);
  EXPECT_EQ(Word(sent, 6), uint32_t(pad->GetValue()));
  EXPECT_NE(pad->GetValue(), 0);
  EXPECT_EQ(Stored("Take"), "500|700|");
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Box("银子已经成功划入 六人牌") + "|ok " + std::to_string(take->GetId()) +
                          " 80000006 0");

  // No protect password: the take at once with answer 0 (never the key
  // pad's answer from the take before).
  ASSERT_TRUE(server->command("reply 200043 60000 -"));
  Send(box, SAFEBOX_EVENT_TAKE);
  Send(take, DEPOSIT_EVENT_TAKE_OK);
  Request();  // the query
  while ((sent = Request()).substr(0, 7) != "200041 " && !sent.empty()) {}
  EXPECT_EQ(Word(sent, 6), 0u);
  EXPECT_FALSE(take->IsVisible());

  // Another failure of the query: its text, and the dialog stays.
  Boxes();
  ASSERT_TRUE(server->command("reply 200043 60005 -"));
  Send(box, SAFEBOX_EVENT_TAKE);
  Send(take, DEPOSIT_EVENT_TAKE_OK);
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(take->IsVisible());
}

// Each dialog stands at its own depth once made, its parts above it; a key
// pad made earlier by a quick deposit still opens above the safe box and its
// take dialog.
TEST_F(SafeBoxTest, EveryDialogStandsAtItsDepthAndTheKeyPadAboveTheSafeBox) {
  bar->OpenKeyPad(true, 1234, KEYPAD_FOR_INPUT_BAR);
  ASSERT_NE(bar->GetKeyPad(), nullptr);
  bar->OpenKeyPad(false, 0, 0);
  EngineEvent preset{bar->GetId(), INPUT_BAR_EVENT_SET_DEPOSIT, 0, 0};
  bar->OnEvent(&preset);
  CSafeBoxDlg* box = Open(5000);
  ASSERT_NE(box, nullptr);
  CSaveDepositDlg* save = OpenSave(box);
  CTakeDepositDlg* take = OpenTake(box);
  ASSERT_TRUE(save && take && bar->GetSetDepositDlg());
  ASSERT_TRUE(server->command("reply 200043 10 " + HexWords({kUser, 20000, 0, 0, 0, 0})));
  Type(take, "700");
  Send(take, DEPOSIT_EVENT_TAKE_OK);
  CNumKeyPadDlg* pad = bar->GetKeyPad();
  ASSERT_TRUE(pad->IsVisible());
  ASSERT_TRUE(box->IsVisible());

  const struct {
    const char* name;
    CFramedPanel* dialog;
    double depth;
  } dialogs[] = {{"safe box", box, 89900}, {"take", take, 89960}, {"save", save, 89970},
                 {"key pad", pad, 89980}, {"preset", bar->GetSetDepositDlg(), 89990}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    ASSERT_NE(d.dialog->GetFrameCanvas(), nullptr);
    EXPECT_DOUBLE_EQ(d.dialog->GetFrameCanvas()->GetZ(), d.depth);
    EXPECT_DOUBLE_EQ(d.dialog->GetZ(), d.depth);
    // Its parts just above it, below the next dialog.
    EXPECT_GT(d.dialog->GetTitleCanvas()->GetZ(), d.depth);
    EXPECT_LT(d.dialog->GetTitleCanvas()->GetZ(), d.depth + 1);
  }
  // The key pad's keys and box over every part of the safe box.
  double box_top = box->GetZ();
  const std::vector<CEngineObject*> parts = {box->GetAdvertCanvas(),  box->GetContentCanvas(),
                                             box->GetTakeButton(),    box->GetSaveButton(),
                                             box->GetCloseButton(),   box->GetCloseBox()};
  for (CEngineObject* part : parts) box_top = std::max(box_top, part->GetZ());
  EXPECT_LT(box_top, 89901);
  EXPECT_GT(pad->GetZ(), box_top);
  for (int32_t k = 0; k < 12; ++k) EXPECT_GT(pad->GetKey(k)->GetZ(), pad->GetZ()) << k;
  EXPECT_GT(pad->GetCloseButton()->GetZ(), pad->GetZ());

  // Drawn so (the preset dialog, above them all, put away): the centre of
  // the view, where both stand, shows a key pad key rather than the safe box
  // under it.
  bar->GetSetDepositDlg()->HideDialog();
  h.Frames(2);
  CButtonControl* key = pad->GetKey(5);
  const int kx = int(key->GetX()) - 12, ky = int(key->GetY()) - 10;  // beside the digit
  EXPECT_EQ(h.ScreenPixel(kx, ky), test::SkinColour(DEPOSIT_BUTTON_IMAGE));
}

TEST_F(SafeBoxTest, ThePresetDialogWritesAllSixKeysInOneGo) {
  bar->ReadFixedAmounts();
  EngineEvent open{bar->GetId(), INPUT_BAR_EVENT_SET_DEPOSIT, 0, 0};
  bar->OnEvent(&open);
  CSetDepositDlg* dialog = bar->GetSetDepositDlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_EQ(dialog->GetTitle(), "快速设银");
  EXPECT_EQ(dialog->GetAmountBox(5)->GetText(), "30000");
  test::write_text(UserFile(), "[Other]\r\nKeep=1\r\n");
  Send(dialog, DEPOSIT_EVENT_SET_OK);
  EXPECT_FALSE(dialog->IsVisible());
  const auto text = plat::fs::read_file(UserFile());
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text->begin(), text->end()),
            "[Other]\r\nKeep=1\r\n[FIXDEPOSIT]\r\nFix0=100\r\nFix1=200\r\nFix2=500\r\n"
            "Fix3=1000\r\nFix4=10000\r\nFix5=30000\r\n");

  // A cleared box writes 0; the bar reads the new values back.
  bar->OnEvent(&open);
  dialog->GetAmountBox(1)->Clear();
  Send(dialog, DEPOSIT_EVENT_SET_OK);
  bar->ReadFixedAmounts();
  EXPECT_EQ(bar->GetPresets()[1], 0);
  EXPECT_EQ(bar->GetPresets()[2], 500);

  // Cancel writes nothing.
  bar->OnEvent(&open);
  dialog->GetAmountBox(0)->Clear();
  Send(dialog, DEPOSIT_EVENT_SET_CANCEL);
  EXPECT_FALSE(dialog->IsVisible());
  bar->ReadFixedAmounts();
  EXPECT_EQ(bar->GetPresets()[0], 100);
}

}  // namespace safe_box_dlg_test
