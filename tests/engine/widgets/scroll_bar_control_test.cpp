// The scroll bar on the widget bed: the thumb's length and place from the
// range, presses on the track, drags of the thumb, the arrows, resizing,
// the pictures in their three slices and the thumb's looks.
#include "engine/widgets/scroll_bar_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "tests/engine/widgets/widget_probes_records.h"
#include "tests/support/band_picture.h"
#include "tests/support/widget_test_bed.h"

namespace scroll_bar_control_test {

// A vertical bar of 16 x 100 centred at (100, 100): the track spans y 50 to
// 150; a horizontal one spans x 50 to 150.
constexpr int kX = 100, kY = 100;

const std::vector<uint32_t> kBands = {0x000011, 0x000022, 0x000033, 0x000044,
                                      0x000055, 0x000066, 0x000077, 0x000088};
// Caps of two rows (a b and g h) round a middle of one colour, which
// stretches without blending.
const std::vector<uint32_t> kTrackRows = {kBands[0], kBands[1], kBands[2], kBands[2],
                                          kBands[2], kBands[2], kBands[6], kBands[7]};
const std::vector<uint32_t> kThumbLooks = {0x00C000, 0x00C0C0, 0xC000C0};

// The rows (or columns) a part covers on the screen, as the painter draws it.
RECT Drawn(CEngineObject* part) { return GetObjectBoundRect(part->Info()); }

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = bed.Add(new test::NoticeOwner(ORVALIS_EVENT_SCROLL_POSITION, 0));
    pictures.Add(bed.root(), "arrow", test::BandPicture::Solid(16, 16, {0x0000C0}));
    pictures.Add(bed.root(), "track_down", test::BandPicture::Rows(16, kTrackRows, -2));
    pictures.Add(bed.root(), "track_across", test::BandPicture::Columns(16, kTrackRows, -2));
    pictures.Add(bed.root(), "thumb", test::BandPicture::Solid(12, 20, kThumbLooks));
    pictures.Add(bed.root(), "one_look", test::BandPicture::Solid(16, 20, {0x00FFFF}));
    pictures.Add(bed.root(), "tiny", test::BandPicture::Solid(3, 1, {0xFF8000}));
    pictures.Add(bed.root(), "grip", test::BandPicture::Solid(6, 4, {0xFFFFFF}));
    pictures.Add(bed.root(), "big_grip", test::BandPicture::Solid(8, 6, {0xFFFFFF}));
  }

  CScrollBarControl* Make(bool vertical, int length = 100) {
    auto* bar = bed.Add(new CScrollBarControl);
    bar->Create(owner->GetId(), vertical ? 16 : length, vertical ? length : 16, vertical ? 1 : 0,
                0);
    bar->MoveTo(kX, kY);
    bar->Show();
    bar->Invalidate();
    return bar;
  }

  std::vector<double> Positions() const {
    std::vector<double> out;
    for (const test::Notice& n : owner->Of(ORVALIS_EVENT_SCROLL_POSITION))
      out.push_back(n.values[0]);
    return out;
  }

  test::WidgetTestBed bed;
  test::BandPictures pictures;
  test::NoticeOwner* owner = nullptr;
};

TEST_F(ScrollBarTest, TheThumbTakesItsLengthAndPlaceFromTheRange) {
  struct Case {
    const char* name;
    double position, page, total, minimum;
    int32_t length;
    double top;
  } cases[] = {
      {"small page: the minimum length, at the start below the border", 0, 10, 1000, 0, 15, 51},
      {"half the content", 0, 50, 100, 0, 50, 51},
      {"half way", 25, 50, 100, 0, 50, 75},
      {"at the end", 50, 50, 100, 0, 50, 100},
      {"past the end: held at the bottom", 1000, 10, 1000, 0, 15, 135},
      {"before the start: held below the border", -40, 10, 1000, 0, 15, 51},
      {"a minimum set by the owner", 0, 10, 1000, 30, 30, 51},
      {"the page holds everything: the track filled", 0, 100, 100, 0, 100, 50},
      {"a page larger than the content", 20, 150, 100, 0, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScrollBarControl* bar = Make(true);
    if (c.minimum) bar->SetMinThumbLength(c.minimum);
    bar->SetRange(c.position, c.page, c.total, 1);
    EXPECT_EQ(bar->GetThumbLength(), c.length);
    EXPECT_EQ(bar->GetThumb()->GetPixelHeight(), c.length);
    EXPECT_EQ(Drawn(bar->GetThumb()).top, c.top);
    EXPECT_EQ(bar->GetThumb()->GetX(), kX);
  }
  // Horizontal: the same along x.
  CScrollBarControl* bar = Make(false);
  bar->SetRange(25, 50, 100, 1);
  EXPECT_EQ(bar->GetThumb()->GetWidth(), 50);
  EXPECT_EQ(bar->GetThumb()->GetLeft(), 75);
  EXPECT_EQ(bar->GetThumb()->GetY(), kY);
  EXPECT_TRUE(owner->notices.empty());  // the owner's own SetRange tells nobody
}

TEST_F(ScrollBarTest, ATotalOfZeroStoresTheValuesAndChangesNothingElse) {
  CScrollBarControl* bar = Make(true);
  bar->SetRange(25, 50, 100, 4);
  bar->SetRange(5, 10, 0, 9);
  EXPECT_EQ(bar->GetPosition(), 5);
  EXPECT_EQ(bar->GetPage(), 10);
  EXPECT_EQ(bar->GetTotal(), 0);
  EXPECT_EQ(bar->GetLineStep(), 4);
  EXPECT_EQ(bar->GetThumbLength(), 50);
  EXPECT_EQ(bar->GetThumb()->GetTop(), 75);
  bar->SetLineStep(-1);
  EXPECT_EQ(bar->GetLineStep(), 4);
}

TEST_F(ScrollBarTest, APressOnTheTrackJumpsThereAndTellsTheOwner) {
  struct Case {
    const char* name;
    bool vertical;
    int along;  // y (vertical) or x of the press
    double position;
  } cases[] = {
      {"the middle", true, 100, 500},
      {"near the end: held at total - page", true, 149, 900},
      {"a fifth down", true, 70, 200},
      {"horizontal, the middle", false, 100, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScrollBarControl* bar = Make(c.vertical);
    bar->SetRange(0, 100, 1000, 1);
    owner->notices.clear();
    const int x = c.vertical ? kX : c.along, y = c.vertical ? c.along : kY;
    bed.MouseMove(x, y);
    bed.Click(x, y);
    ASSERT_EQ(owner->notices.size(), 1u);
    const test::Notice& n = owner->notices[0];
    EXPECT_EQ(n.id, ORVALIS_EVENT_SCROLL_POSITION);
    EXPECT_EQ(n.values[0], c.position);
    EXPECT_EQ(n.values[1], 100);
    EXPECT_EQ(n.values[2], 1000);
    EXPECT_EQ(bar->GetPosition(), c.position);
    bed.root()->DestroyObject(bar, false);
  }
}

TEST_F(ScrollBarTest, DraggingTheThumbClampsAtTheEndsAndIgnoresThePointerOffTheTrack) {
  CScrollBarControl* bar = Make(true);
  bar->SetRange(0, 100, 1000, 1);  // thumb 15 long, top 51
  bed.MouseMove(kX, 58);
  bed.MouseDown(kX, 58);
  EXPECT_EQ(bar->GetThumbState(), SCROLL_THUMB_PRESSED);
  bed.MouseMove(kX, 52);   // up past the start
  bed.MouseMove(kX, 149);  // far down: past the end
  bed.MouseMove(kX, 160);  // below the track: ignored
  bed.MouseMove(kX, 100);  // back inside, 60 up
  bed.MouseMove(kX, 40);   // above the track: ignored
  const std::vector<double> positions = Positions();
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(positions[1], 900);
  // The thumb's top, 135 at the end, goes 60 up: 900 x (75 - 50) / 85.
  EXPECT_DOUBLE_EQ(positions[2], 900.0 * 25 / 85);
  EXPECT_DOUBLE_EQ(bar->GetPosition(), positions[2]);
  bed.MouseUp(kX, 40);

  // A thumb that fills the track has nowhere to go.
  bar->SetRange(0, 1000, 1000, 1);
  owner->notices.clear();
  bed.MouseMove(kX, 100);
  bed.MouseDown(kX, 100);
  bed.MouseMove(kX, 110);
  bed.MouseUp(kX, 110);
  EXPECT_TRUE(Positions().empty());
}

// A length of 15.5 pixels: the thumb is 15 long and is placed and dragged
// by those 15 pixels as they are drawn (placed by 15.5, its top would stand
// 0.25 off the track's start and its bottom 0.25 short of the end).
TEST_F(ScrollBarTest, OneLengthSizesPlacesAndDragsTheThumb) {
  CScrollBarControl* bar = Make(true);
  bar->SetRange(0, 15.5, 100, 1);  // at the start: exactly a pixel in
  EXPECT_EQ(bar->GetThumbLength(), 15);
  EXPECT_EQ(bar->GetThumb()->GetHeight(), 15);
  EXPECT_EQ(Drawn(bar->GetThumb()).top, 51);
  bar->SetRange(84.5, 15.5, 100, 1);  // at the end
  EXPECT_EQ(Drawn(bar->GetThumb()).bottom, 150);
  bar->SetRange(42.25, 15.5, 100, 1);  // half way: 42.5 rows in, rounded down
  EXPECT_EQ(Drawn(bar->GetThumb()).top, 92);
  bed.MouseMove(kX, 100);
  bed.MouseDown(kX, 100);
  bed.MouseMove(kX, 110);  // 10 down: 84.5 x (92 + 10 - 50) / (100 - 15)
  bed.MouseUp(kX, 110);
  const std::vector<double> positions = Positions();
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_DOUBLE_EQ(positions[0], 84.5 * 52 / 85);
}

// A growing content (a chat receiving lines) moves the thumb and shrinks it
// to its minimum: the bar shows at every step what a bar given that range
// at once shows, and the track, which no range changes, is not drawn again.
// A bar placed anew and given its range shows there whole.
TEST_F(ScrollBarTest, ARangeDrawsOnlyAThumbOfANewSize) {
  const ImageFrameRecord track = bed.Picture("track_down"), look = bed.Picture("thumb");
  auto make = [&] {
    CScrollBarControl* bar = Make(true);
    bar->SetTrackPicture(&track);
    bar->SetThumbPicture(&look);
    return bar;
  };
  CScrollBarControl* bar = make();
  // A mark on the track that only drawing it again would remove.
  CCanvasObject* track_canvas = bar->GetTrack();
  bar->SetRange(0, 40, 100, 1);
  track_canvas->SetPixel(0, 60, 0x123456);
  std::vector<std::vector<uint32_t>> shown;
  const double totals[] = {100, 120, 160, 300, 600, 1000, 1001, 2000};
  for (double total : totals) {
    bar->SetRange(total - 40, 40, total, 1);  // at the end, as new lines arrive
    bed.Frames(2);
    shown.push_back(bed.ScreenRgb());
  }
  EXPECT_EQ(test::WidgetTestBed::CanvasPixel(track_canvas, 0, 60), 0x123456u);
  bar->MoveTo(kX + 20, kY);
  bar->SetRange(1960, 40, 2000, 1);
  bed.Frames(2);
  shown.push_back(bed.ScreenRgb());
  bed.root()->DestroyObject(bar, false);
  for (size_t i = 0; i <= std::size(totals); ++i) {
    const double total = i < std::size(totals) ? totals[i] : 2000;
    SCOPED_TRACE(i);
    CScrollBarControl* fresh = make();
    if (i == std::size(totals)) fresh->MoveTo(kX + 20, kY);
    fresh->SetRange(total - 40, 40, total, 1);
    bed.Frames(2);
    // The mark is the one pixel the two may differ in.
    std::vector<uint32_t> expected = bed.ScreenRgb();
    std::vector<uint32_t> seen = shown[i];
    ASSERT_EQ(seen.size(), expected.size());
    size_t differing = 0;
    for (size_t k = 0; k < seen.size(); ++k) differing += seen[k] != expected[k];
    EXPECT_LE(differing, 1u);
    bed.root()->DestroyObject(fresh, false);
    bed.Frames(1);
  }
}

TEST_F(ScrollBarTest, TheArrowsSitBeforeAndAfterTheTrackAndSendTheirNotices) {
  const ImageFrameRecord arrow = bed.Picture("arrow");
  CScrollBarControl* bar = Make(true);
  bar->CreateLeftArrow(&arrow);  // not for a vertical bar
  bar->CreateRightArrow(&arrow);
  EXPECT_EQ(bar->GetFirstArrow(), nullptr);
  EXPECT_EQ(bar->GetSecondArrow(), nullptr);
  bar->CreateUpArrow(&arrow);
  bar->CreateDownArrow(&arrow);
  bar->SetRange(0, 10, 100, 1);
  bar->Resize(16, 200);
  EXPECT_EQ(bar->GetTrack()->GetHeight(), 168);
  EXPECT_EQ(bar->GetTrack()->GetPixelHeight(), 168);
  EXPECT_EQ(bar->GetTotalLength(), 200);
  CButtonControl* up = bar->GetFirstArrow();
  CButtonControl* down = bar->GetSecondArrow();
  ASSERT_TRUE(up && down);
  EXPECT_EQ(up->GetBottom(), bar->GetTrack()->GetTop());
  EXPECT_EQ(down->GetTop(), bar->GetTrack()->GetBottom());
  EXPECT_EQ(up->GetX(), kX);
  EXPECT_EQ(down->GetBottom() - up->GetTop(), 200);
  // At the start the thumb (168 x 10 / 100 = 16.8: 16 pixels, sized and
  // placed) stands exactly a pixel in.
  EXPECT_EQ(bar->GetThumb()->GetHeight(), 16);
  EXPECT_EQ(bar->GetThumb()->GetTop(), bar->GetTrack()->GetTop() + 1);

  owner->notices.clear();
  bed.MouseMove(int(up->GetX()), int(up->GetY()));
  bed.Click(int(up->GetX()), int(up->GetY()));
  bed.MouseMove(int(down->GetX()), int(down->GetY()));
  bed.Click(int(down->GetX()), int(down->GetY()));
  ASSERT_EQ(owner->notices.size(), 2u);
  EXPECT_EQ(owner->notices[0].id, ORVALIS_EVENT_SCROLL_LINE_BACK);
  EXPECT_EQ(owner->notices[1].id, ORVALIS_EVENT_SCROLL_LINE_FORWARD);
  EXPECT_EQ(owner->notices[0].p1, 0u);

  // Horizontal: left and right of the track.
  CScrollBarControl* across = Make(false);
  across->CreateUpArrow(&arrow);
  EXPECT_EQ(across->GetFirstArrow(), nullptr);
  across->CreateLeftArrow(&arrow);
  across->CreateRightArrow(&arrow);
  across->Resize(200, 16);
  EXPECT_EQ(across->GetTrack()->GetWidth(), 168);
  EXPECT_EQ(across->GetFirstArrow()->GetRight(), across->GetTrack()->GetLeft());
  EXPECT_EQ(across->GetSecondArrow()->GetLeft(), across->GetTrack()->GetRight());
  // Arrows longer than the size leave the track as it was.
  across->Resize(30, 16);
  EXPECT_EQ(across->GetTrack()->GetWidth(), 168);
}

// The colours down (or across) a part, as letters: 'a' for the first band.
std::string Bands(CCanvasObject* canvas, bool vertical) {
  std::string out;
  const int n = vertical ? canvas->GetPixelHeight() : canvas->GetPixelWidth();
  for (int i = 0; i < n; ++i) {
    const int x = vertical ? canvas->GetPixelWidth() / 2 : i;
    const int y = vertical ? i : canvas->GetPixelHeight() / 2;
    const uint32_t c = test::WidgetTestBed::CanvasPixel(canvas, x, y);
    char letter = '?';
    for (size_t k = 0; k < kBands.size(); ++k)
      if (kBands[k] == c && test::WidgetTestBed::CanvasAlpha(canvas, x, y)) letter = char('a' + k);
    out += letter;
  }
  return out;
}

TEST_F(ScrollBarTest, TrackPicturesAreDrawnInThreeSlicesOrTwoHalves) {
  struct Case {
    bool vertical;
    int length;
    std::string bands;
  } cases[] = {
      {true, 12, "abccccccccgh"},  // caps of two, the middle stretched
      {true, 4, "abgh"},           // just two caps
      {true, 3, "abh"},            // shorter: the two halves
      {false, 12, "abccccccccgh"},
      {false, 3, "abh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vertical ? "down " : "across ") + std::to_string(c.length));
    CScrollBarControl* bar = Make(c.vertical, c.length);
    const ImageFrameRecord track = bed.Picture(c.vertical ? "track_down" : "track_across");
    bar->SetTrackPicture(&track);
    EXPECT_EQ(Bands(bar->GetTrack(), c.vertical), c.bands);
  }
}

// On the screen, along the bar's axis through its middle: the arrows, one
// row of track, then the thumb at any length, odd lengths at half-pixel
// centres too; at the end the thumb's last row is the track's last.  A
// thumb picture without a cap value (a b c d) has its two halves for caps
// and no rows between them: its halves stand at the thumb's ends and
// nothing is stretched between them, where the track shows through.
TEST_F(ScrollBarTest, TheThumbIsDrawnWholeAfterOneRowOfTrack) {
  constexpr uint32_t kArrow = 0xC00000, kTrack = 0x406040;
  const std::vector<uint32_t> thumb = {0x00C000, 0x00C0C0, 0xC000C0, 0xC0C000};  // a b c d
  pictures.Add(bed.root(), "plain_arrow", test::BandPicture::Solid(16, 16, {kArrow}));
  // The track's picture with a cap of one row (three rows, the cap value
  // -1), so that its middle row is stretched over the track's length.
  const std::vector<uint32_t> track(3, kTrack);
  pictures.Add(bed.root(), "plain_track_down", test::BandPicture::Rows(16, track, -1));
  pictures.Add(bed.root(), "plain_track_across", test::BandPicture::Columns(16, track, -1));
  pictures.Add(bed.root(), "thumb_down", test::BandPicture::Rows(16, thumb, 0));
  pictures.Add(bed.root(), "thumb_across", test::BandPicture::Columns(16, thumb, 0));
  struct Case {
    const char* name;
    bool vertical;
    double offset;          // of the bar's centre across whole pixels
    double position, page;  // of a total of 168, the track's length
    int before, length;     // rows of track before the thumb, the thumb's
  } cases[] = {
      {"short (15), at the start", true, 0, 0, 1, 1, 15},
      {"short, at the end", true, 0, 167, 1, 153, 15},
      {"long and odd (101), at the start", true, 0, 0, 101, 1, 101},
      {"long and odd, at the end", true, 0, 67, 101, 67, 101},
      {"long and odd, the bar at a half pixel", true, 0.5, 0, 101, 1, 101},
      {"long and even (120), at the start", true, 0, 0, 120, 1, 120},
      {"across, long and odd, at the start", false, 0, 0, 101, 1, 101},
      {"across, long and odd, at the end", false, 0, 67, 101, 67, 101},
  };
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1) return false;
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScrollBarControl* bar = Make(c.vertical, 200);
    const ImageFrameRecord arrow = bed.Picture("plain_arrow");
    const ImageFrameRecord track =
        bed.Picture(c.vertical ? "plain_track_down" : "plain_track_across");
    const ImageFrameRecord look = bed.Picture(c.vertical ? "thumb_down" : "thumb_across");
    bar->SetTrackPicture(&track);
    bar->SetThumbPicture(&look);
    bar->CreateUpArrow(&arrow);
    bar->CreateDownArrow(&arrow);
    bar->CreateLeftArrow(&arrow);
    bar->CreateRightArrow(&arrow);
    bar->Resize(c.vertical ? 16 : 200, c.vertical ? 200 : 16);
    bar->MoveTo(kX + (c.vertical ? 0 : c.offset), kY + (c.vertical ? c.offset : 0));
    bar->SetRange(c.position, c.page, 168, 1);
    bed.Frames(2);
    std::string expected = std::string(16, 'r') + std::string(size_t(c.before), 't') + "ab" +
                           std::string(size_t(c.length - 4), 't') + "cd";
    expected += std::string(200 - 16 - expected.size(), 't') + std::string(16, 'r');
    std::string shown;
    const RECT track_drawn = Drawn(bar->GetTrack());
    const int first = (c.vertical ? track_drawn.top : track_drawn.left) - 16;
    for (int i = 0; i < 200; ++i) {
      const uint32_t p = c.vertical ? bed.ScreenPixel(kX, first + i)
                                    : bed.ScreenPixel(first + i, kY);
      char letter = '?';
      if (near(p, kArrow)) letter = 'r';
      if (near(p, kTrack)) letter = 't';
      for (size_t k = 0; k < thumb.size(); ++k)
        if (near(p, thumb[k])) letter = char('a' + k);
      shown += letter;
    }
    EXPECT_EQ(shown, expected);
    bed.root()->DestroyObject(bar, false);
    bed.Frames(1);
  }
}

TEST_F(ScrollBarTest, WithoutPicturesTheThumbAndTrackAreFlatColoursWithBlackBorders) {
  CScrollBarControl* bar = Make(true);
  bar->SetRange(0, 50, 100, 1);
  using Bed = test::WidgetTestBed;
  EXPECT_EQ(Bed::CanvasPixel(bar->GetThumb(), 0, 0), 0x000000u);
  EXPECT_EQ(Bed::CanvasPixel(bar->GetThumb(), 8, 25), SCROLL_THUMB_COLOUR);
  EXPECT_EQ(Bed::CanvasPixel(bar->GetThumb(), 15, 49), 0x000000u);
  EXPECT_EQ(Bed::CanvasPixel(bar->GetTrack(), 0, 70), 0x000000u);
  EXPECT_EQ(Bed::CanvasPixel(bar->GetTrack(), 8, 70), SCROLL_TRACK_COLOUR);
  // On screen, the thumb over the track (the blend onto the black view may
  // lose a step of each channel).
  bed.Frames(2);
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1) return false;
    return true;
  };
  EXPECT_PRED2(near, bed.ScreenPixel(kX, 70), SCROLL_THUMB_COLOUR);
  EXPECT_PRED2(near, bed.ScreenPixel(kX, 130), SCROLL_TRACK_COLOUR);
}

TEST_F(ScrollBarTest, TheThumbPictureShowsTheThumbsStateAsItsFrame) {
  CScrollBarControl* bar = Make(true);
  const ImageFrameRecord thumb = bed.Picture("thumb");
  bar->SetThumbPicture(&thumb);
  bar->SetRange(0, 20, 100, 1);  // 20 long, top 51
  EXPECT_EQ(bar->GetThumb()->GetWidth(), 12);
  auto look = [&] { return test::WidgetTestBed::CanvasPixel(bar->GetThumb(), 6, 10); };
  EXPECT_EQ(look(), kThumbLooks[0]);
  bed.MouseMove(kX, 60);
  EXPECT_EQ(look(), kThumbLooks[1]);
  bed.MouseDown(kX, 60);
  EXPECT_EQ(look(), kThumbLooks[2]);
  bed.MouseUp(kX, 60);
  EXPECT_EQ(look(), kThumbLooks[1]);
  bed.MouseMove(kX, 140);
  EXPECT_EQ(look(), kThumbLooks[0]);
  EXPECT_TRUE(owner->notices.empty());

  // A picture of fewer frames shows its last for the later states.
  const ImageFrameRecord one = bed.Picture("one_look");
  bar->SetThumbPicture(&one);
  bed.MouseMove(kX, 60);
  bed.MouseDown(kX, 60);
  EXPECT_EQ(bar->GetThumbState(), SCROLL_THUMB_PRESSED);
  EXPECT_EQ(look(), 0x00FFFFu);
  bed.MouseUp(kX, 60);

  // A tiny picture is stretched over the thumb; one that did not load
  // changes nothing.
  const ImageFrameRecord tiny = bed.Picture("tiny"), missing = bed.Picture("missing");
  bar->SetThumbPicture(&tiny);
  bar->SetRange(0, 40, 100, 1);
  EXPECT_EQ(bar->GetThumb()->GetWidth(), 3);
  EXPECT_EQ(test::WidgetTestBed::CanvasPixel(bar->GetThumb(), 1, 39), 0xFF8000u);
  bar->SetThumbPicture(&missing);
  EXPECT_EQ(bar->GetThumb()->GetWidth(), 3);
  EXPECT_EQ(test::WidgetTestBed::CanvasPixel(bar->GetThumb(), 1, 0), 0xFF8000u);
}

TEST_F(ScrollBarTest, TheGripStaysCentredOnTheThumb) {
  CScrollBarControl* bar = Make(true);
  const ImageFrameRecord grip = bed.Picture("grip"), big = bed.Picture("big_grip");
  bar->SetRange(0, 20, 100, 1);
  bar->SetThumbGrip(&grip);
  CImageObject* image = bar->GetGrip();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->IsVisible());
  EXPECT_EQ(image->GetZ(), bar->GetThumb()->GetZ() + 0.5);
  bar->SetRange(40, 20, 100, 1);
  EXPECT_EQ(image->GetX(), bar->GetThumb()->GetX());
  EXPECT_EQ(image->GetY(), bar->GetThumb()->GetY());
  bar->SetThumbGrip(&big);
  EXPECT_EQ(bar->GetGrip(), image);
  EXPECT_EQ(image->GetWidth(), 8);
  EXPECT_EQ(image->GetY(), bar->GetThumb()->GetY());
  bar->Hide();
  EXPECT_FALSE(image->IsVisible());
}

}  // namespace scroll_bar_control_test
