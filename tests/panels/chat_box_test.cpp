// The chat display on the panel harness: markup inserted and its items read
// back (formats, emoticon animations, links), links opened (addresses only
// of the allowed hosts), and the display's own resize, background and
// default format.
#include "panels/chat_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/rich_inline_object.h"
#include "engine/widgets/scroll_bar_control.h"
#include "net/markup_escape.h"
#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/file_system.h"
#include "shell/url_list_file.h"
#include "tests/support/band_picture.h"
#include "tests/support/panel_harness.h"

namespace chat_box_test {

// The chat bar's flags: scroll bars, follow, selectable, the extra object
// and links.
constexpr uint32_t kChatFlags = 0x40F;

struct ChatScene {
  explicit ChatScene(uint32_t flags = kChatFlags & ~RICHVIEW_SCROLL_BARS) : h(320, 240) {
    h.AddSkin({{"wzf嗯哈", 20, 20, 3}});
    box = h.Add(new CChatBox);
    box->Create(200, 150, flags, 0);
    box->ResetFormat();
    box->MoveTo(110, 85);
    box->Show();
  }
  std::vector<RichItem*> Items() {
    std::vector<RichItem*> out;
    for (RichItem* i = box->GetFirstItem(); i; i = i->next) out.push_back(i);
    return out;
  }

  test::PanelHarness h;
  CChatBox* box = nullptr;
};

TEST(ChatBox, TheWelcomeLineIsBlueGreyBoldThirteenThenTheStartFormat) {
  ChatScene s;
  s.box->InsertMarkup("<s=180,c=10715996,e=b>房间<>后");
  const std::vector<RichItem*> items = s.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->height, 13);
  EXPECT_EQ(items[0]->colour, 10715996u);
  EXPECT_TRUE(items[0]->flags & RICH_ITEM_BOLD);
  EXPECT_EQ(items[2]->height, 12);
  EXPECT_EQ(items[2]->colour, 0u);
  EXPECT_FALSE(items[2]->flags & RICH_ITEM_BOLD);
  EXPECT_STREQ(items[2]->face, "宋体");
}

TEST(ChatBox, EmoticonsAreAnimationsThatCopyAsTheirCode) {
  ChatScene s;
  s.box->InsertMarkup("看#嗯哈!#猪头");
  const std::vector<RichItem*> items = s.Items();
  // 看, the face, !, then the code without a picture as its five bytes.
  ASSERT_EQ(items.size(), 6u);
  ASSERT_TRUE(items[1]->flags & RICH_ITEM_OBJECT);
  auto* face = dynamic_cast<CRichInlineObject*>(s.box->FindObjectById(items[1]->content.object_id));
  ASSERT_NE(face, nullptr);
  EXPECT_STREQ(face->GetAltText(), "#嗯哈");
  EXPECT_EQ(face->GetWidthPx(), 20);
  const int32_t frame = face->GetImageObject()->GetFrame();
  s.h.RunFor(500);
  EXPECT_NE(face->GetImageObject()->GetFrame(), frame) << "the face animates";
  std::string text;
  for (size_t i = 3; i < items.size(); ++i) text += std::string(items[i]->content.bytes);
  EXPECT_EQ(text, "#猪头");
}

// Names made markup-safe show as written, whatever '#', '<' and '>' they
// hold and wherever: the text of the line's items is the names whole.
TEST(ChatBox, EscapedNamesShowWholeWithHashesAndAngles) {
  const char* const names[] = {"看#<客", "a#<b>c", "#<", "##<<", "x#", "<c=255>y", "看#", "#>z"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ChatScene s;
    const std::string line = MarkupLine(" <c=%d>%s%s%s看牌 \r\n", 2906200, "Me#<",
                                        KeepMarkup{"禁止"}, name);
    s.box->InsertMarkup(line.c_str());
    std::string text;
    for (RichItem* i : s.Items())
      if (!(i->flags & (RICH_ITEM_OBJECT | RICH_ITEM_LINE_BREAK))) text += i->content.bytes;
    EXPECT_EQ(text, std::string(" Me#<禁止") + name + "看牌 ");
  }
}

// Following the newest line, the pane shows no line cut at its top, with
// lines of different heights and after a resize: the scroll stands on a
// line's top, and the newest line is whole.
TEST(ChatBox, TheNewestLinesShowWholeWithNoLineCutAtTheTop) {
  ChatScene s(kChatFlags);
  auto check = [&](const char* when) {
    const int32_t scroll = s.box->GetScrollY(), area = s.box->GetTextAreaHeight();
    int32_t last_bottom = 0;
    for (RichItem* i : s.Items()) {
      EXPECT_FALSE(i->y < scroll && i->y + i->height > scroll)
          << when << ": an item at " << i->y << "+" << i->height << ", scroll " << scroll;
      last_bottom = std::max(last_bottom, i->y + int32_t(i->height));
    }
    EXPECT_LE(last_bottom - scroll, area) << when << ": the newest line";
  };
  for (int i = 0; i < 20; ++i)
    s.box->InsertMarkup(i % 3 ? "<s=240>一行字\r\n" : "#嗯哈 一行\r\n");
  ASSERT_GT(s.box->GetContentHeight(), s.box->GetTextAreaHeight());
  check("inserted");
  s.box->ResizeTextArea(200, 97);
  check("resized");
  // The oldest lines dropped under the newest, and a line coming while the
  // player reads the top.
  s.box->SetMaxLines(9);
  for (int i = 0; i < 6; ++i) {
    s.box->InsertMarkup(i % 2 ? "<s=240>一行字\r\n" : "#嗯哈 一行\r\n");
    check("lines dropped");
  }
  s.box->ScrollToTop();
  s.box->InsertMarkup("#嗯哈 又一行\r\n");
  check("from the top");
}

TEST(ChatBox, AFolderLinkOpensTheFolderAndOnlyAllowedHostsGoToTheUrlOpener) {
  ChatScene s;
  const std::string folder = s.h.platform().folders().data();
  s.box->InsertMarkup(("<c=255><e=l>" + folder + "<>后").c_str());
  const std::vector<RichItem*> items = s.Items();
  ASSERT_EQ(items.size(), folder.size() + 1);
  EXPECT_TRUE(items[0]->flags & RICH_ITEM_LINK_FIRST);
  EXPECT_TRUE(items[folder.size() - 1]->flags & RICH_ITEM_LINK_LAST);
  EXPECT_EQ(items[0]->colour, 0xFF0000u);
  EXPECT_EQ(items.back()->colour, 255u) << "the consumed <> reset nothing";
  auto* link = dynamic_cast<CLinkItem*>(s.box->FindObjectById(s.box->GetLinkRegion(items[0])));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetAddress(), folder);

  test::CardTestApp& app = s.h.app();
  app.SetOwnUser(5000, 2);
  ASSERT_TRUE(app.StartCommThread());
  s.box->SetApp(&app);
  s.h.platform().take_journal();
  // A click on the link's text.
  s.box->DoRedraw(false);
  const int x = int(s.box->GetTextCanvas()->GetLeft()) + items[2]->x + 2;
  const int y = int(s.box->GetTextCanvas()->GetTop()) + items[2]->y + 4;
  s.h.MouseMove(x, y);
  s.h.Click(x, y);
  s.h.Frames(3);
  std::vector<std::string> opened;
  for (const plat::JournalEntry& e : s.h.platform().take_journal())
    if (e.kind == plat::JournalKind::open_url) opened.push_back(e.text);
  EXPECT_EQ(opened, std::vector<std::string>{folder});
  auto opener_calls = [&app] {
    int n = 0;
    for (const std::string& line : app.WaitTexts()) n += line.rfind("show 正在打开", 0) == 0;
    return n;
  };

  // Anything else is a link of the server's markup: it goes to the
  // application's opener (which shows its wait text) only when the web
  // views' host filter allows it.  A file, a missing path and an address of
  // a host off the advert bar's list are dropped; an address of a listed
  // host's subdomain opens.
  const std::string list = s.h.platform().folders().program() + "Share/advert/domain.dat";
  ASSERT_TRUE(plat::fs::create_directories(s.h.platform().folders().program() + "Share/advert"));
  const auto hosts = WriteUrlList({"allowed.example"});
  ASSERT_TRUE(hosts);
  ASSERT_TRUE(plat::fs::write_file_atomic(list, std::span<const uint8_t>(*hosts)));
  ASSERT_TRUE(plat::fs::write_file_atomic(folder + "a.exe", std::vector<uint8_t>{1}));
  for (const std::string& target : {folder + "a.exe", folder + "missing/",
                                    std::string("http://x.example/"),
                                    std::string("http://allowed.example.evil.test/"),
                                    std::string("http://www.allowed.example/page")})
    s.box->OpenUrl(target.c_str());
  // The communication thread takes the texts in its own time, in order: once
  // the allowed address's text is there, any before it would be too.
  plat::Deadline until(10000);
  plat::Event idle(plat::Reset::manual, false);
  while (opener_calls() < 1 && !until.passed()) idle.wait_for(5);
  EXPECT_EQ(opener_calls(), 1) << "the listed host's address only, and none for the folder";
  app.StopCommThread();
}

TEST(ChatBox, ResetFormatIsBlackSongTwelvePlain) {
  ChatScene s;
  FormatState& f = s.box->GetFormat();
  f.colour = 255;
  f.size = 30;
  f.style = RICH_ITEM_BOLD | RICH_ITEM_ITALIC;
  std::snprintf(f.face, sizeof f.face, "黑体");
  s.box->ResetFormat();
  EXPECT_EQ(f.colour, 0u);
  EXPECT_EQ(f.size, 12);
  EXPECT_EQ(f.style, 0u);
  EXPECT_STREQ(f.face, "宋体");
}

TEST(ChatBox, TheScrollBarStandsFivePixelsFurtherRight) {
  ChatScene s(kChatFlags);
  for (int i = 0; i < 30; ++i) s.box->InsertMarkup("一行字\n");
  s.box->DoRedraw(false);
  ASSERT_TRUE(s.box->IsVerticalBarShown());
  CScrollBarControl* bar = s.box->GetVerticalBar();
  const double b = bar->GetWidth();
  EXPECT_EQ(bar->GetX(),
            s.box->GetTextCanvas()->GetX() + s.box->GetTextAreaWidth() / 2.0 + b / 2.0 + 5);
  s.box->ResizeTextArea(180, 140);
  EXPECT_EQ(bar->GetX(),
            s.box->GetTextCanvas()->GetX() + s.box->GetTextAreaWidth() / 2.0 + b / 2.0 + 5);
}

TEST(ChatBox, ANarrowBackgroundIsDrawnAsAHorizontalThreeSlice) {
  ChatScene s;
  constexpr uint32_t kLeft = 0x0000C0, kMiddle = 0x00C000, kRight = 0xC00000;
  test::BandPictures pictures;
  pictures.Add(s.box, "bg",
               test::BandPicture::Columns(10, {kLeft, kLeft, kLeft, kLeft, kMiddle, kMiddle,
                                               kRight, kRight},
                                          0));
  const ImageFrameRecord frame = s.box->LoadResource("bg", 0);
  ASSERT_NE(frame.image, nullptr);
  s.box->DrawBackgroundPicture(&frame, 0, 0, 40, 10);
  CCanvasObject* bg = s.box->GetBackgroundCanvas();
  auto at = [&](int x) { return test::WidgetEngine::CanvasPixel(bg, x, 5); };
  // Left half at the left edge, the two columns after it stretched, the
  // right half (the middle columns and the right ones) at the right edge.
  EXPECT_EQ(at(0), kLeft);
  EXPECT_EQ(at(3), kLeft);
  EXPECT_EQ(at(4), kMiddle);
  EXPECT_EQ(at(35), kMiddle);
  EXPECT_EQ(at(37), kMiddle);
  EXPECT_EQ(at(38), kRight);
  EXPECT_EQ(at(39), kRight);
  // As wide as the area: drawn once.
  s.box->DrawBackgroundPicture(&frame, 0, 0, 8, 10);
  EXPECT_EQ(at(5), kMiddle);
  EXPECT_EQ(at(6), kRight);
}

}  // namespace chat_box_test
