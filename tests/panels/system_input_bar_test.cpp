// The input bar on the panel harness: the chat line and its quick phrases,
// the bar buttons, the presets read from the user's file, and the quick
// deposit against the loopback game server, answered as the server is
// scripted (stores, takes with and without the protect password).
#include "panels/system_input_bar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/text_list.h"
#include "panels/num_key_pad_dlg.h"
#include "panels/popup_menu.h"
#include "panels/popup_menu_item.h"
#include "panels/safe_box_dlg.h"
#include "platform/input.h"
#include "platform/key_map.h"
#include "tests/panels/deposit_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/words.h"

namespace system_input_bar_test {

// The reply body as the peer's command line takes it.
std::string HexWords(std::initializer_list<uint32_t> values) {
  return test::hex(test::WireWords(values));
}

using test::Box;

class InputBarTest : public ::testing::Test, public test::DepositScene {
 protected:
  void WriteUserFile(const std::string& text) { test::write_text(UserFile(), text); }
  std::vector<int32_t> Presets() {
    bar->ReadFixedAmounts();
    return {bar->GetPresets(), bar->GetPresets() + INPUT_BAR_PRESETS};
  }
  void Pick(int32_t preset) {
    EngineEvent pick{bar->GetId(), INPUT_BAR_EVENT_PRESET, uintptr_t(preset), 0};
    bar->OnEvent(&pick);
  }
  // Enters the digits on the open key pad and confirms them.
  void EnterPassword(const std::string& digits) {
    CNumKeyPadDlg* pad = bar->GetKeyPad();
    ASSERT_NE(pad, nullptr);
    for (char d : digits)
      for (int32_t k = 0; k < KEYPAD_DIGIT_KEYS; ++k)
        if (pad->GetDigitOrder()[k] == d - '0') pad->AppendDigit(k);
    EngineEvent ok{pad->GetId(), KEYPAD_EVENT_OK, 0, 0};
    pad->OnEvent(&ok);
  }
};

TEST_F(InputBarTest, PresetsComeFromTheUsersFileWithTheLastKeyDecidingOnDefaults) {
  const std::vector<int32_t> defaults = {100, 200, 500, 1000, 10000, 30000};
  EXPECT_EQ(Presets(), defaults) << "a missing file";
  WriteUserFile("[FIXDEPOSIT]\r\nFix0=1\r\nFix1=2\r\nFix2=3\r\nFix3=4\r\nFix4=5\r\n");
  EXPECT_EQ(Presets(), defaults) << "Fix5 missing";
  WriteUserFile(
      "[fixdeposit]\r\nFix0=7\r\nFix1=abc\r\nFix2=-40\r\nFix3=99999999999\r\nFix4=12x\r\nFix5=0\r\n");
  EXPECT_EQ(Presets(), (std::vector<int32_t>{7, 0, -40, 0, 12, 0}));
}

TEST_F(InputBarTest, TheDepositMenuListsThePresetsAndDisablesThemForAnOnlooker) {
  WriteUserFile("[FIXDEPOSIT]\r\nFix0=1\r\nFix1=2\r\nFix2=3\r\nFix3=4\r\nFix4=5\r\nFix5=66\r\n");
  bar->ReadFixedAmounts();
  bar->CreateDepositPopup(100, 20);
  CPopupMenu* popup = bar->GetDepositPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetItemCount(), 8);
  EXPECT_EQ(popup->GetItemAt(5)->GetCaption(), "66 两");
  EXPECT_EQ(popup->GetItemAt(6)->GetCaption(), "快速设银");
  EXPECT_EQ(popup->GetItemAt(7)->GetCaption(), "保 险 箱");
  EXPECT_FALSE(popup->GetItemAt(0)->IsBold());
  EXPECT_TRUE(popup->GetItemAt(0)->IsInputEnabled());

  h.app().GetCommandLine().looker = 1;
  bar->RefreshPresetItems();
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(popup->GetItemAt(i)->IsBold()) << i;
    EXPECT_FALSE(popup->GetItemAt(i)->IsInputEnabled()) << i;
  }
  EXPECT_TRUE(popup->GetItemAt(6)->IsInputEnabled());
  EXPECT_TRUE(popup->GetItemAt(7)->IsInputEnabled());
}

TEST_F(InputBarTest, TheMenuOpensWithTheHostsButtonAndALostFocusReleasesItUnlessOverIt) {
  auto* button = h.Add(new CButtonControl);
  const ImageFrameRecord picture = button->LoadResource(INPUT_BAR_PHRASE_IMAGE, 0);
  const ControlNotifyRecord notify{host->GetId(), 19840399, 0, 0};
  button->Create(&picture, &notify, 0, 0);
  button->SetName(INPUT_BAR_DEPOSIT_BUTTON);
  button->MoveTo(100, 100);
  button->Show();
  host->MoveTo(400, 300);
  bar->ReadFixedAmounts();
  bar->CreateDepositPopup(100, 20);
  CPopupMenu* popup = bar->GetDepositPopup();

  bar->ToggleDepositPopup(true);
  EXPECT_TRUE(button->IsChecked());
  EXPECT_TRUE(popup->IsVisible());
  EXPECT_DOUBLE_EQ(popup->GetRight(), host->GetRight() - 50);
  EXPECT_DOUBLE_EQ(popup->GetBottom(), host->GetBottom() - 62);
  bar->ToggleDepositPopup(true);  // the button's own click again
  EXPECT_FALSE(button->IsChecked());
  EXPECT_FALSE(popup->IsVisible());

  bar->ToggleDepositPopup(true);
  MouseState over;
  over.x = 100;
  over.y = 100;
  EngineEvent lost{bar->GetId(), INPUT_BAR_EVENT_POPUP_LOST, 0, uintptr_t(&over)};
  bar->OnEvent(&lost);
  EXPECT_TRUE(button->IsChecked()) << "the press on the button unchecks it itself";
  MouseState elsewhere;
  elsewhere.x = 300;
  elsewhere.y = 20;
  lost.p2 = uintptr_t(&elsewhere);
  bar->OnEvent(&lost);
  EXPECT_FALSE(button->IsChecked());
  // A picked entry closes the menu and keeps the button as it is.
  bar->ToggleDepositPopup(false);
  EXPECT_FALSE(popup->IsVisible());
}

TEST_F(InputBarTest, PickingThePresetYouCarryOnlySaysSo) {
  ASSERT_TRUE(Connect());
  bar->ReadFixedAmounts();
  Own()->silver = 500;
  Pick(2);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("当前银子等于设定值。")}));
  EXPECT_TRUE(NoRequest());
}

TEST_F(InputBarTest, APresetBelowTheSilverStoresTheDifference) {
  ASSERT_TRUE(Connect());
  bar->ReadFixedAmounts();
  Pick(2);  // 800 carried, 500 wanted
  const std::string request = Request();
  EXPECT_EQ(request.substr(0, 7), "200042 ");
  EXPECT_EQ(Word(request, 5), 300u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(
                         "设定成功。\r\n\r\n(已经存入保险箱 300 两，六人牌当前有银子 500 两)")}));
  EXPECT_EQ(bar->GetSelectedPreset(), 2);
}

TEST_F(InputBarTest, APresetAboveTheSilverTakesAfterThePasswordOrAtOnceWithout) {
  ASSERT_TRUE(Connect());
  bar->ReadFixedAmounts();
  // With a protect password: the key pad for the input bar, then the take
  // with the folded answer.
  ASSERT_TRUE(server->command("reply 200043 10 " + HexWords({kUser, 123456789, 0, 0, 0, 0})));
  Pick(3);  // 1000 wanted
  EXPECT_EQ(Request().substr(0, 7), "200043 ");
  ASSERT_NE(bar->GetKeyPad(), nullptr);
  EXPECT_TRUE(bar->GetKeyPad()->IsVisible());
  EXPECT_EQ(bar->GetKeyPad()->GetRequestCode(), KEYPAD_FOR_INPUT_BAR);
  EXPECT_EQ(bar->GetKeyPad()->GetChallenge(), 123456789);
  EXPECT_TRUE(NoRequest());
  EnterPassword("12345678");
  std::string take = Request();
  EXPECT_EQ(take.substr(0, 7), "200041 ");
  EXPECT_EQ(Word(take, 5), 200u);
  EXPECT_EQ(Word(take, 6), uint32_t(1234 + 5678 + 12345 + 6789));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(
                         "设定成功。\r\n\r\n(已经从保险箱中取出 200 两，六人牌当前有银子 1000 两)")}));

  // A room-limit prompt's amount is what the key pad takes toward, not the
  // preset picked last.
  EngineEvent prompt{bar->GetId(), INPUT_BAR_EVENT_SET_SILVER, 5000, 0};
  bar->OnEvent(&prompt);
  Request();
  EnterPassword("87654321");
  take = Request();
  EXPECT_EQ(Word(take, 5), 4200u);

  // Without one (any failed query): the take at once, answer 0.
  ASSERT_TRUE(server->command("reply 200043 60000 -"));
  Pick(4);  // 10000
  EXPECT_EQ(Request().substr(0, 7), "200043 ");
  take = Request();
  EXPECT_EQ(Word(take, 5), 9200u);
  EXPECT_EQ(Word(take, 6), 0u);

  // A failed take shows the request's text.
  Boxes();
  ASSERT_TRUE(server->command("reply 200041 1011 -"));
  Pick(5);
  Request();
  Request();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("保护密码计算结果错误。")}));
}

TEST_F(InputBarTest, TheWaitTextIsHiddenAfterEveryRequestTimeOutsToo) {
  ASSERT_TRUE(h.app().StartCommThread());
  ASSERT_TRUE(Connect());
  GameChannelTimings t;
  t.request_unit_ms = 10;
  h.app().channel.SetTimings(t);
  ASSERT_TRUE(server->command("silent 200042"));
  bar->ReadFixedAmounts();
  Pick(0);
  std::vector<std::string> texts;
  // The communication thread runs on real time: wait for both texts (at most
  // 10 s, which only a fault reaches).
  for (int i = 0; i < 2000 && texts.size() < 2; ++i) {
    texts.clear();
    for (const std::string& line : h.app().WaitTexts())
      if (line != "owner 0" && line.rfind("owner", 0) != 0) texts.push_back(line);
    if (texts.size() < 2) usleep(5000);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"show 正在存银子，请您稍候......|0", "hide"}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("请求处理超时。")}));
}

TEST_F(InputBarTest, SubmittingSendsTheTextToTheHostAndKeepsIt) {
  CRichEdit* field = bar->GetInputField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(bar->HasInputText(), 0);
  bar->InsertText("hello");
  h.Frames(2);
  EXPECT_GT(bar->HasInputText(), 0);
  bar->SubmitInput();
  ASSERT_EQ(host->count(INPUT_BAR_EVENT_TEXT), 1u);
  EXPECT_EQ(host->events.back().text, "hello");
  EXPECT_EQ(host->events.back().p2, uintptr_t(field));
  char* kept = field->GetPlainText();
  EXPECT_STREQ(kept, "hello");
  FreeEventText(uintptr_t(kept));
  bar->ClearInput();
  EXPECT_EQ(bar->HasInputText(), 0);

  // The send button goes to the host, as does the phrase button on press.
  EXPECT_EQ(bar->GetSendButton()->GetNotify().id, INPUT_BAR_EVENT_SEND);
  EXPECT_EQ(bar->GetSendButton()->GetNotify().target, host->GetId());
  EXPECT_EQ(bar->GetPhraseButton()->GetNotify().id, INPUT_BAR_EVENT_PHRASES);
}

TEST_F(InputBarTest, ThePhraseListOpensAboveItsButtonAndHidesOnAPick) {
  bar->ToggleQuickPhrases();  // no list yet: nothing
  bar->AddQuickPhrase("快点吧");
  bar->AddQuickPhrase("再来一局");
  CTextList* list = bar->GetPhraseList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemCount(), 2);
  bar->ToggleQuickPhrases();
  h.Frames(2);
  ASSERT_TRUE(list->IsVisible());
  CButtonControl* button = bar->GetPhraseButton();
  EXPECT_DOUBLE_EQ(list->GetBottom(), button->GetTop());
  EXPECT_DOUBLE_EQ(list->GetRight(), button->GetRight());

  // A pick sends the bar's copy of the phrase to the host (which hides the
  // list); a press in the field takes the focus and the list hides.
  const double x = list->GetX(), y = list->GetBottom() - 10;
  h.MouseMove(int(x), int(y));
  h.Click(int(x), int(y));
  h.Frames(2);
  ASSERT_EQ(host->count(INPUT_BAR_EVENT_PHRASE), 1u);
  EXPECT_EQ(host->events.back().text, "再来一局");
  const int fx = int(bar->GetInputField()->GetX()), fy = int(bar->GetInputField()->GetY());
  h.MouseMove(fx, fy);
  h.Click(fx, fy);
  h.Frames(2);
  EXPECT_FALSE(list->IsVisible());
}

TEST_F(InputBarTest, TwentyBarButtonsFitInARowAndATwentyFirstIsRefused) {
  std::vector<test::RecordingObject*> buttons;
  for (int i = 0; i < 21; ++i) {
    auto* b = h.Add(new test::RecordingObject);
    buttons.push_back(b);
    EXPECT_EQ(bar->AddBarButton(b), i < 20) << i;
  }
  EXPECT_EQ(bar->GetBarButton(19), buttons[19]);
  EXPECT_FALSE(bar->AddBarButton(nullptr));
}

}  // namespace system_input_bar_test
