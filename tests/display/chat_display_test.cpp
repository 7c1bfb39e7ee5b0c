// The chat display and the emoticon board in a real SDL window on the X
// server: the welcome line, coloured and bold lines, a link and an animated
// emoticon in the chat, and the board beside it with a face highlighted and
// previewed.  The X server shows what the engine drew headless.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "panels/chat_box.h"
#include "panels/emoticon_board.h"
#include "panels/emoticon_code_table.h"
#include "tests/display/display_check.h"
#include "tests/support/panel_harness.h"

namespace chat_display_test {

constexpr int kW = 600, kH = 300;
constexpr int kChatW = 220, kChatH = 280;
constexpr int kFaces = 12;

class ChatScene {
 public:
  plat::Hwnd Draw() {
    std::vector<test::SkinPicture> skin = {{"wzf向前翻页", 30, 30, 4}, {"wzf向后翻页", 30, 30, 4}};
    for (int i = 0; i < kFaces; ++i) {
      const std::string name = EmoticonCodeTable[i] + 1;
      skin.push_back({"wzfs" + name, 28, 28});
      skin.push_back({"wzf" + name, 40, 40, 3});
    }
    engine.AddSkin(skin);

    chat = engine.Add(new CChatBox);
    chat->Create(kChatW, kChatH, RICHVIEW_DEFAULT_FLAGS | RICHVIEW_FLAG_400 |
                                     RICHVIEW_REDRAW_AT_ONCE, 0);
    chat->ResetFormat();
    chat->SetBackgroundColour(0xF8F8F8);
    chat->MoveTo(10 + kChatW / 2.0, 10 + kChatH / 2.0);
    chat->Show();
    chat->Invalidate();
    for (const char* line : {
             "<s=180,c=10715996,e=b>欢迎来到Tavrel牌桌<>, 祝您游戏愉快!\n",
             "<c=4227072>玩家一<>: <c=4210752>大家好#嗯哈 快出牌#白眼<>\n",
             "#r系统: <e=b>玩家二<>离开了\n",
             "<c=16711680,size=16>大一点的蓝字<>和普通字\n",
             "截图已保存到<url_text=/tmp,临时目录>\n",
             "<color=008000>绿色<>与<e=u>下划线<>与<e=i>斜体<>\n",
         })
      chat->InsertMarkup(line);
    chat->DoRedraw(false);

    board = engine.Add(new CEmoticonBoard);
    board->Create(10, 8, 28, 2);  // 320 x 256
    for (int i = 0; i < kFaces; ++i) {
      const std::string name = EmoticonCodeTable[i] + 1;
      board->AddFace(name.c_str(), EmoticonCodeTable[i], i);
    }
    board->DrawPage();
    board->MoveTo(250 + 160, 20 + 128);
    board->Show();
    board->Invalidate();
    board->ShowPreview(2 * 32 + 5, 32 + 5);  // face 12 is past the faces: cell (2, 0)
    board->ShowPreview(2 * 32 + 5, 5);       // face 2
    // The animations stand still at their first frame for the comparison.
    board->CancelActionsOf(board->GetPreviewAnimation()->GetId());
    engine.Frames(3);
    return engine.window();
  }

  test::PanelEngine engine{kW, kH};
  CChatBox* chat = nullptr;
  CEmoticonBoard* board = nullptr;
};

TEST(ChatDisplay, ChatAndBoardOnTheXServerMatchTheirHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<ChatScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  auto at = [&](int x, int y) { return expected[size_t(y) * kW + x]; };
  // The board: the highlight frame (blue, 0xFF0000 as COLORREF) round cell
  // (2, 0), and the preview box at the top right with its black frame.
  const uint32_t frame = at(250 + 2 * 32, 20 + 10);
  EXPECT_TRUE((frame & 0xFF) > 0xF0 && (frame >> 8) == 0) << std::hex << frame;
  EXPECT_EQ(at(250 + 320 - 32 - 32, 20 + 32), 0x000000u);
  // The previewed face's first frame in the box's middle.
  const uint32_t face = test::SkinColour("wzf" + std::string(EmoticonCodeTable[2] + 1));
  EXPECT_EQ(at(250 + 320 - 32, 20 + 32), (face & 0xFF) << 16 | (face & 0xFF00) | face >> 16);

  const test::Rgb shown = test::ShowOnXServer<ChatScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("chat_display", shown, expected, kW, kH), 0)
      << "see render-failures/chat_display_{shown,expected}.png";
}

}  // namespace chat_display_test
