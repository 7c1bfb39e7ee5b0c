// The chat bar under the side bar's host: the face index, the emoticon
// board's opening, closing and focus loss, the tiled background, and the
// size caps before and after the notice.
#include "panels/system_chat_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "panels/chat_box.h"
#include "panels/emoticon_board.h"
#include "tests/panels/system_bar_fixture.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_folder.h"

namespace system_chat_box_test {

using E = EmoticonIndexEntry;

// One index text with the faces expected from it. The text also serves as a fuzz seed, so editing
// it changes a stored file as well.
struct IndexCase {
  const char* name;
  const char* text;
  std::vector<E> faces;
};

// Shared by the parser's test and the seeds' test. The row order numbers the seed files, so a new
// row goes at the end.
const std::vector<IndexCase>& IndexCases() {
  // The number carries over from entry to entry. In "=5|z" the first entry has no name and gives
  // no face, but its 5 is what the last entry "z" takes; a lone entry takes 0. Numbers may have
  // leading spaces, stop at the first other character, so " 7x" is 7, and are held at 2147483647
  // when too large.
  static const std::vector<IndexCase> cases = {
      {"entries", "嗯哈=1|大哭=12", {{"嗯哈", 1}, {"大哭", 12}}},
      {"the last without '=' takes the number before it", "嗯哈=1|大哭=12|加油",
       {{"嗯哈", 1}, {"大哭", 12}, {"加油", 12}}},
      {"the only entry without '='", "加油", {{"加油", 0}}},
      {"one without '=' inside is skipped", "a=1|b|c=3", {{"a", 1}, {"c", 3}}},
      {"a trailing bar", "a=1|", {{"a", 1}}},
      {"empty", "", {}},
      {"bars alone", "||", {}},
      {"numbers as the C library reads them", "a= 7x|b=-2|c=99999999999", {{"a", 7}, {"b", -2}, {"c", 2147483647}}},
      {"an empty name is no face, its number still counts", "=5|z", {{"z", 5}}},
      {"the first '=' splits", "a=1=2", {{"a", 1}}},
  };
  return cases;
}

TEST(SystemChatBox, TheFaceIndex) {
  for (const IndexCase& c : IndexCases()) EXPECT_EQ(ParseEmoticonIndex(c.text), c.faces) << c.name;
}

// The fuzz seeds: the table's texts.  Written when TAVREL_WRITE_CORPUS names
// a folder; otherwise checked against the stored ones.
TEST(SystemChatBoxCorpus, FuzzSeedsAreTheIndexTablesTexts) {
  const char* write_to = std::getenv("TAVREL_WRITE_CORPUS");
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  int index = 0;
  for (const IndexCase& c : IndexCases()) {
    char name[32];
    std::snprintf(name, sizeof name, "case_%02d", index++);
    // Comes before the comparison, so a run that writes into the stored folder also checks what it
    // has just written.
    if (write_to) test::write_text(std::string(write_to) + "/" + name, c.text);
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/emoticon_index/" + name), c.text)
        << name;
  }
}

// A host with its side bar at 380, 25, 250 wide and 700 high; the positions expected in the tests
// follow from these numbers. The extra packs are handed to the host's scene as it is built.
struct BarScene : test::HostScene {
  explicit BarScene(std::vector<std::vector<uint8_t>> extra = {})
      : HostScene({}, std::move(extra)) {
    Place(380, 25, 250, 700);
  }
  // Gives null if no bar has this name or it is of another type. The tests use the result
  // unchecked.
  CSystemChatBox* Bar() { return dynamic_cast<CSystemChatBox*>(host()->FindBar("ChatBox")); }
  CButtonControl* Button() {
    return dynamic_cast<CButtonControl*>(host()->FindObjectByName("系统栏表情按钮"));
  }
  // The event carries the address of a local mouse state, so it is handed straight to the bar and
  // handled before this method returns.
  void LoseFocus(int x, int y) {
    MouseState mouse;
    mouse.x = x;
    mouse.y = y;
    EngineEvent e{Bar()->GetId(), CHATBAR_EVENT_BOARD_LOST, 0, uintptr_t(&mouse)};
    Bar()->OnEvent(&e);
  }
};

// A pack with the index text as its one entry, under the name by which the chat bar finds it.
std::vector<uint8_t> IndexPack(const std::string& text) {
  return test::PackWriter().add("表情索引.text", ".txt", text).build();
}

TEST(SystemChatBox, TheBoardOpensFilledAndClosesAgain) {
  BarScene s({IndexPack("嗯哈=3|大哭=4")});
  s.Raise(SYSTEMBAR_EVENT_EMOTICON);
  CEmoticonBoard* board = s.Bar()->GetBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->IsVisible());
  EXPECT_TRUE(s.Button()->IsChecked());
  // Stops the test on a wrong count, since the lines below index the second face.
  ASSERT_EQ(board->GetFaces().size(), 2u);
  EXPECT_EQ(board->GetFaces()[1].image_name, "大哭");
  EXPECT_EQ(board->GetFaces()[1].code_text, "#大哭");
  EXPECT_EQ(board->GetFaces()[1].number, 4);
  // Above the input bar, 50 pixels inside the side bar's right edge.
  EXPECT_EQ(board->GetRight(), 380 + 250 - 50);
  EXPECT_EQ(board->GetBottom(), 25 + 700 - test::kHostInput);
  EXPECT_EQ(board->GetZ(), CHATBAR_BOARD_DEPTH);

  // The second press closes it; the third opens it again, still filled once.
  s.Raise(SYSTEMBAR_EVENT_EMOTICON);
  // The same board object is hidden and shown again, which is why the pointer taken after the
  // first press still serves.
  EXPECT_FALSE(board->IsVisible());
  EXPECT_FALSE(s.Button()->IsChecked());
  s.Raise(SYSTEMBAR_EVENT_EMOTICON);
  EXPECT_TRUE(board->IsVisible());
  EXPECT_EQ(board->GetFaces().size(), 2u);

  // The focus lost to a press on the button leaves the closing to the
  // button; lost elsewhere, the board closes.
  s.LoseFocus(int(s.Button()->GetX()), int(s.Button()->GetY()));
  EXPECT_TRUE(board->IsVisible());
  // This point lies left of the side bar, which starts at 380, and so away from the button.
  // Closing this way also has to uncheck the button, or the two would disagree.
  s.LoseFocus(10, 10);
  EXPECT_FALSE(board->IsVisible());
  EXPECT_FALSE(s.Button()->IsChecked());
}

TEST(SystemChatBox, WithoutAnIndexTheBoardIsEmpty) {
  BarScene s;
  // Opens the board directly, without the button's event. It must exist even when no pack holds an
  // index.
  s.Bar()->ShowEmoticonBoard();
  ASSERT_NE(s.Bar()->GetBoard(), nullptr);
  EXPECT_TRUE(s.Bar()->GetBoard()->GetFaces().empty());
}

TEST(SystemChatBox, TheBackgroundRepeatsItsSecondPictureToTheBottom) {
  BarScene s;
  CCanvasObject* back = s.Bar()->GetDisplay()->GetBackgroundCanvas();
  ASSERT_NE(back, nullptr);
  const int h = back->GetPixelHeight();
  EXPECT_EQ(back->GetPixelWidth(), 250);
  EXPECT_EQ(h, s.host()->GetChatBoxHeight());
  const uint32_t top = test::SkinColour("SystemChatBox1"), body = test::SkinColour("SystemChatBox2");
  // The first picture covers rows 0 to 9 and is not repeated.
  for (int y : {0, 9}) EXPECT_EQ(test::WidgetEngine::CanvasPixel(back, 100, y), top) << y;
  // The second picture is 16 rows high and starts at row 10. Rows 10 and 25 are the ends of its
  // first copy, 26 starts the second, 10 + 16 * 5 + 3 = 93 lies inside the sixth, and h - 1 is the
  // last row, where a copy may be cut short.
  for (int y : {10, 25, 26, 10 + 16 * 5 + 3, h - 1})
    EXPECT_EQ(test::WidgetEngine::CanvasPixel(back, 100, y), body) << y;
  // The text area: the bar less 12 by 7.
  EXPECT_EQ(s.Bar()->GetDisplay()->GetTextAreaHeight(), h - 7);
}

TEST(SystemChatBox, SizesAreCappedAt30UntilTheNoticeAnd300After) {
  BarScene s;
  CChatBox* view = s.Bar()->GetDisplay();
  // Walks to the end of the list and gives the height of the newest item, or 0 for an empty
  // display.
  auto last_height = [&] {
    int h = 0;
    for (RichItem* i = view->GetFirstItem(); i; i = i->next) h = i->height;
    return h;
  };
  // Every text asks for the same size of 6000, so a difference in height comes from the cap in
  // force at that moment.
  s.Bar()->AppendText("<s=6000>a");
  const int before = last_height();
  // This call raises the cap for later texts. The notice itself comes out taller than the text
  // appended after it, so it is not held to that cap.
  s.Bar()->ResetDisplay("<s=6000>n");
  const int notice = last_height();
  s.Bar()->AppendText("<s=6000>b");
  const int after = last_height();
  EXPECT_LT(before, after);
  EXPECT_LT(after, notice);
  // A second notice is as tall as the first, so the cap now in force for appended texts does not
  // reach it either.
  s.Bar()->ResetDisplay("<s=6000>m");
  EXPECT_EQ(last_height(), notice);
}

}  // namespace system_chat_box_test
