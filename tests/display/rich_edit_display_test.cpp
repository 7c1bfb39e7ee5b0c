// The rich edit box in a real SDL window on the X server: the box with a
// selection and its caret shows as the engine drew it; xdotool types into
// it; a text put on the X clipboard by xclip is pasted with Ctrl+V, and
// copied back with Ctrl+C for xclip to read as the same UTF-8.
#include <gtest/gtest.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/rich_edit.h"
#include "platform/deadline.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/x_screen.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/widget_test_bed.h"

namespace rich_edit_display_test {

using test::SleepMs;

constexpr int kW = 240, kH = 60;
constexpr int kEditW = 200, kEditH = 20;

class EditScene {
 public:
  plat::Hwnd Draw() {
    plat::set_main_window(engine.window());
    edit = engine.Add(new CRichEdit);
    edit->CreateEdit(kEditW, kEditH, RICHVIEW_SINGLE_LINE);
    edit->MoveTo(kW / 2.0, kH / 2.0);
    edit->SetBackgroundColour(0xFFFFFF);
    edit->Show();
    edit->Invalidate();
    edit->TakeFocus();
    edit->InsertMarkup("Tavrel 牌桌 edit");
    // "牌桌" selected, the caret before "edit", held solid for the picture.
    RichItem* item = edit->GetFirstItem();
    for (int i = 0; i < 7; ++i) item = item->next;
    RichItem* end = item->next->next;
    edit->HighlightRange(item, end);
    edit->ShowCaretAt(end->next);
    edit->CancelActionsOf(edit->GetCaretCanvas()->GetId());
    engine.RunFor(100);
    return engine.window();
  }

  test::WidgetEngine engine{kW, kH};
  CRichEdit* edit = nullptr;
};

TEST(RichEditDisplay, XServerShowsTheBoxWithItsSelectionAndCaretAsTheEngineDrewIt) {
  const test::Rgb expected = test::DrawHeadless<EditScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The caret is a dark column in the white box, the selection a band of
  // neither white nor text colour.
  const test::Rgb shown = test::ShowOnXServer<EditScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("rich_edit_display", shown, expected, kW, kH), 0)
      << "see render-failures/rich_edit_display_{shown,expected}.png";
}

template <typename Done>
bool PumpUntil(Done done, int limit_ms = 10000) {
  for (int t = 0; t < limit_ms; t += 5) {
    plat::pump();
    if (done()) return true;
    SleepMs(5);
  }
  return false;
}

void RunTool(const std::vector<std::string>& argv) {
  test::ChildProcess p(argv, 120);
  EXPECT_EQ(p.stop(120000), 0) << argv[0] << " " << argv[1];
}

std::string Plain(CRichEdit* edit) {
  char* text = edit->GetPlainText();
  std::string out = text;
  FreeEventText(uintptr_t(text));
  return out;
}

class RichEditOnXServer : public ::testing::Test {
 protected:
  void SetUp() override {
    test::KeepDisplayLibrariesLoaded();
    started = plat::init({plat::Backend::sdl, 1});
    ASSERT_TRUE(started);
    scene = std::make_unique<EditScene>();
    scene->Draw();
    scene->edit->Clear();
    PumpUntil([] { return false; }, 200);
    RunTool({"xdotool", "search", "--sync", "--name", "widgets", "windowfocus", "--sync"});
    PumpUntil([] { return false; }, 200);
  }
  void TearDown() override {
    scene.reset();
    if (started) plat::shutdown();
  }

  test::TestFolders folders;
  bool started = false;
  std::unique_ptr<EditScene> scene;
};

TEST_F(RichEditOnXServer, TextTypedOnTheKeyboardEntersTheBox) {
  // A key's release that a busy machine delays must not repeat the key.
  ASSERT_TRUE(test::KeyRepeatOff());
  RunTool({"xdotool", "type", "--delay", "30", "Hello tavrel"});
  EXPECT_TRUE(PumpUntil([&] { return Plain(scene->edit) == "Hello tavrel"; }))
      << Plain(scene->edit);
}

// The X clipboard's text as another program reads it; "" when nobody holds
// one.  Not while a window of this process holds it: that window answers
// only while the test pumps.
std::string ClipboardText() {
  test::ChildProcess reader({"sh", "-c", "xclip -selection clipboard -o 2>/dev/null; echo"}, 30);
  return reader.read_line(20000);
}

TEST_F(RichEditOnXServer, ChineseTextPastedFromAndCopiedToTheXClipboard) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87" "abc";  // 中文abc
  {
    // xclip serves the selection until another program takes it.  Ctrl+V
    // once it holds it (its start takes a while on a busy machine).
    test::ChildProcess owner(
        {"sh", "-c", "printf '%s' '" + utf8 + "' | xclip -quiet -selection clipboard -i"}, 120);
    bool held = false;
    for (plat::Deadline d(60000); !(held = ClipboardText() == utf8) && !d.passed();) SleepMs(50);
    ASSERT_TRUE(held) << "xclip did not take the clipboard";
    RunTool({"xdotool", "keydown", "ctrl", "key", "v", "keyup", "ctrl"});
    EXPECT_TRUE(PumpUntil([&] { return Plain(scene->edit) == "中文abc"; }))
        << Plain(scene->edit);
    scene->edit->SelectAll();
    RunTool({"xdotool", "keydown", "ctrl", "key", "c", "keyup", "ctrl"});
    // The copy takes the clipboard from xclip, which then ends.
    EXPECT_TRUE(PumpUntil([&] { return owner.ended(); })) << "the copy did not take the clipboard";
  }
  // Our window serves the clipboard while it pumps.
  test::ChildProcess reader({"sh", "-c", "xclip -selection clipboard -o; echo"}, 30);
  std::string line;
  PumpUntil([&] {
    line = reader.read_line(5);
    return !line.empty();
  });
  EXPECT_EQ(line, utf8);
}

}  // namespace rich_edit_display_test
