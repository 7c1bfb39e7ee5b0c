// The framework's table in the project's default skin: every picture the
// card and the board load is there, and a board with six cards drawn on a
// small surface looks as it did when a person last approved it (the stored
// picture; TAVREL_UPDATE_GOLDEN=1 writes it anew, a mismatch leaves the
// picture got under render-failures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/image_decoder.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/player_board.h"
#include "tests/support/child_process.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/png_writer.h"
#include "tests/table/framework/table_scene.h"
#include "tools/table_skin/table_skin.h"

namespace table_picture_test {

void LoadDefaultSkin(test::PanelHarness& h) {
  for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
    h.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
}

TEST(TableSkin, EveryPictureOfTheCardsAndTheBoardIsInTheDefaultSkin) {
  test::TableScene s;
  LoadDefaultSkin(s.h);
  const struct {
    const char* name;
    int frames;
  } pictures[] = {{kBoardPlatePicture, 3},      {kBoardAutoPlayPicture, 1},
                  {kBoardOfflinePicture, 1},    {kBoardBadgePicture, 1},
                  {kBoardReadyPicture, 1},      {kBoardRestDigits, 10},
                  {kBoardRestUnit, 1},          {kBoardMatchScorePicture, 2}};
  for (const auto& p : pictures) {
    const ImageFrameRecord r = s.h.Picture(p.name, 0);
    ASSERT_NE(r.image, nullptr) << p.name;
    EXPECT_GE(int(r.image->frames), p.frames) << p.name;
  }
  for (const card_layout::CardSize& size : card_layout::kCardSizes) {
    const ImageFrameRecord back = s.h.Picture(card_layout::BackName(size));
    const ImageFrameRecord face = s.h.Picture(card_layout::FaceName(size));
    ASSERT_NE(back.image, nullptr) << size.width;
    ASSERT_NE(face.image, nullptr) << size.width;
    EXPECT_EQ(back.width, size.width);
    EXPECT_EQ(back.height, size.height);
    EXPECT_EQ(face.width, size.width);
    EXPECT_EQ(face.height, size.height);
    EXPECT_EQ(face.image->frames, kCardsInDeck);
  }
}

constexpr int kW = 400, kH = 300;

// A board of the own seat with its name, turn, figure and ready mark, and
// six cards: three face up in the own hand (one raised, one marked), one
// played, one without a code in the left hand and one face up in the right.
std::vector<uint32_t> DrawTable() {
  std::vector<std::vector<uint8_t>> packs;  // read in place while the engine lives
  test::TableScene s(kW, kH);
  // Painted here, under the scene's box glyphs, and not taken from the shared
  // packs, which hold whatever glyphs were in force when first painted.
  SkinPainter painter;
  for (SkinPack pack : {SkinPack::frame, SkinPack::common}) {
    packs.push_back(BuildSkinPack(painter, pack));
    s.h.root()->LoadPackMemory(packs.back().data(), uint32_t(packs.back().size()));
  }
  s.h.app().player_count = 3;
  s.h.SeatUser(0, 11, "Alice");
  auto* board = s.h.Add(new CPlayerBoard);
  board->SetApp(&s.h.app());
  board->Create(0);
  board->Layout();
  board->SetChair(0);
  board->SetTurnMark(1);
  board->SetRestCardCount(27);
  board->ShowRestCardsAt(int(board->GetX()) + 120, int(board->GetY()));
  const struct {
    int32_t state, seat, code, index, count, raised, marked;
  } cards[] = {{1, 0, 12, 0, 3, 0, 0},  {1, 0, 38, 1, 3, 1, 0}, {1, 0, 53, 2, 3, 0, 1},
               {2, 0, 101, 0, 1, 0, 0}, {1, 1, -1, 0, 1, 0, 0}, {1, 2, 7, 0, 1, 0, 0}};
  for (const auto& c : cards) {
    CCardHandCtrl* card = s.Card();
    card->ChooseCardSize();
    card->state = c.state;
    card->seat = c.seat;
    card->code = c.code;
    card->faceUp = 1;
    card->rowIndex = c.index;
    card->rowCount = c.count;
    card->raised = c.raised;
    card->marked = c.marked;
    card->Draw();
  }
  s.h.Frames(3);
  return s.h.ScreenRgb();
}

TEST(TablePicture, ABoardAndSixCardsLookAsApproved) {
  const std::vector<uint32_t> rgb = DrawTable();
  ASSERT_EQ(rgb.size(), size_t(kW * kH));
  std::vector<uint8_t> got(rgb.size() * 4);
  for (size_t i = 0; i < rgb.size(); ++i) {
    got[i * 4] = uint8_t(rgb[i]);
    got[i * 4 + 1] = uint8_t(rgb[i] >> 8);
    got[i * 4 + 2] = uint8_t(rgb[i] >> 16);
    got[i * 4 + 3] = 0xFF;
  }
  const std::string path = test::source_dir() + "tests/table/framework/golden/board_and_cards.png";
  if (std::getenv("TAVREL_UPDATE_GOLDEN")) {
    ASSERT_TRUE(test::WritePng(path, got.data(), kW, kH));
    return;
  }
  const auto bytes = plat::fs::read_file(path);
  ASSERT_TRUE(bytes) << path;
  const auto golden = plat::decode_image(*bytes, plat::ImageFormat::png);
  ASSERT_TRUE(golden);
  ASSERT_EQ(int(golden->width), kW);
  ASSERT_EQ(int(golden->height), kH);
  const std::vector<uint8_t>& want = golden->frames.at(0).pixels;
  ASSERT_EQ(want.size(), got.size());
  // Glyph edges may differ by a shade between font builds; shapes may not.
  int off = 0;
  for (size_t i = 0; i < want.size(); i += 4) {
    int worst = 0;
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(want[i + k] - got[i + k]));
    off += worst > 24;
  }
  EXPECT_LE(off, kW * kH / 200) << "pixels off";
  if (off > kW * kH / 200) test::WriteFailurePng("board_and_cards", got.data(), kW, kH);
}

}  // namespace table_picture_test
