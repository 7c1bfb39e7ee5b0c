// The scene layer inside a game core: what each operation hands to which
// module (recording paint and music modules show the calls), and the real
// object, resource and input modules for destruction, groups, cancelling,
// pictures and cursors.
#include "engine/scene/game_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/action_list.h"
#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/core/name_key.h"
#include "engine/core/object_module.h"
#include "engine/core/resource_module.h"
#include "engine/render/music_module.h"
#include "engine/render/paint_module.h"
#include "engine/render/pps_image.h"
#include "platform/cursor.h"
#include "platform/file_system.h"
#include "tests/support/headless_platform.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"

namespace game_object_test {

using Journal = std::vector<std::string>;

std::string Line(const char* what, long long a = 0, long long b = 0, long long c = 0,
                 long long d = 0) {
  std::ostringstream out;
  out << what << ' ' << a << ' ' << b << ' ' << c << ' ' << d;
  return out.str();
}

// The real image services; drawing and clearing are recorded.
class RecordingPaint : public CPaintModule {
 public:
  explicit RecordingPaint(Journal* journal) : journal_(journal) {}
  void SetViewSize(int32_t width, int32_t height) override {
    view_width_ = width;
    view_height_ = height;
  }
  void DrawBatch(::DrawBatch*) override {}
  void DrawBatchRecord(::DrawRecord*, CImageHolder*) override {}
  void DrawImage(const ImageFrameRecord* frame, int32_t x, int32_t y, int32_t width,
                 int32_t height, double angle) override {
    journal_->push_back(Line("draw", x, y, width, height) + " " + std::to_string(int(angle)) +
                        (frame ? " frame" : " none"));
  }
  void ClearBackBuffer(uint32_t colour) override { journal_->push_back(Line("clear", colour)); }
  SurfaceInfo* GetBackBuffer(SurfaceInfo* out) override { return out; }

 private:
  Journal* journal_;
};

class RecordingMusic : public CMusicModule {
 public:
  explicit RecordingMusic(Journal* journal) : journal_(journal) {}
  int Init() override { return 1; }
  int Uninit() override { return 1; }
  int Frame() override { return 1; }
  void SetOption(uint32_t value) override { journal_->push_back(Line("option", value)); }
  uint32_t PlaySoundByName(std::string_view name, int32_t plays,
                           const EngineEvent* event) override {
    journal_->push_back(Line("play", plays, event ? event->id : 0) + " " + std::string(name));
    return 7;
  }
  void FreeSound(std::string_view name) override {
    journal_->push_back("free " + std::string(name));
  }
  void Pause(uint32_t channel) override { journal_->push_back(Line("pause", channel)); }
  void StopChannel(uint32_t channel) override { journal_->push_back(Line("stop", channel)); }
  void Resume(uint32_t channel, int restart) override {
    journal_->push_back(Line("resume", channel, restart));
  }
  void StopAll() override { journal_->push_back(Line("stop all")); }

 private:
  Journal* journal_;
};

class GameObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(core.LoadModule(resources, 1, 0), 0);
    ASSERT_GT(core.LoadModule(objects, 1, 0), 0);
    ASSERT_GT(core.LoadModule(paint, 1, 0), 0);
    ASSERT_GT(core.LoadModule(music, 1, 0), 0);
    ASSERT_GT(core.LoadModule(input, 1, 0), 0);
    objects->CenterView(800, 600);
    paint->SetViewSize(800, 600);
    scene = new CGameObject;
    objects->AddObject(scene, nullptr);
  }
  void TearDown() override { core.UnloadAllModules(); }

  // Runs ticks until the object module has run one more frame.
  void NextFrame() {
    for (int i = 0; i < 3; ++i) {
      platform.clock().advance(5);
      core.Tick();
    }
  }

  // Registers a 24-bit picture of `side` x `side` as "<name>.bmp".
  void AddPicture(const std::string& name, uint32_t side) {
    picture_bytes.push_back(test::write_bmp(test::colour_picture(side, side, false, side)));
    resources->AddEntry(nullptr, name + ".bmp", picture_bytes.back().data(),
                        uint32_t(picture_bytes.back().size()));
  }

  std::string RunLog() {
    std::ifstream in(platform.folders().program() + "GameRun.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test::HeadlessPlatform platform;
  Journal journal;
  GameCore core;
  CResourceModule* resources = new CResourceModule;
  CObjectModule* objects = new CObjectModule;
  RecordingPaint* paint = new RecordingPaint(&journal);
  RecordingMusic* music = new RecordingMusic(&journal);
  CInputModule* input = new CInputModule;
  CGameObject* scene = nullptr;
  std::vector<test::Bytes> picture_bytes;
};

TEST_F(GameObjectTest, DrawingAndSoundOperationsReachTheirModules) {
  const ImageFrameRecord frame;
  const EngineEvent end{scene->GetId(), 77, 0, 0};
  struct Case {
    std::function<void()> call;
    std::string line;
  };
  const std::vector<Case> cases = {
      {[&] { scene->DrawImageToView(&frame, 3, 4, 0, -1, 90.0); }, "draw 3 4 800 600 90 frame"},
      {[&] { scene->DrawImageToView(nullptr, -3, 0, 20, 10, 0.0); }, "draw -3 0 20 10 0 none"},
      {[&] { scene->ClearView(0x123456); }, Line("clear", 0x123456)},
      {[&] { EXPECT_EQ(scene->PlaySound("ding", 2, &end), 7u); }, "play 2 77 0 0 ding"},
      {[&] { scene->PlaySound("loop", 0, nullptr); }, "play 0 0 0 0 loop"},
      {[&] { scene->StopSound(5); }, Line("stop", 5)},
      {[&] { scene->ResumeSound(5, 1); }, Line("resume", 5, 1)},
      {[&] { scene->PauseSound(6); }, Line("pause", 6)},
      {[&] { scene->FreeSound("ding"); }, "free ding"},
      {[&] { scene->StopAllSounds(); }, Line("stop all")},
      {[&] { scene->SetSoundOption(1); }, Line("option", 1)},
  };
  for (const Case& c : cases) {
    journal.clear();
    c.call();
    EXPECT_EQ(journal, Journal{c.line});
  }
  EXPECT_EQ(scene->GetViewWidth(), 800);
  EXPECT_EQ(scene->GetViewHeight(), 600);
  RECT view;
  EXPECT_EQ(*scene->GetViewRect(&view), (RECT{-400, -300, 400, 300}));
  EXPECT_EQ(scene->GetActionInterval(), 30u);
  EXPECT_EQ(scene->GetObjectModule(), objects);
  EXPECT_EQ(scene->GetInputModule(), input);
}

TEST_F(GameObjectTest, InputTargetsAndCursorGoToTheInputModule) {
  EXPECT_EQ(scene->SetWindowEventTarget(scene->GetId()), 0u);
  EXPECT_EQ(input->GetWindowEventTarget(), scene->GetId());
  EXPECT_EQ(scene->SetWindowEventTarget(9), scene->GetId());
  scene->SetModalObject(4);
  EXPECT_EQ(input->GetModalObject(), 4u);
  scene->SetModalObject(0);
  EXPECT_EQ(input->GetModalObject(), 0u);
  input->OnMouseMove(30, 40, 0);
  MouseState state, expected;
  input->GetMouseState(&expected);
  EXPECT_EQ(scene->GetMouseState(&state), &state);
  EXPECT_EQ(std::make_pair(state.x, state.y), std::make_pair(expected.x, expected.y));

  const plat::Cursor arrow = plat::system_cursor(plat::SystemCursor::arrow);
  ASSERT_NE(arrow, plat::Cursor{});
  scene->SetCursorObject(arrow);
  EXPECT_EQ(input->GetCursor(), arrow);
  const std::string cursor_path = platform.folders().data() + "hand.cur";
  ASSERT_TRUE(plat::fs::write_file_atomic(
      cursor_path, test::write_ico(test::colour_picture(8, 8, false), {}, {}, true, 2, 3)));
  scene->LoadCursorFile(cursor_path.c_str());
  const plat::Cursor loaded = input->GetCursor();
  EXPECT_NE(loaded, plat::Cursor{});
  EXPECT_NE(loaded, arrow);
  scene->LoadCursorFile((platform.folders().data() + "missing.cur").c_str());
  EXPECT_EQ(input->GetCursor(), plat::Cursor{});
}

TEST_F(GameObjectTest, SettingsWithAndWithoutACore) {
  scene->SetIntSetting(5, 12);
  scene->SetStringSetting(6, "text");
  EXPECT_EQ(scene->GetIntSetting(5), 12);
  EXPECT_EQ(scene->GetIntSetting(8), -1);  // the core's answer for a missing key
  EXPECT_STREQ(scene->GetStringSetting(6), "text");

  CGameObject loose;  // never registered
  loose.SetIntSetting(5, 99);
  loose.SetStringSetting(6, "other");
  EXPECT_EQ(loose.GetIntSetting(5), -2);
  EXPECT_EQ(loose.GetStringSetting(6), nullptr);
  EXPECT_EQ(scene->GetIntSetting(5), 12);
}

TEST_F(GameObjectTest, ObjectsAreCreatedFoundAndDestroyed) {
  CEngineObject* child = scene->CreateObject();
  ASSERT_NE(child, nullptr);
  child->SetName("child");
  EXPECT_EQ(scene->FindObjectByName("child"), child);
  EXPECT_EQ(scene->FindObjectById(child->GetId()), child);
  const ImageFrameRecord empty;
  CImageObject* image = scene->CreateImage(&empty);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 0.0);

  CCanvasObject* canvas = scene->CreateCanvas(20, 10, 0xFF0000);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(scene->FindObjectById(canvas->GetId()), canvas);
  EXPECT_EQ(canvas->GetWidth(), 20.0);
  EXPECT_EQ(canvas->GetHeight(), 10.0);

  scene->DestroyObject(nullptr, false);
  scene->DestroyObject(nullptr, true);
  const uint32_t image_id = image->GetId();
  scene->DestroyObject(image, false);
  EXPECT_EQ(scene->FindObjectById(image_id), nullptr);

  // Deferred: hidden at once, found until the object module handles the
  // removal that the action posts.
  child->Show();
  const uint32_t child_id = child->GetId();
  scene->DestroyObject(child, true);
  EXPECT_EQ(child->IsVisible(), 0u);
  EXPECT_EQ(scene->FindObjectById(child_id), child);
  NextFrame();  // the action runs and posts the removal
  EXPECT_EQ(scene->FindObjectById(child_id), child);
  NextFrame();
  EXPECT_EQ(scene->FindObjectById(child_id), nullptr);
}

uint32_t NeverDone(CEngineObject*, void*, GameCore*, uint32_t) { return 0; }

class GameObjectActions : public GameObjectTest {
 protected:
  // Posts an action that runs until it is cancelled.
  void start(uint64_t serial, CEngineObject* target) {
    ActionRecord* action = objects->NewAction();
    action->serial = serial;
    action->target = target;
    action->interval = 30;
    action->callback = NeverDone;
    core.PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_ADD_ACTION,
                           reinterpret_cast<uintptr_t>(action), 0);
  }
};

// Group and action messages keep their call order: a deferred destruction in
// a group's second step waits for the first step.
TEST_F(GameObjectActions, GroupsAndActionsKeepTheirCallOrder) {
  CEngineObject* doomed = scene->CreateObject();
  const uint32_t doomed_id = doomed->GetId();
  ActionGroup* begun = scene->BeginGroup();
  start(1000, nullptr);
  ActionGroup* next = scene->NextGroup();
  ActionGroup* later = scene->NextGroup();
  scene->DestroyObject(doomed, true);
  scene->EndGroup();
  EXPECT_NE(begun, nullptr);
  EXPECT_NE(next, begun);
  EXPECT_NE(later, next);
  for (int frame = 0; frame < 5; ++frame) NextFrame();
  EXPECT_EQ(scene->FindObjectById(doomed_id), doomed);
  EXPECT_EQ(doomed->IsVisible(), 0u);
  scene->CancelAction(1000);
  for (int frame = 0; frame < 3; ++frame) NextFrame();
  EXPECT_EQ(scene->FindObjectById(doomed_id), nullptr);
}

TEST_F(GameObjectActions, CancellingReachesActionsByWholeSerialGroupAndObject) {
  const uint64_t high = (uint64_t{1} << 32) + 5;
  start(high, nullptr);
  start(5, scene);
  NextFrame();
  EXPECT_EQ(objects->GetRunningActionCount(), 2u);
  scene->CancelAction(high);
  NextFrame();
  EXPECT_EQ(objects->GetRunningActionCount(), 1u);  // the serial 5 one stays
  scene->CancelActionsOf(scene->GetId());
  NextFrame();
  EXPECT_EQ(objects->GetRunningActionCount(), 0u);

  ActionGroup* group = scene->BeginGroup();
  start(900, nullptr);
  scene->EndGroup();
  NextFrame();
  EXPECT_EQ(objects->GetRunningActionCount(), 1u);
  scene->CancelGroup(group);
  NextFrame();
  EXPECT_EQ(objects->GetRunningActionCount(), 0u);
}

TEST_F(GameObjectTest, PicturesLoadReloadAndReportWhatIsMissing) {
  AddPicture("red", 4);
  const ImageFrameRecord red = scene->LoadResource("red", 5);
  ASSERT_NE(red.image, nullptr);
  EXPECT_EQ(red.width, 4);
  EXPECT_EQ(red.frame, 0);
  EXPECT_NE(scene->GetResourceData("red.imge"), nullptr);
  EXPECT_EQ(scene->GetResourceData("blue.imge"), nullptr);

  const ImageFrameRecord missing = scene->LoadResource("blue", 0);
  EXPECT_EQ(missing.image, nullptr);
  EXPECT_EQ(missing.width, 0);
  EXPECT_NE(RunLog().find("res \"blue\" does not exists!"), std::string::npos);

  // Without dropping the data the picture is decoded again from it.
  scene->ReloadImage("red", false);
  const ImageFrameRecord again = scene->LoadResource("red", 0);
  ASSERT_NE(again.image, nullptr);
  EXPECT_NE(again.serial, red.serial);
  // Dropping the data ends the resource too.
  scene->ReloadImage("red", true);
  EXPECT_EQ(scene->GetResourceData("red.imge"), nullptr);
  EXPECT_EQ(scene->LoadResource("red", 0).image, nullptr);
}

// Packs from memory and from files, folders and single files all register
// pictures that then load by name.
TEST_F(GameObjectTest, ResourcesRegisterFromPacksFoldersAndFiles) {
  auto bmp = [](uint32_t width) {
    const test::Bytes bytes = test::write_bmp(test::colour_picture(width, 2, false));
    return std::string(bytes.begin(), bytes.end());
  };
  const std::vector<uint8_t> pack = test::PackWriter().add("back.imge", ".bmp", bmp(3)).build();
  scene->LoadPackMemory(pack.data(), uint32_t(pack.size()));
  EXPECT_EQ(scene->LoadResource("back", 0).width, 3);

  const std::string data = platform.folders().data();
  test::PackWriter().add("front.imge", ".bmp", bmp(5)).write(data + "front.pak");
  EXPECT_EQ(scene->LoadPackFile((data + "front.pak").c_str()), 1) << "one record taken in";
  EXPECT_EQ(scene->LoadResource("front", 0).width, 5);
  // A pack that is refused (empty, missing) answers 0.
  ASSERT_TRUE(plat::fs::write_file_atomic(data + "empty.pak", std::string()));
  EXPECT_EQ(scene->LoadPackFile((data + "empty.pak").c_str()), 0);
  EXPECT_EQ(scene->LoadPackFile((data + "none.pak").c_str()), 0);

  ASSERT_TRUE(plat::fs::create_directories(data + "skin"));
  ASSERT_TRUE(plat::fs::write_file_atomic(data + "skin/side.bmp", bmp(7)));
  scene->RegisterResourceFolder((data + "skin").c_str());
  EXPECT_EQ(scene->LoadResource("side", 0).width, 7);

  ASSERT_TRUE(plat::fs::write_file_atomic(data + "top.bmp", bmp(9)));
  EXPECT_EQ(scene->RegisterResourceFile((data + "top.bmp").c_str(), "lid"),
            MakeNameKey("lid.imge").words[0]);
  EXPECT_EQ(scene->LoadResource("lid", 0).width, 9);
  EXPECT_EQ(scene->RegisterResourceFile((data + "none.bmp").c_str(), nullptr), 0u);
}

TEST_F(GameObjectTest, SaveAsPpsWritesAFileThatDecodesBack) {
  AddPicture("red", 6);
  const std::string path = platform.folders().data() + "red.pps";
  const std::string other = platform.folders().data() + "none.pps";
  EXPECT_EQ(scene->SaveAsPps("nothing", other.c_str()), 0);
  EXPECT_FALSE(plat::fs::exists(other));
  EXPECT_EQ(scene->SaveAsPps("red", (std::string(300, 'a') + ".pps").c_str()), 0);
  EXPECT_EQ(scene->SaveAsPps("red", (platform.folders().data() + "no/such/dir.pps").c_str()), 0);

  ASSERT_EQ(scene->SaveAsPps("red", path.c_str()), 1);
  const std::optional<std::vector<uint8_t>> bytes = plat::fs::read_file(path);
  ASSERT_TRUE(bytes);
  ImageRecord decoded;
  ASSERT_NE(DecodePpsImage(bytes->data(), bytes->size(), &decoded), 0u);
  const ImageFrameRecord red = scene->LoadResource("red", 0);
  EXPECT_EQ(decoded.width, 6);
  EXPECT_EQ(decoded.height, 6);
  ASSERT_EQ(decoded.size, red.image->size);
  EXPECT_EQ(std::vector<uint8_t>(decoded.pixels, decoded.pixels + decoded.size),
            std::vector<uint8_t>(red.image->pixels, red.image->pixels + red.image->size));
  paint->FreeImage(&decoded);
}

}  // namespace game_object_test
