// Timed actions started through the scene layer, run by the real object
// module on the manual clock (5 ms ticks, a module frame every 15 ms).  A
// probe object records its state at every invalidation, that is once per run
// of the steps that change it, and the events it receives with their time.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/action_list.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/core/resource_module.h"
#include "engine/render/music_module.h"
#include "engine/scene/game_object.h"
#include "tests/support/headless_platform.h"
#include "tests/support/recording_paint_module.h"
#include "tests/support/widget_test_bed.h"

namespace timed_actions_test {

struct Sample {
  double alpha, x, y, angle;
  uint32_t visible;
  double width, height;
  int32_t frame;
};

class Probe : public CGameObject {
 public:
  void Invalidate() override {
    samples.push_back(
        {GetAlpha(), GetX(), GetY(), GetAngle(), IsVisible(), GetWidth(), GetHeight(), 0});
    CGameObject::Invalidate();
  }
  uint32_t OnEvent(EngineEvent* event) override {
    events.push_back({event->id, GetTime()});
    return 1;
  }
  std::vector<Sample> samples;
  struct Received {
    uint32_t id, time;
  };
  std::vector<Received> events;
};

// An image object that records its frame and size at every invalidation.
class ImageProbe : public CImageObject {
 public:
  void Invalidate() override {
    samples.push_back({GetAlpha(), GetX(), GetY(), GetAngle(), IsVisible(), GetWidth(),
                       GetHeight(), GetFrame()});
    CImageObject::Invalidate();
  }
  std::vector<Sample> samples;
};

class RecordingMusic : public CMusicModule {
 public:
  int Init() override { return 1; }
  int Uninit() override { return 1; }
  int Frame() override { return 1; }
  uint32_t PlaySoundByName(std::string_view name, int32_t plays,
                           const EngineEvent* event) override {
    played.push_back(std::string(name) + " " + std::to_string(plays) + " " +
                     std::to_string(event ? event->id : 0));
    return 1;
  }
  std::vector<std::string> played;
};

constexpr uint32_t kDoneEvent = 777;

class TimedActions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(core.LoadModule(resources, 1, 0), 0);
    ASSERT_GT(core.LoadModule(objects, 1, 0), 0);
    ASSERT_GT(core.LoadModule(music, 1, 0), 0);
    objects->CenterView(800, 600);
    probe = new Probe;
    objects->AddObject(probe, nullptr);
    listener = new Probe;
    objects->AddObject(listener, nullptr);
    done.target = listener->GetId();
    done.id = kDoneEvent;
  }
  void TearDown() override { core.UnloadAllModules(); }

  void Frames(int count) {
    for (int i = 0; i < count * 3; ++i) {
      platform.clock().advance(5);
      core.Tick();
    }
  }
  // Runs module frames until no action is left (at most `limit`).
  void RunOut(int limit = 400) {
    for (int i = 0; i < limit && (i < 2 || objects->GetRunningActionCount()); ++i) Frames(1);
  }
  std::vector<double> Alphas() const {
    std::vector<double> out;
    for (const Sample& s : probe->samples) out.push_back(s.alpha);
    return out;
  }
  size_t DoneCount() const {
    size_t n = 0;
    for (const auto& e : listener->events) n += e.id == kDoneEvent;
    return n;
  }

  test::HeadlessPlatform platform;
  GameCore core;
  CResourceModule* resources = new CResourceModule;
  CObjectModule* objects = new CObjectModule;
  RecordingMusic* music = new RecordingMusic;
  Probe* probe = nullptr;
  Probe* listener = nullptr;
  EngineEvent done;
};

std::vector<double> Accumulate(double from, double step, int runs) {
  std::vector<double> out;
  for (int i = 0; i < runs; ++i) out.push_back(from += step);
  return out;
}

TEST_F(TimedActions, FadeSwingsBetweenItsBoundsAndCountsBounces) {
  // Rising with one bounce: ten steps of 0.1 stay below 1.0, the eleventh is
  // held at exactly 1.0 and ends the fade.
  probe->SetAlpha(0.0);
  ASSERT_NE(probe->StartFade(probe, 0.1, 1, 30, 1.0, 0.0, &done), 0u);
  RunOut();
  std::vector<double> rising = Accumulate(0.0, 0.1, 10);
  rising.push_back(1.0);
  EXPECT_EQ(Alphas(), rising);
  EXPECT_EQ(DoneCount(), 1u);

  // Falling: down to the lower bound, turns without counting, ends on top.
  probe->samples.clear();
  probe->SetAlpha(1.0);
  ASSERT_NE(probe->StartFade(probe, -0.5, 1, 30, 1.0, 0.0, nullptr), 0u);
  RunOut();
  // Exactly at the bound is not above it: one more run turns and counts.
  EXPECT_EQ(Alphas(), (std::vector<double>{0.5, 0.0, 0.5, 1.0, 1.0}));

  // A count of 0 ends after one step; a null object is refused.
  probe->samples.clear();
  ASSERT_NE(probe->StartFade(probe, -0.25, 0, 30, 1.0, 0.0, nullptr), 0u);
  RunOut();
  EXPECT_EQ(Alphas(), (std::vector<double>{0.75}));
  EXPECT_EQ(probe->StartFade(nullptr, 0.1, 1, 30, 1.0, 0.0, nullptr), 0u);
}

TEST_F(TimedActions, EndlessActionsRunUntilCancelled) {
  ASSERT_NE(probe->StartFade(probe, 1.0, -1, 30, 1.0, 0.0, nullptr), 0u);
  ASSERT_NE(probe->StartRotate(probe, 0.5, 10.0, 30, nullptr), 0u);
  Frames(200);
  EXPECT_EQ(objects->GetRunningActionCount(), 2u);
  EXPECT_GT(probe->GetAngle(), 10.0);  // passed the target without stopping
  probe->CancelActionsOf(probe->GetId());
  Frames(1);
  EXPECT_EQ(objects->GetRunningActionCount(), 0u);
}

TEST_F(TimedActions, AnActionWhoseTargetGoesBeforeItArrivesIsDropped) {
  auto* gone = new Probe;
  objects->AddObject(gone, nullptr);
  ASSERT_NE(probe->StartFade(gone, 0.1, -1, 10, 1.0, 0.0, &done), 0u);
  objects->RemoveObject(gone->GetId());
  Frames(5);  // would step the freed target
  EXPECT_EQ(objects->GetRunningActionCount(), 0u);
  EXPECT_EQ(DoneCount(), 0u);
}

TEST_F(TimedActions, RotateSnapsToTheTargetBelowOneStep) {
  ASSERT_NE(probe->StartRotate(probe, 30.0, 100.0, 10, &done), 0u);
  RunOut();
  std::vector<double> angles;
  for (const Sample& s : probe->samples) angles.push_back(s.angle);
  // 90 is 10 short of the target, under a step of 30: snapped there.
  EXPECT_EQ(angles, (std::vector<double>{30, 60, 90}));
  EXPECT_EQ(probe->GetAngle(), 100.0);
  EXPECT_EQ(DoneCount(), 1u);
}

TEST_F(TimedActions, AlphaPulseRefusesTheWrongDirectionAndEndsOneRunLate) {
  probe->SetAlpha(0.5);
  EXPECT_EQ(probe->StartAlphaPulse(probe, 0.1, 0.2, 30, nullptr), 0u);
  EXPECT_EQ(probe->StartAlphaPulse(probe, -0.1, 0.8, 30, nullptr), 0u);
  EXPECT_EQ(probe->StartAlphaPulse(probe, 0.0, 0.8, 30, nullptr), 0u);
  EXPECT_EQ(probe->StartAlphaPulse(nullptr, 0.1, 0.8, 30, nullptr), 0u);
  Frames(2);
  EXPECT_EQ(objects->GetRunningActionCount(), 0u);

  probe->SetAlpha(0.0);
  ASSERT_NE(probe->StartAlphaPulse(probe, 0.1, 1.0, 30, &done), 0u);
  RunOut();
  std::vector<double> expected = Accumulate(0.0, 0.1, 10);
  expected.push_back(1.0);  // clamped
  expected.push_back(1.0);  // found at the target: set and done
  EXPECT_EQ(Alphas(), expected);
  EXPECT_EQ(DoneCount(), 1u);
}

TEST_F(TimedActions, ShowHideActsAtItsFirstRun) {
  ASSERT_NE(probe->StartShowHide(probe, 0, &done), 0u);
  RunOut();
  EXPECT_EQ(probe->IsVisible(), 0u);
  ASSERT_NE(probe->StartShowHide(probe, 1, nullptr), 0u);
  RunOut();
  EXPECT_EQ(probe->IsVisible(), 1u);
  EXPECT_EQ(probe->samples.size(), 2u);
  EXPECT_EQ(DoneCount(), 1u);
}

TEST_F(TimedActions, MoveStepsByWholePixelsTowardTheCentre) {
  struct Case {
    const char* name;
    double speed, acceleration, limit;
    int32_t x, y;
    std::vector<std::pair<double, double>> visits;
  };
  const std::vector<Case> cases = {
      {"straight down", 30, 0, 0, 100, 200, {{100, 130}, {100, 160}, {100, 190}, {100, 200}}},
      {"truncated speed", 2.9, 0, 0, 100, 95, {{100, 98}, {100, 96}, {100, 95}}},
      {"left, accelerating to a limit", 10, 10, 25, 40, 100,
       {{80, 100}, {55, 100}, {40, 100}}},
      {"negative speed is its size", -30, 0, 0, 160, 100, {{130, 100}, {160, 100}}},
      // Distance 50 truncated from 50.99: the step is 30/50 of the offset.
      {"diagonal", 30, 0, 0, 110, 150, {{100 + 30.0 * 10 / 50, 100 + 30.0 * 50 / 50}, {110, 150}}},
      {"already there", 30, 0, 0, 100, 100, {{100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe->MoveTo(100, 100);
    probe->samples.clear();
    ASSERT_NE(probe->StartMove(probe, c.x, c.y, c.speed, c.acceleration, c.limit, nullptr), 0u);
    RunOut();
    std::vector<std::pair<double, double>> visits;
    for (const Sample& s : probe->samples) visits.push_back({s.x, s.y});
    EXPECT_EQ(visits, c.visits);
  }
  EXPECT_EQ(probe->StartMove(nullptr, 0, 0, 30, 0, 0, nullptr), 0u);
}

TEST_F(TimedActions, WaitsAndDelaysEndOnTime) {
  const uint32_t called = probe->GetTime();
  ASSERT_NE(probe->StartWaitFrames(500, &done), 0u);
  RunOut();
  ASSERT_EQ(DoneCount(), 1u);
  // First run at the next frame, the second 500 ms later ends it.
  EXPECT_GE(listener->events[0].time - called, 500u);
  EXPECT_LE(listener->events[0].time - called, 545u);

  listener->events.clear();
  Frames(3);  // the delay counts from the call, not from the first run
  const uint32_t start = probe->GetTime();
  ASSERT_NE(probe->StartDelay(500, &done), 0u);
  RunOut();
  ASSERT_EQ(DoneCount(), 1u);
  EXPECT_GT(listener->events[0].time - start, 500u);
  EXPECT_LE(listener->events[0].time - start, 515u);

  listener->events.clear();
  ASSERT_NE(probe->StartWaitFrames(0, &done), 0u);
  Frames(1);
  EXPECT_EQ(DoneCount(), 1u);
}

TEST_F(TimedActions, EventActionDeliversOncePerWholePeriodAndCatchesUp) {
  EngineEvent tick{probe->GetId(), 55, 0, 0};
  EXPECT_EQ(listener->StartEventAction(0, 3, &tick), 0u);
  EXPECT_EQ(listener->StartEventAction(1000, 3, nullptr), 0u);
  EngineEvent lost{987654, 55, 0, 0};
  EXPECT_EQ(listener->StartEventAction(1000, 3, &lost), 0u);

  const uint32_t called = probe->GetTime();
  ASSERT_NE(listener->StartEventAction(1000, 3, &tick), 0u);
  RunOut();
  ASSERT_EQ(probe->events.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(probe->events[i].id, 55u);
    const uint32_t at = probe->events[i].time - called;
    EXPECT_GE(at, 1000 * (i + 1));
    EXPECT_LE(at, 1000 * (i + 1) + 45);
  }

  // A stall of 2.5 s: the next run delivers two at once.
  probe->events.clear();
  ASSERT_NE(listener->StartEventAction(1000, 0, &tick), 0u);
  Frames(1);
  platform.clock().advance(2500);
  Frames(1);
  ASSERT_EQ(probe->events.size(), 2u);
  EXPECT_EQ(probe->events[0].time, probe->events[1].time);
  Frames(100);
  EXPECT_EQ(objects->GetRunningActionCount(), 1u);  // count 0 runs on
}

TEST_F(TimedActions, RemoveObjectRaisesItsEventThenRemoves) {
  const uint32_t id = probe->GetId();
  ASSERT_NE(listener->StartRemoveObject(probe, &done), 0u);
  EXPECT_EQ(listener->StartRemoveObject(nullptr, &done), 0u);
  RunOut();
  EXPECT_EQ(listener->FindObjectById(id), nullptr);
  EXPECT_EQ(DoneCount(), 1u);
}

void AppendBytes(void* data) {
  auto* bytes = static_cast<uint8_t*>(data);
  std::vector<uint8_t>* out;
  std::memcpy(&out, bytes, sizeof out);
  out->insert(out->end(), bytes + sizeof out, bytes + 60);
}

TEST_F(TimedActions, CustomActionCallsWithACopyOfAtMostSixtyBytes) {
  std::vector<uint8_t> seen;
  uint8_t data[61];
  std::vector<uint8_t>* where = &seen;
  std::memcpy(data, &where, sizeof where);
  for (size_t i = sizeof where; i < sizeof data; ++i) data[i] = uint8_t(i);
  EXPECT_EQ(probe->StartCustomAction(AppendBytes, data, 61), 0u);
  ASSERT_NE(probe->StartCustomAction(AppendBytes, data, 60), 0u);
  std::memset(data + sizeof where, 0, sizeof data - sizeof where);  // the copy is kept
  RunOut();
  ASSERT_EQ(seen.size(), 60 - sizeof where);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], uint8_t(i + sizeof where));
}

TEST_F(TimedActions, GroupStepsRunOneAfterTheOther) {
  probe->SetAlpha(0.0);
  probe->MoveTo(100, 100);
  probe->Show();
  probe->BeginGroup();
  probe->StartAlphaPulse(probe, 0.5, 1.0, 30, nullptr);
  probe->NextGroup();
  probe->StartMove(probe, 100, 160, 30, 0, 0, nullptr);
  probe->NextGroup();
  probe->StartShowHide(probe, 0, &done);
  probe->EndGroup();
  RunOut();
  // Alpha 0.5, 1.0, 1.0; then the moves at full alpha; then the hide.
  ASSERT_EQ(probe->samples.size(), 6u);
  EXPECT_EQ(probe->samples[2].alpha, 1.0);
  EXPECT_EQ(probe->samples[2].y, 100.0);
  EXPECT_EQ(probe->samples[3].y, 130.0);
  EXPECT_EQ(probe->samples[4].y, 160.0);
  EXPECT_EQ(probe->samples[4].visible, 1u);
  EXPECT_EQ(probe->samples[5].visible, 0u);
  EXPECT_EQ(DoneCount(), 1u);
}

// Four frames of 100 ms, not drawn (no paint module is loaded).
class ImageActions : public TimedActions {
 protected:
  void SetUp() override {
    TimedActions::SetUp();
    picture.serial = 5;
    picture.width = 100;
    picture.height = 50;
    picture.frames = 4;
    picture.flags = IMAGE_FLAG_DELAYS;
    picture.delays = delays;
    back.serial = 9;
    back.width = 100;
    back.height = 60;
    back.frames = 1;
    image = new ImageProbe;
    const ImageFrameRecord face{5, &picture, 0, 0, 100, 50, 0, 0, {}};
    image->SetImage(&face, true);
    objects->AddObject(image, nullptr);
    image->samples.clear();
  }
  std::vector<int32_t> Frames() const {
    std::vector<int32_t> out;
    for (const Sample& s : image->samples) out.push_back(s.frame);
    return out;
  }
  using TimedActions::Frames;
  static void ShowInView(CImageObject* object, double y) {
    object->Show();
    object->MoveTo(0, y);
    object->Invalidate();
  }

  uint32_t delays[4] = {100, 100, 100, 100};
  ImageRecord picture;
  ImageRecord back;
  ImageProbe* image = nullptr;
};

TEST_F(ImageActions, FrameAnimationModesPlayAndEnd) {
  struct Case {
    const char* name;
    uint32_t mode, value, start, interval;
    int32_t first_frame;
    std::vector<int32_t> frames;  // as invalidated
  };
  const std::vector<Case> cases = {
      // One cycle: the frames change at 100, 200, 300; the run at 420 ms
      // finds frame 0 and ends on the cycle's last frame.
      {"one cycle", 0, 1, 0, 0, 0, {1, 2, 3, 0, 3}},
      {"two frames on from the current", 1, 2, 1, 0, 1, {2, 3}},
      {"for 250 ms, then frame 250 mod 4", 2, 250, 0, 0, 0, {1, 2, 2}},
      {"one frame", 3, 6, 0, 10, 0, {2}},
      {"three steps", 4, 3, 0, 50, 0, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image->SetFrame(c.first_frame);
    image->samples.clear();
    listener->events.clear();
    ASSERT_NE(probe->StartFrameAnimation(image, c.mode, c.value, c.start, c.interval, &done), 0u);
    RunOut();
    EXPECT_EQ(Frames(), c.frames);
    EXPECT_EQ(DoneCount(), 1u);
  }
  EXPECT_EQ(probe->StartFrameAnimation(nullptr, 0, 1, 0, 0, nullptr), 0u);
}

TEST_F(ImageActions, FrameAnimationRunsOnOrStopsWithAStaleImage) {
  ShowInView(image, 0);
  ASSERT_NE(probe->StartFrameAnimation(image, 4, 0, 0, 30, nullptr), 0u);
  ASSERT_NE(probe->StartFrameAnimation(image, 0, 0xFFFFFFFF, 0, 0, nullptr), 0u);
  Frames(300);
  EXPECT_EQ(objects->GetRunningActionCount(), 2u);
  picture.serial = 6;  // the picture was replaced
  // The endless loop sleeps between its frames: it sees the stale picture at
  // its next frame's time at the latest.
  Frames(7);
  EXPECT_EQ(objects->GetRunningActionCount(), 0u);
}

// Endless loops started 30 ms apart start on the beat of their 100 ms frames,
// so they change their frames in the same module frames.
TEST_F(ImageActions, EndlessLoopsOfOneRhythmChangeTheirFramesTogether) {
  auto* second = new ImageProbe;
  const ImageFrameRecord face{5, &picture, 0, 0, 100, 50, 0, 0, {}};
  second->SetImage(&face, true);
  objects->AddObject(second, nullptr);
  ShowInView(image, 0);
  ShowInView(second, 100);  // a picture nobody sees would wait
  Frames(10);  // past the engine's first beat, whose start cannot move back
  ASSERT_NE(probe->StartFrameAnimation(image, 0, 0xFFFFFFFF, 0, 0, nullptr), 0u);
  Frames(2);
  ASSERT_NE(probe->StartFrameAnimation(second, 0, 0xFFFFFFFF, 0, 0, nullptr), 0u);
  // The second loop's first call (its frame 0, whatever the first shows).
  for (int i = 0; i < 5 && objects->GetRunningActionCount() < 2; ++i) Frames(1);
  ASSERT_EQ(objects->GetRunningActionCount(), 2u);
  Frames(10);
  std::vector<int32_t> shown;
  int changes = 0;
  for (int i = 0; i < 40; ++i) {
    const int32_t a = image->GetFrame(), b = second->GetFrame();
    Frames(1);
    const bool a_changed = image->GetFrame() != a, b_changed = second->GetFrame() != b;
    ASSERT_EQ(a_changed, b_changed) << "frame " << i;
    changes += a_changed;
    shown.push_back(image->GetFrame());
  }
  EXPECT_GE(changes, 5);
  // Each frame of the loop was shown.
  for (int32_t f = 0; f < 4; ++f) EXPECT_NE(std::count(shown.begin(), shown.end(), f), 0) << f;
}

TEST_F(ImageActions, FlipSqueezesByTheCosineAndSwapsFacesAtTheEdge) {
  const ImageFrameRecord other{9, &back, 0, 0, 100, 60, 0, 0, {}};
  ASSERT_NE(probe->StartFlip(image, 45, 180, &other, 30, &done), 0u);
  RunOut();
  std::vector<std::pair<double, double>> sizes;
  for (const Sample& s : image->samples)
    sizes.push_back({std::round(s.width * 1000) / 1000, s.height});
  // The face changes on the 90 degree run (its cosine is just below 0).
  EXPECT_EQ(sizes, (std::vector<std::pair<double, double>>{
                       {100, 50}, {70.711, 50}, {100, 60}, {0, 60}, {70.711, 60}, {100, 60}}));
  ImageFrameRecord shown{};
  image->GetImage()->GetFrameRecord(&shown);
  EXPECT_EQ(shown.image, &back);
  EXPECT_EQ(DoneCount(), 1u);

  // Back again by 10: the runs at 0, 10, ..., 180 and the swap at the tenth.
  image->samples.clear();
  const ImageFrameRecord front{5, &picture, 0, 0, 100, 50, 0, 0, {}};
  ASSERT_NE(probe->StartFlip(image, 10, 180, &front, 30, nullptr), 0u);
  RunOut();
  ASSERT_EQ(image->samples.size(), 20u);
  EXPECT_EQ(image->samples[8].height, 60.0);   // 80 degrees, still this face
  EXPECT_EQ(image->samples[9].height, 50.0);   // the other face again
  EXPECT_EQ(probe->StartFlip(nullptr, 10, 180, &other, 30, nullptr), 0u);
}

// An endless animation nobody sees (its object hidden, or wholly under an
// opaque picture) sends nothing to the painter and lets the engine rest; a
// picture that lets any of it through, or the cover going, brings it back.
class UnseenAnimation : public ImageActions {
 protected:
  void SetUp() override {
    ImageActions::SetUp();
    ASSERT_GT(core.LoadModule(painter, 1, 0), 0);
    image->Show();
    image->MoveTo(0, 0);  // bounds (-50, -25) - (50, 25)
    image->Invalidate();
    cover_pixels.assign(size_t(120) * 70 * 4, 255);
    cover.serial = 11;
    cover.width = 120;
    cover.height = 70;
    cover.frames = 1;
    cover.flags = IMAGE_FLAG_ALPHA;
    cover.pixels = cover_pixels.data();
    cover.size = uint32_t(cover_pixels.size());
    board = new CImageObject;
    const ImageFrameRecord face{11, &cover, 0, 0, 120, 70, 0, 0, {}};
    board->SetImage(&face, true);
    objects->AddObject(board, nullptr);  // added later: above the image
    board->Hide();
    board->MoveTo(0, 0);
    board->Invalidate();
    ASSERT_NE(probe->StartFrameAnimation(image, 0, 0xFFFFFFFF, 0, 0, nullptr), 0u);
    Frames(2);
  }
  // Batches that reached the painter over `ms`, ticking every 5 ms.
  size_t BatchesOver(uint32_t ms) {
    painter->batches.clear();
    for (uint32_t t = 0; t < ms; t += 5) {
      platform.clock().advance(5);
      core.Tick();
    }
    return painter->batches.size();
  }

  test::RecordingPaintModule* painter = new test::RecordingPaintModule;
  std::vector<uint8_t> cover_pixels;
  ImageRecord cover;
  CImageObject* board = nullptr;
};

TEST_F(UnseenAnimation, PaintsNothingAndRestsWhileNobodySeesIt) {
  // Seen: a batch at every change of frame (every 100 ms), and the engine
  // is due again by the next change, not before.
  EXPECT_GE(BatchesOver(400), 3u);
  EXPECT_LE(objects->MsUntilWork(), 100u);
  EXPECT_GT(objects->MsUntilWork(), 15u);
  EXPECT_FALSE(objects->IsResting());

  board->Show();
  board->Invalidate();
  EXPECT_EQ(BatchesOver(50), 1u);  // the board itself
  const size_t changes = image->samples.size();
  EXPECT_EQ(BatchesOver(1000), 0u);
  EXPECT_EQ(image->samples.size(), changes);  // not stepped while nobody sees it
  EXPECT_EQ(objects->MsUntilWork(), CEngineModule::kNoWorkDue);
  EXPECT_TRUE(objects->IsResting());

  // One pixel of the board over the image that is not wholly opaque: the
  // image shows through it.
  cover_pixels[(size_t(35) * 120 + 60) * 4 + 3] = 254;
  EXPECT_GE(BatchesOver(400), 3u);
  EXPECT_FALSE(objects->IsResting());
  cover_pixels[(size_t(35) * 120 + 60) * 4 + 3] = 255;
  EXPECT_EQ(BatchesOver(400), 0u);

  // The board moved aside, or faded: the image is seen again.
  for (auto change : {+[](CImageObject* b) { b->MoveTo(200, 0); },
                      +[](CImageObject* b) { b->SetAlpha(0.5); }}) {
    board->MoveTo(0, 0);
    board->SetAlpha(1.0);
    board->Invalidate();
    BatchesOver(50);
    change(board);
    board->Invalidate();
    EXPECT_EQ(BatchesOver(50), 1u);  // the board's own change
    EXPECT_GE(BatchesOver(400), 3u);
  }

  // Hidden itself, with nothing over it.
  board->Hide();
  board->Invalidate();
  image->Hide();
  image->Invalidate();
  BatchesOver(50);
  EXPECT_EQ(BatchesOver(1000), 0u);
  EXPECT_TRUE(objects->IsResting());
  image->Show();
  image->Invalidate();
  EXPECT_FALSE(objects->IsResting());
  EXPECT_GE(BatchesOver(400), 3u);
}

// A picture that was not stepped while hidden is stepped in the frame that
// shows it again, before that frame draws it, even when a handler later in
// the same pass shows it (as the chat's redraw shows its faces): it shows the
// frame of that time, the frame its twin that was seen all along shows.
TEST_F(UnseenAnimation, AHiddenPictureShownAgainShowsTheFrameOfItsTime) {
  auto* twin = new ImageProbe;
  const ImageFrameRecord face{5, &picture, 0, 0, 100, 50, 0, 0, {}};
  twin->SetImage(&face, true);
  objects->AddObject(twin, nullptr);
  ShowInView(twin, 150);
  // Both started past the engine's first beat, on which their starts fall.
  probe->CancelActionsOf(image->GetId());
  BatchesOver(100);
  ASSERT_NE(probe->StartFrameAnimation(image, 0, 0xFFFFFFFF, 0, 0, nullptr), 0u);
  ASSERT_NE(probe->StartFrameAnimation(twin, 0, 0xFFFFFFFF, 0, 0, nullptr), 0u);
  BatchesOver(400);
  ASSERT_EQ(twin->GetFrame(), image->GetFrame());  // of one rhythm

  image->Hide();
  image->Invalidate();
  BatchesOver(230);
  const size_t stepped = image->samples.size();
  ASSERT_NE(twin->GetFrame(), image->GetFrame());  // the hidden one waits
  // Shown by an action after the picture's own in the list.
  static CImageObject* shown;
  shown = image;
  ASSERT_NE(probe->StartCustomAction(
                +[](void*) {
                  shown->Show();
                  shown->Invalidate();
                },
                nullptr, 0),
            0u);
  size_t batches = 0;
  for (int i = 0; i < 10 && !image->IsVisible(); ++i) batches = BatchesOver(5);
  ASSERT_TRUE(image->IsVisible());
  // The frame that showed it drew it, with the frame of its time.
  EXPECT_EQ(batches, 1u);
  EXPECT_EQ(image->GetFrame(), twin->GetFrame());
  EXPECT_GT(image->samples.size(), stepped + 1);  // shown, then stepped
}

// Other timed work keeps its time while a hidden or still animation rests:
// the engine is due again when the next step of a slow action falls due, not
// before.
TEST_F(UnseenAnimation, RestsUntilTheNextStepOfOtherActions) {
  image->Hide();
  image->Invalidate();
  BatchesOver(50);
  EXPECT_EQ(objects->MsUntilWork(), CEngineModule::kNoWorkDue);
  // An endless animation of a single frame, in full view, changes nothing.
  auto* still = new CImageObject;
  const ImageFrameRecord one{9, &back, 0, 0, 100, 60, 0, 0, {}};
  still->SetImage(&one, true);
  objects->AddObject(still, nullptr);
  still->Show();
  still->MoveTo(0, 200);
  still->Invalidate();
  ASSERT_NE(probe->StartFrameAnimation(still, 0, 0xFFFFFFFF, 0, 0, nullptr), 0u);
  BatchesOver(50);
  EXPECT_EQ(objects->MsUntilWork(), CEngineModule::kNoWorkDue);
  EngineEvent tick{listener->GetId(), 4242, 0, 0};
  ASSERT_NE(probe->StartEventAction(1000, 0, &tick), 0u);
  BatchesOver(50);  // its first run
  const uint32_t due = objects->MsUntilWork();
  ASSERT_GT(due, 900u);
  ASSERT_LE(due, 1000u);
  BatchesOver(due - 5);
  EXPECT_LE(objects->MsUntilWork(), 5u);
}

// A frame that differs from the one shown in a few pixels repaints those (a
// pixel wider on every side, for a centre between two pixels), not the whole
// picture; once anything else set its frame or tint since the animation's
// last change, the screen may show another frame, and the next change
// repaints the whole picture.
TEST_F(UnseenAnimation, AChangeOfFrameRepaintsOnlyThePixelsThatDiffer) {
  // Frame f differs from the others in the pixel at column 10 + f of row 20.
  std::vector<uint8_t> pixels(size_t(100) * 50 * 4 * 4, 0x80);
  for (size_t f = 0; f < 4; ++f) pixels[(f * 50 * 100 + 20 * 100 + 10 + f) * 4] = uint8_t(f);
  picture.pixels = pixels.data();
  picture.size = uint32_t(pixels.size());
  // The picture's bounds are (350, 275) - (450, 325) in the window.
  const RECT whole{350, 275, 450, 325}, changing{350 + 9, 275 + 19, 350 + 15, 275 + 22};
  auto inside = [](const RECT& r, const RECT& in) {
    return r.left >= in.left && r.top >= in.top && r.right <= in.right && r.bottom <= in.bottom;
  };
  auto covers_whole = [&](const test::CapturedBatch& b) {
    for (const RECT& r : b.rects)
      if (inside(whole, r)) return true;
    return false;
  };
  BatchesOver(100);  // the first change after the pixels came
  ASSERT_GE(BatchesOver(400), 3u);
  for (const test::CapturedBatch& b : painter->batches)
    for (const RECT& r : b.rects) EXPECT_TRUE(inside(r, changing)) << r.left << "," << r.top;

  for (auto outside : {+[](CImageObject* i) { i->SetFrame(i->GetFrame() + 2); },
                       +[](CImageObject* i) { i->SetTint(0x80FF0000); }}) {
    outside(image);  // with no report of its own
    size_t batches = 0;
    for (int i = 0; i < 30 && batches == 0; ++i) batches = BatchesOver(5);
    ASSERT_EQ(batches, 1u);
    EXPECT_TRUE(covers_whole(painter->batches[0]));
    ASSERT_GE(BatchesOver(400), 3u);
    for (const test::CapturedBatch& b : painter->batches) EXPECT_FALSE(covers_whole(b));
  }
}

TEST_F(TimedActions, ResizeStepsToTheTargetFromTheGivenSize) {
  struct Case {
    const char* name;
    double width, height;
    int32_t from_w, from_h, to_w, to_h, step_w, step_h;
    std::vector<std::pair<double, double>> sizes;
  };
  const std::vector<Case> cases = {
      {"never below the target", 10, 10, 10, 10, 4, 4, 20, 20, {{4, 4}}},
      {"another size gets the start first", 30, 30, 10, 10, 4, 4, 20, 20, {{10, 10}, {4, 4}}},
      {"growing by its own steps", 10, 10, 10, 10, 30, 20, 8, 4,
       {{18, 14}, {26, 18}, {30, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe->Resize(c.width, c.height);
    probe->samples.clear();
    ASSERT_NE(probe->StartResize(probe, c.from_w, c.from_h, c.to_w, c.to_h, c.step_w, c.step_h,
                                 nullptr),
              0u);
    RunOut();
    std::vector<std::pair<double, double>> sizes;
    for (const Sample& s : probe->samples) sizes.push_back({s.width, s.height});
    EXPECT_EQ(sizes, c.sizes);
  }
  EXPECT_EQ(probe->StartResize(nullptr, 1, 1, 2, 2, 1, 1, nullptr), 0u);
}

TEST_F(TimedActions, PlaySoundHandsNameCountAndEndEventToTheMusicModule) {
  const std::string longest(31, 's');
  EXPECT_EQ(probe->StartPlaySound(std::string(32, 's').c_str(), 1, &done), 0u);
  ASSERT_NE(probe->StartPlaySound(longest.c_str(), 2, &done), 0u);
  ASSERT_NE(probe->StartPlaySound("click", 1, nullptr), 0u);
  RunOut();
  EXPECT_EQ(music->played,
            (std::vector<std::string>{longest + " 2 777", "click 1 0"}));
  EXPECT_EQ(DoneCount(), 0u);  // the sound's own event, raised when it ends
}

// On the real paint module: a frame animation whose changes repaint only the
// pixels that differ leaves on the screen what a full redraw draws, for a
// picture standing on half pixels over another that shows through it.
TEST(FrameChangeOnScreen, PartRepaintsLeaveWhatAFullRedrawDraws) {
  test::WidgetTestBed bed(160, 120);
  bed.AddPicture("ground", 160, 120, {0x336699});
  const ImageFrameRecord ground_frame = bed.Picture("ground");
  auto* ground = bed.Add(new CImageObject);
  ground->SetImage(&ground_frame, true);
  ground->Show();
  ground->MoveTo(80, 60);
  ground->Invalidate();
  // Four frames of 41 x 31, half clear; frame f has a spot of 6 x 6 at
  // column 4 + 8f.
  constexpr int kW = 41, kH = 31, kFrames = 4;
  std::vector<uint8_t> pixels(size_t(kW) * kH * kFrames * 4);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = &pixels[((size_t(f) * kH + y) * kW + x) * 4];
        const bool spot = x >= 4 + 8 * f && x < 10 + 8 * f && y >= 10 && y < 16;
        p[0] = spot ? 0x20 : uint8_t(x * 6);
        p[1] = spot ? uint8_t(f * 60) : uint8_t(y * 8);
        p[2] = spot ? 0xFF : 0x40;
        p[3] = spot ? 0xE0 : 0x90;
      }
  uint32_t delays[kFrames] = {100, 100, 100, 100};
  ImageRecord record;
  record.width = kW;
  record.height = kH;
  record.frames = kFrames;
  record.flags = IMAGE_FLAG_ALPHA | IMAGE_FLAG_DELAYS;
  record.pixels = pixels.data();
  record.size = uint32_t(pixels.size());
  record.delays = delays;
  ImageFrameRecord frame = ground_frame;
  frame.serial = record.serial;
  frame.image = &record;
  frame.width = kW;
  frame.height = kH;
  frame.frame = 0;
  auto* image = bed.Add(new ImageProbe);
  image->SetImage(&frame, true);
  image->Show();
  image->MoveTo(60, 50);  // odd size: the left and top edges on half pixels
  image->Invalidate();
  ASSERT_NE(bed.root()->StartFrameAnimation(image, 0, 0xFFFFFFFF, 0, 0, nullptr), 0u);
  bed.RunFor(250);
  image->samples.clear();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    bed.RunFor(130 + 100 * (round % 3));  // one to three changes of frame
    const int32_t shown = image->GetFrame();
    const std::vector<uint32_t> stepped = bed.ScreenRgb();
    bed.objects()->InvalidateAll();
    bed.Tick();
    ASSERT_EQ(image->GetFrame(), shown);
    EXPECT_TRUE(stepped == bed.ScreenRgb());
  }
  EXPECT_TRUE(image->samples.empty());  // no change repainted the whole picture
}

}  // namespace timed_actions_test
