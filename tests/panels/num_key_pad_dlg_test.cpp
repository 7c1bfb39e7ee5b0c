// The key pad on the panel harness, opened as the input bar opens it: keys
// pressed with the mouse on a seeded generator, the password shown as
// stars, its length checked, the fold with the challenge, who is told, and
// the shuffle's spread over many showings.
#include "panels/num_key_pad_dlg.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "panels/input_box.h"
#include "panels/text_field.h"
#include "platform/input.h"
#include "platform/key_map.h"
#include "platform/random.h"
#include "tests/panels/msg_box_skin.h"
#include "tests/support/panel_harness.h"

namespace num_key_pad_dlg_test {

// Drives the key pad through mouse clicks and direct calls, then checks what it holds, shows and
// sends. The fixture keeps one harness and one pad, which the first Open makes and later calls
// reuse. The order of the digits changes between showings, so Enter asks KeyShowing for the key
// that currently bears a digit and ClickKey presses it. Accepted digits are folded with the
// challenge into a value, and recording objects under the names the pad looks for show who was
// told. Two tests work without the fixture's pad: the fold on plain strings, and the choice of
// target on a fresh harness for each case.
constexpr int kViewW = 480, kViewH = 360;

class KeyPadTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for every test, so each one starts with the skin loaded, the
  // table attached and the generator at the same seed, whichever tests ran before it.
  KeyPadTest() {
    h.UseTableSettings();
    test::AddMsgBoxSkin(h, packs);
    h.AddSkin({{INPUT_BOX_IMAGE, 30, 24}, {KEYPAD_KEY_IMAGE, 34, 30, 4}});
    h.app().AttachTableWnd(&h.app().table);
    plat::seed_random(4811);
  }
  // The destructor's body runs before the members are destroyed, so the table is detached while
  // the harness still exists.
  ~KeyPadTest() override { h.app().AttachTableWnd(nullptr); }

  // The input bar's way: made once, then cleared, told and shown centred.
  CNumKeyPadDlg* Open(int32_t challenge, int32_t code) {
    // Template, depth and dragging are set once. Later openings reuse the same object, so whatever
    // it still holds from the last showing has to be reset below.
    if (!pad) {
      pad = h.Add(new CNumKeyPadDlg);
      pad->SetApp(&h.app());
      pad->SetupTemplate(challenge);
      pad->SetDraggable(true);
      pad->SetZ(KEYPAD_DEPTH);
    }
    // A pad that is already up skips this whole block and keeps its challenge, digits and request
    // code. The digits are cleared before Show, so a new showing begins with an empty password.
    if (!pad->IsVisible()) {
      pad->SetChallenge(challenge);
      pad->ClearDigits();
      pad->SetRequestCode(code);
      pad->MoveTo(kViewW / 2, kViewH / 2);
      pad->Show();
      pad->Invalidate();
    }
    h.Frames(2);
    return pad;
  }

  // Clicks at the key's own position, cut to whole pixels. A failed ASSERT returns from this
  // helper only, so the calling test runs on after it.
  void ClickKey(int32_t index) {
    CButtonControl* key = pad->GetKey(index);
    ASSERT_NE(key, nullptr);
    const int x = int(key->GetX()), y = int(key->GetY());
    h.MouseMove(x, y);
    h.Click(x, y);
  }
  // Presses the keys that show the digits of `digits`.
  void Enter(const std::string& digits) {
    for (char d : digits) ClickKey(KeyShowing(d - '0'));
  }
  // Finds the key by searching the order now in force, which makes the result stale after the next
  // showing. Returns -1 when no key bears the digit.
  int32_t KeyShowing(int32_t digit) {
    for (int32_t k = 0; k < KEYPAD_DIGIT_KEYS; ++k)
      if (pad->GetDigitOrder()[k] == digit) return k;
    return -1;
  }
  std::string Stars() { return pad->GetPasswordBox()->GetText(); }

  // Members are destroyed in reverse order of declaration, so standing before the harness is what
  // keeps these bytes alive longer than it.
  std::list<std::vector<uint8_t>> packs;  // outlive the engine
  test::PanelHarness h{kViewW, kViewH};
  CNumKeyPadDlg* pad = nullptr;  // owned by the object module
};

TEST(KeyPadFold, GroupsOfFourPlusTheChallengesQuotientAndRemainder) {
  struct Case {
    const char* digits;
    int32_t challenge;
    int32_t answer;
  };
  // The challenge is split by 10000 with C++ division, which truncates toward zero: 123456789 adds
  // 12345 and 6789, while its negative subtracts both. A last group shorter than four counts as
  // the number it spells, so 1234567890123 ends in 3, and leading zeros vanish, so 0001 adds 1.
  // The two limits check that neither part overflows: INT32_MIN gives -214748 and -3648.
  const Case cases[] = {
      {"1234567890123", 0, 1234 + 5678 + 9012 + 3},
      {"123456789", 123456789, 1234 + 5678 + 9 + 12345 + 6789},
      {"0001000200030004", 0, 1 + 2 + 3 + 4},
      {"12345678", -123456789, 1234 + 5678 - 12345 - 6789},
      {"9999999999999999", INT32_MIN, 4 * 9999 - 214748 - 3648},
      {"99999999", INT32_MAX, 9999 + 9999 + 214748 + 3647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(CNumKeyPadDlg::FoldPassword(c.digits, c.challenge), c.answer);
  }
}

TEST_F(KeyPadTest, ItIsBuiltNamedWithTwelveKeysAndAReadOnlyPasswordBox) {
  Open(0, KEYPAD_FOR_TAKE_DIALOG);
  EXPECT_EQ(h.root()->FindObjectByName(KEYPAD_NAME), pad);
  EXPECT_EQ(pad->GetTitle(), "请输入保护密码");
  CInputBox* box = pad->GetPasswordBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetFieldFlags(), 0);
  EXPECT_EQ(box->GetField()->GetMaxLength(), KEYPAD_MAX_DIGITS);
  EXPECT_EQ(box->GetFrameCanvas()->GetPixelWidth(), 166);
  // Keys 44 apart across and 41 down, the box above them.
  for (int32_t i = 0; i < KEYPAD_KEYS; ++i) ASSERT_NE(pad->GetKey(i), nullptr) << i;
  // The keys stand in rows of four, so key 4 starts the second row, and key 11 lies two rows of 41
  // below key 3, which makes 82.
  EXPECT_EQ(pad->GetKey(1)->GetX() - pad->GetKey(0)->GetX(), 44);
  EXPECT_EQ(pad->GetKey(4)->GetY() - pad->GetKey(0)->GetY(), 41);
  EXPECT_EQ(pad->GetKey(11)->GetY() - pad->GetKey(3)->GetY(), 82);
  EXPECT_LT(box->GetBottom(), pad->GetKey(0)->GetTop());
  // Typing reaches nothing.
  plat::inject_key(h.window(), plat::usage::digit1, true, '1');
  plat::inject_text_utf8(h.window(), "1");
  plat::inject_key(h.window(), plat::usage::digit1, false, '1');
  h.Frames(2);
  EXPECT_STREQ(pad->GetPassword(), "");
}

TEST_F(KeyPadTest, AKeyEntersTheDigitItShowsAndTheBoxShowsStars) {
  Open(0, KEYPAD_FOR_TAKE_DIALOG);
  // This points at the pad's own order rather than a copy. It stays right here because the pad is
  // not shown again before the last use.
  const int32_t* order = pad->GetDigitOrder();
  ClickKey(0);
  ClickKey(9);
  ClickKey(4);
  const std::string three = {char('0' + order[0]), char('0' + order[9]), char('0' + order[4])};
  EXPECT_EQ(std::string(pad->GetPassword()), three);
  EXPECT_EQ(Stars(), "***");
  ClickKey(10);  // "←"
  EXPECT_EQ(Stars(), "**");
  EXPECT_EQ(std::string(pad->GetPassword()), three.substr(0, 2));
  // Backspace on nothing and a stray key index do nothing.
  pad->ClearDigits();
  ClickKey(10);
  // The digit keys are 0 to 9, so 10 is the first index past them. The second event sets every bit
  // of p1, the form an index of -1 takes.
  EngineEvent stray{pad->GetId(), KEYPAD_EVENT_DIGIT, 10, 0};
  pad->OnEvent(&stray);
  stray.p1 = uintptr_t(-1);
  pad->OnEvent(&stray);
  EXPECT_STREQ(pad->GetPassword(), "");
  EXPECT_EQ(Stars(), "");
}

TEST_F(KeyPadTest, LengthsFrom8To16AreAcceptedAndTheSeventeenthDigitIgnored) {
  // The recorder takes the name the pad looks up, so it stands in for the take dialog and keeps
  // each event sent to it.
  auto* take = h.Add(new test::RecordingObject);
  take->SetName("TakeDepositDlg");
  const std::string box = "ShowMsgBox1 保护密码至少要有8位,不能超过16位。|10|48|wzf打牌";

  // Seven: the box, no notice, the key pad stays with its digits.
  Open(20240613, KEYPAD_FOR_TAKE_DIALOG);
  Enter("1234567");
  ClickKey(11);
  EXPECT_EQ(h.app().log, std::vector<std::string>{box});
  EXPECT_TRUE(take->events.empty());
  EXPECT_TRUE(pad->IsVisible());
  EXPECT_STREQ(pad->GetPassword(), "1234567");

  // Eight: accepted, the take dialog told at once, digits wiped, hidden.
  Enter("8");
  ClickKey(11);
  // The challenge 20240613 gives 2024 and 613, so the sum is 9549. The value is read after the
  // submit and therefore has to survive the wiping of the digits.
  EXPECT_EQ(pad->GetValue(), 1234 + 5678 + 2024 + 613);
  ASSERT_EQ(take->ids(), std::vector<uint32_t>{KEYPAD_TAKE_DIALOG_EVENT});
  EXPECT_EQ(take->events[0].target, 0u);
  EXPECT_FALSE(pad->IsVisible());
  EXPECT_STREQ(pad->GetPassword(), "");
  EXPECT_EQ(Stars(), "");

  // Sixteen, then a seventeenth press that changes nothing.
  Open(0, KEYPAD_FOR_TAKE_DIALOG);
  Enter("1111222233334444");
  EXPECT_EQ(Stars(), std::string(16, '*'));
  Enter("5");
  EXPECT_STREQ(pad->GetPassword(), "1111222233334444");
  ClickKey(11);
  EXPECT_EQ(pad->GetValue(), 1111 + 2222 + 3333 + 4444);
  // One event came from the eight digits and one from the sixteen. The log still holds just the
  // box shown for seven.
  EXPECT_EQ(take->events.size(), 2u);
  EXPECT_EQ(h.app().log.size(), 1u);
}

TEST_F(KeyPadTest, TheRequestCodeChoosesWhoIsToldAndAMissingTargetIsNoFault) {
  struct Case {
    const char* name;
    int32_t code;
    bool present;
    const char* told;  // the target expected to hear, or null
    uint32_t event;
  };
  const Case cases[] = {
      {"take dialog", KEYPAD_FOR_TAKE_DIALOG, true, "TakeDepositDlg", KEYPAD_TAKE_DIALOG_EVENT},
      {"input bar", KEYPAD_FOR_INPUT_BAR, true, "InputBar", KEYPAD_INPUT_BAR_EVENT},
      {"another code", 2, true, nullptr, 0},
      {"take dialog absent", KEYPAD_FOR_TAKE_DIALOG, false, nullptr, 0},
      {"input bar absent", KEYPAD_FOR_INPUT_BAR, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PanelHarness scene{kViewW, kViewH};
    std::list<std::vector<uint8_t>> keep;
    test::AddMsgBoxSkin(scene, keep);
    scene.AddSkin({{INPUT_BOX_IMAGE, 30, 24}, {KEYPAD_KEY_IMAGE, 34, 30, 4}});
    test::RecordingObject* take = nullptr;
    test::RecordingObject* bar = nullptr;
    if (c.present) {
      take = scene.Add(new test::RecordingObject);
      take->SetName("TakeDepositDlg");
      bar = scene.Add(new test::RecordingObject);
      bar->SetName("InputBar");
    }
    auto* dlg = scene.Add(new CNumKeyPadDlg);
    // No SetChallenge follows here, so the challenge comes from the template. -1 / 10000 is 0 and
    // -1 % 10000 is -1, so eight zeros fold to -1.
    dlg->SetupTemplate(-1);
    dlg->SetRequestCode(c.code);
    dlg->Show();
    // The loop has no bound of its own: it ends because the order is a permutation and so holds a
    // 0.
    int32_t zero = 0;
    while (dlg->GetDigitOrder()[zero] != 0) ++zero;
    // AppendDigit takes the index of a key, not the digit, hence the search for the key showing 0.
    for (int i = 0; i < 8; ++i) dlg->AppendDigit(zero);
    dlg->Submit();
    EXPECT_FALSE(dlg->IsVisible());
    EXPECT_EQ(dlg->GetValue(), 0 + 0 - 1);
    if (c.present) {
      // Both recorders are checked, so a notice to the wrong one fails as well. For the code 2
      // neither may hear anything, and the event 0 in that row is never compared with a match.
      const std::vector<uint32_t> heard = {c.event};
      const std::vector<uint32_t> none;
      EXPECT_EQ(take->ids(), c.told && std::string(c.told) == "TakeDepositDlg" ? heard : none);
      EXPECT_EQ(bar->ids(), c.told && std::string(c.told) == "InputBar" ? heard : none);
    }
  }
}

TEST_F(KeyPadTest, TheCloseBoxTellsNobodyAndWipesTheDigits) {
  auto* take = h.Add(new test::RecordingObject);
  take->SetName("TakeDepositDlg");
  Open(0, KEYPAD_FOR_TAKE_DIALOG);
  // Eight digits would pass the length check, so the silence that follows is due to the close box
  // and not to a short password.
  Enter("12345678");
  CButtonControl* close = pad->GetCloseButton();
  ASSERT_NE(close, nullptr);
  h.MouseMove(int(close->GetX()), int(close->GetY()));
  h.Click(int(close->GetX()), int(close->GetY()));
  EXPECT_FALSE(pad->IsVisible());
  EXPECT_TRUE(take->events.empty());
  EXPECT_EQ(pad->GetValue(), 0);
  EXPECT_STREQ(pad->GetPassword(), "");
}

TEST_F(KeyPadTest, AnOpeningWhileShownChangesNothing) {
  Open(111, KEYPAD_FOR_TAKE_DIALOG);
  Enter("42");
  // The order is copied, since a pointer would follow any reshuffle and the comparison at the end
  // would always hold.
  const std::vector<int32_t> order(pad->GetDigitOrder(), pad->GetDigitOrder() + 10);
  Open(222, KEYPAD_FOR_INPUT_BAR);
  EXPECT_EQ(pad->GetChallenge(), 111);
  EXPECT_EQ(pad->GetRequestCode(), KEYPAD_FOR_TAKE_DIALOG);
  EXPECT_STREQ(pad->GetPassword(), "42");
  EXPECT_EQ(std::vector<int32_t>(pad->GetDigitOrder(), pad->GetDigitOrder() + 10), order);
}

TEST_F(KeyPadTest, OverManyShowingsEveryDigitLandsOnEveryKeyAboutEquallyOften) {
  Open(0, KEYPAD_FOR_TAKE_DIALOG);
  constexpr int kShowings = 2000;
  // Indexed by key, then by digit. Each row sums to the number of showings.
  int counts[KEYPAD_DIGIT_KEYS][KEYPAD_DIGIT_KEYS] = {};
  int changed = 0;
  std::vector<int32_t> previous(pad->GetDigitOrder(), pad->GetDigitOrder() + 10);
  for (int s = 0; s < kShowings; ++s) {
    pad->HideDialog();
    pad->Show();
    const int32_t* order = pad->GetDigitOrder();
    std::vector<int32_t> now(order, order + 10);
    changed += now != previous;
    previous = now;
    std::vector<int> seen(10, 0);
    for (int32_t k = 0; k < KEYPAD_DIGIT_KEYS; ++k) {
      // These checks stop the test before a bad digit could index outside the two count arrays.
      ASSERT_GE(order[k], 0);
      ASSERT_LT(order[k], 10);
      ++seen[size_t(order[k])];
      ++counts[k][order[k]];
    }
    ASSERT_EQ(seen, std::vector<int>(10, 1));  // still a permutation
  }
  // 200 expected in each cell; a binomial spread of about 13.4.
  for (int k = 0; k < KEYPAD_DIGIT_KEYS; ++k)
    for (int d = 0; d < KEYPAD_DIGIT_KEYS; ++d) {
      // The limits lie 60 from the expected 200, about four and a half standard deviations, so an
      // even shuffle has ample room while a clearly favoured key or digit falls outside.
      EXPECT_GT(counts[k][d], 140) << "key " << k << " digit " << d;
      EXPECT_LT(counts[k][d], 260) << "key " << k << " digit " << d;
    }
  // Two showings in a row (within one second) differ nearly always.
  EXPECT_GT(changed, kShowings * 99 / 100);
}

}  // namespace num_key_pad_dlg_test
