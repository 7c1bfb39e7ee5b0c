// Markup read into a real rich-text view: the items it makes (bytes, colour,
// style and link flags), its link items and regions, its inline pictures,
// animations and link buttons, and the tag hooks a derived view overrides.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/rich_inline_object.h"
#include "engine/widgets/rich_text_view.h"
#include "tests/support/widget_test_bed.h"

namespace rich_text_markup_test {

constexpr uint32_t kStartColour = 0x111111;

class RichTextMarkupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bed.AddPicture("pic", 30, 20, {0x0000FF});
    bed.AddPicture("anim", 10, 10, {0x0000FF, 0x00FF00, 0xFF0000});
    bed.AddButtonPicture("btn", 40, 16);
  }

  template <typename View = CRichTextView>
  View* MakeView(uint32_t flags = RICHVIEW_DEFAULT_FLAGS) {
    auto* view = bed.Add(new View);
    view->Create(200, 100, flags, 0);
    view->MoveTo(110, 60);
    view->Show();
    view->GetFormat().size = 12;
    view->SetTextColour(kStartColour);
    return view;
  }

  // Runs of items with one look: "text:colour:flags", flags without the
  // byte-width bits; objects as "[alt WxH flags]"; a link region's first item
  // adds ">address" of its link item.
  static std::string Describe(CRichTextView* view) {
    std::string out;
    std::string key;
    for (RichItem* item = view->GetFirstItem(); item; item = item->next) {
      char buf[96];
      std::string next_key;
      if (item->flags & RICH_ITEM_OBJECT) {
        auto* object =
            dynamic_cast<CRichInlineObject*>(view->FindObjectById(item->content.object_id));
        std::snprintf(buf, sizeof buf, "[%s %dx%d %x]", object ? object->GetAltText() : "?",
                      item->width, item->height, item->flags);
        if (!out.empty()) out += key + "|";
        out += buf;
        key.clear();
        continue;
      }
      std::snprintf(buf, sizeof buf, ":%x:%x", item->colour, item->flags & ~3u);
      next_key = buf;
      if (const uint32_t link = view->GetLinkRegion(item)) {
        auto* link_item = dynamic_cast<CLinkItem*>(view->FindObjectById(link));
        next_key += ">" + (link_item ? link_item->GetAddress() : std::string("?"));
      }
      if (!out.empty() && (next_key != key || (item->flags & RICH_ITEM_LINK_FIRST))) {
        out += key + "|";
      }
      key = next_key;
      out.append(item->content.bytes, (item->flags & RICH_ITEM_DOUBLE_BYTE) ? 2 : 1);
    }
    return out + key;
  }

  test::WidgetTestBed bed{320, 240};
};

struct ViewCase {
  const char* input;
  uint32_t flags;
  const char* items;
};

TEST_F(RichTextMarkupTest, MarkupMakesItemsObjectsAndLinks) {
  const ViewCase cases[] = {
      {"<c=255>a<>b", 0, "a:ff:0|b:111111:0"},
      {"<e=b>a<e=u>b<>c", 0, "a:111111:80|b:111111:a0|c:111111:0"},
      {"<c=255,e=b,size=20>x#gy", 0, "x:ff:80|y:ff00:80"},
      {"#12##a#<b>", 0, "#12#a<b>:111111:0"},
      {"<abc>a<b", 0, "<abc>a<b:111111:0"},
      {"a\r\nb", 0, "a:111111:0|\n:111111:1000|b:111111:0"},
      // A link: blue, underlined, its first and last items flagged, its
      // region holding a link item with the address; "c=" inside the
      // address applies after it.
      {"<url=x?c=1>y", RICHVIEW_FLAG_400,
       "x:ff0000:2420>x?c=1|?c=:ff0000:2020|1:ff0000:2820|y:1:0"},
      {"<url=x?c=1>y", 0, "x?c=1y:1:0"},
      {"<url_text=a,黑b>c", RICHVIEW_FLAG_400, "黑:ff0000:2420>a|b:ff0000:2820|c:111111:0"},
      {"<url_text=x>", RICHVIEW_FLAG_400, "<url_text=x>:111111:0"},
      {"<url_text=x?type=b,y>z", RICHVIEW_FLAG_400, "y:ff0000:2ca0>x?type=b|z:111111:80"},
      {"<notify><c=255>x<notify,c=255>y", 0, "xy:ff:0"},
      // Objects: the picture's own size, or W and H with four fields; a
      // missing resource takes the tag and inserts nothing.
      {"<z=pic>a<z=pic,0,8,6><z=none>b", 0,
       "[[图片] 30x20 8]|a:111111:0|[[图片] 8x6 8]|b:111111:0"},
      {"<m=anim>", 0, "[[图片] 10x10 8]"},
      {"<url_btn=http://a,btn>", RICHVIEW_FLAG_400, "[http://a 40x16 208]"},
      {"<url_btn=http://a,btn>", 0, "<url_btn=http://a,btn>:111111:0"},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.input);
    CRichTextView* view = MakeView();
    view->SetFlag400(c.flags & RICHVIEW_FLAG_400);
    view->InsertMarkup(c.input);
    EXPECT_EQ(Describe(view), c.items);
    // The view's format is as it was before the text.
    EXPECT_EQ(view->GetFormat().colour, kStartColour);
    EXPECT_EQ(view->GetFormat().style, 0u);
    EXPECT_EQ(view->GetFormat().size, 12);
  }
}

TEST_F(RichTextMarkupTest, EachInsertStartsInTheViewsFormat) {
  CRichTextView* view = MakeView();
  view->InsertMarkup("<c=255,e=b>a");
  view->InsertMarkup("b<size=20>c");
  EXPECT_EQ(Describe(view), "a:ff:80|bc:111111:0");
  EXPECT_EQ(view->ItemAt(2)->height, 20);
  // The size: capped at the view's maximum; 0 or below is stored as it is
  // and its characters take the smallest size.
  view->InsertMarkup("<size=99999>d<size=-5>e<size=0>f");
  EXPECT_EQ(view->ItemAt(3)->height, RICHVIEW_MAX_FONT_SIZE);
  EXPECT_EQ(view->ItemAt(4)->height, 1);
  EXPECT_EQ(view->ItemAt(4)->width, 0);
  EXPECT_EQ(view->ItemAt(5)->height, 1);
  EXPECT_EQ(view->GetItemCount(), 6);
}

TEST_F(RichTextMarkupTest, FacesFromMarkupEnterTheTableOnce) {
  CRichTextView* view = MakeView();
  const std::string text =
      "<face=楷体;size=14>x<>y<face=楷体>z<face=" + std::string(300, 'f') + ">w";
  view->InsertMarkup(text.c_str());
  const RichItem* x = view->ItemAt(0);
  EXPECT_STREQ(x->face, "楷体");
  EXPECT_EQ(x->height, 14);
  EXPECT_STREQ(view->ItemAt(1)->face, "");
  EXPECT_EQ(view->ItemAt(2)->face, x->face);
  EXPECT_EQ(std::string(view->ItemAt(3)->face), std::string(31, 'f'));
}

TEST_F(RichTextMarkupTest, LinkItemsAndObjectsGoWithTheirItems) {
  CRichTextView* view = MakeView();
  view->SetFlag400(true);
  view->InsertMarkup("<url_text=http://a,ab,pic><z=pic><m=anim><url_btn=http://b,btn>\n");
  const uint32_t link_id = view->GetLinkRegion(view->ItemAt(0));
  auto* link = dynamic_cast<CLinkItem*>(view->FindObjectById(link_id));
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->GetHoverImage(), nullptr);
  std::vector<uint32_t> objects;
  for (RichItem* item = view->GetFirstItem(); item; item = item->next)
    if (item->flags & RICH_ITEM_OBJECT) objects.push_back(item->content.object_id);
  ASSERT_EQ(objects.size(), 3u);

  // The button: its owner is the view, its address the URL, its depth above
  // the text canvas.
  auto* button = dynamic_cast<CRichInlineObject*>(view->FindObjectById(objects[2]));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetOwnerView(), view->GetId());
  EXPECT_EQ(button->GetUrl(), "http://b");
  EXPECT_DOUBLE_EQ(button->GetZ(), view->GetObjectDepth());

  // The animation plays in the view.
  bed.Frames();
  auto* anim = dynamic_cast<CRichInlineObject*>(view->FindObjectById(objects[1]));
  ASSERT_NE(anim, nullptr);
  const int32_t first = anim->GetImageObject()->GetFrame();
  bool advanced = false;
  for (int i = 0; i < 40 && !advanced; ++i) {
    bed.Frames();
    advanced = anim->GetImageObject()->GetFrame() != first;
  }
  EXPECT_TRUE(advanced);

  // Entering the link shows its hover picture over the middle of the text.
  link->OnEnter(0, 0);
  EXPECT_TRUE(link->GetHoverImage()->IsVisible());
  EXPECT_DOUBLE_EQ(link->GetHoverImage()->GetX(), view->GetTextCanvas()->GetX());
  EXPECT_DOUBLE_EQ(link->GetHoverImage()->GetY(), view->GetTextCanvas()->GetY());

  // Clearing takes the link item and every object with it.
  view->Clear();
  EXPECT_EQ(view->FindObjectById(link_id), nullptr);
  for (uint32_t id : objects) EXPECT_EQ(view->FindObjectById(id), nullptr);
}

// The line limit drops the first lines of a link wrapped over several lines:
// what is left of it still opens the same link, and only when the link's last
// line goes does its link item go too.
TEST_F(RichTextMarkupTest, ALinkWrappedPastADroppedLineKeepsItsLink) {
  CRichTextView* view = MakeView();
  view->SetFlag400(true);
  view->SetMaxLines(3);
  const std::string address = "http://a/" + std::string(110, 'x');
  view->InsertMarkup(("<url=" + address + ">").c_str());
  const uint32_t link_id = view->GetLinkRegion(view->GetFirstItem());
  ASSERT_NE(link_id, 0u);

  // The link's items lead the view; one of them starts its region.
  const auto check_whole = [&](const char* when) {
    int open = 0, firsts = 0;
    RichItem* item = view->GetFirstItem();
    for (; item && (item->flags & RICH_ITEM_LINK); item = item->next) {
      if (item->flags & RICH_ITEM_LINK_FIRST) {
        ++open, ++firsts;
        EXPECT_EQ(view->GetLinkRegion(item), link_id) << when;
      }
      if (item->flags & RICH_ITEM_LINK_LAST) --open;
      EXPECT_GE(open, 0) << when;
    }
    EXPECT_EQ(firsts, 1) << when;
    EXPECT_EQ(open, 0) << when;
    EXPECT_NE(view->FindObjectById(link_id), nullptr) << when;
    return view->GetFirstItem() ? view->GetFirstItem()->line_top : -1;
  };
  // Each new line drops the first: the link loses a line at a time.
  int32_t top = check_whole("nothing dropped");
  int drops = 0;
  for (char line = 'a'; view->GetFirstItem()->flags & RICH_ITEM_LINK; ++line) {
    ASSERT_LE(line, 'z');
    view->InsertMarkup((std::string("\n") + line).c_str());
    if (!(view->GetFirstItem()->flags & RICH_ITEM_LINK)) break;
    const int32_t now = check_whole("a line of the link dropped");
    drops += now > top;
    top = now;
  }
  EXPECT_GE(drops, 2);
  EXPECT_EQ(view->GetFirstItem()->content.bytes[0], 'a');
  EXPECT_EQ(view->GetLinkRegion(view->GetFirstItem()), 0u);
  EXPECT_EQ(view->FindObjectById(link_id), nullptr) << "the link's last line went";
}

TEST_F(RichTextMarkupTest, ADestroyedViewTakesItsLinkItemsAndObjects) {
  CRichTextView* view = MakeView();
  view->SetFlag400(true);
  view->InsertMarkup("<url=http://a><z=pic><url_btn=http://b,btn>");
  std::vector<uint32_t> ids{view->GetLinkRegion(view->GetFirstItem())};
  for (RichItem* item = view->GetFirstItem(); item; item = item->next)
    if (item->flags & RICH_ITEM_OBJECT) ids.push_back(item->content.object_id);
  ASSERT_EQ(ids.size(), 3u);
  bed.root()->DestroyObject(view, false);
  for (uint32_t id : ids) EXPECT_EQ(bed.root()->FindObjectById(id), nullptr) << id;

  // Drawn, the objects hang below the text canvas.  The animation's action,
  // still on its way to the object module, is dropped with its picture.
  view = MakeView();
  view->SetFlag400(true);
  view->InsertMarkup("<z=pic><m=anim>");
  view->DoRedraw(false);
  const uint32_t drawn = view->GetFirstItem()->content.object_id;
  ASSERT_EQ(bed.root()->FindObjectById(drawn)->GetParent(), view->GetTextCanvas());
  const uint32_t anim = view->GetFirstItem()->next->content.object_id;
  bed.root()->DestroyObject(view, false);
  EXPECT_EQ(bed.root()->FindObjectById(drawn), nullptr);
  EXPECT_EQ(bed.root()->FindObjectById(anim), nullptr);
  bed.Frames(3);
}

// A derived view's tag handlers are the reader's: one that refuses object
// tags shows them as text, one that adds a key sees every tag first.
class PlainObjectsView : public CRichTextView {
 public:
  bool ApplyFormatTag(std::string_view tag) override {
    tags.emplace_back(tag);
    if (tag == "star") {
      GetFormat().colour = 0x00FFFF;
      return true;
    }
    return CRichTextView::ApplyFormatTag(tag);
  }
  bool ApplyObjectTag(std::string_view) override { return false; }
  std::vector<std::string> tags;
};

TEST_F(RichTextMarkupTest, DerivedViewsOverrideTheTagHandlers) {
  auto* view = MakeView<PlainObjectsView>();
  view->InsertMarkup("<z=pic><star>a#rb");
  EXPECT_EQ(Describe(view), "<z=pic>:111111:0|a:ffff:0|b:ff:0");
  EXPECT_EQ(view->tags, (std::vector<std::string>{"z=pic", "star", "#r"}));
}

}  // namespace rich_text_markup_test
