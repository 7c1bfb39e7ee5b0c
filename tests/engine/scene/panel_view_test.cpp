// Panels hand their tree, input, flag and layer operations to their body, and
// their geometry queries as far as the body's link says; views keep a layout
// rectangle and call their resize hook on every set.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "engine/scene/panel_object.h"
#include "engine/scene/view_object.h"
#include "tests/support/headless_platform.h"

namespace panel_view_test {

class RecordingPanel : public CPanelObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    events.push_back(event->id);
    return CPanelObject::OnEvent(event);
  }
  std::vector<uint32_t> events;
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(core.LoadModule(objects, 1, 0), ORVALIS_RETURN_SUCCESS);
    objects->CenterView(800, 600);
    panel = new RecordingPanel;
    objects->AddObject(panel, nullptr);
    body = objects->CreateObject(nullptr);
    // Every query answers differently on the two, and no mix of the two's
    // position and size covers the point the hit test uses.
    panel->MoveTo(10, 20);
    panel->SetSize(30, 40);
    panel->SetAlpha(0.5);
    panel->RotateTo(30);
    panel->SetClipRect({1, 2, 3, 4});
    panel->ClearFlags(OBJECT_FLAG_CLIP);
    panel->SetInputEnabled(true);
    panel->Show();
    body->MoveTo(100, 200);
    body->SetSize(60, 80);
    body->SetAlpha(0.25);
    body->SetClipRect({5, 6, 7, 8});
    body->ClearFlags(OBJECT_FLAG_CLIP);
    body->SetLayer(5);
    body->AddFlags(OBJECT_FLAG_FOCUS);
  }

  test::HeadlessPlatform platform;
  GameCore core;
  CObjectModule* objects = new CObjectModule;  // owned by the core
  RecordingPanel* panel = nullptr;
  CEngineObject* body = nullptr;
};

std::string ClipText(CEngineObject* o) {
  RECT r;
  o->GetClipRect(&r);
  return std::to_string(r.left) + "," + std::to_string(r.top);
}

// Each query answers from the body exactly when the panel's link for the
// body holds every bit of the row's condition (0: always); without a body it
// answers from the panel.
TEST_F(PanelTest, QueriesFollowTheBodyByTheLinkBits) {
  using Query = std::function<std::string(CEngineObject*)>;
  auto num = [](double (CEngineObject::*get)()) -> Query {
    return [get](CEngineObject* o) { return std::to_string((o->*get)()); };
  };
  struct Row {
    const char* name;
    uint32_t condition;
    Query query;
  };
  const std::vector<Row> rows = {
      {"GetX", LINK_MOVE, num(&CEngineObject::GetX)},
      {"GetY", LINK_MOVE, num(&CEngineObject::GetY)},
      {"GetZ", LINK_DEPTH, num(&CEngineObject::GetZ)},
      {"GetZAbove", LINK_DEPTH, num(&CEngineObject::GetZAbove)},
      {"GetWidth", LINK_SIZE, num(&CEngineObject::GetWidth)},
      {"GetHeight", LINK_SIZE, num(&CEngineObject::GetHeight)},
      {"GetAlpha", LINK_ALPHA, num(&CEngineObject::GetAlpha)},
      {"GetAngle", LINK_ROTATE, num(&CEngineObject::GetAngle)},
      {"GetClipRect", LINK_CLIP, ClipText},
      {"GetLeft", LINK_SCALE | LINK_MOVE, num(&CEngineObject::GetLeft)},
      {"GetTop", LINK_SCALE | LINK_MOVE, num(&CEngineObject::GetTop)},
      {"GetRight", LINK_SIZE | LINK_MOVE, num(&CEngineObject::GetRight)},
      {"GetBottom", LINK_SIZE | LINK_MOVE, num(&CEngineObject::GetBottom)},
      {"HitTest", LINK_SIZE | LINK_MOVE,
       [](CEngineObject* o) { return std::to_string(o->HitTest(125, 235)); }},
      {"IsVisible", LINK_SHOW | LINK_HIDE,
       [](CEngineObject* o) { return std::to_string(o->IsVisible()); }},
      {"GetFlags", 0, [](CEngineObject* o) { return std::to_string(o->GetFlags()); }},
      {"GetLayer", 0, [](CEngineObject* o) { return std::to_string(o->GetLayer()); }},
      {"IsInputEnabled", 0,
       [](CEngineObject* o) { return std::to_string(o->IsInputEnabled()); }},
      {"HasFocusWithin", 0,
       [](CEngineObject* o) { return std::to_string(o->HasFocusWithin()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string own = row.query(panel);
    const std::string from_body = row.query(body);
    ASSERT_NE(own, from_body);
    // Every bit of the condition missing once, all of them, and none.
    std::vector<uint32_t> links;
    for (uint32_t bit = 1; bit; bit <<= 1)
      if (row.condition & bit) links.push_back(row.condition & ~bit);
    links.push_back(row.condition);
    links.push_back(0);
    for (uint32_t link : links) {
      panel->SetBody(body, link);
      const bool expected = (link & row.condition) == row.condition;
      EXPECT_EQ(row.query(panel) == from_body, expected)
          << row.name << std::hex << " link 0x" << link << " " << row.query(panel);
    }
    panel->SetBody(nullptr, 0);
    EXPECT_EQ(panel->GetBody(), panel);
    if (row.condition) {
      EXPECT_EQ(row.query(panel), own);
    }
  }
}

TEST_F(PanelTest, TreeInputFlagAndLayerOperationsGoToTheBody) {
  EXPECT_EQ(panel->GetBody(), panel);
  panel->SetBody(body, LINK_MOVE);
  EXPECT_EQ(panel->GetBody(), body);
  EXPECT_EQ(panel->CGameObject::GetChildLink(body->GetId()), LINK_MOVE | LINK_LISTENERS);
  EXPECT_TRUE(panel->CGameObject::GetFlags() & OBJECT_FLAG_NO_POINTER_SEARCH);
  EXPECT_FALSE(body->GetFlags() & OBJECT_FLAG_NO_POINTER_SEARCH);

  CEngineObject* child = objects->CreateObject(nullptr);
  panel->AddChild(child, LINK_MOVE);
  EXPECT_TRUE(body->HasChild(child->GetId()));
  EXPECT_EQ(child->GetParent(), body);
  EXPECT_EQ(panel->GetChildLink(child->GetId()), LINK_MOVE);  // the body's answer
  EXPECT_EQ(panel->GetChildLink(body->GetId()), LINK_MOVE | LINK_LISTENERS);  // its own
  panel->SetChildLink(child->GetId(), LINK_SIZE);
  EXPECT_EQ(body->GetChildLink(child->GetId()), LINK_SIZE);
  panel->RemoveChild(child->GetId());
  EXPECT_FALSE(body->HasChild(child->GetId()));
  panel->AddChild(child, 0);
  panel->RemoveAllChildren();
  EXPECT_FALSE(body->HasChild(child->GetId()));
  EXPECT_TRUE(panel->CGameObject::HasChild(body->GetId()));

  panel->SetInputEnabled(false);
  EXPECT_FALSE(body->IsInputEnabled());
  EXPECT_TRUE(panel->CGameObject::IsInputEnabled());
  panel->SetFlags(OBJECT_FLAG_PIXEL_HIT);
  panel->AddFlags(OBJECT_FLAG_INPUT);
  panel->ClearFlags(OBJECT_FLAG_PIXEL_HIT);
  EXPECT_EQ(body->GetFlags(), OBJECT_FLAG_INPUT);
  panel->SetLayer(9);
  EXPECT_EQ(body->GetLayer(), 9u);
  EXPECT_EQ(panel->CGameObject::GetLayer(), 0u);
  panel->SetTopmost();
  EXPECT_EQ(body->GetLayer(), OBJECT_TOPMOST_LAYER);
  panel->SetDraggable(true);
  EXPECT_NE(body->HasListener(ORVALIS_EVENT_LDRAG_MOVE), nullptr);
  EXPECT_EQ(panel->HasListener(ORVALIS_EVENT_LDRAG_MOVE), nullptr);

  // A root operation that calls a handed-over slot reaches the body.
  panel->SetClipRect({0, 0, 9, 9});
  EXPECT_TRUE(body->GetFlags() & OBJECT_FLAG_CLIP);
}

TEST_F(PanelTest, ShowPanelSwitchesInputAndRaisesItsEvent) {
  panel->ShowPanel(false);  // no body: the panel's own input
  EXPECT_FALSE(panel->IsInputEnabled());
  panel->SetBody(body, LINK_MOVE);
  body->SetInputEnabled(true);
  panel->ShowPanel(false);
  EXPECT_FALSE(body->IsInputEnabled());
  panel->ShowPanel(true);
  EXPECT_TRUE(body->IsInputEnabled());
  EXPECT_EQ(panel->events, (std::vector<uint32_t>{ORVALIS_EVENT_PANEL_HIDDEN,
                                                  ORVALIS_EVENT_PANEL_HIDDEN,
                                                  ORVALIS_EVENT_PANEL_SHOWN}));
  EXPECT_EQ(panel->IsVisible(), 1u);
}

TEST_F(PanelTest, ASecondBodyReplacesTheFirstAndAGoneBodyLeavesThePanel) {
  CEngineObject* second = objects->CreateObject(nullptr);
  panel->SetBody(body, LINK_MOVE);
  panel->SetBody(second, LINK_SIZE);
  EXPECT_EQ(panel->GetBody(), second);
  EXPECT_FALSE(panel->CGameObject::HasChild(body->GetId()));
  EXPECT_EQ(body->GetParent(), nullptr);
  EXPECT_EQ(panel->CGameObject::GetChildLink(second->GetId()), LINK_SIZE | LINK_LISTENERS);

  // The body destroyed on its own: the panel holds nothing of it.
  objects->RemoveObject(second->GetId());
  EXPECT_EQ(panel->GetBody(), panel);
  EXPECT_EQ(panel->GetX(), 10.0);
  CEngineObject* child = objects->CreateObject(nullptr);
  panel->AddChild(child, 0);
  EXPECT_TRUE(panel->CGameObject::HasChild(child->GetId()));
}

class CountingView : public CViewObject {
 public:
  void OnViewResized() override { ++resized; }
  int resized = 0;
};

TEST(ViewObject, KeepsItsLayoutRectangleAndAlwaysReportsAResize) {
  CountingView view;
  EXPECT_EQ(view.GetKind(), 1u);
  RECT out{9, 9, 9, 9};
  EXPECT_EQ(view.GetViewRect(&out), &out);
  EXPECT_EQ(out, RECT{});
  const RECT rect{1, 2, 300, 400};
  view.SetViewRect(&rect);
  view.SetViewRect(&rect);
  EXPECT_EQ(view.resized, 2);
  EXPECT_EQ(*view.GetViewRect(&out), rect);
  const plat::CopyData data{3, 0, nullptr};
  view.OnCopyData(&data);
  view.OnInitDone();
  CPanelObject panel;
  EXPECT_EQ(panel.GetKind(), 4u);
}

}  // namespace panel_view_test
