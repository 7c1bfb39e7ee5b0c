// The seat plates with their badges (宣, 开 and the bomb count), a dealt
// table and the own player's chat bubble, at the window sizes players use,
// in a real SDL window on the X server: drawn once headless and once on the
// interactive backend, the two must match pixel for pixel.  The names are
// read back from the X server's pixels with 宣 and 开 both shown and each
// alone: short names (three Chinese characters, one, six Latin letters)
// show whole on every plate, a long one its start and dots before the
// badges.  The scene's geometry is checked too, which the two drawings
// share: the bomb count lies on no other seat's plate nor on its own
// plate's start (the grade mark and the character picture), and the bubble
// shows where the view is 600 pixels high or more.  The pictures are kept
// for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/rect.h"
#include "platform/glyph_source.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "tests/display/display_check.h"
#include "tests/support/glyph_runs.h"
#include "tests/support/table_fixture.h"

namespace seat_plates_display_test {

// The names, one a chair, turned one chair on from one name set to the next,
// so that over the four sets each plate shows each name.
const char* const kNames[] = {"玩家5", "五", "WjqgyM", "VeryLongPlayerNameABCDE"};
constexpr int kNameSets = 4;
const char* NameOf(int chair, int set) { return kNames[(chair + set) % kNameSets]; }
bool IsLong(const std::string& name) { return name == kNames[3]; }

// The badges shown on the plates' end; the bomb count shows throughout.
struct Badges {
  bool xuan, kai;
  const char* what;
};
const Badges kBadgeSets[] = {{true, true, "宣 and 开"}, {true, false, "宣 alone"},
                             {false, true, "开 alone"}};
// A state: a badge set and a name set.
constexpr int kStates = 3 * kNameSets;
const Badges& BadgesOf(int state) { return kBadgeSets[state / kNameSets]; }
int NameSetOf(int state) { return state % kNameSets; }

// The plate's name: 宋体 14 in 0x22D6F4 (a COLORREF), as the screen's
// 0xRRGGBB.
constexpr uint32_t kPlateNameRgb = 0xF4D622;
constexpr int kPlateFont = 14;

bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

// Where a plate's canvas stands on the screen, and where its badges on the
// end begin along it.
struct PlateLine {
  int seat = 0, chair = 0;
  int left = 0, upper = 0;  // the turned canvas's top-left on the screen
  int w = 0, h = 0;         // the canvas: w along the plate
  int xuan_w = 0, kai_w = 0;
};

// What the screen shows of `name` along the middle line of a plate's name.
std::vector<test::GlyphRun> NameRuns(const test::Rgb& screen, int width, const PlateLine& p) {
  const int row = p.h / 2;
  return test::FirstText(test::GlyphRuns(0, p.w, [&](int x) {
    // The side plates are turned: the left ones with their start at the
    // top, the right ones at the bottom.
    int sx = p.left + x, sy = p.upper + row;
    if (p.seat == 1 || p.seat == 2) sx = p.left + (p.h - 1 - row), sy = p.upper + x;
    if (p.seat == 4 || p.seat == 5) sx = p.left + row, sy = p.upper + (p.w - 1 - x);
    const size_t at = size_t(sy) * size_t(width) + size_t(sx);
    return sx >= 0 && sy >= 0 && at < screen.size() && Near(screen[at], kPlateNameRgb);
  }));
}

// What an object covers on the screen, turned as it stands.
RECT OnScreen(CEngineObject* o) {
  const bool on_end = std::lround(o->GetAngle()) % 180 != 0;
  const double w = on_end ? o->GetHeight() : o->GetWidth();
  const double h = on_end ? o->GetWidth() : o->GetHeight();
  return RECT{int32_t(std::floor(o->GetX() - w / 2)), int32_t(std::floor(o->GetY() - h / 2)),
              int32_t(std::ceil(o->GetX() + w / 2)), int32_t(std::ceil(o->GetY() + h / 2))};
}

// The first `length` pixels of a plate from its start (the left end as
// drawn: a left plate's top, a right plate's bottom), where its grade mark
// and character picture stand.
RECT PlateStart(CEngineObject* plate, int seat, int length) {
  RECT r = OnScreen(plate);
  if (seat == 1 || seat == 2)
    r.bottom = r.top + length;
  else if (seat == 4 || seat == 5)
    r.top = r.bottom - length;
  else
    r.right = r.left + length;
  return r;
}

// The faults of the badges' places: a bomb count on another seat's plate or
// over its own plate's start.
std::vector<std::string> BadgeFaults(CGameView* view) {
  std::vector<std::string> faults;
  for (int seat = 0; seat < 6; ++seat) {
    auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]);
    const RECT bomb = OnScreen(board->bombBadge);
    if (Overlap(bomb, PlateStart(board->GetPlate(), seat, 80)))
      faults.push_back("the bomb count of seat " + std::to_string(seat) +
                       " over its plate's start");
    for (int other = 0; other < 6; ++other)
      if (other != seat && Overlap(bomb, OnScreen(view->Boards[other]->GetPlate())))
        faults.push_back("the bomb count of seat " + std::to_string(seat) +
                         " on the plate of seat " + std::to_string(other));
  }
  return faults;
}

template <int W, int H>
class PlatesScene {
 public:
  plat::Hwnd Draw() {
    // The names are read back from the pixels: box glyphs, on both backends.
    plat::use_box_glyphs_for_test();
    t.app().SeatTable(0);
    // Every player's character picture, on the plate where the name starts.
    t.scene().AddPicture("Character0Type1", 32, 32, {0x0000FF});
    view = t.MakeView<CGameView>();
    // A dealt table: the own hand face up, the others face down.
    int rows[6] = {};
    for (int i = 0; i < kViewCardCount; ++i) {
      CCardHandCtrl* card = view->Cards[i];
      const int chair = i < 27 ? 0 : 1 + (i - 27) % 5;
      card->state = kCardInHand;
      card->ownerChair = chair;
      card->seat = view->SeatOfChair(chair);
      card->code = (i * 7) % kViewCardCount;
      card->faceUp = chair == 0;
      card->rowIndex = rows[chair]++;
    }
    for (CCardHandCtrl* card : view->Cards) card->rowCount = rows[card->ownerChair];
    t.app().GetGameTableState().SetPhaseFlags(0x100001);
    view->LayoutObjects();
    Show(0);
    auto* own = dynamic_cast<CGamePlayerBoard*>(view->Boards[0]);
    own->ShowPlayerChat("大家好，快点出牌吧！");
    t.scene().Frames(3);
    bubble_shown = own->chatBubble && own->chatBubble->IsVisible();
    faults = BadgeFaults(view);
    plates.clear();
    for (int seat = 0; seat < 6; ++seat) {
      auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]);
      CCanvasObject* plate = board->GetPlate();
      PlateLine p;
      p.seat = seat;
      p.chair = view->ChairOfSeat(seat);
      p.w = plate->GetPixelWidth();
      p.h = plate->GetPixelHeight();
      const bool turned = seat % 3 != 0;
      p.left = int(std::floor(plate->GetX() - (turned ? p.h : p.w) / 2.0));
      p.upper = int(std::floor(plate->GetY() - (turned ? p.w : p.h) / 2.0));
      p.xuan_w = int(board->xuanMark->GetWidth());
      p.kai_w = int(board->kaiMark->GetWidth());
      plates.push_back(p);
    }
    return t.scene().window();
  }

  // Every chair under its name of the state's set, the state's badges
  // shown.
  void Show(int state) {
    for (int c = 0; c < 6; ++c) {
      UserRecord* u = t.app().GetSeatUser(c);
      const char* name = NameOf(c, NameSetOf(state));
      std::memset(u->nickname, 0, sizeof u->nickname);
      std::memcpy(u->nickname, name, std::strlen(name));
      u->state = 0;  // character 0: the picture above
      view->Boards[view->SeatOfChair(c)]->SetChair(c);
    }
    for (int seat = 0; seat < 6; ++seat) {
      auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]);
      board->ShowXuanMark(BadgesOf(state).xuan);
      board->ShowKaiMark(BadgesOf(state).kai);
      board->ShowBombCount(12);
    }
    t.scene().Frames(3);
  }

  test::TableFixture t{W, H, false};
  CGameView* view = nullptr;
  static inline bool bubble_shown = false;
  static inline std::vector<std::string> faults;
  static inline std::vector<PlateLine> plates;
};

// Every state drawn headless: the pictures the X server must show.
template <class Scene>
std::vector<test::Rgb> DrawStatesHeadless() {
  test::HeadlessPlatform platform;
  Scene scene;
  const plat::Hwnd window = scene.Draw();
  std::vector<test::Rgb> pictures;
  for (int state = 0; state < kStates; ++state) {
    scene.Show(state);
    pictures.push_back(test::HeadlessScreenRgb(window));
  }
  return pictures;
}

// The same states, one after the other in one window, on the X server: what
// it shows of each once it equals the headless picture or the wait ends.
// Empty, with a failure, without a display.
template <class Scene>
std::vector<test::Rgb> ShowStatesOnXServer(int width, int height,
                                           const std::vector<test::Rgb>& expected) {
  plat::ManualClock clock(test::HeadlessOptions{}.start_tick, test::HeadlessOptions{}.date);
  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  if (!plat::init(options)) {
    ADD_FAILURE() << "no X display (the test runs under xvfb-run)";
    return {};
  }
  test::ParkXPointer();
  std::vector<test::Rgb> shown;
  {
    Scene scene;
    scene.Draw();
    for (int state = 0; state < kStates; ++state) {
      scene.Show(state);
      shown.push_back(test::WaitForXScreen(width, height, expected[size_t(state)]));
    }
  }
  plat::shutdown();
  return shown;
}

// The names as the screen shows them in a state: the short ones whole, the
// long one its start and dots, ending before the badges on the plate's end.
void CheckNames(const test::Rgb& screen, int width, int state,
                const std::vector<PlateLine>& plates) {
  const Badges& badges = BadgesOf(state);
  for (const PlateLine& p : plates) {
    const std::string name = NameOf(p.chair, NameSetOf(state));
    SCOPED_TRACE(std::string(badges.what) + ", seat " + std::to_string(p.seat) + ": " + name);
    const std::vector<test::GlyphRun> runs = NameRuns(screen, width, p);
    const std::string shown = test::ShownName(runs, name, kPlateFont);
    if (!IsLong(name)) {
      EXPECT_EQ(shown, name);
      continue;
    }
    ASSERT_GT(shown.size(), 2u) << "neither the name's start nor its dots";
    EXPECT_EQ(shown.substr(shown.size() - 2), "..");
    // 开 stands 13 pixels in from the plate's end, 宣 just before it.
    const int badges_from = p.w - 13 - p.kai_w - (badges.xuan ? p.xuan_w : 0);
    EXPECT_LE(runs.back().end(), badges_from) << "the dots reach the badges";
  }
}

template <int W, int H>
void Check(const char* name, bool bubble_shows) {
  using Scene = PlatesScene<W, H>;
  const std::vector<test::Rgb> expected = DrawStatesHeadless<Scene>();
  ASSERT_EQ(expected.size(), size_t(kStates));
  ASSERT_EQ(expected[0].size(), size_t(W * H));
  EXPECT_EQ(Scene::bubble_shown, bubble_shows) << "headless";
  for (const std::string& f : Scene::faults) ADD_FAILURE() << f;
  const std::vector<test::Rgb> plates = ShowStatesOnXServer<Scene>(W, H, expected);
  ASSERT_EQ(plates.size(), size_t(kStates));
  EXPECT_EQ(Scene::bubble_shown, bubble_shows) << "on the interactive backend";
  for (int state = 0; state < kStates; ++state) {
    const std::string picture = std::string(name) + "_" + std::to_string(state);
    EXPECT_EQ(test::CountMismatches(picture, plates[size_t(state)], expected[size_t(state)], W, H),
              0)
        << "see render-failures/" << picture << "_{shown,expected}.png";
    CheckNames(plates[size_t(state)], W, state, Scene::plates);
    // One picture of each badge set, for a person to look at.
    if (NameSetOf(state) == 0)
      test::KeepScreenshot(picture + ".png", plates[size_t(state)], W, H);
  }
}

// The bubble shows where the view is 600 pixels high or more: the window's
// bars take some of its height.
TEST(SeatPlatesDisplay, At1920x1080) { Check<1920, 1080>("seat_plates_1920x1080", true); }
TEST(SeatPlatesDisplay, At1280x1024) { Check<1280, 1024>("seat_plates_1280x1024", true); }
TEST(SeatPlatesDisplay, At1050x600) { Check<1050, 600>("seat_plates_1050x600", false); }
TEST(SeatPlatesDisplay, At1024x768) { Check<1024, 768>("seat_plates_1024x768", true); }

}  // namespace seat_plates_display_test
