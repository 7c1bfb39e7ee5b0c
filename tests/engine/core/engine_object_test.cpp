// The engine object on its own: propagation along link flags, clamps, bounds,
// hit tests, listeners and the root event handling.  Objects here are not
// registered; they get distinct ids through Init without a core.
#include "engine/core/engine_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image_object.h"

namespace engine_object_test {

// The caller owns the object, and AddChild takes a plain pointer without taking ownership. Ids
// must differ within a test because HasChild, GetChildLink and RemoveChild look children up by id.
std::unique_ptr<CEngineObject> MakeObject(uint32_t id) {
  auto object = std::make_unique<CEngineObject>();
  object->Init(nullptr, id);
  return object;
}

ObjectInfo InfoOf(CEngineObject& o) {
  ObjectInfo info;
  o.GetInfo(&info);
  return info;
}

// Compares exactly, without a tolerance, because it is used to show that a change on the parent
// left the child untouched.
bool SameInfo(const ObjectInfo& a, const ObjectInfo& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle && a.alpha == b.alpha &&
         a.width == b.width && a.height == b.height && a.flags == b.flags &&
         a.layer == b.layer && a.visible == b.visible && a.clip == b.clip;
}

// One row of the table: a change made to the parent, the link bit that should carry it, and the
// check that the child took it over. The checks rely on the parent standing at (10, 10) with a
// size of 20 x 20.
struct PropagationCase {
  std::string name;
  uint32_t bit;
  std::function<void(CEngineObject&)> prepare_child;
  std::function<void(CEngineObject&)> act_on_parent;
  std::function<bool(CEngineObject&)> child_followed;
  uint32_t same_effect = 0;  // further bits that would make the child follow too
};

// Runs each row twice. With just the row's own bit the child must follow, which shows that the bit
// is enough. With the other following bits set and this one left out, the child must stay as it
// was, which shows that no other link carries the change.
TEST(EngineObjectPropagation, ChildFollowsExactlyTheChangesItsLinkNames) {
  const std::vector<PropagationCase> cases = {
      {"move", LINK_MOVE, [](CEngineObject& c) { c.MoveTo(0, 0); },
       [](CEngineObject& p) { p.MoveBy(5, -7); },
       [](CEngineObject& c) { return c.GetX() == 5 && c.GetY() == -7; }},
      {"move to", LINK_MOVE, [](CEngineObject& c) { c.MoveTo(0, 0); },
       [](CEngineObject& p) { p.MoveTo(p.GetX() + 3, p.GetY()); },
       [](CEngineObject& c) { return c.GetX() == 3; }},
      {"turn", LINK_ROTATE, [](CEngineObject& c) { c.MoveTo(11, 10); },
       [](CEngineObject& p) { p.RotateBy(90); },
       [](CEngineObject& c) {
         // The child starts one unit right of the parent, at (11, 10). A quarter turn
         // counter-clockwise on screen, where y grows downwards, puts it one unit above, at (10,
         // 9). It also takes over the 90 degrees itself. The position comes from trigonometry and
         // needs a tolerance.
         return c.GetAngle() == 90 && std::abs(c.GetX() - 10) < 1e-4 &&
                std::abs(c.GetY() - 9) < 1e-4;
       }},
      {"scale", LINK_SCALE, [](CEngineObject& c) { c.SetSize(4, 6); },
       [](CEngineObject& p) { p.ScaleBy(2, 0.5); },
       [](CEngineObject& c) { return c.GetWidth() == 8 && c.GetHeight() == 3; }},
      {"resize scales", LINK_SCALE, [](CEngineObject& c) { c.SetSize(4, 6); },
       [](CEngineObject& p) { p.Resize(40, 10); },  // parent is 20 x 20
       [](CEngineObject& c) { return c.GetWidth() == 8 && c.GetHeight() == 3; }},
      {"size", LINK_SIZE, [](CEngineObject& c) { c.SetSize(1, 1); },
       [](CEngineObject& p) { p.SetSize(30, 40); },
       [](CEngineObject& c) { return c.GetWidth() == 30 && c.GetHeight() == 40; }},
      {"alpha", LINK_ALPHA, [](CEngineObject&) {}, [](CEngineObject& p) { p.SetAlpha(0.25); },
       [](CEngineObject& c) { return c.GetAlpha() == 0.25; }},
      {"depth", LINK_DEPTH, [](CEngineObject& c) { c.SetZ(1); },
       [](CEngineObject& p) { p.AddZ(2); }, [](CEngineObject& c) { return c.GetZ() == 3; }},
      {"input", LINK_INPUT, [](CEngineObject&) {},
       [](CEngineObject& p) { p.SetInputEnabled(true); },
       [](CEngineObject& c) { return c.IsInputEnabled(); }},
      {"clip", LINK_CLIP, [](CEngineObject&) {},
       [](CEngineObject& p) { p.SetClipRect(RECT{1, 2, 3, 4}); },
       [](CEngineObject& c) {
         RECT r;
         // The flag is tested first, so the returned pointer is not dereferenced for an object
         // without a clip rectangle.
         return (c.GetFlags() & OBJECT_FLAG_CLIP) && *c.GetClipRect(&r) == RECT{1, 2, 3, 4};
       }},
      {"show", LINK_SHOW, [](CEngineObject&) {}, [](CEngineObject& p) { p.Show(); },
       [](CEngineObject& c) { return c.IsVisible() == 1; }, LINK_SHOW | LINK_HIDE_RESTORE},
      {"hide", LINK_HIDE, [](CEngineObject& c) { c.Show(); }, [](CEngineObject& p) { p.Hide(); },
       [](CEngineObject& c) { return c.IsVisible() == 0; }, LINK_HIDE | LINK_HIDE_RESTORE},
      {"hide with restore link", LINK_HIDE_RESTORE, [](CEngineObject& c) { c.Show(); },
       [](CEngineObject& p) { p.Hide(); }, [](CEngineObject& c) { return c.IsVisible() == 0; },
       LINK_HIDE | LINK_HIDE_RESTORE},
  };
  // Every link bit that makes a child follow a change (owned and the
  // hidden-by-parent state do not).
  constexpr uint32_t kAllLinks = 0x1FD0FA;
  for (const auto& c : cases) {
    for (bool linked : {true, false}) {
      SCOPED_TRACE(c.name + (linked ? " linked" : " not linked"));
      auto parent = MakeObject(1);
      auto child = MakeObject(2);
      // The parent is placed and sized before the child is linked; otherwise these calls would
      // already move or resize the child.
      parent->MoveTo(10, 10);
      parent->SetSize(20, 20);
      c.prepare_child(*child);
      // Taken before AddChild, so in the unlinked run the linking itself must not alter the child
      // either.
      ObjectInfo before = InfoOf(*child);
      // For "show" the unlinked run drops LINK_SHOW and also LINK_HIDE_RESTORE, because a parent's
      // Show may bring a child back through that link too.
      parent->AddChild(child.get(), linked ? c.bit : (kAllLinks & ~c.bit & ~c.same_effect));
      c.act_on_parent(*parent);
      if (linked) {
        EXPECT_TRUE(c.child_followed(*child));
      } else {
        EXPECT_TRUE(SameInfo(before, InfoOf(*child)));
      }
    }
  }
}

TEST(EngineObjectPropagation, ChangesRecurseAlongEachChildsOwnLinks) {
  auto root = MakeObject(1), mid = MakeObject(2), leaf = MakeObject(3), other = MakeObject(4);
  root->AddChild(mid.get(), LINK_MOVE);
  mid->AddChild(leaf.get(), LINK_MOVE);
  mid->AddChild(other.get(), LINK_ALPHA);
  // Positions are set from the root downwards. The links already exist, so a parent's move drags
  // its linked children, and the later calls put those back to zero.
  root->MoveTo(0, 0);
  mid->MoveTo(0, 0);
  leaf->MoveTo(0, 0);
  other->MoveTo(0, 0);
  root->MoveBy(4, 2);
  EXPECT_EQ(leaf->GetX(), 4);
  EXPECT_EQ(leaf->GetY(), 2);
  // Its parent did move, but the link between them carries alpha and not movement.
  EXPECT_EQ(other->GetX(), 0);
}

TEST(EngineObjectPropagation, HideRestoreBringsBackOnlyChildrenItHid) {
  auto parent = MakeObject(1), was_shown = MakeObject(2), was_hidden = MakeObject(3);
  parent->AddChild(was_shown.get(), LINK_HIDE_RESTORE);
  parent->AddChild(was_hidden.get(), LINK_HIDE_RESTORE);
  parent->Show();
  was_shown->Show();
  // Hiding marks the link of a child that was visible at that moment. The child that was already
  // hidden gets no mark, and that is how the next Show tells the two apart.
  parent->Hide();
  EXPECT_EQ(parent->GetChildLink(2), LINK_HIDE_RESTORE | LINK_HIDDEN_BY_PARENT);
  EXPECT_EQ(parent->GetChildLink(3), LINK_HIDE_RESTORE);
  parent->Show();
  EXPECT_EQ(was_shown->IsVisible(), 1u);
  EXPECT_EQ(was_hidden->IsVisible(), 0u);
  // The mark is used up by Show, so a later Hide decides afresh which children to bring back.
  EXPECT_EQ(parent->GetChildLink(2), LINK_HIDE_RESTORE);
}

TEST(EngineObjectPropagation, ResizeOfAnEmptyParentResizesScaledChildren) {
  auto parent = MakeObject(1), child = MakeObject(2);
  child->SetSize(3, 3);
  parent->AddChild(child.get(), LINK_SCALE);
  // A parent of size zero gives no ratio to scale by, so the child takes the new size itself. The
  // negative width is first raised to 0, which turns the 3 x 3 child into 0 x 10.
  parent->Resize(-3.0, 10.0);
  EXPECT_EQ(parent->GetWidth(), 0);
  EXPECT_EQ(parent->GetHeight(), 10);
  EXPECT_EQ(child->GetWidth(), 0);
  EXPECT_EQ(child->GetHeight(), 10);
}

TEST(EngineObjectPropagation, RotateAboutTurnsCounterClockwiseOnScreen) {
  auto o = MakeObject(1);
  o->MoveTo(101, 50);
  // The offset from the pivot is (1, 0) and becomes (0, -1). The object's own angle grows by the
  // same 90 degrees.
  o->RotateAbout(100, 50, 90.0);
  EXPECT_NEAR(o->GetX(), 100, 1e-4);
  EXPECT_NEAR(o->GetY(), 49, 1e-4);  // one unit above on screen
  EXPECT_EQ(o->GetAngle(), 90);
}

TEST(EngineObjectClamps, DepthAndLayerCeilings) {
  auto parent = MakeObject(1), child = MakeObject(2);
  child->SetZ(-1500000.0);
  parent->AddChild(child.get(), LINK_DEPTH);
  // The parent stops at its ceiling, but the child receives the requested step of 2000000:
  // -1500000 + 2000000 = 500000. Passing on the clamped step would have given -500011.
  parent->SetZ(2000000.0);
  EXPECT_EQ(parent->GetZ(), 999989.0);
  EXPECT_EQ(child->GetZ(), 500000.0);  // the full difference, then its own clamp

  parent->SetLayer(5000000);
  EXPECT_EQ(parent->GetLayer(), 1000000u);
  parent->SetLayer(7);
  EXPECT_EQ(parent->GetLayer(), 7u);
}

TEST(EngineObjectClamps, TopmostCoversTheSubtreeAndLaterChildren) {
  auto root = MakeObject(1), child = MakeObject(2), grandchild = MakeObject(3),
       late = MakeObject(4);
  // The links are 0 on purpose: topmost spreads through the tree without needing a link bit.
  root->AddChild(child.get(), 0);
  child->AddChild(grandchild.get(), 0);
  root->SetTopmost();
  for (auto* o : {root.get(), child.get(), grandchild.get()}) {
    EXPECT_EQ(o->GetLayer(), OBJECT_TOPMOST_LAYER);
    EXPECT_TRUE(o->GetFlags() & OBJECT_FLAG_TOPMOST);
  }
  // A child added later takes the topmost layer from its new parent.
  root->AddChild(late.get(), 0);
  EXPECT_EQ(late->GetLayer(), OBJECT_TOPMOST_LAYER);
}

TEST(EngineObjectTree, AddChildRefusesSelfAndReplacesLinksOfExistingChildren) {
  auto parent = MakeObject(1), a = MakeObject(2), b = MakeObject(3);
  EXPECT_EQ(parent->AddChild(nullptr, 0), 0u);
  EXPECT_EQ(parent->AddChild(parent.get(), 0), 0u);
  EXPECT_EQ(parent->AddChild(a.get(), LINK_MOVE), 1u);
  EXPECT_EQ(parent->AddChild(b.get(), LINK_MOVE), 2u);
  // The result 0 means that no child was added, not that nothing happened: the link of the
  // existing child is still replaced. New children return 1 and 2, the number of children so far.
  EXPECT_EQ(parent->AddChild(a.get(), LINK_ALPHA), 0u);
  EXPECT_EQ(parent->GetChildLink(2), LINK_ALPHA);
  EXPECT_EQ(a->GetParent(), parent.get());

  // The list order is kept: a broadcast reaches a before b.
  std::vector<uint32_t> order;
  // Notes its id in place of the normal event handling, so the vector shows who was reached and in
  // which order. The pointer has to be set before the first event arrives.
  struct Recorder : CEngineObject {
    std::vector<uint32_t>* order;
    uint32_t OnEvent(EngineEvent*) override {
      order->push_back(GetId());
      return 1;
    }
  };
  Recorder r1, r2;
  r1.Init(nullptr, 10);
  r2.Init(nullptr, 11);
  r1.order = r2.order = &order;
  parent->AddChild(&r1, LINK_BROADCAST);
  parent->AddChild(&r2, LINK_BROADCAST);
  // Adding r1 again must keep its place. Removing and appending it would make the broadcast arrive
  // as 11, 10.
  parent->AddChild(&r1, LINK_BROADCAST);
  EngineEvent e{1, 5, 0, 0};
  parent->BroadcastEvent(&e);
  EXPECT_EQ(order, (std::vector<uint32_t>{10, 11}));
  parent->RemoveAllChildren();
}

TEST(EngineObjectTree, ReparentingLeavesTheOldParentAndRemovedChildrenLiveOn) {
  auto p1 = MakeObject(1), p2 = MakeObject(2), child = MakeObject(3), grandchild = MakeObject(4);
  p1->AddChild(child.get(), 0);
  child->AddChild(grandchild.get(), 0);
  // Contains searches the whole subtree and counts the object itself, while HasChild looks at
  // direct children.
  EXPECT_TRUE(p1->Contains(4));
  EXPECT_TRUE(p1->Contains(1));
  EXPECT_FALSE(p1->HasChild(4));
  // No explicit removal is needed: a child has one parent, and adding it elsewhere takes it out of
  // the old list.
  p2->AddChild(child.get(), 0);
  EXPECT_FALSE(p1->HasChild(3));
  EXPECT_TRUE(p2->HasChild(3));
  p2->RemoveChild(3);
  EXPECT_EQ(child->GetParent(), nullptr);
  // An unknown id answers 0, which is also a valid set of links, so membership is a question for
  // HasChild.
  EXPECT_EQ(p2->GetChildLink(3), 0u);
  p2->RemoveChild(99);  // not a child: nothing
}

TEST(EngineObjectTree, DestroyingAChildTakesItOutOfItsParent) {
  auto parent = MakeObject(1);
  {
    // The inner block makes the child die before its parent, and its destructor has to unlink it.
    auto child = MakeObject(2);
    parent->AddChild(child.get(), LINK_MOVE);
  }
  EXPECT_FALSE(parent->HasChild(2));
  parent->MoveBy(1, 1);  // would reach a freed child otherwise
}

TEST(EngineObjectTree, FocusIsFoundAnywhereBelow) {
  auto root = MakeObject(1), child = MakeObject(2), leaf = MakeObject(3);
  // The links are 0 here as well: the search for the focus follows the tree, not the link bits.
  root->AddChild(child.get(), 0);
  child->AddChild(leaf.get(), 0);
  EXPECT_FALSE(root->HasFocusWithin());
  leaf->AddFlags(OBJECT_FLAG_FOCUS);
  EXPECT_TRUE(root->HasFocusWithin());
}

TEST(EngineObjectBounds, UnturnedAndTurnedBounds) {
  ObjectInfo info;
  info.x = 10;
  info.y = 20;
  info.width = 5;
  info.height = 4;
  // Position is the centre. The left edge is 10 - 2.5 = 7.5, cut to 7, and the right edge is 7 + 5
  // = 12.
  EXPECT_EQ(GetObjectBoundRect(info), (RECT{7, 18, 12, 22}));
  info.angle = 30;
  info.width = 6;
  info.height = 8;  // radius 5
  // For a turned object the bounds are the square round its circle, whatever the angle: half sides
  // 3 and 4 give the radius 5. They are wider than the shape, so a point inside them need not lie
  // on the object.
  EXPECT_EQ(GetObjectBoundRect(info), (RECT{5, 15, 15, 25}));
  info.width = 0;
  // A size of zero gives an empty rectangle at the centre, even though the angle is still set.
  EXPECT_EQ(GetObjectBoundRect(info), (RECT{10, 20, 10, 20}));
}

TEST(EngineObjectHitTest, PointsAgainstPlainClippedAndTurnedObjects) {
  auto o = MakeObject(1);
  o->MoveTo(10, 20);
  o->SetSize(5, 4);  // spans 7..12 x 18..22
  struct Point {
    int32_t x, y;
    bool hit;
  };
  // The left and top edges belong to the object, the right and bottom ones do not: 7 and 18 hit,
  // 12 and 22 miss.
  for (Point p : {Point{7, 18, true}, Point{11, 21, true}, Point{12, 20, false},
                  Point{10, 22, false}, Point{6, 20, false}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(o->HitTest(p.x, p.y), p.hit);
  }

  auto big = MakeObject(2);
  big->MoveTo(5, 5);
  big->SetSize(100, 100);
  big->SetClipRect(RECT{0, 0, 10, 10});
  EXPECT_TRUE(big->HitTest(9, 5));
  // The object itself reaches well past x = 10; the clip rectangle ends there, and its right edge
  // is exclusive too.
  EXPECT_FALSE(big->HitTest(10, 5));

  // A full turn keeps the shape; the bottom edge counts, the right does not.
  auto turned = MakeObject(3);
  turned->MoveTo(0, 0);
  turned->SetSize(11, 11);
  turned->RotateBy(360.0);
  // Unlike the unturned object above, a point on the bottom edge is a hit here.
  EXPECT_TRUE(turned->HitTest(0, 5));
  EXPECT_FALSE(turned->HitTest(5, 0));
  EXPECT_TRUE(turned->HitTest(-6, 0));
  EXPECT_FALSE(turned->HitTest(-7, 0));

  // A thin bar turned by 90 degrees stands upright.
  auto bar = MakeObject(4);
  bar->MoveTo(0, 0);
  bar->SetSize(21, 3);
  bar->RotateBy(90.0);
  // Upright, the bar reaches about 10 up and down but just over 1 to each side, so the point 9 to
  // the right, on the bar before the turn, now misses.
  EXPECT_TRUE(bar->HitTest(0, -9));
  EXPECT_FALSE(bar->HitTest(9, 0));
}

TEST(EngineObjectHitTest, PixelPreciseTestReadsTheImage) {
  // 4 x 4 picture, opaque only at (1, 1), shown twice as large.
  uint8_t pixels[4 * 4 * 4] = {};
  // Four bytes per pixel in rows of four, with alpha as the fourth byte: pixel (1, 1) has its
  // alpha at (1 * 4 + 1) * 4 + 3 = 23.
  pixels[(1 * 4 + 1) * 4 + 3] = 255;
  ImageRecord image;
  image.width = image.height = 4;
  image.frames = 1;
  image.pixels = pixels;
  image.size = sizeof pixels;
  ImageFrameRecord frame;
  frame.image = &image;
  frame.width = frame.height = 4;

  CImageObject picture;
  picture.Init(nullptr, 1);
  picture.SetImage(&frame, true);
  // Comes after SetImage, which gives the object the picture's own size. At twice that size,
  // screen points 2 and 3 both fall on picture pixel 1.
  picture.Resize(8, 8);
  picture.MoveTo(4, 4);  // spans 0..8
  // Without the pixel flag the bounds decide, so a transparent corner still counts as a hit.
  EXPECT_TRUE(picture.HitTest(0, 0));
  picture.AddFlags(OBJECT_FLAG_PIXEL_HIT);
  EXPECT_FALSE(picture.HitTest(0, 0));
  EXPECT_TRUE(picture.HitTest(2, 2));
  EXPECT_TRUE(picture.HitTest(3, 3));
  // x = 4 falls on picture column 2, which is transparent; x = 8 in the next check is already past
  // the right edge.
  EXPECT_FALSE(picture.HitTest(4, 3));
  EXPECT_FALSE(picture.HitTest(8, 2));

  // A 4 x 2 picture opaque only in its right column, turned by 90 degrees
  // (counter-clockwise on screen): that column now lies along the top.
  uint8_t bar_pixels[4 * 2 * 4] = {};
  // Pixels 3 and 7 are the last ones of the two rows of four.
  bar_pixels[3 * 4 + 3] = bar_pixels[7 * 4 + 3] = 255;
  ImageRecord bar_image;
  bar_image.width = 4;
  bar_image.height = 2;
  bar_image.frames = 1;
  bar_image.pixels = bar_pixels;
  bar_image.size = sizeof bar_pixels;
  ImageFrameRecord bar_frame;
  bar_frame.image = &bar_image;
  bar_frame.width = 4;
  bar_frame.height = 2;
  CImageObject bar;
  bar.Init(nullptr, 3);
  bar.SetImage(&bar_frame, true);
  // No size is set: the object has the picture's 4 x 2 and spans -2..2 by -1..1, so x = 1 falls on
  // the opaque column and x = 0 on a transparent one.
  bar.MoveTo(0, 0);
  bar.AddFlags(OBJECT_FLAG_PIXEL_HIT);
  EXPECT_TRUE(bar.HitTest(1, 0));
  EXPECT_FALSE(bar.HitTest(0, -1));
  bar.RotateBy(90.0);
  // The two opaque pixels now lie side by side at y = -1. The point that missed before the turn
  // hits, and the earlier hit at (1, 0) misses.
  EXPECT_TRUE(bar.HitTest(0, -1));
  EXPECT_TRUE(bar.HitTest(-1, -1));
  EXPECT_FALSE(bar.HitTest(1, 0));
  EXPECT_FALSE(bar.HitTest(0, 1));

  auto plain = MakeObject(2);  // no image: never hit pixel-precisely
  plain->MoveTo(0, 0);
  plain->SetSize(10, 10);
  plain->AddFlags(OBJECT_FLAG_PIXEL_HIT);
  EXPECT_FALSE(plain->HitTest(0, 0));
}

TEST(EngineObjectListeners, DuplicatesAreRefusedWhateverTheirParameters) {
  auto o = MakeObject(1), child = MakeObject(2);
  o->AddChild(child.get(), LINK_LISTENERS);
  EXPECT_EQ(o->AddListener(500, 7, 600, 1, 2), 1u);
  // A listener is identified by its trigger, target and event id. The same three with other
  // parameters are refused, and the first parameters stay, as the check of p1 shows.
  EXPECT_EQ(o->AddListener(500, 7, 600, 3, 4), 0u);
  EXPECT_EQ(o->AddListener(500, 8, 600, 0, 0), 1u);
  EXPECT_EQ(o->AddListener(500, 7, 601, 0, 0), 1u);
  EXPECT_EQ(o->HasListener(500)->p1, 1u);
  EXPECT_EQ(child->HasListener(500)->target, 7u);  // handed down to the 0x40000 child
  EXPECT_FALSE(o->IsInputEnabled());

  // The index is the cursor of the walk: it starts at 0, each call moves it on, and a null result
  // ends the loop. Listeners come back in the order they were added.
  uint32_t index = 0;
  std::vector<uint32_t> seen;
  while (EngineEvent* e = o->GetNthListener(500, &index)) seen.push_back(e->target * 1000 + e->id);
  EXPECT_EQ(seen, (std::vector<uint32_t>{7600, 8600, 7601}));

  // Removes every listener of this trigger from the object itself. The copy handed down to the
  // child is its own and stays, although the link still exists.
  o->RemoveListener(500);
  EXPECT_EQ(o->HasListener(500), nullptr);
  EXPECT_NE(child->HasListener(500), nullptr);
}

TEST(EngineObjectListeners, InputTriggersSwitchInputOn) {
  auto o = MakeObject(1);
  // The object becomes its own target. A mouse trigger also switches input on, which the plain
  // trigger 500 in the test above did not.
  EXPECT_EQ(o->AddSelfListener(ORVALIS_EVENT_MOUSE_ENTER), 1u);
  EXPECT_TRUE(o->IsInputEnabled());
  EXPECT_EQ(o->HasListener(ORVALIS_EVENT_MOUSE_ENTER)->target, 1u);
}

TEST(EngineObjectEvents, DragMovesByThePointerMovement) {
  auto o = MakeObject(1);
  o->MoveTo(100, 100);
  // Adds a listener that turns a left drag into a drag-move event and switches input on.
  o->SetDraggable(true);
  EXPECT_EQ(o->HasListener(ORVALIS_EVENT_LDRAG_MOVE)->id, ORVALIS_EVENT_DRAG_MOVE);
  EXPECT_TRUE(o->IsInputEnabled());

  // Elements 2 and 3 hold the pointer's movement: 100 + 3 = 103 and 100 - 2 = 98. The event
  // carries the array's address as a number, so the array must outlive the call.
  int32_t mouse_state[13] = {50, 60, 3, -2};
  EngineEvent drag{1, ORVALIS_EVENT_DRAG_MOVE, 0, reinterpret_cast<uintptr_t>(mouse_state)};
  EXPECT_EQ(o->OnEvent(&drag), 1u);
  EXPECT_EQ(o->GetX(), 103);
  EXPECT_EQ(o->GetY(), 98);
  EngineEvent ldrag{1, ORVALIS_EVENT_LDRAG_MOVE, 0, reinterpret_cast<uintptr_t>(mouse_state)};
  o->OnEvent(&ldrag);
  EXPECT_EQ(o->GetX(), 106);
  // A drag event without a mouse state must be ignored rather than read through a null address.
  EngineEvent no_state{1, ORVALIS_EVENT_DRAG_MOVE, 0, 0};
  o->OnEvent(&no_state);
  EXPECT_EQ(o->GetX(), 106);

  o->SetDraggable(false);
  EXPECT_EQ(o->HasListener(ORVALIS_EVENT_LDRAG_MOVE), nullptr);
  // Turning dragging off takes away the drag listener but leaves those for button down and up in
  // place.
  EXPECT_NE(o->HasListener(ORVALIS_EVENT_LBUTTON_DOWN), nullptr);
  EXPECT_NE(o->HasListener(ORVALIS_EVENT_LBUTTON_UP), nullptr);
}

TEST(EngineObjectEvents, ShowHideAndUnknownEventsAnswerOne) {
  auto o = MakeObject(1);
  EngineEvent show{1, ORVALIS_EVENT_SHOW, 0, 0}, hide{1, ORVALIS_EVENT_HIDE, 0, 0},
      other{1, 12345, 0, 0};
  EXPECT_EQ(o->OnEvent(&show), 1u);
  EXPECT_EQ(o->IsVisible(), 1u);
  EXPECT_EQ(o->OnEvent(&hide), 1u);
  EXPECT_EQ(o->IsVisible(), 0u);
  // Unknown events answer 1 as well, so the result does not tell whether the object acted on the
  // event.
  EXPECT_EQ(o->OnEvent(&other), 1u);
  EXPECT_EQ(o->OnEventEx(&other), 1u);
}

TEST(EngineObjectEvents, UnattachedObjectsSendNothing) {
  auto o = MakeObject(1);
  EngineEvent e{1, 42, 0, 0};
  EXPECT_FALSE(o->IsAttached());
  EXPECT_EQ(o->SendEvent(&e), 0u);
  // PostEvent gives no result to compare; without a core it simply has to return.
  o->PostEvent(&e);
}

TEST(EngineObjectNames, EmptyOrMissingTextKeepsTheOldName) {
  auto o = MakeObject(1);
  EXPECT_EQ(o->GetName(), nullptr);
  o->SetName("btn_ok");
  // Empty and null text are both ignored, so SetName cannot clear a name once it is given.
  o->SetName("");
  o->SetName(nullptr);
  EXPECT_STREQ(o->GetName(), "btn_ok");
  o->SetName("确定");
  // Names are kept as GBK bytes, two for each of these characters.
  EXPECT_STREQ(o->GetName(), "\xC8\xB7\xB6\xA8");
}

}  // namespace engine_object_test
