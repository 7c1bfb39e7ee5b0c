// The object store inside a game core driven by a manual clock: ids and
// depth, the draw list, the pointer search, names, input owners, sending and
// posting events, removal and its cascade, and handlers that destroy objects.
#include "engine/core/object_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "platform/input.h"
#include "platform/journal.h"
#include "tests/support/headless_platform.h"

namespace object_module_test {

class ObjectStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(core.LoadModule(module, 1, 0), ORVALIS_RETURN_SUCCESS);
    module->CenterView(800, 600);  // the view spans -400..400 x -300..300
  }

  // Runs ticks until the object module has run one more frame.
  void NextFrame() {
    for (int i = 0; i < 3; ++i) {
      platform.clock().advance(5);
      core.Tick();
    }
  }

  // A visible object that takes input, w x h round (x, y).
  CEngineObject* Place(double x, double y, double w = 10, double h = 10) {
    CEngineObject* o = module->CreateObject(nullptr);
    o->MoveTo(x, y);
    o->SetSize(w, h);
    o->SetInputEnabled(true);
    o->Show();
    o->Invalidate();
    return o;
  }

  test::HeadlessPlatform platform;
  GameCore core;
  CObjectModule* module = new CObjectModule;  // owned by the core
};

// Records what reaches it and can run a step inside its handler.
class Probe : public CEngineObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    seen.push_back(event->id);
    texts.push_back(event->p1 ? reinterpret_cast<const char*>(event->p1) : "");
    uint32_t answer = CEngineObject::OnEvent(event) + 41;
    if (on_event) {
      // The step may destroy this object: run a copy and touch nothing after.
      auto step = on_event;
      step(event);
    }
    return answer;
  }
  std::vector<uint32_t> seen;
  std::vector<std::string> texts;
  std::function<void(EngineEvent*)> on_event;
};

Probe* AddProbe(CObjectModule* module, CEngineObject* parent = nullptr) {
  auto* probe = new Probe;
  module->AddObject(probe, parent);
  return probe;
}

TEST_F(ObjectStore, IdsCountFromOneAndSetTheDefaultDepth) {
  CEngineObject* first = module->CreateObject(nullptr);
  CEngineObject* second = module->CreateObject(nullptr);
  EXPECT_EQ(first->GetId(), 1u);
  EXPECT_EQ(first->GetZ(), -9999.0);
  EXPECT_EQ(second->GetId(), 2u);
  EXPECT_EQ(second->GetZ(), -9998.0);
  EXPECT_TRUE(first->IsAttached());
  EXPECT_EQ(first->GetCore(), &core);
  EXPECT_EQ(module->GetObjectCount(), 2u);
  module->RemoveObject(1);
  EXPECT_EQ(module->CreateObject(nullptr)->GetId(), 3u);  // never given twice
  EXPECT_EQ(module->FindById(1), nullptr);
  EXPECT_EQ(module->FindById(2), second);
}

// Ids a multiple of 4096 apart share a slot of the store's lookup cache:
// each is still found as itself, a removed one is not found, and a change
// of the one left still reaches its record.
TEST_F(ObjectStore, IdsThatShareACacheSlotAreFoundApart) {
  CEngineObject* low = Place(0, 0);
  ASSERT_EQ(low->GetId(), 1u);
  while (module->CreateObject(nullptr)->GetId() < 4096u) {
  }
  CEngineObject* high = Place(50, 50);
  ASSERT_EQ(high->GetId(), 4097u);
  EXPECT_EQ(module->FindById(1), low);
  EXPECT_EQ(module->FindById(4097), high);
  EXPECT_EQ(module->FindById(1), low);
  module->RemoveObject(4097);
  EXPECT_EQ(module->FindById(4097), nullptr);
  EXPECT_EQ(module->FindById(1), low);
  EXPECT_EQ(module->ObjectAt(400, 300), low);
  low->Hide();
  low->Invalidate();
  EXPECT_EQ(module->ObjectAt(400, 300), nullptr);  // left the draw list
  module->RemoveObject(1);
  EXPECT_EQ(module->FindById(1), nullptr);
  EXPECT_EQ(module->FindById(4097), nullptr);
}

// A new entry goes before the first entry whose live key is greater, counted
// from the front, even where an unreported change broke the order.
TEST_F(ObjectStore, DrawListInsertionWalksFromTheFront) {
  std::vector<CEngineObject*> row;
  for (double z : {1.0, 2.0, 3.0, 4.0, 5.0}) {
    row.push_back(Place(0, 0));
    row.back()->SetZ(z);
    row.back()->Invalidate();
  }
  row[1]->SetZ(10);  // not reported
  CEngineObject* late = module->CreateObject(nullptr);
  late->MoveTo(0, 0);
  late->SetSize(10, 10);
  late->SetZ(6);
  late->Show();
  late->Invalidate();
  std::vector<int32_t> order;
  for (CEngineObject* o : {row[0], late, row[1], row[2], row[3], row[4]})
    order.push_back(module->GetDrawIndex(o->GetId()));
  EXPECT_EQ(order, (std::vector<int32_t>{-1, 0, 1, 2, 3, 4}));
}

TEST_F(ObjectStore, DrawListIsOrderedByLayerDepthAndId) {
  CEngineObject* a = Place(0, 0);  // id 1
  CEngineObject* b = Place(0, 0);  // id 2
  CEngineObject* c = Place(0, 0);  // id 3
  CEngineObject* hidden = module->CreateObject(nullptr);  // id 4, never shown
  hidden->MoveTo(0, 0);
  hidden->SetSize(10, 10);
  hidden->Invalidate();
  CEngineObject* outside = Place(5000, 0);  // id 5, beyond the view
  EXPECT_EQ(module->GetDrawIndex(4), 2);  // not in the list: n - 1
  EXPECT_EQ(module->GetDrawIndex(5), 2);

  // Equal depth: by id; then a change of layer or depth re-sorts on report.
  b->SetZ(5);
  b->Invalidate();
  a->SetZ(5);
  a->Invalidate();
  EXPECT_EQ(module->GetDrawIndex(3), -1);  // c (z -9997) first
  EXPECT_EQ(module->GetDrawIndex(1), 0);
  EXPECT_EQ(module->GetDrawIndex(2), 1);
  c->SetLayer(2);
  c->Invalidate();
  a->SetZ(6);
  a->Invalidate();
  EXPECT_EQ(module->GetDrawIndex(2), -1);
  EXPECT_EQ(module->GetDrawIndex(1), 0);
  EXPECT_EQ(module->GetDrawIndex(3), 1);
  EXPECT_EQ(module->IsDepthOrderValid(), 1u);

  // An unreported change leaves the list as it was, which the check sees.
  a->SetZ(-50000);
  EXPECT_EQ(module->IsDepthOrderValid(), 0u);
  a->Invalidate();
  EXPECT_EQ(module->IsDepthOrderValid(), 1u);

  // Hiding takes an object out; moving the view brings the far one in.
  b->Hide();
  b->Invalidate();
  EXPECT_EQ(module->GetDrawIndex(2), 1);
  module->MoveView(5000, 0);
  EXPECT_EQ(module->GetDrawIndex(5), -1);
  (void)outside;
}

TEST_F(ObjectStore, ObjectAtAnswersTheTopCandidateAndTheOlderOfEquals) {
  CEngineObject* older = Place(0, 0);
  CEngineObject* newer = Place(0, 0);
  // Window coordinates: (400, 300) is the scene's (0, 0).
  EXPECT_EQ(module->ObjectAt(400, 300), newer);  // higher default z
  newer->SetZ(older->GetZ());
  newer->Invalidate();
  EXPECT_EQ(module->ObjectAt(400, 300), older);
  EXPECT_EQ(module->ObjectAt(390, 300), nullptr);

  CEngineObject* top = Place(0, 0);
  top->AddFlags(OBJECT_FLAG_NO_POINTER_SEARCH);
  EXPECT_EQ(module->ObjectAt(400, 300), older);
  CEngineObject* deaf = Place(0, 0);
  deaf->SetInputEnabled(false);
  EXPECT_EQ(module->ObjectAt(400, 300), older);

  CEngineObject* above = Place(0, 0);
  above->SetLayer(3);
  above->SetZ(-5e6);
  above->Invalidate();
  EXPECT_EQ(module->ObjectAt(400, 300), above);  // a higher layer wins at any z

  // On layer 0 an object must lie above the hit floor.
  module->RemoveObject(above->GetId());
  module->SetHitFloor(0.0);
  EXPECT_EQ(module->ObjectAt(400, 300), nullptr);
  older->SetZ(1.0);
  older->Invalidate();
  EXPECT_EQ(module->ObjectAt(400, 300), older);
}

TEST_F(ObjectStore, NamesAndInputOwnersAreFound) {
  CEngineObject* first = module->CreateObject(nullptr);
  CEngineObject* second = module->CreateObject(nullptr);
  module->CreateObject(nullptr);  // unnamed ones are passed over
  second->SetName("panel");
  first->SetName("panel");
  EXPECT_EQ(module->FindByName("panel"), first);
  EXPECT_EQ(module->FindByName("Panel"), nullptr);
  EXPECT_EQ(module->FindByName(nullptr), nullptr);
  // Renamed: found by the new name only; removed: found no more.
  first->SetName("board");
  first->SetName("board");
  EXPECT_EQ(module->FindByName("panel"), second);
  EXPECT_EQ(module->FindByName("board"), first);
  module->RemoveObject(first->GetId());
  EXPECT_EQ(module->FindByName("board"), nullptr);
  // Named before it joined the store.
  auto* early = new CEngineObject;
  early->SetName("board");
  module->AddObject(early, nullptr);
  EXPECT_EQ(module->FindByName("board"), early);
  module->RemoveObject(second->GetId());
  EXPECT_EQ(module->FindByName("panel"), nullptr);

  CEngineObject* owner = module->CreateObject(nullptr);
  CEngineObject* mid = module->CreateObject(nullptr);
  CEngineObject* leaf = module->CreateObject(nullptr);
  owner->AddChild(mid, 0);
  mid->AddChild(leaf, 0);
  EXPECT_EQ(module->FindInputOwner(leaf->GetId()), 0u);
  owner->SetInputOwner(true);
  EXPECT_EQ(module->FindInputOwner(leaf->GetId()), owner->GetId());
  mid->SetInputOwner(true);
  EXPECT_EQ(module->FindInputOwner(leaf->GetId()), mid->GetId());
  EXPECT_EQ(module->FindInputOwner(999), 0u);
}

TEST_F(ObjectStore, CreatorsPassTheirOwnerOn) {
  CEngineObject* root = module->CreateObject(nullptr);
  root->SetOwner(root);
  CEngineObject* child = module->CreateObject(root);
  EXPECT_EQ(child->GetOwner(), root);
  CEngineObject* loose = module->CreateObject(nullptr);
  EXPECT_EQ(module->CreateObject(loose)->GetOwner(), nullptr);
  EXPECT_FALSE(root->HasChild(child->GetId()));  // registration does not link
}

TEST_F(ObjectStore, SentEventsArriveAtOncePostedOnesAtTheNextFrame) {
  Probe* target = AddProbe(module);
  CEngineObject* sender = module->CreateObject(nullptr);
  EngineEvent e{target->GetId(), 80000001, 0, 0};
  EXPECT_EQ(sender->SendEvent(&e), 42u);  // the target's own answer
  EXPECT_EQ(target->seen, (std::vector<uint32_t>{80000001}));

  EngineEvent zero{target->GetId(), 0, 0, 0};
  EXPECT_EQ(sender->SendEvent(&zero), 0u);
  EngineEvent nobody{0, 80000002, 0, 0};
  EXPECT_EQ(sender->SendEvent(&nobody), 0u);

  e.id = 80000002;
  sender->PostEvent(&e);
  e.id = 80000003;
  sender->PostEvent(&e);  // the copy was taken: changing e does not matter
  e.id = 1;
  EXPECT_EQ(target->seen.size(), 1u);
  NextFrame();
  EXPECT_EQ(target->seen, (std::vector<uint32_t>{80000001, 80000002, 80000003}));
  EXPECT_EQ(module->GetEventPool()->GetFreeBytes(), module->GetEventPool()->GetTotalBytes());
}

TEST_F(ObjectStore, EventsForObjectsRemovedMeanwhileAreDropped) {
  Probe* target = AddProbe(module);
  CEngineObject* sender = module->CreateObject(nullptr);
  EngineEvent e{target->GetId(), 80000001, 0, 0};
  sender->PostEvent(&e);
  EngineEvent text{target->GetId(), ORVALIS_EVENT_TEXT, NewEventText("lost"), 0};
  sender->PostEvent(&text);  // its block is freed with the event (the leak check sees it)
  module->RemoveObject(target->GetId());
  NextFrame();
  EXPECT_EQ(module->GetEventPool()->GetFreeBytes(), module->GetEventPool()->GetTotalBytes());
}

TEST_F(ObjectStore, HeapEventsAreFreedByTheirDeleter) {
  Probe* target = AddProbe(module);
  static int deleted = 0;
  auto* heap = new EngineEvent{target->GetId(), 80000005, 0, 0};
  EngineEventDeleter deleter = [](uintptr_t, EngineEvent* e, uintptr_t) {
    ++deleted;
    delete e;
  };
  module->OnMessage(ORVALIS_MSG_DELIVER_AND_FREE_EVENT, reinterpret_cast<uintptr_t>(heap),
                    reinterpret_cast<uintptr_t>(deleter));
  module->OnMessage(ORVALIS_MSG_DELIVER_AND_FREE_EVENT,
                    reinterpret_cast<uintptr_t>(new EngineEvent{target->GetId(), 80000006, 0, 0}),
                    0);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(target->seen, (std::vector<uint32_t>{80000005, 80000006}));
}

TEST_F(ObjectStore, RemovalDestroysOwnedChildrenOnly) {
  CEngineObject* parent = module->CreateObject(nullptr);
  CEngineObject* owned = module->CreateObject(nullptr);
  CEngineObject* kept = module->CreateObject(nullptr);
  CEngineObject* grandchild = module->CreateObject(nullptr);
  parent->AddChild(owned, LINK_OWNED | LINK_MOVE);
  parent->AddChild(kept, LINK_MOVE);
  owned->AddChild(grandchild, LINK_OWNED);
  CEngineObject* outer = module->CreateObject(nullptr);
  outer->AddChild(parent, LINK_MOVE);

  module->RemoveObject(parent->GetId());
  EXPECT_EQ(module->FindById(1), nullptr);
  EXPECT_EQ(module->FindById(2), nullptr);
  EXPECT_EQ(module->FindById(4), nullptr);
  EXPECT_EQ(module->FindById(3), kept);
  EXPECT_EQ(kept->GetParent(), nullptr);
  EXPECT_FALSE(outer->HasChild(1));
  outer->MoveBy(1, 1);

  // The removal message takes the object and its id; an id that names
  // another object (or none) removes nothing.
  const auto kept_pointer = reinterpret_cast<uintptr_t>(kept);
  module->OnMessage(ORVALIS_MSG_REMOVE_OBJECT, kept_pointer, kept->GetId() + 1);
  module->OnMessage(ORVALIS_MSG_REMOVE_OBJECT, kept_pointer, 0);
  module->OnMessage(ORVALIS_MSG_REMOVE_OBJECT, 0, kept->GetId());
  EXPECT_EQ(module->GetObjectCount(), 2u);
  module->OnMessage(ORVALIS_MSG_REMOVE_OBJECT, kept_pointer, kept->GetId());
  EXPECT_EQ(module->GetObjectCount(), 1u);
}

TEST_F(ObjectStore, ARemovalPostedForAnObjectThatHasGoneIsIgnored) {
  CEngineObject* owner = module->CreateObject(nullptr);
  CEngineObject* owned = module->CreateObject(nullptr);
  CEngineObject* other = module->CreateObject(nullptr);
  owner->AddChild(owned, LINK_OWNED);
  // A deferred removal of the child; then its owner goes at once, and the
  // child with it, before the removal is handled.
  core.PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_REMOVE_OBJECT,
                         reinterpret_cast<uintptr_t>(owned), owned->GetId());
  module->RemoveObject(owner->GetId());
  ASSERT_EQ(module->GetObjectCount(), 1u);
  NextFrame();
  EXPECT_EQ(module->GetObjectCount(), 1u);
  EXPECT_EQ(module->FindById(other->GetId()), other);
}

TEST_F(ObjectStore, AnObjectMayDestroyItselfInsideItsHandler) {
  Probe* parent = AddProbe(module);
  Probe* a = AddProbe(module);
  Probe* b = AddProbe(module);
  Probe* c = AddProbe(module);
  for (Probe* p : {a, b, c}) parent->AddChild(p, LINK_BROADCAST | LINK_OWNED);
  uint32_t b_id = b->GetId(), parent_id = parent->GetId();
  CObjectModule* m = module;
  b->on_event = [m, b_id](EngineEvent*) { m->RemoveObject(b_id); };
  EngineEvent e{0, 80000010, 0, 0};
  parent->BroadcastEvent(&e);
  EXPECT_EQ(module->FindById(b_id), nullptr);
  EXPECT_EQ(a->seen.size(), 1u);
  EXPECT_EQ(c->seen.size(), 1u);

  // A child that removes the parent during a broadcast ends the walk.
  a->on_event = [m, parent_id](EngineEvent*) { m->RemoveObject(parent_id); };
  parent->BroadcastEvent(&e);
  EXPECT_EQ(module->GetObjectCount(), 0u);

  // A posted event whose handler removes its own target.
  Probe* self = AddProbe(module);
  uint32_t self_id = self->GetId();
  self->on_event = [m, self_id](EngineEvent*) { m->RemoveObject(self_id); };
  EngineEvent post{self_id, 80000011, 0, 0};
  module->PostEvent(&post);
  module->PostEvent(&post);
  NextFrame();
  EXPECT_EQ(module->FindById(self_id), nullptr);
}

// A walk over the linked children calls those that were linked when it
// began, each only while it is still there and linked, and ends when the
// parent goes; a handler may change the tree or destroy objects meanwhile.
TEST_F(ObjectStore, AWalkOverLinkedChildrenFollowsWhatItsCallsChange) {
  struct Walk {
    CObjectModule* module;
    Probe* parent;
    Probe* child[3];
    uint32_t parent_id;
    uint32_t Id(int i) const { return child[i]->GetId(); }
  };
  constexpr uint32_t kB = LINK_BROADCAST, kM = LINK_MOVE;
  auto remove_parent = [](Walk& w) { w.module->RemoveObject(w.parent->GetId()); };
  struct Case {
    const char* name;
    uint32_t links[3];
    int actor;  // the child whose handler acts
    std::function<void(Walk&)> act;
    std::string called;  // the children called, in order
  } cases[] = {
      {"nothing changed", {kB, kB, kB}, 0, [](Walk&) {}, "abc"},
      {"a later child removed: not called", {kB, kB, kB}, 0,
       [](Walk& w) { w.module->RemoveObject(w.Id(1)); }, "ac"},
      {"a later child's link dropped: not called", {kB, kB, kB}, 0,
       [](Walk& w) { w.parent->SetChildLink(w.Id(1), LINK_MOVE); }, "ac"},
      {"a later child unlinked: not called", {kB, kB, kB}, 0,
       [](Walk& w) { w.parent->RemoveChild(w.Id(2)); }, "ab"},
      {"a child added meanwhile: not called in this walk", {kB, kB, kB}, 0,
       [](Walk& w) { w.parent->AddChild(AddProbe(w.module), LINK_BROADCAST); }, "abc"},
      {"the parent removed by the first: the walk ends", {kB, kB, kB}, 0, remove_parent, "a"},
      {"the parent removed by the last", {kB, kB, kB}, 2, remove_parent, "abc"},
      {"the one linked child removes the parent", {kM, kB, kM}, 1, remove_parent, "b"},
      {"the one linked child removes itself", {kM, kB, kM}, 1,
       [](Walk& w) { w.module->RemoveObject(w.Id(1)); }, "b"},
      {"two linked of three, the first removes the other", {kB, kM, kB}, 0,
       [](Walk& w) { w.module->RemoveObject(w.Id(2)); }, "a"},
  };
  for (const Case& c : cases) {
    std::string called;
    Walk w{module, AddProbe(module), {}, 0};
    w.parent_id = w.parent->GetId();
    for (int i = 0; i < 3; ++i) {
      w.child[i] = AddProbe(module);
      w.parent->AddChild(w.child[i], c.links[i]);
      const char name = char('a' + i);
      const bool acts = i == c.actor;
      w.child[i]->on_event = [&called, &w, &c, name, acts](EngineEvent*) {
        called += name;
        if (acts) c.act(w);
      };
    }
    EngineEvent e{0, 80000012, 0, 0};
    w.parent->BroadcastEvent(&e);
    EXPECT_EQ(called, c.called) << c.name;
    // Whatever the case left goes (ids run on from the parent's).
    for (uint32_t id = w.parent_id; id < w.parent_id + 5; ++id) module->RemoveObject(id);
    ASSERT_EQ(module->GetObjectCount(), 0u) << c.name;
  }
}

TEST_F(ObjectStore, ATextBroadcastToThreeChildrenIsFreedOnce) {
  Probe* parent = AddProbe(module);
  std::vector<Probe*> children;
  for (int i = 0; i < 3; ++i) {
    children.push_back(AddProbe(module));
    parent->AddChild(children.back(), LINK_BROADCAST);
  }
  EngineEvent e{parent->GetId(), ORVALIS_EVENT_TEXT, NewEventText("hello"), 0};
  parent->BroadcastEvent(&e);
  EXPECT_EQ(e.p1, 0u);
  EXPECT_EQ(children[0]->texts[0], "hello");
  EXPECT_EQ(children[1]->texts[0], "");
  EXPECT_EQ(children[2]->texts[0], "");
}

TEST_F(ObjectStore, BringToFrontGoesAboveTheTopOfItsLayer) {
  CEngineObject* a = module->CreateObject(nullptr);
  CEngineObject* b = module->CreateObject(nullptr);
  EXPECT_EQ(module->GetTopZ(0), 0.0);  // default depths are all below 0
  a->BringToFront();
  EXPECT_EQ(a->GetZ(), 1.0);
  b->BringToFront();
  EXPECT_EQ(b->GetZ(), 2.0);
  b->SetLayer(4);
  EXPECT_EQ(module->GetTopZ(0), 1.0);
}

TEST_F(ObjectStore, ImagesTakeTheirPicturesSize) {
  ImageRecord image;
  image.width = 30;
  image.height = 20;
  image.frames = 1;
  ImageFrameRecord frame;
  frame.image = &image;
  frame.width = 30;
  frame.height = 20;
  CImageObject* picture = module->CreateImage(&frame, nullptr);
  EXPECT_EQ(picture->GetId(), 1u);
  EXPECT_EQ(picture->GetWidth(), 30);
  EXPECT_EQ(picture->GetHeight(), 20);
  EXPECT_EQ(picture->GetImage()->GetImageRecord(), &image);
}

TEST_F(ObjectStore, TheCursorStaysConfinedWhileTheLeftButtonIsHeld) {
  plat::clip_cursor(nullptr);
  CEngineObject* o = Place(0, 0);
  o->SetClipRect(RECT{10, 20, 110, 220});
  o->AddFlags(OBJECT_FLAG_CONFINE_CURSOR);
  EngineEvent down{o->GetId(), ORVALIS_EVENT_LBUTTON_DOWN, 0, 0};
  EngineEvent up{o->GetId(), ORVALIS_EVENT_LBUTTON_UP, 0, 0};
  o->OnEvent(&down);
  ASSERT_TRUE(plat::cursor_clip().has_value());
  EXPECT_EQ(*plat::cursor_clip(), (plat::Rect{10, 20, 110, 220}));
  auto journal = plat::Journal::entries(plat::JournalKind::cursor);
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().text, "clip");
  EXPECT_EQ(journal.back().values, (std::vector<int64_t>{10, 20, 110, 220}));
  o->OnEvent(&up);
  EXPECT_FALSE(plat::cursor_clip().has_value());

  // A confinement in force before the press comes back after it.
  plat::Rect before{0, 0, 640, 480};
  plat::clip_cursor(&before);
  o->OnEvent(&down);
  o->OnEvent(&up);
  EXPECT_EQ(plat::cursor_clip(), before);
  plat::clip_cursor(nullptr);

  // Released when the object goes, and when the window loses the focus.
  o->OnEvent(&down);
  module->RemoveObject(o->GetId());
  EXPECT_FALSE(plat::cursor_clip().has_value());
  CEngineObject* other = Place(0, 0);
  other->SetClipRect(RECT{0, 0, 5, 5});
  other->AddFlags(OBJECT_FLAG_CONFINE_CURSOR);
  EngineEvent other_down{other->GetId(), ORVALIS_EVENT_LBUTTON_DOWN, 0, 0};
  other->OnEvent(&other_down);
  EXPECT_TRUE(plat::cursor_clip().has_value());
  plat::on_focus_lost();
  EXPECT_FALSE(plat::cursor_clip().has_value());

  // Without flag 0x8000 nothing is confined.
  platform.take_journal();
  CEngineObject* plain = Place(0, 0);
  plain->SetClipRect(RECT{0, 0, 5, 5});
  EngineEvent plain_down{plain->GetId(), ORVALIS_EVENT_LBUTTON_DOWN, 0, 0};
  plain->OnEvent(&plain_down);
  EXPECT_FALSE(plat::cursor_clip().has_value());
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::cursor).empty());
}

TEST(ObjectModuleLifecycle, UninitRemovesEveryObjectThenThePools) {
  test::HeadlessPlatform platform;
  GameCore core;
  auto* module = new CObjectModule;
  ASSERT_EQ(core.LoadModule(module, 1, 0), ORVALIS_RETURN_SUCCESS);
  EXPECT_EQ(module->GetID(), 1002u);
  EXPECT_STREQ(module->GetName(), "ObjectModule");
  EXPECT_EQ(module->GetQueueLimit(), 0x100000u);
  static int destroyed = 0;
  struct Counted : CEngineObject {
    ~Counted() override { ++destroyed; }
  };
  auto* parent = new Counted;
  module->AddObject(parent, nullptr);
  for (int i = 0; i < 3; ++i) {
    auto* child = new Counted;
    module->AddObject(child, parent);
    parent->AddChild(child, LINK_OWNED);
  }
  // A destructor that posts an event while the store empties itself.
  struct Poster : CEngineObject {
    ~Poster() override {
      EngineEvent e{1, 80000001, 0, 0};
      PostEvent(&e);
    }
  };
  module->AddObject(new Poster, nullptr);
  EXPECT_EQ(core.UnloadModule(1002), ORVALIS_RETURN_SUCCESS);
  EXPECT_EQ(destroyed, 4);
}

}  // namespace object_module_test
