// The settings board: its boxes show the stored settings (the sound box
// checked while "SoundEffect" is 0), a label click flips its box, Cancel
// puts the boxes back, OK stores them with the three fixed settings and
// writes the ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/render/music_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/check_box_control.h"
#include "platform/file_system.h"
#include "platform/profile.h"
#include "table/game/game_set_board.h"
#include "table/game/game_view.h"
#include "tests/support/headless_platform.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_folder.h"

namespace game_set_board_test {

struct SetBoardTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  CGameView* view = nullptr;
  CGameSetBoard* board = nullptr;

  void Make() {
    t.app().SeatTable(0);
    view = t.MakeView<CGameView>();
    board = view->SettingsBoard;
    ASSERT_NE(board, nullptr);
    view->ToggleSettingsBoard();
    t.scene().Frames(1);
  }
  struct Boxes {
    int music, sound, knock, look;
    bool operator==(const Boxes&) const = default;
  };
  Boxes Shown() {
    return {board->MusicBox->GetCheck(), board->SoundEffectBox->GetCheck(),
            board->PassKnockBox->GetCheck(), board->LookRequestBox->GetCheck()};
  }
  void Press(uint32_t id) {
    EngineEvent e{board->GetId(), id, 0, 0};
    board->OnEvent(&e);
  }
};

TEST_F(SetBoardTest, DefaultSettingsShowTheSoundBoxChecked) {
  t.app().settings = {};
  Make();
  EXPECT_EQ(Shown(), (Boxes{0, 1, 0, 0}));
  EXPECT_TRUE(board->IsVisible());
  EXPECT_EQ(board->GetZ(), 80000.0);
}

TEST_F(SetBoardTest, ALabelClickFlipsItsBox) {
  Make();
  const Boxes before = Shown();
  for (int row = 0; row < 4; ++row) {
    CCanvasObject* label = board->Labels[row];
    ASSERT_NE(label, nullptr);
    // Right of the box, on the label's text.
    const int x = int(label->GetRight()) - 20, y = int(label->GetY());
    t.scene().MouseMove(x, y);
    t.scene().Click(x, y);
  }
  const Boxes after = Shown();
  EXPECT_EQ(after.music, !before.music);
  EXPECT_EQ(after.sound, !before.sound);
  EXPECT_EQ(after.knock, !before.knock);
  EXPECT_EQ(after.look, !before.look);
  // The look-request row answers every id of its range.
  for (uint32_t id = 80000107; id <= 80000110; ++id) Press(id);
  EXPECT_EQ(Shown().look, after.look);  // four flips
  Press(80000109);
  EXPECT_EQ(Shown().look, before.look);
}

TEST_F(SetBoardTest, CancelRestoresTheBoxesAndChangesNoSetting) {
  t.app().settings.Music = 1;
  t.app().settings.SoundEffect = 1;
  t.app().settings.RejectKanPaiAsk = 1;
  const auto stored = t.app().settings;
  Make();
  EXPECT_EQ(Shown(), (Boxes{1, 0, 0, 1}));
  for (uint32_t id : {80000104u, 80000105u, 80000106u, 80000106u, 80000106u, 80000108u})
    Press(id);
  EXPECT_NE(Shown(), (Boxes{1, 0, 0, 1}));
  Press(kSetBoardCancel);
  EXPECT_EQ(Shown(), (Boxes{1, 0, 0, 1}));
  EXPECT_FALSE(board->IsVisible());
  EXPECT_EQ(t.app().settings.Music, stored.Music);
  EXPECT_EQ(t.app().settings.SoundEffect, stored.SoundEffect);
  EXPECT_EQ(t.app().settings.RejectKanPaiAsk, stored.RejectKanPaiAsk);
}

TEST_F(SetBoardTest, OkStoresTheBoxesAndWritesTheIni) {
  t.app().settings.LikeReMaind = 1;
  t.app().settings.UnLikeTip = 1;
  t.app().settings.ShowRestCard = 0;
  Make();
  Press(kSetBoardSoundEffect);  // sound off: stored as 1
  Press(kSetBoardPassKnock);
  Press(kSetBoardOk);
  const auto& s = t.app().settings;
  EXPECT_EQ(s.SoundEffect, 1);
  EXPECT_EQ(s.RejectPassSound, 1);
  EXPECT_EQ(s.Music, 0);
  EXPECT_EQ(s.RejectKanPaiAsk, 0);
  EXPECT_EQ(s.ShowRestCard, 1);
  EXPECT_EQ(s.LikeReMaind, 0);
  EXPECT_EQ(s.UnLikeTip, 0);
  EXPECT_FALSE(board->IsVisible());
  const std::string ini = t.app().GetIniPath();
  EXPECT_EQ(plat::profile_int("GAMESET", "SoundEffect", -1, ini), 1);
  EXPECT_EQ(plat::profile_int("GAMESET", "RejectPassSound", -1, ini), 1);
  EXPECT_EQ(plat::profile_int("GAMESET", "ShowRestCard", -1, ini), 1);
  EXPECT_EQ(plat::profile_int("GAMESET", "LikeReMaind", -1, ini), 0);
}

// On a full disk the choice still holds for the session, the ini keeps what
// it held, and one system line says what failed and what to do.
TEST_F(SetBoardTest, OkOnAFullDiskSaysSoAndKeepsTheOldFile) {
  const std::string ini = t.app().GetIniPath();
  ASSERT_TRUE(plat::write_profile_string("GAMESET", "SoundEffect", "0", ini));
  ASSERT_TRUE(plat::write_profile_string("GAMESET", "Music", "1", ini));
  const auto before = plat::fs::read_file(ini);
  ASSERT_TRUE(before.has_value());
  Make();
  t.TakeJournal();
  plat::fs::simulate_full_disk(t.app().GetExeDir());
  Press(kSetBoardSoundEffect);
  Press(kSetBoardOk);
  plat::fs::simulate_full_disk("");
  EXPECT_EQ(t.app().settings.SoundEffect, 1) << "the choice holds for the session";
  EXPECT_EQ(plat::fs::read_file(ini), before);
  std::vector<std::string> lines;
  for (const std::string& entry : t.TakeJournal())
    if (entry.rfind("line ", 0) == 0) lines.push_back(entry);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("游戏设置未能保存"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("请腾出磁盘空间"), std::string::npos) << lines[0];

  // With room again, the next OK writes the file and says nothing.
  view->ToggleSettingsBoard();
  t.scene().Frames(1);
  Press(kSetBoardOk);
  EXPECT_EQ(plat::profile_int("GAMESET", "SoundEffect", -1, ini), 1);
  for (const std::string& entry : t.TakeJournal()) EXPECT_NE(entry.rfind("line ", 0), 0u) << entry;
}

// The sound box decides whether the game's effects are heard: "SoundEffect"
// set means silence.
TEST_F(SetBoardTest, TheSoundBoxSwitchesTheEffects) {
  t.app().settings = {};
  Make();
  auto heard = [&] {
    t.TakeSounds();
    view->PlaySound("Snd_HitCard", 1, nullptr);
    t.scene().Frames(2);
    const auto sounds = t.TakeSounds();
    return std::find(sounds.begin(), sounds.end(), "Snd_HitCard") != sounds.end();
  };
  EXPECT_TRUE(heard());
  Press(kSetBoardSoundEffect);
  Press(kSetBoardOk);
  EXPECT_EQ(t.app().settings.SoundEffect, 1);
  EXPECT_FALSE(heard());
  view->ToggleSettingsBoard();
  Press(kSetBoardSoundEffect);
  Press(kSetBoardOk);
  EXPECT_EQ(t.app().settings.SoundEffect, 0);
  EXPECT_TRUE(heard());
}

// With the music switch on, the view plays the default skin's own "default"
// tune: a MIDI file the music module finds and opens (the daily log says
// nothing of it); switched off, the player goes.
TEST_F(SetBoardTest, TheMusicSwitchPlaysTheDefaultSkinsTune) {
  t.app().settings.Music = 1;
  Make();
  CMusicModule* music = view->GetMusicModule();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->IsPlaying(0), 1) << "the MIDI player plays";
  std::string logs;
  const std::string program = t.platform().folders().program();
  for (const plat::fs::DirEntry& e : plat::fs::list_dir(program))
    if (e.name.rfind("Game", 0) == 0) logs += test::read_text(program + e.name);
  EXPECT_EQ(logs.find("CMusicModule::LoadMusic"), std::string::npos) << logs;
  t.app().settings.Music = 0;
  view->ApplySoundSwitch();
  EXPECT_EQ(music->IsPlaying(0), 0);
}

}  // namespace game_set_board_test
