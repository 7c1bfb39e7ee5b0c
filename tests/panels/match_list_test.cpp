// The match bar and its ranking list on the panel harness: how a row draws
// by its state and highlight, what presses, right presses and the popup's
// items do (the requests reaching the loopback game server), where the
// rank digits stand, the match clock on the manual clock, the progress,
// sign-up and title lines, and a skin without the bar's picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/widgets/number_control.h"
#include "engine/widgets/text_list_item.h"
#include "panels/match_list.h"
#include "panels/match_list_block.h"
#include "panels/system_match_list_bar.h"
#include "panels/system_operate_bar.h"
#include "platform/clipboard.h"
#include "platform/journal.h"
#include "tests/engine/core/recording_module.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/glyph_runs.h"
#include "tests/support/panel_harness.h"
#include "tests/support/words.h"

namespace match_list_test {

using test::WireWords;

// Row builders also use kOwnId + i, so the second and third generated rows carry the seated user's
// and the stranger's ids. The stranger is never given a chair, which is what makes the call
// unavailable for him.
constexpr int32_t kOwnId = 1001, kSeatedId = 1002, kStrangerId = 1003;
constexpr int32_t kOwnChair = 2, kSeatedChair = 4;
// Both values are put into the app by SetUp and come back in the expected request bytes, so the
// packet checks cover where the fields are read from.
constexpr int32_t kRoomId = 77, kTableNo = 5;
constexpr int32_t kBarW = 250, kBarH = 330;
constexpr int32_t kRowW = 238, kRowH = 22;
// The bar's top-left corner in the view.
constexpr int32_t kLeft = 10, kTop = 10;

// Drops the top byte, so a comparison looks at the three colour channels alone.
uint32_t Colour(uint32_t c) { return c & 0xFFFFFF; }

// Text is blended to within a step of its colour.
bool Near(uint32_t got, uint32_t want) {
  // Compares the three channels one by one. The casts to int come before the subtraction, since an
  // unsigned difference would wrap instead of going negative. With a wanted channel of 0x10, 0x12
  // passes and 0x13 fails.
  for (int shift : {0, 8, 16})
    if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > 2) return false;
  return true;
}

// The last number of a picture is its frame count: five row frames (0 for the highlight, 1 to 4
// for the row styles) and ten frames for a digit strip. With with_bar false only the bar's own
// picture is left out, so a failure to build comes from that picture alone.
std::vector<test::SkinPicture> BarSkin(bool with_bar = true) {
  std::vector<test::SkinPicture> skin = {{kMatchListBlockPicture, kRowW, kRowH, 5},
                                         {kMatchRankDigits, 11, 15, 10},
                                         {kMatchRestDigits, 8, 11, 10},
                                         {kMatchDivisionPicture, 6, 12}};
  if (with_bar) skin.push_back({kMatchListBarPicture, kBarW, kBarH});
  return skin;
}

// Common ground for the bar tests: a harness with the skin, an own user and a second user in
// chairs, and a room and table number. A test fills the app's ranking block with Rank, builds the
// bar with MakeBar and calls RefreshRows or PlaceRankDigits itself, because writing the block does
// not tell the bar anything.
class MatchBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin has to be there before a bar is made: a bar looks for its picture while it is being
    // added, and without it builds no list or digits.
    h.AddSkin(BarSkin(), {kMatchListSelectSound});
    h.recorder()->SetName("SubSystem");
    h.SeatSelf(kOwnChair, kOwnId, "Me");
    h.SeatUser(kSeatedChair, kSeatedId, "Seated");
    h.app().GetRoomInfo().roomId = kRoomId;
    h.app().GetTableInfo().tableNo = kTableNo;
  }

  // Rows of the ranking block, the own row first.
  void Rank(std::vector<MatchRankingRecord> rows, int32_t remaining = 30,
            int32_t leading = 0, int32_t leading_flag = 0) {
    // Writes straight into the block the app owns. It is zeroed first, so rows and flags from an
    // earlier call in the same test cannot linger behind a shorter list.
    MatchRankingBlock& b = h.app().GetMatchRankingBlock();
    std::memset(&b, 0, sizeof b);
    b.entryCount = int32_t(rows.size());
    b.remainingCount = remaining;
    b.leadingCount = leading;
    b.leadingFlag = leading_flag;
    for (size_t i = 0; i < rows.size(); ++i) b.entries[i] = rows[i];
  }
  static MatchRankingRecord Row(int32_t user_id, const char* nickname, int32_t rank,
                                int32_t score, int32_t status = 0, int32_t out = 0) {
    // Value initialisation zeroes the fields that are not set here.
    MatchRankingRecord r{};
    r.userId = user_id;
    r.score = score;
    r.rankValue = rank;
    r.status = status;
    r.outFlag = out;
    // strncpy fills the rest of the field with zeros, but adds no NUL to a name as long as the
    // field.
    std::strncpy(r.nickname, nickname, sizeof r.nickname);
    return r;
  }

  // Builds a bar, shows it and runs two frames so that pixels can be read at once. It does not
  // refresh the rows; a test that needs them calls RefreshRows afterwards.
  CSystemMatchListBar* MakeBar() {
    auto* bar = h.Add(new CSystemMatchListBar(&h.app()));
    // MoveTo takes the centre, hence the half sizes: 10 + 250 / 2 = 135 across and 10 + 330 / 2 =
    // 175 down put the top-left corner at (10, 10).
    bar->MoveTo(kLeft + kBarW / 2.0, kTop + kBarH / 2.0);
    bar->Show();
    bar->Invalidate();
    bar->Layout();
    h.Frames(2);
    return bar;
  }

  // Row i of the list, as laid out.
  static CMatchListBlock* RowAt(CMatchList* list, int32_t i) {
    // A row is an object embedded in a text item, so it is reached in two steps: the item at the
    // index, then the object by the id the item holds. The result is null for a missing item or an
    // object of another type. Look rows up again after RefreshRows rather than keeping the old
    // pointers.
    RichItem* item = list->ItemAt(i);
    if (!item) return nullptr;
    return dynamic_cast<CMatchListBlock*>(list->FindObjectById(item->content.object_id));
  }

  // The pointer moves there first: a press goes to what the pointer is over.
  void Press(int x, int y) {
    h.MouseMove(x, y);
    h.Click(x, y);
  }
  void RightPress(int x, int y) {
    h.MouseMove(x, y);
    // The press and the release are injected separately with frames after them, so the engine
    // handles the press before the release arrives.
    plat::inject_mouse(h.window(), plat::MouseAction::press, {x, y}, plat::MouseButton::right);
    h.Frames(2);
    plat::inject_mouse(h.window(), plat::MouseAction::release, {x, y}, plat::MouseButton::right);
    h.Frames(2);
  }
  // GetX and GetY give the centre of an object, so X and Y together name a point in its middle,
  // fit for pressing.
  static int X(CEngineObject* o) { return int(o->GetX()); }
  // A row is pressed near its left end, clear of the popup beside it.
  static int RowX(CEngineObject* row) { return int(row->GetLeft()) + 20; }
  static int Y(CEngineObject* o) { return int(o->GetY()); }

  test::PanelHarness h{400, 480};
};

// ---- a row's picture, font and texts ---------------------------------------------

TEST_F(MatchBarTest, ARowDrawsItsFrameWeightAndColourByStateAndHighlight) {
  struct Case {
    const char* name;
    int32_t state, highlight;
    int32_t frame, weight;
    uint32_t colour;
  };
  // For states 1 to 4 the frame number equals the state. State 5 shares frame 1 with state 1 and
  // differs by its bold weight. The highlight swaps the frame for 0 and changes the text colour
  // but leaves the weight alone, as the two own-row cases show.
  const Case cases[] = {
      {"the own row", 5, 0, 1, 700, MATCHBLOCK_TEXT_COLOUR},
      {"the own row highlighted", 5, 1, 0, 700, MATCHBLOCK_HIGHLIGHT_TEXT_COLOUR},
      {"an advancing place", 1, 0, 1, 400, MATCHBLOCK_TEXT_COLOUR},
      {"the next advancing place", 2, 0, 2, 400, MATCHBLOCK_TEXT_COLOUR},
      {"a place that stays", 3, 0, 3, 400, MATCHBLOCK_TEXT_COLOUR},
      {"the next place that stays", 4, 0, 4, 400, MATCHBLOCK_TEXT_COLOUR},
      {"a highlighted row", 4, 1, 0, 400, MATCHBLOCK_HIGHLIGHT_TEXT_COLOUR},
  };
  // One record serves the whole table, and it is not the own user's. The bold text of state 5
  // therefore follows from the state passed to Create, not from the user id.
  const MatchRankingRecord record = Row(kSeatedId, "Seated", 7, 1234);
  for (const Case& c : cases) {
    auto* row = h.Add(new CMatchListBlock);
    row->Create(h.recorder()->GetId(), kRowW, kRowH, &record, c.state);
    // The highlight is set after Create has already drawn the row, so these cases also check that
    // SetHighlight redraws it.
    if (c.highlight) row->SetHighlight(1);
    CCanvasObject* canvas = row->GetCanvas();
    ASSERT_NE(canvas, nullptr) << c.name;
    // The corner pixel lies outside the three texts and shows the bare frame picture.
    EXPECT_EQ(canvas->GetPixelColour(0, 0), test::SkinColour(kMatchListBlockPicture, c.frame))
        << c.name;
    TextStyle style{};
    canvas->GetTextFormat(&style);
    EXPECT_EQ(style.weight, c.weight) << c.name;
    EXPECT_EQ(Colour(style.colour), c.colour) << c.name;
    // Rank, nickname and score centred at 1/8, 1/2 and 7/8 of the width;
    // nothing between the rank and the nickname.
    auto inked = [&](int from, int to) {
      for (int x = from; x <= to; ++x)
        for (int y = 0; y < kRowH; ++y)
          if (Near(canvas->GetPixelColour(x, y), c.colour)) return true;
      return false;
    };
    // With a width of 238 the centres are columns 29, 119 and 208, and four columns to either side
    // are searched. The gap tested last runs from column 59 to 79.
    EXPECT_TRUE(inked(kRowW / 8 - 4, kRowW / 8 + 4)) << c.name;
    EXPECT_TRUE(inked(kRowW / 2 - 4, kRowW / 2 + 4)) << c.name;
    EXPECT_TRUE(inked(7 * kRowW / 8 - 4, 7 * kRowW / 8 + 4)) << c.name;
    EXPECT_FALSE(inked(kRowW / 4, kRowW / 4 + 20)) << c.name;
  }
}

TEST_F(MatchBarTest, AnEntrantWhoIsOutShowsOutUnlessHisStatusKeepsTheScore) {
  struct Case {
    int32_t out, status;
    std::string text;
  };
  // "出局" needs the out flag, and status -4 overrides the flag so that the score stays. The last
  // two cases have the flag off: there the score shows whatever the status.
  const Case cases[] = {
      {1, 0, "出局"}, {1, -1, "出局"}, {1, -4, "-25"}, {0, 0, "-25"}, {0, -4, "-25"}};
  for (const Case& c : cases) {
    auto* row = h.Add(new CMatchListBlock);
    const MatchRankingRecord record = Row(kSeatedId, "Seated", 3, -25, c.status, c.out);
    row->Create(h.recorder()->GetId(), kRowW, kRowH, &record, 3);
    EXPECT_EQ(row->ScoreText(), c.text) << c.out << " " << c.status;
  }
  // A nickname that fills its 32 bytes has no NUL: it ends with the field.
  MatchRankingRecord full = Row(kSeatedId, "", 3, 0);
  std::memset(full.nickname, 'n', sizeof full.nickname);
  full.words6_7[0] = 0x41414141;  // the bytes before the nickname stay out of it
  auto* row = h.Add(new CMatchListBlock);
  row->Create(h.recorder()->GetId(), kRowW, kRowH, &full, 3);
  EXPECT_EQ(row->GetName(), std::string(32, 'n'));
}

// A name that fills its 31 bytes keeps to the middle column, between the
// rank and the score: its start and "..".
TEST_F(MatchBarTest, ALongNameEndsInDotsInsideTheMiddleColumn) {
  const char* name = "长长长长长长长长长长长长长长长W";
  const MatchRankingRecord record = Row(kSeatedId, name, 7, -1234567);
  auto* row = h.Add(new CMatchListBlock);
  row->Create(h.recorder()->GetId(), kRowW, kRowH, &record, 3);
  CCanvasObject* canvas = row->GetCanvas();
  ASSERT_NE(canvas, nullptr);
  // The middle column runs from a quarter to three quarters of the width, 59 to 178.
  const int left = kRowW / 4, right = 3 * kRowW / 4;
  // Scans a single pixel line at half the row's height and gathers neighbouring inked columns into
  // runs, which stand for the strokes of the drawn name.
  const std::vector<test::GlyphRun> runs = test::GlyphRuns(left, right, [&](int x) {
    return Near(canvas->GetPixelColour(x, kRowH / 2), MATCHBLOCK_TEXT_COLOUR);
  });
  ASSERT_FALSE(runs.empty());
  // Both comparisons are strict: ink touching a border column would mean that the name reaches
  // into the rank's or the score's part of the row.
  EXPECT_GT(runs.front().start, left);
  EXPECT_LT(runs.back().end(), right);
  // ShownName works back from the runs to the part of the name that was drawn. It must be some of
  // the name but not the whole of it; an empty result would mean the runs match no beginning of
  // the name.
  const std::string shown = test::ShownName(runs, name, MATCHBLOCK_FONT_SIZE);
  EXPECT_FALSE(shown.empty());
  EXPECT_NE(shown, name);
}

TEST_F(MatchBarTest, ARowTakesTheListsWidth) {
  auto* row = h.Add(new CMatchListBlock);
  const MatchRankingRecord record = Row(kSeatedId, "Seated", 3, 10);
  row->Create(h.recorder()->GetId(), kRowW, kRowH, &record, 3);
  // The event offers 120 by 500. The row takes the width and ignores the height, keeping its 22
  // pixels, and returns 1 to say it handled the event.
  EngineEvent fit{row->GetId(), RICHVIEW_EVENT_FIT_OBJECT, 120, 500};
  EXPECT_EQ(row->OnEvent(&fit), 1u);
  EXPECT_EQ(row->GetCanvas()->GetPixelWidth(), 120);
  EXPECT_EQ(row->GetCanvas()->GetPixelHeight(), kRowH);
  EXPECT_EQ(row->GetWidth(), 120);
  // Column 119 is the last one at the new width, so the frame picture was drawn again over the
  // full width.
  EXPECT_EQ(row->GetCanvas()->GetPixelColour(119, 0), test::SkinColour(kMatchListBlockPicture, 3));
}

// ---- the rows in the list --------------------------------------------------------

TEST_F(MatchBarTest, RowsTakeTheirStylesFromTheirPlacesAndTheOwnRowLeads) {
  std::vector<MatchRankingRecord> rows;
  for (int i = 0; i < 6; ++i) rows.push_back(Row(kOwnId + i, "P", i + 1, 100 - i));
  Rank(rows, 30, 3, 1);
  CSystemMatchListBar* bar = MakeBar();
  bar->RefreshRows();
  CMatchList* list = bar->GetMatchList();
  // The own row is always 5 here. Rows 1 and 2 lie within the leading count of 3 and take 2 and 1;
  // rows 3 to 5 lie beyond it and take 4, 3 and 4. Within both groups an odd index gets the even
  // state, which makes the stripes alternate.
  const int32_t with_leading[] = {5, 2, 1, 4, 3, 4};
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(RowAt(list, i), nullptr) << i;
    EXPECT_EQ(RowAt(list, i)->GetState(), with_leading[i]) << i;
    EXPECT_EQ(RowAt(list, i)->GetWidth(), list->GetTextAreaWidth()) << i;
    // Rows stack without gaps: row i starts exactly i * 22 pixels below the first.
    EXPECT_EQ(RowAt(list, i)->GetTop(), RowAt(list, 0)->GetTop() + i * kRowH) << i;
  }
  // Without the promotion flag every place but the first stays.
  Rank(rows, 30, 3, 0);
  bar->RefreshRows();
  // The leading count is still 3, but with the flag at 0 it has no effect, so the stripes of 3 and
  // 4 run from row 1 to the end.
  const int32_t without[] = {5, 4, 3, 4, 3, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RowAt(list, i)->GetState(), without[i]) << i;
  EXPECT_EQ(list->GetItemCount(), 6);
  // The list's text area is framed: its bottom left corner is below the rows.
  CCanvasObject* text = list->GetTextCanvas();
  h.Frames(3);
  EXPECT_EQ(Colour(text->GetPixelColour(2, text->GetPixelHeight() - 2)), 0u);

  // A count the block cannot hold, or a negative one, changes nothing.
  for (int32_t bad : {-1, kMatchRankingEntries + 1}) {
    h.app().GetMatchRankingBlock().entryCount = bad;
    bar->RefreshRows();
    EXPECT_EQ(list->GetItemCount(), 6) << bad;
  }
}

TEST_F(MatchBarTest, PressesSelectRowsAskForDetailsAndTheRightButtonOpensThePopup) {
  test::GameServer server;
  ASSERT_NE(server.port(), 0) << "the game server did not start";
  test::NotifyCollector notes;
  // Encryption and the notify thread are set up before Connect, so they already apply when the
  // connection to the loopback server is made.
  CGameChannel& channel = h.app().channel;
  channel.EnableEncryption();
  channel.SetNotifyThread(notes.thread());
  int proxy_failed = 0;
  ASSERT_TRUE(channel.Connect("", "127.0.0.1", server.port(), &proxy_failed));
  // Waits for the next request the server logs and returns its payload in hex if it has the given
  // id. Otherwise the whole line comes back, marked as unexpected, so the failed comparison shows
  // what arrived. Call it once for each expected request, in the order they are sent.
  auto logged = [&](uint32_t id) {
    const std::string line = server.wait_event("request");
    const std::string head = " 0 " + std::to_string(id) + " ";
    const size_t at = line.find(head);
    return at == std::string::npos ? "unexpected: " + line : line.substr(at + head.size());
  };

  Rank({Row(kOwnId, "Me", 4, 80), Row(kSeatedId, "Seated", 1, 120),
        Row(kStrangerId, "Stranger", 9, 10)});
  CSystemMatchListBar* bar = MakeBar();
  bar->RefreshRows();
  h.Frames(3);
  CMatchList* list = bar->GetMatchList();
  CMatchListBlock* seated = RowAt(list, 1);
  CMatchListBlock* stranger = RowAt(list, 2);
  ASSERT_NE(stranger, nullptr);
  // Empties the list of played sounds, so the checks below see only what the presses cause.
  h.TakeSounds();

  // A press selects with the sound and asks for the details.
  Press(RowX(seated), Y(seated));
  EXPECT_EQ(list->GetSelectedBlock(), seated);
  EXPECT_EQ(seated->GetHighlight(), 1);
  EXPECT_EQ(h.TakeSounds(), std::vector<std::string>{kMatchListSelectSound});
  // The payload is room, own user and asked-for user as 4-byte words, then 20 zero bytes: 12 + 20
  // = 32 bytes.
  const std::string details =
      test::hex(WireWords({kRoomId, kOwnId, kSeatedId}) + std::string(20, '\0'));
  EXPECT_EQ(logged(201230), details);
  // The selected row again: no sound, the details again.
  Press(RowX(seated), Y(seated));
  EXPECT_TRUE(h.TakeSounds().empty());
  EXPECT_EQ(logged(201230), details);

  // A right press on another row selects it, with the sound, and opens the
  // popup at its height, 20 pixels in from the list's right edge; the call
  // is offered only for a user with a chair here.
  RightPress(RowX(stranger), Y(stranger));
  EXPECT_EQ(list->GetSelectedBlock(), stranger);
  EXPECT_EQ(stranger->GetHighlight(), 1);
  EXPECT_EQ(seated->GetHighlight(), 0);
  EXPECT_EQ(h.TakeSounds(), std::vector<std::string>{kMatchListSelectSound});
  CCanvasObject* popup = list->GetPopup();
  ASSERT_TRUE(popup->IsVisible());
  EXPECT_EQ(popup->GetY(), stranger->GetY());
  EXPECT_EQ(popup->GetRight(), list->GetTextCanvas()->GetRight() - MATCHLIST_POPUP_INSET);
  // The pointer is kept for the rest of the test: the popup reuses the same item and only switches
  // its input on or off for the row it opens on.
  CTextListItem* call = list->GetPopupItem(1);
  EXPECT_EQ(call, list->FindObjectByName(kMatchListCallItemName));
  EXPECT_FALSE(call->IsInputEnabled());
  // The popup is still open from the previous right press; it moves to the new row without being
  // closed first.
  RightPress(RowX(seated), Y(seated));
  EXPECT_EQ(popup->GetY(), seated->GetY());
  EXPECT_TRUE(call->IsInputEnabled());

  // "查看详细": the popup closes and the details are asked for.
  Press(X(list->GetPopupItem(0)), Y(list->GetPopupItem(0)));
  EXPECT_FALSE(popup->IsVisible());
  // This also shows that right presses send no request. Had the one on the stranger's row sent
  // one, it would be the next line logged and the comparison would fail.
  EXPECT_EQ(logged(201230), details);

  // "呼叫玩家": the call request and the call record handed to the handler.
  RightPress(RowX(seated), Y(seated));
  // Cleared so that the first entry read below comes from this press.
  h.app().log.clear();
  Press(X(call), Y(call));
  EXPECT_EQ(logged(201200),
            test::hex(WireWords({kOwnId, kRoomId, kTableNo, kOwnChair, kSeatedId, kSeatedChair}) +
                      std::string(16, '\0')));
  // The record handed over starts with the same six words as the request. The four zero words
  // after them are the request's 16 zero bytes, so both are 40 bytes long.
  const std::string record =
      WireWords({kOwnId, kRoomId, kTableNo, kOwnChair, kSeatedId, kSeatedChair, 0, 0, 0, 0});
  ASSERT_FALSE(h.app().log.empty());
  EXPECT_EQ(h.app().log.front(), "OnCalled " + record);
  EXPECT_FALSE(popup->IsVisible());

  // "复制玩家名": the nickname on the clipboard.
  RightPress(RowX(seated), Y(seated));
  Press(X(list->GetPopupItem(2)), Y(list->GetPopupItem(2)));
  EXPECT_FALSE(popup->IsVisible());
  // The journal can hold copies from earlier on, so the last entry is the one to look at.
  const auto copies = plat::Journal::entries(plat::JournalKind::clipboard);
  ASSERT_FALSE(copies.empty());
  EXPECT_EQ(copies.back().text, "Seated");
  EXPECT_EQ(plat::clipboard_get_text(), "Seated");
}

TEST_F(MatchBarTest, TheCallIsRefusedInRandomTableRoomsAndForUsersWithoutAChair) {
  Rank({Row(kOwnId, "Me", 4, 80), Row(kSeatedId, "Seated", 1, 120),
        Row(kStrangerId, "Stranger", 9, 10)});
  CSystemMatchListBar* bar = MakeBar();
  bar->RefreshRows();
  h.Frames(3);
  CMatchList* list = bar->GetMatchList();
  CCanvasObject* popup = list->GetPopup();
  // Sent to the list directly, because the popup's item may be disabled and swallow a press. This
  // way the refusal is checked in the list's own handling.
  EngineEvent call{list->GetId(), MATCHLIST_EVENT_CALL, 0, 0};

  // No selected row: nothing.
  h.app().log.clear();
  list->SendEvent(&call);
  EXPECT_TRUE(h.app().log.empty());

  // The order matters. The stranger in row 2 goes first, while the room has no random tables, so
  // only his missing chair can refuse the call. Row 1 has a chair, and the option set just before
  // it, which then stays set, is the only reason left.
  for (int32_t row : {2, 1}) {
    if (row == 1) h.app().GetRoomInfo().roomOptions |= kRoomOptionRandomTables;
    CMatchListBlock* block = RowAt(list, row);
    RightPress(RowX(block), Y(block));
    ASSERT_TRUE(popup->IsVisible()) << row;
    list->SendEvent(&call);
    // A refused call leaves the popup open, whereas an accepted one closes it.
    EXPECT_TRUE(popup->IsVisible()) << row;
    EXPECT_TRUE(h.app().log.empty()) << row;
  }

  // Details and copies without a selection do nothing; a refresh forgets it.
  bar->RefreshRows();
  EXPECT_EQ(list->GetSelectedBlock(), nullptr);
  EXPECT_FALSE(popup->IsVisible());
  // The journal only grows, so the count before and after tells whether anything was copied.
  const size_t copies = plat::Journal::entries(plat::JournalKind::clipboard).size();
  EngineEvent copy{list->GetId(), MATCHLIST_EVENT_COPY_NAME, 0, 0};
  list->SendEvent(&copy);
  EXPECT_EQ(plat::Journal::entries(plat::JournalKind::clipboard).size(), copies);
}

TEST_F(MatchBarTest, HoverLightsARowAndLeavingTurnsEvenTheSelectedRowsLightOff) {
  Rank({Row(kOwnId, "Me", 4, 80), Row(kSeatedId, "Seated", 1, 120)});
  CSystemMatchListBar* bar = MakeBar();
  bar->RefreshRows();
  h.Frames(3);
  CMatchList* list = bar->GetMatchList();
  CMatchListBlock* own = RowAt(list, 0);
  CMatchListBlock* seated = RowAt(list, 1);
  // Hovering alone lights the row and draws frame 0, without a press or a selection.
  h.MouseMove(RowX(seated), Y(seated));
  EXPECT_EQ(seated->GetHighlight(), 1);
  EXPECT_EQ(seated->GetCanvas()->GetPixelColour(0, 0), test::SkinColour(kMatchListBlockPicture, 0));
  Press(RowX(seated), Y(seated));
  // The highlight follows the pointer and the selection does not: the pressed row stays selected
  // after its light has gone to the row now under the pointer.
  h.MouseMove(RowX(own), Y(own));
  EXPECT_EQ(list->GetSelectedBlock(), seated);
  EXPECT_EQ(seated->GetHighlight(), 0);
  EXPECT_EQ(own->GetHighlight(), 1);
}

// ---- the bar: digits, clock and lines ----------------------------------------------

TEST_F(MatchBarTest, TheRankAndRestDigitsStandByTheRowCountAndTheFirstRowsState) {
  CSystemMatchListBar* bar = MakeBar();
  CNumberControl* rank = bar->GetRankDigits();
  CNumberControl* rest = bar->GetRestDigits();
  CImageObject* division = bar->GetDivision();
  ASSERT_TRUE(rank && rest && division);
  // The anchor column of the digits, 180 pixels into the bar, which is 190 in the view.
  const int a = kLeft + 180;
  struct Case {
    const char* name;
    int32_t rows, status;
    bool rank_shown;
    int rank_x, rank_y;
    bool rest_shown;
  };
  // Statuses -4, -2 and -1 show the rank alone at the anchor (190, 135). With 0 and -3 the rank
  // moves 10 pixels left and up to (180, 125) to make room for the division mark at (188, 135) and
  // the rest digits at (195, 137). Without rows there is no rank to show and all three hide.
  const Case cases[] = {
      {"no rows", 0, 0, false, 0, 0, false},
      {"out (-4)", 1, -4, true, a, kTop + 125, false},
      {"state -2", 1, -2, true, a, kTop + 125, false},
      {"state -1", 1, -1, true, a, kTop + 125, false},
      {"playing", 1, 0, true, a - 10, kTop + 115, true},
      {"state -3", 2, -3, true, a - 10, kTop + 115, true},
  };
  for (const Case& c : cases) {
    std::vector<MatchRankingRecord> rows;
    for (int i = 0; i < c.rows; ++i) rows.push_back(Row(kOwnId + i, "P", 2, 0, c.status));
    // Rank leaves the remaining count at 30. With 0 the digits would hide for that reason and the
    // status would not be tested.
    Rank(rows);
    // Placing reads the ranking block itself, so no RefreshRows is needed in between.
    bar->PlaceRankDigits();
    EXPECT_EQ(rank->IsVisible() != 0, c.rank_shown) << c.name;
    EXPECT_EQ(rest->IsVisible() != 0, c.rest_shown) << c.name;
    EXPECT_EQ(division->IsVisible() != 0, c.rest_shown) << c.name;
    if (c.rank_shown) {
      EXPECT_EQ(rank->GetX(), c.rank_x) << c.name;
      EXPECT_EQ(rank->GetY(), c.rank_y) << c.name;
    }
    if (c.rest_shown) {
      EXPECT_EQ(division->GetX(), a - 2) << c.name;
      EXPECT_EQ(division->GetY(), kTop + 125) << c.name;
      EXPECT_EQ(rest->GetX(), a + 5) << c.name;
      EXPECT_EQ(rest->GetY(), kTop + 127) << c.name;
    }
  }
}

TEST_F(MatchBarTest, TheDigitsCountToTheRankAndTheRemainingPlayers) {
  CSystemMatchListBar* bar = MakeBar();
  Rank({Row(kOwnId, "Me", 12, 80), Row(kSeatedId, "Seated", 1, 120)}, 47);
  bar->RefreshRows();
  h.Frames(1);
  // Steps of a fifth of the distance: not there after the first step.
  EXPECT_LT(bar->GetRestDigits()->GetValue(), 47);
  // Two seconds on the manual clock let the counting finish; both controls must stop exactly on
  // their targets.
  h.RunFor(2000);
  EXPECT_EQ(bar->GetRankDigits()->GetValue(), 12);
  EXPECT_EQ(bar->GetRestDigits()->GetValue(), 47);
  EXPECT_TRUE(bar->GetRestDigits()->IsVisible());
  // Nobody left: the digits hide.
  Rank({Row(kOwnId, "Me", 12, 80)}, 0);
  bar->RefreshRows();
  EXPECT_FALSE(bar->GetRankDigits()->IsVisible());
  EXPECT_FALSE(bar->GetRestDigits()->IsVisible());
  EXPECT_FALSE(bar->GetDivision()->IsVisible());
}

TEST_F(MatchBarTest, TheClockTicksEverySecondAndCountsOnceWhenStartedTwice) {
  CSystemMatchListBar* bar = MakeBar();
  bar->StartTimer();
  const uint64_t first = bar->GetTimerAction();
  // A second start replaces the running action with a new one. If the first were left running too,
  // the seconds would be counted twice and the check below would find 6 instead of 3.
  bar->StartTimer();
  EXPECT_NE(bar->GetTimerAction(), first);
  // The extra 100 ms carry the clock safely past the third tick without reaching the fourth.
  h.RunFor(3100);
  EXPECT_EQ(bar->GetElapsedSeconds(), 3u);
  EXPECT_EQ(bar->GetLineText(),
            "           <rgb=115,226,149>比赛进行:<rgb=198,255,10>00小时00分03秒");
  bar->StopTimer();
  h.RunFor(2000);
  EXPECT_EQ(bar->GetElapsedSeconds(), 3u);
  // The line's two rules.
  CCanvasObject* line = bar->GetLineCanvas();
  EXPECT_EQ(line->GetPixelColour(74, 10), 0x426E11u);
  EXPECT_EQ(line->GetPixelColour(75, 10), 0x2C4D09u);

  // An hour, resumed a second before it: without the own chair record the
  // time alone, with it the round first.
  h.app().matchStartTime = -3599;
  bar->RestartTimer();
  EXPECT_EQ(bar->GetElapsedSeconds(), 3599u);
  h.RunFor(1100);
  EXPECT_EQ(bar->GetLineText(),
            "           <rgb=115,226,149>比赛进行:<rgb=198,255,10>01小时00分00秒");
  ChairRecord* own = h.app().GetChairRecord(kOwnChair);
  own->userId = kOwnId;
  // The line shows the round being played, one more than the stored count, in two digits: 4
  // becomes 05.
  own->bouts = 4;
  // Starts again from matchStartTime, not from the seconds counted so far, so one tick once more
  // ends at exactly one hour.
  bar->RestartTimer();
  h.RunFor(1100);
  EXPECT_EQ(bar->GetLineText(),
            " <rgb=115,226,149>总第<rgb=198,255,10> 05 <rgb=115,226,149>局   "
            "比赛进行:<rgb=198,255,10>01小时00分00秒");
  bar->StopTimer();
}

TEST_F(MatchBarTest, TheClockResumesOnlyFromANegativeStartTime) {
  CSystemMatchListBar* bar = MakeBar();
  // Zero and positive start times start nothing: there is no timer action and the elapsed time
  // stays 0.
  for (int64_t start : {int64_t(0), int64_t(25)}) {
    h.app().matchStartTime = start;
    bar->RestartTimer();
    EXPECT_EQ(bar->GetTimerAction(), 0u) << start;
    EXPECT_EQ(bar->GetElapsedSeconds(), 0u) << start;
  }
  h.app().matchStartTime = -90;
  bar->RestartTimer();
  EXPECT_NE(bar->GetTimerAction(), 0u);
  h.RunFor(1100);
  // Ninety seconds taken from the start time plus one tick.
  EXPECT_EQ(bar->GetElapsedSeconds(), 91u);
  bar->StopTimer();
}

TEST_F(MatchBarTest, TheSignUpLineShowsOnlyBeforeTheMatchStarts) {
  CSystemMatchListBar* bar = MakeBar();
  h.app().SetMatchStateCode(400);
  bar->ShowSignUpCount(23);
  const std::string sign_up =
      "    <rgb=115,226,149>本场比赛当前<rgb=255,255,255> 23 <rgb=115,226,149>人报名。";
  EXPECT_EQ(bar->GetLineText(), sign_up);
  h.app().SetMatchStateCode(500);
  bar->ShowSignUpCount(31);
  // In state 500 the call leaves the line as it was: the old text with 23 stays, neither updated
  // to 31 nor cleared.
  EXPECT_EQ(bar->GetLineText(), sign_up);
}

TEST_F(MatchBarTest, TheTitleShrinksToFitAndAnEmptyOneDrawsNothing) {
  CSystemMatchListBar* bar = MakeBar();
  CCanvasObject* title = bar->GetTitleCanvas();
  ASSERT_EQ(title->GetPixelWidth(), kBarW);
  // Puts a title into the match block, lets the bar draw it and returns the font size chosen. The
  // field is zeroed first and its last byte is never written, so a shorter title keeps no tail of
  // a longer one and the text always ends in a NUL.
  auto show = [&](const std::string& text) {
    MatchBlock& m = h.app().GetMatchBlock();
    std::memset(m.title, 0, sizeof m.title);
    std::memcpy(m.title, text.data(), std::min(text.size(), sizeof m.title - 1));
    bar->ShowMatchTitle();
    TextStyle style{};
    title->GetTextFormat(&style);
    return style.size;
  };
  // Counts the pixels of the title area that are not fully transparent.
  auto inked = [&] {
    int n = 0;
    for (int y = 0; y < MATCHBAR_TITLE_HEIGHT; ++y)
      for (int x = 0; x < kBarW; ++x) n += title->GetPixelAlpha(x, y) != 0;
    return n;
  };
  // The font size is twice the pixels per byte. Six bytes would leave room for 220 / 6 = 36 pixels
  // each, but the width per byte stops at 16, which gives 32.
  EXPECT_EQ(show("周末赛"), 32);  // 6 bytes: 16 pixels a byte fit
  EXPECT_GT(inked(), 0);
  // 55 bytes: (250 - 30) / 55 = 4 pixels a byte.
  EXPECT_EQ(show("第一届Tavrel全国冠军联赛暨周末积分排位赛总决赛第一轮"), 8);
  // The long title is still on the canvas at this point, so an empty one has to wipe it, not
  // merely skip drawing.
  show("");
  EXPECT_EQ(inked(), 0);
}

TEST_F(MatchBarTest, TheOwnPictureShowsTheCharacterAndAPressAsksForTheMatchInformation) {
  // Added to the skin from SetUp, which has no character pictures. The number in the name matches
  // the state given to the own user below.
  h.AddSkin({{"Character3Type2", 48, 48}});
  CSystemMatchListBar* bar = MakeBar();
  EXPECT_EQ(h.ScreenPixel(kLeft + 5, kTop + 100), test::SkinColour(kMatchListBarPicture));
  CCanvasObject* picture = bar->GetPictureCanvas();
  EXPECT_EQ(X(picture), kLeft + 36);
  EXPECT_EQ(Y(picture), kTop + 120);
  h.app().GetSeatUser(kOwnChair)->state = 3;
  bar->SetUserPicture();
  EXPECT_EQ(picture->GetPixelColour(10, 40), test::SkinColour("Character3Type2"));
  // A character without a picture, and no stand-in: the canvas stays clear.
  h.app().GetSeatUser(kOwnChair)->state = 9;
  // The picture of state 3 was drawn just before, so a transparent pixel here shows that the old
  // picture is cleared even when there is no new one.
  bar->SetUserPicture();
  EXPECT_EQ(picture->GetPixelAlpha(10, 40), 0);

  h.recorder()->events.clear();
  Press(X(picture), Y(picture));
  // One press sends one event, and its first parameter carries the own user's id.
  ASSERT_EQ(h.recorder()->count(MATCHBAR_EVENT_MATCH_INFO), 1u);
  for (const test::ReceivedEvent& e : h.recorder()->events) {
    if (e.id == MATCHBAR_EVENT_MATCH_INFO) {
      EXPECT_EQ(e.p1, uintptr_t(kOwnId));
    }
  }
}

// ---- skins without the pictures --------------------------------------------------

TEST(MatchBarSkin, WithoutItsPictureABarReportsToTheErrorSinkAndBuildsNothing) {
  test::ModuleJournal journal;  // outlives the engine, which owns the sink
  test::PanelHarness h(320, 240);
  h.AddSkin(BarSkin(false));
  auto* sink = new test::RecordingModule(ORVALIS_MODULE_ERROR_SINK, &journal);
  h.core().LoadModule(sink, 1, 0);
  // Loading the sink may itself be journaled; clearing here leaves only what building the bar
  // reports.
  journal.events.clear();

  auto* bar = h.Add(new CSystemMatchListBar(&h.app()));
  EXPECT_EQ(journal.events, std::vector<std::string>{"1010 msg 1002 0 0"});
  EXPECT_EQ(bar->GetMatchList(), nullptr);
  EXPECT_EQ(bar->GetRankDigits(), nullptr);
  // Without a picture there is no separate body, and GetBody falls back to the bar itself, so
  // callers still get an object.
  EXPECT_EQ(bar->GetBody(), bar);
  // The operations keep to what was built.
  bar->Layout();
  bar->RefreshRows();
  bar->ShowProgress();
  bar->ShowMatchTitle();
  bar->SetUserPicture();

  journal.events.clear();
  // The strip's picture is not in this skin either, and its report is the same single message.
  auto* strip = h.Add(new CSystemOperateBar);
  EXPECT_EQ(journal.events, std::vector<std::string>{"1010 msg 1002 0 0"});
  EXPECT_EQ(strip->GetBody(), strip);
  // Even with nothing to draw, the strip is named and can be found from the root.
  EXPECT_EQ(h.root()->FindObjectByName(kOperateBarName), strip);
}

TEST(MatchBarSkin, TheOperationStripShowsItsPicture) {
  test::PanelHarness h(320, 240);
  h.AddSkin({{kOperateBarPicture, 200, 24}});
  auto* strip = h.Add(new CSystemOperateBar);
  // With the picture present the body is an object of its own, and the strip takes the picture's
  // size of 200 by 24.
  ASSERT_NE(strip->GetBody(), strip);
  EXPECT_EQ(strip->GetWidth(), 200);
  EXPECT_EQ(strip->GetHeight(), 24);
  EXPECT_TRUE(strip->IsVisible());
  EXPECT_EQ(h.root()->FindObjectByName(kOperateBarName), strip);
}

}  // namespace match_list_test
