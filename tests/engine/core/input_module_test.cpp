// The input module inside a game core with the real object module and a
// manual clock, driven through its slots as the host window drives it: the
// events that listening objects receive, with the state copy they carry.
#include "engine/core/input_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "platform/cursor.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"

namespace input_module_test {

// The tests compare these ids as whole sequences, so an expected list fixes both the order and the
// number of events: one extra or missing event fails the check.
constexpr uint32_t kEnter = ORVALIS_EVENT_MOUSE_ENTER;
constexpr uint32_t kLeave = ORVALIS_EVENT_MOUSE_LEAVE;
constexpr uint32_t kMove = ORVALIS_EVENT_MOUSE_MOVE;
constexpr uint32_t kDown = ORVALIS_EVENT_LBUTTON_DOWN;
constexpr uint32_t kUp = ORVALIS_EVENT_LBUTTON_UP;
constexpr uint32_t kClick = ORVALIS_EVENT_LBUTTON_CLICK;
constexpr uint32_t kDrag = ORVALIS_EVENT_LDRAG_MOVE;
constexpr uint32_t kReleased = ORVALIS_EVENT_BUTTON_RELEASED;
constexpr uint32_t kDouble = ORVALIS_EVENT_LBUTTON_DBLCLK;
constexpr uint32_t kHover = ORVALIS_EVENT_MOUSE_HOVER;
constexpr uint32_t kHoverEnd = ORVALIS_EVENT_MOUSE_HOVER_END;
constexpr uint32_t kFirst = ORVALIS_EVENT_FIRST_LBUTTON_DOWN;

// Every event of the input range and the cursor query.
std::vector<uint32_t> AllInputEvents() {
  std::vector<uint32_t> ids;
  // Both ends are included, so an event belongs to this list only if its id lies between the first
  // and last of the range.
  for (uint32_t id = ORVALIS_EVENT_MOUSE_ENTER; id <= ORVALIS_EVENT_FOCUS_LOST; ++id)
    ids.push_back(id);
  return ids;
}

// Records what reaches it, with a copy of the state each event carried.
class Listener : public CEngineObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    seen.push_back(event->id);
    MouseState copy;
    // The second word is zero, the test's own marker or the address of a MouseState, and only the
    // last may be read. The state is copied at once because its block goes back to the snapshot
    // pool after delivery.
    if (event->p2 && event->p2 != kOwnWord)
      std::memcpy(&copy, reinterpret_cast<const void*>(event->p2), sizeof copy);
    // A state is pushed even when the event carried none, so that seen, states and words keep the
    // same length and one index reads all three.
    states.push_back(copy);
    words.push_back(event->p2);
    return CEngineObject::OnEvent(event);
  }
  // Listens to `ids` on itself (all input events when empty).
  void Listen(std::vector<uint32_t> ids = {}) {
    if (ids.empty()) ids = AllInputEvents();
    for (uint32_t id : ids) AddSelfListener(id);
  }
  std::vector<uint32_t> Take() {
    // Take empties all three lists together, which keeps their indexes matched. A test that needs
    // the states or words must read them before it calls Take.
    states.clear();
    words.clear();
    return std::exchange(seen, {});
  }
  // Not an address: DeliveredBlocksGoBackToTheirPools registers it as a listener's second word,
  // and OnEvent must recognise it so as not to copy from it.
  static constexpr uintptr_t kOwnWord = 0x5A5A;
  std::vector<uint32_t> seen;
  std::vector<MouseState> states;
  std::vector<uintptr_t> words;
};

// Each test calls the input module's slots directly, then runs the engine so that the raised
// events reach the listeners. The module's own state changes within the slot call, so State() can
// be checked before Deliver(), but a listener's list only after it.
class InputModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Modules take their turns in load order, so in each tick the object module comes before the
    // input module.
    ASSERT_EQ(core.LoadModule(objects, 1, 0), ORVALIS_RETURN_SUCCESS);
    ASSERT_EQ(core.LoadModule(input, 1, 0), ORVALIS_RETURN_SUCCESS);
    // The host centres the view on (width / 2, height / 2): window and scene
    // coordinates agree.
    objects->MoveView(400, 300);
    objects->CenterView(800, 600);
    target = Add(400, 300, 800, 600);  // the view-wide event target under all
    target->AddFlags(OBJECT_FLAG_NO_POINTER_SEARCH);  // never the hover object
    input->SetWindowEventTarget(target->GetId());
    Run(1000);  // past the first frames, so the module's time is not 0
    // Drops whatever the setup raised, so each test starts with an empty list on the target.
    target->Take();
  }

  // A visible object listening to every input event, w x h round (x, y).
  Listener* Add(double x, double y, double w = 20, double h = 20, CEngineObject* parent = nullptr) {
    auto* o = new Listener;
    objects->AddObject(o, parent);
    o->MoveTo(x, y);
    o->SetSize(w, h);
    o->Listen();
    o->Show();
    o->Invalidate();
    return o;
  }

  // Ticks the engine for `ms` milliseconds, 5 ms a tick.
  void Run(uint32_t ms) {
    // A part step counts as a whole one: Run(12) makes three ticks, 15 ms. Modules run strictly
    // after their interval, so with 5 ms ticks the object module (10 ms) has a frame every 15 ms
    // and the input module (100 ms) every 105 ms. Hence Deliver() holds one object frame, and
    // Run(120) at least one input frame.
    for (uint32_t t = 0; t < ms; t += 5) {
      platform.clock().advance(5);
      core.Tick();
    }
  }
  // Enough ticks for the object module to deliver what was raised.
  void Deliver() { Run(15); }

  MouseState State() {
    MouseState s;
    // Reads the module's live state, not the copy an event carried, so it may already be ahead of
    // what the listeners have seen.
    input->GetMouseState(&s);
    return s;
  }

  // Declared before the core, so the platform is built first and destroyed last, and its clock
  // outlives the modules that the core owns.
  test::HeadlessPlatform platform;
  GameCore core;
  CObjectModule* objects = new CObjectModule;  // owned by the core
  CInputModule* input = new CInputModule;
  Listener* target = nullptr;
};

using Events = std::vector<uint32_t>;

// The events of `seen` whose ids are among `ids`, in order.
Events Only(const Events& seen, const Events& ids) {
  // Repeats are kept: filtering {kMove, kUp, kMove} by {kMove} gives two moves, so the result can
  // also be used to count events.
  Events out;
  for (uint32_t id : seen)
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) out.push_back(id);
  return out;
}

TEST_F(InputModuleTest, PressStillAndReleaseIsAClickWithoutDrag) {
  Listener* card = Add(100, 100);
  input->OnMouseMove(100, 100, 0);
  Deliver();
  EXPECT_EQ(card->Take(), (Events{kEnter, kMove}));
  EXPECT_EQ(State().hover, card->GetId());

  target->Take();
  input->OnLButtonDown(100, 100, 1);
  input->OnMouseMove(100, 100, 1);  // zero distance
  input->OnLButtonUp(100, 100, 0);
  Deliver();
  // No kDrag appears, since the move between press and release covered no distance. After the
  // release the card also gets a plain kMove at the same spot.
  EXPECT_EQ(card->Take(), (Events{kFirst, kDown, kUp, kClick, kReleased, kMove}));
  // The view-wide target hears the press and the release too, but the click goes to the card
  // alone.
  EXPECT_EQ(target->Take(), (Events{kFirst, kDown, kUp, kReleased}));
}

TEST_F(InputModuleTest, SecondPressInTimeIsADoubleAndAThirdIsSingle) {
  Listener* card = Add(100, 100);
  Listener* plain = Add(300, 100);
  plain->RemoveListener(kDouble);  // hears the press instead

  // The three presses are 200 ms apart. The second pairs with the first; the third is just as
  // close to the second but counts as single, because a double uses up its pair. The second
  // object's first press comes soon after the card's last one, but 200 pixels away, so the two do
  // not pair.
  for (Listener* o : {card, plain}) {
    const int32_t x = int32_t(o->GetX());
    input->OnMouseMove(x, 100, 0);
    input->OnLButtonDown(x, 100, 1);
    input->OnLButtonUp(x, 100, 0);
    Run(200);
    input->OnLButtonDown(x, 100, 1);
    input->OnLButtonUp(x, 100, 0);
    Run(200);
    input->OnLButtonDown(x, 100, 1);
    input->OnLButtonUp(x, 100, 0);
    Deliver();
  }
  auto presses = [](Listener* o) {
    Events out;
    for (uint32_t id : o->seen)
      if (id == kDown || id == kDouble) out.push_back(id);
    return out;
  };
  EXPECT_EQ(presses(card), (Events{kDown, kDouble, kDown}));
  EXPECT_EQ(presses(plain), (Events{kDown, kDown, kDown}));

  // Too late, or a pixel off: two single presses.
  card->Take();
  input->OnMouseMove(100, 100, 0);
  input->OnLButtonDown(100, 100, 1);
  input->OnLButtonUp(100, 100, 0);
  // 600 ms is past the double-click time, while the 200 ms used above is within it. The third
  // press comes only 100 ms after the second, so there it is the one-pixel shift alone that
  // prevents a double.
  Run(600);
  input->OnLButtonDown(100, 100, 1);
  input->OnLButtonUp(100, 100, 0);
  Run(100);
  input->OnLButtonDown(101, 100, 1);
  input->OnLButtonUp(101, 100, 0);
  Deliver();
  EXPECT_EQ(presses(card), (Events{kDown, kDown, kDown}));
}

TEST_F(InputModuleTest, DragKeepsThePressedObjectAndReleaseElsewhereIsNoClick) {
  Listener* from = Add(100, 100);
  Listener* to = Add(300, 100);
  from->RemoveListener(kDrag);
  from->SetDraggable(true);  // a left drag moves it by the pointer's change
  input->OnMouseMove(100, 100, 0);
  input->OnLButtonDown(100, 100, 1);
  Deliver();
  from->Take();
  to->Take();

  input->OnMouseMove(130, 95, 1);
  input->OnMouseMove(300, 100, 1);  // over the other object
  // While the button is held, the hover stays with the pressed object even though the pointer is
  // now over the other one.
  EXPECT_EQ(State().hover, from->GetId());
  Deliver();
  ASSERT_EQ(from->Take(), (Events{ORVALIS_EVENT_DRAG_MOVE, ORVALIS_EVENT_DRAG_MOVE}));
  EXPECT_TRUE(to->seen.empty());
  // Each event carries the change since the previous move, not since the press: (100,100) to
  // (130,95) gives 30 and -5, then on to (300,100) gives 170 and 5. The object ends at (300,100).
  EXPECT_DOUBLE_EQ(from->GetX(), 100 + 30 + 170);  // moved by dx, dy as int32
  EXPECT_DOUBLE_EQ(from->GetY(), 100 - 5 + 5);

  // The dragged object now lies under the pointer too, above the other one.
  from->MoveTo(100, 100);
  from->Invalidate();
  input->OnLButtonUp(300, 100, 0);
  Deliver();
  // The release is still told to the pressed object, but without kClick, as the pointer is no
  // longer over it. Only then does the hover pass to the other object.
  EXPECT_EQ(from->Take(), (Events{kUp, kLeave}));
  EXPECT_EQ(to->Take(), (Events{kEnter, kMove}));
  EXPECT_EQ(State().hover, to->GetId());
}

TEST_F(InputModuleTest, StateSnapshotsCarryThePositionChange) {
  Listener* card = Add(100, 100);
  input->OnMouseMove(100, 100, 0);
  input->OnLButtonDown(100, 100, 1);
  input->OnMouseMove(90, 112, 1);
  Deliver();
  ASSERT_EQ(card->seen.back(), kDrag);
  const MouseState& s = card->states.back();
  // The change is measured from the last position (100,100): 90 - 100 = -10 and 112 - 100 = 12. At
  // y 112 the pointer has left the card's 20 x 20 box, yet the hover is still the card because the
  // button is down.
  EXPECT_EQ(s.x, 90);
  EXPECT_EQ(s.dx, -10);
  EXPECT_EQ(s.dy, 12);
  EXPECT_EQ(s.flags & MOUSE_FLAG_LBUTTON, MOUSE_FLAG_LBUTTON);
  EXPECT_EQ(s.hover, card->GetId());
  EXPECT_EQ(s.snapshot_pool, input->GetSnapshotPool());
}

TEST_F(InputModuleTest, KeysKeepTheButtonFlagsAndTrackTheLastKeys) {
  Listener* field = Add(100, 100);
  // Makes the field able to take the focus, so that the press below directs the key events to it.
  field->SetInputOwner(true);
  input->OnMouseMove(100, 100, 0);
  input->OnLButtonDown(100, 100, 1);  // takes the focus
  Deliver();
  field->Take();

  input->OnKeyDown(0x10, 1, 0x002A0001);  // Shift
  EXPECT_EQ(State().flags, MOUSE_FLAG_LBUTTON | MOUSE_FLAG_KEY_HELD);
  input->OnKeyDown(0x41, 1, 0x001E0001);
  // Releasing Shift clears the key-held flag although 0x41 is still down, but last_key_down stays
  // 0x41, since that is not the key released. Only the release of 0x41 itself sets it to 0.
  input->OnKeyUp(0x10, 1, 0xC02A0001);
  MouseState s = State();
  EXPECT_EQ(s.flags, MOUSE_FLAG_LBUTTON);
  EXPECT_EQ(s.last_key_down, 0x41u);
  EXPECT_EQ(s.last_key_up, 0x10u);
  EXPECT_EQ(s.key_data, 0xC02A0001u);
  input->OnKeyUp(0x41, 1, 0xC01E0001);
  EXPECT_EQ(State().last_key_down, 0u);
  // A new press clears last_key_up. The repeat count of 3 is kept in the state, but the call still
  // raises a single key-down event.
  input->OnKeyDown(0x41, 3, 0x401E0001);
  EXPECT_EQ(State().last_key_up, 0u);
  EXPECT_EQ(State().repeat_count, 3u);
  Deliver();
  EXPECT_EQ(Only(field->Take(), {ORVALIS_EVENT_KEY_DOWN, ORVALIS_EVENT_KEY_UP}),
            (Events{ORVALIS_EVENT_KEY_DOWN, ORVALIS_EVENT_KEY_DOWN,
                                   ORVALIS_EVENT_KEY_UP, ORVALIS_EVENT_KEY_UP,
                                   ORVALIS_EVENT_KEY_DOWN}));
}

TEST_F(InputModuleTest, CharacterBytesBecomeCharacterEvents) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> words;  // character words raised, in order
  };
  // An empty word list means that no character event may be raised at all, either because the byte
  // is dropped or because it waits for a second one.
  const Case cases[] = {
      {"a Latin letter", {0x61}, {0x61}},
      {"a GBK pair is one character", {0xB0, 0xA1}, {MakeCharacterWord(0xB0, 0xA1)}},
      {"control codes are not characters", {0x0D, 0x1B, 0x08}, {}},
      {"0x7F waits as a lead byte", {0x7F}, {}},
      {"0x7F pairs with the next byte", {0x7F, 0x41}, {MakeCharacterWord(0x7F, 0x41)}},
      {"a pair then a letter", {0xD6, 0xD0, 0x61}, {MakeCharacterWord(0xD6, 0xD0), 0x61}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input->OnKillFocus();  // no lead byte left over from the last case
    Deliver();
    // Losing the focus raises an event of its own, which is dropped here so that only this case's
    // events are looked at.
    target->Take();
    for (uint8_t b : c.bytes) input->OnChar(b);
    Deliver();
    std::vector<uint32_t> words;
    for (size_t i = 0; i < target->seen.size(); ++i)
      if (target->seen[i] == ORVALIS_EVENT_CHAR) words.push_back(target->states[i].character);
    EXPECT_EQ(words, c.words);
  }
  // The word holds the bytes in their order.
  const uint32_t word = MakeCharacterWord(0xB0, 0xA1);
  uint8_t bytes[4];
  // Copying the memory tests the byte order as stored: on a little-endian machine the low 16 bits
  // of this word are 0xA1B0, with the lead byte first in memory.
  std::memcpy(bytes, &word, 4);
  EXPECT_EQ(bytes[0], 0xB0);
  EXPECT_EQ(bytes[1], 0xA1);
}

TEST_F(InputModuleTest, FocusLossDropsAWaitingLeadByte) {
  // 0x80 waits as a lead byte. If it survived the loss of focus, the 0x41 below would complete a
  // pair instead of arriving as a character by itself.
  input->OnChar(0x80);
  input->OnKillFocus();
  Deliver();
  target->Take();
  input->OnChar(0x41);
  Deliver();
  ASSERT_EQ(target->seen.back(), ORVALIS_EVENT_CHAR);
  EXPECT_EQ(target->states.back().character, 0x41u);
  EXPECT_EQ(Only(target->Take(), {ORVALIS_EVENT_CHAR}).size(), 1u);
}

TEST_F(InputModuleTest, ModalObjectFiltersHoverWithADoubleLeave) {
  Listener* inside_parent = Add(100, 100, 60, 60);
  Listener* inside = Add(100, 100, 20, 20, nullptr);
  inside_parent->AddChild(inside, 0);
  Listener* outside = Add(300, 100);
  input->OnMouseMove(100, 100, 0);
  Deliver();
  EXPECT_EQ(State().hover, inside->GetId());
  inside->Take();

  // From here only the modal object's own tree may be hovered. The other object lies outside it,
  // so moving there leaves the hover at 0 and sends that object nothing, while the old hover
  // object gets its leave twice.
  input->SetModalObject(inside_parent->GetId());
  input->OnMouseMove(300, 100, 0);
  Deliver();
  EXPECT_EQ(inside->Take(), (Events{kLeave, kLeave}));
  EXPECT_TRUE(outside->Take().empty());
  EXPECT_EQ(State().hover, 0u);

  // Hidden, the modal object is dropped at the next question.
  inside_parent->Hide();
  inside_parent->Invalidate();
  input->OnMouseMove(301, 100, 0);
  Deliver();
  EXPECT_EQ(input->GetModalObject(), 0u);
  EXPECT_EQ(outside->Take(), (Events{kEnter, kMove}));
}

TEST_F(InputModuleTest, RestingRaisesOneHoverAndTheNextMoveEndsIt) {
  Listener* card = Add(100, 100);
  input->OnMouseMove(100, 100, 0);
  Deliver();
  card->Take();
  target->Take();

  // Together with the 15 ms of Deliver() the pointer has rested about 415 ms, still too short for
  // a hover. The following second passes the limit, and the event must come exactly once in it.
  Run(400);
  EXPECT_TRUE(card->seen.empty());
  Run(1000);
  EXPECT_EQ(card->Take(), Events{kHover});
  EXPECT_EQ(target->Take(), Events{kHover});
  EXPECT_EQ(State().flags & MOUSE_FLAG_HOVER, MOUSE_FLAG_HOVER);

  input->OnMouseMove(101, 100, 0);
  Deliver();
  EXPECT_EQ(card->Take(), (Events{kHoverEnd, kMove}));
  EXPECT_EQ(target->Take(), (Events{kHoverEnd, kMove}));
  EXPECT_EQ(State().flags & MOUSE_FLAG_HOVER, 0u);
}

TEST_F(InputModuleTest, ObjectsMovingUnderARestingPointerGetEnterAndLeave) {
  input->OnMouseMove(100, 100, 0);
  Listener* card = Add(300, 100);
  Run(120);
  EXPECT_TRUE(card->Take().empty());

  card->MoveTo(100, 100);
  card->Invalidate();
  // No slot is called after the card moves: the input module tests the resting pointer's position
  // again in its own frame, and 120 ms is enough for one.
  Run(120);
  EXPECT_EQ(card->Take(), (Events{kEnter, kMove}));
  EXPECT_EQ(State().hover, card->GetId());

  card->Hide();
  card->Invalidate();
  Run(120);
  EXPECT_EQ(card->Take(), Events{kLeave});
  EXPECT_EQ(State().hover, 0u);
}

TEST_F(InputModuleTest, PointerEnteringAndLeavingTheWindow) {
  struct Quiet : plat::WindowProc {
    intptr_t on_message(plat::Hwnd, uint32_t, uintptr_t, uintptr_t) override { return 0; }
  } proc;
  plat::WindowParams params;
  // The window covers 800 x 600 on the screen, the same size as the view. Its left edge is x 1000,
  // so the point at 999 is just outside and the one at 1000 just inside.
  params.rect = {1000, 500, 1800, 1100};
  const plat::Hwnd window = plat::create_window({"host", true, 0}, params, &proc);
  ASSERT_NE(window, 0u);
  core.AttachWindow(window);
  Listener* card = Add(100, 100);
  input->OnMouseMove(100, 100, 0);
  Deliver();
  card->Take();

  const plat::Point outside{999, 600}, inside{1000, 600};
  struct Step {
    plat::Point where;
    Events target, card;
    uint32_t inside;
  };
  // Events come only when the pointer crosses the edge, so repeating a position raises nothing.
  // Entering is told to the target alone, leaving also to the card that was hovered.
  const Step steps[] = {
      {inside, {ORVALIS_EVENT_MOUSE_ENTER_VIEW}, {}, 1},
      {inside, {}, {}, 1},
      {outside, {ORVALIS_EVENT_MOUSE_LEAVE_VIEW}, {ORVALIS_EVENT_MOUSE_LEAVE_VIEW}, 0},
      {outside, {}, {}, 0},
  };
  const Events view{ORVALIS_EVENT_MOUSE_ENTER_VIEW, ORVALIS_EVENT_MOUSE_LEAVE_VIEW};
  for (const Step& step : steps) {
    plat::set_cursor_pos(step.where);
    // The cursor position is polled in the input module's frame, so no mouse slot needs to be
    // called.
    Run(120);
    EXPECT_EQ(Only(target->Take(), view), step.target);
    EXPECT_EQ(Only(card->Take(), view), step.card);
    EXPECT_EQ(input->IsPointerInside(), step.inside);
  }
  // Coming in sets the cursor.
  EXPECT_EQ(plat::current_cursor(), plat::system_cursor(plat::SystemCursor::arrow));
  // The window was given the address of the local proc, so it must be destroyed before the test
  // returns.
  plat::destroy_window(window);
}

TEST_F(InputModuleTest, FocusLossWithTheLeftButtonHeld) {
  Listener* card = Add(100, 100);
  input->OnMouseMove(100, 100, 0);
  input->OnLButtonDown(100, 100, 1);
  input->OnChar(0x41);
  Deliver();
  card->Take();
  target->Take();
  // Takes the platform's show count from 0 to -1. Losing the focus has to bring it back to 0, or
  // the cursor would stay hidden over other windows.
  plat::show_cursor(false);

  input->OnKillFocus();
  Deliver();
  // The held button is released for the card as kUp without a click, and the card then gets its
  // leave twice. The target hears only of the lost focus.
  EXPECT_EQ(card->Take(), (Events{ORVALIS_EVENT_WINDOW_FOCUS_LOST, kUp, kLeave, kLeave}));
  EXPECT_EQ(target->Take(), Events{ORVALIS_EVENT_WINDOW_FOCUS_LOST});
  EXPECT_EQ(card->GetFlags() & OBJECT_FLAG_FOCUS, 0u);
  const MouseState s = State();
  EXPECT_EQ(s.flags, 0u);
  EXPECT_EQ(s.hover, 0u);
  EXPECT_EQ(s.focus, 0u);
  EXPECT_EQ(s.character, 0u);
  EXPECT_EQ(s.snapshot_pool, nullptr);
  EXPECT_EQ(plat::cursor_show_count(), 0);

  // The first-press latch starts again.
  input->OnLButtonDown(200, 200, 1);
  Deliver();
  EXPECT_EQ(target->Take(), (Events{kFirst, kDown}));
}

TEST_F(InputModuleTest, FocusGoesToTheInputOwnerAndIsDroppedWhenItHides) {
  Listener* box = Add(100, 100, 80, 80);
  box->SetInputOwner(true);
  Listener* button = Add(100, 100, 20, 20);
  box->AddChild(button, 0);
  Listener* loose = Add(300, 100);

  input->OnMouseMove(100, 100, 0);
  input->OnLButtonDown(100, 100, 1);
  // The press landed on the button, which is no input owner, so the focus goes to its parent, the
  // box. The box therefore gets the key event but none of the mouse events.
  EXPECT_EQ(State().focus, box->GetId());
  EXPECT_EQ(box->GetFlags() & OBJECT_FLAG_FOCUS, OBJECT_FLAG_FOCUS);
  input->OnKeyDown(0x0D, 1, 0x001C0001);
  Deliver();
  EXPECT_EQ(box->Take(), (Events{ORVALIS_EVENT_FOCUS_GAINED, ORVALIS_EVENT_KEY_DOWN}));
  EXPECT_EQ(input->SetFocusObject(button->GetId()), 0u);  // the same owner: no change

  // An object without an owner takes the focus away to none.
  input->OnLButtonUp(100, 100, 0);
  // The release above has to come first: with the button still held the hover would stay on the
  // old object, and this press would not reach the new one.
  input->OnMouseMove(300, 100, 0);
  input->OnLButtonDown(300, 100, 1);
  EXPECT_EQ(State().focus, 0u);
  EXPECT_EQ(box->GetFlags() & OBJECT_FLAG_FOCUS, 0u);
  Deliver();
  EXPECT_EQ(box->Take(), Events{ORVALIS_EVENT_FOCUS_LOST});
  (void)loose;

  // The answer is 0 here too, although the focus moves from none to the box. It does not tell
  // whether the focus changed; the state does.
  EXPECT_EQ(input->SetFocusObject(button->GetId()), 0u);
  EXPECT_EQ(State().focus, box->GetId());
  box->Hide();
  // A hidden focus owner is noticed in the input module's frame, not inside Hide(), so time has to
  // pass first.
  Run(120);
  EXPECT_EQ(State().focus, 0u);
}

TEST_F(InputModuleTest, WheelGoesToTheTargetAndTheFocus) {
  Listener* box = Add(100, 100);
  box->SetInputOwner(true);
  input->SetFocusObject(box->GetId());
  Deliver();
  box->Take();
  target->Take();
  input->OnMouseWheel(500, 500, 120, 0);
  // Only the low 16 bits count, read as signed: 0xFF88 is 65416, and 65416 - 65536 = -120, a step
  // down. In 0x10000 those bits are 0, so that call raises no event.
  input->OnMouseWheel(500, 500, 0xFF88, 0);  // -120 in the low 16 bits
  input->OnMouseWheel(500, 500, 0x10000, 0);  // nothing in the low 16 bits
  Deliver();
  const Events wheel{ORVALIS_EVENT_WHEEL_UP, ORVALIS_EVENT_WHEEL_DOWN};
  const Events both{ORVALIS_EVENT_WHEEL_UP, ORVALIS_EVENT_WHEEL_DOWN};
  // The pointer at (500,500) is nowhere near the box, so these events reach it through the focus
  // and not through the hover.
  EXPECT_EQ(Only(box->Take(), both), wheel);
  EXPECT_EQ(Only(target->Take(), both), wheel);
  EXPECT_EQ(State().x, 500);
}

TEST_F(InputModuleTest, InputOffSilencesEverythingButTheFirstPress) {
  Listener* card = Add(100, 100);
  core.PostModuleMessage(ORVALIS_MODULE_INPUT, ORVALIS_MSG_INPUT_OFF, 0, 0);
  // The switch is a posted message, which takes effect only once the input module has handled it,
  // so a frame of that module must pass.
  Run(120);
  EXPECT_EQ(input->IsInputOn(), 0u);
  target->Take();
  input->OnMouseMove(100, 100, 0);
  input->OnLButtonDown(100, 100, 1);
  input->OnLButtonUp(100, 100, 0);
  input->OnKeyDown(0x41, 1, 0);
  input->OnChar(0x41);
  input->OnMouseWheel(0, 0, 120, 0);
  Deliver();
  // Of the six calls above only the press gets through, as the first-press event. The move did not
  // set a hover either, which is why the card still gets an enter once input is on again.
  EXPECT_EQ(target->Take(), Events{kFirst});
  EXPECT_TRUE(card->Take().empty());

  core.PostModuleMessage(ORVALIS_MODULE_INPUT, ORVALIS_MSG_INPUT_ON, 0, 0);
  Run(120);
  input->OnMouseMove(100, 100, 0);
  Deliver();
  EXPECT_EQ(card->Take(), (Events{kEnter, kMove}));
}

TEST_F(InputModuleTest, CursorObjectIsAskedAtOnceAndTheCounterFollowsTheShowFlag) {
  input->OnSetCursor();
  EXPECT_EQ(plat::current_cursor(), plat::system_cursor(plat::SystemCursor::arrow));
  input->SetCursorObject(plat::system_cursor(plat::SystemCursor::hand));
  EXPECT_EQ(plat::current_cursor(), plat::system_cursor(plat::SystemCursor::hand));

  Listener* pointer = Add(-500, -500);
  // The module finds this object by its name and asks it for the cursor. It lies outside the view,
  // so the hover plays no part.
  pointer->SetName("object_cursor");
  input->OnSetCursor();
  EXPECT_EQ(pointer->Take(), Events{ORVALIS_EVENT_QUERY_CURSOR});  // no tick needed

  struct Step {
    uint32_t show;
    int count;
  };
  // The platform keeps a counter, not a flag, so only a real change may touch it: hiding twice
  // goes 0, -1, -1, and one show brings it back to 0.
  for (Step step : {Step{0, -1}, Step{0, -1}, Step{1, 0}, Step{1, 0}, Step{0, -1}}) {
    input->ShowCursor(step.show);
    EXPECT_EQ(plat::cursor_show_count(), step.count);
  }
  input->OnSetCursor();  // hidden: nothing is asked
  EXPECT_TRUE(pointer->Take().empty());
  // A new cursor shows itself.
  input->SetCursorObject(plat::system_cursor(plat::SystemCursor::wait));
  EXPECT_EQ(plat::cursor_show_count(), 0);
  EXPECT_EQ(pointer->Take(), Events{ORVALIS_EVENT_QUERY_CURSOR});
}

TEST_F(InputModuleTest, DeliveredBlocksGoBackToTheirPools) {
  Listener* card = Add(100, 100);
  // A click on the card now also sends it event 19840500 with this fixed second word, in place of
  // the address of a state.
  card->AddListener(kClick, card->GetId(), 19840500, 7, Listener::kOwnWord);
  auto in_use = [](CMemPool* pool) { return pool->GetTotalBytes() - pool->GetFreeBytes(); };
  // Blocks may already be in use after the setup, so the test compares with this starting level
  // and not with zero.
  const uint32_t events_in_use = in_use(input->GetEventPool());
  const uint32_t snapshots_in_use = in_use(input->GetSnapshotPool());
  for (int i = 0; i < 50; ++i) {  // more than a chunk of each
    // The x alternates between 100 and 101 to make every pass a real move. Nothing is ticked
    // inside the loop, so the blocks pile up until a pool needs a second chunk.
    input->OnMouseMove(100 + i % 2, 100, 0);
    input->OnLButtonDown(100, 100, 1);
    input->OnLButtonUp(100, 100, 0);
  }
  EXPECT_GT(input->GetEventPool()->GetChunkCount(), 1u);
  EXPECT_GT(in_use(input->GetSnapshotPool()), snapshots_in_use);
  Run(250);  // delivered, then freed at the input module's frame
  EXPECT_EQ(in_use(input->GetEventPool()), events_in_use);
  EXPECT_EQ(in_use(input->GetSnapshotPool()), snapshots_in_use);
  // The listener's own p2 travels untouched.
  bool own_seen = false;
  for (size_t i = 0; i < card->seen.size(); ++i)
    if (card->seen[i] == 19840500) own_seen = card->words[i] == Listener::kOwnWord;
  EXPECT_TRUE(own_seen);
}

TEST_F(InputModuleTest, EventsOutsideTheInputRangeGoStraightToTheObject) {
  Listener* card = Add(100, 100);
  // The card never listened for this id: outside the input range the event needs only an existing
  // object, so ids 0 and 999 answer 0. Inside the range a listener is needed too, as the kClick
  // calls show.
  EXPECT_EQ(input->DispatchInputEvent(19840500, card->GetId()), 1u);
  EXPECT_EQ(input->DispatchInputEvent(19840500, 0), 0u);
  EXPECT_EQ(input->DispatchInputEvent(19840500, 999), 0u);
  EXPECT_EQ(input->DispatchInputEvent(kClick, target->GetId()), 1u);
  target->RemoveListener(kClick);
  EXPECT_EQ(input->DispatchInputEvent(kClick, target->GetId()), 0u);  // nothing listens
  Deliver();
  EXPECT_EQ(card->Take(), Events{19840500});
}

TEST(InputModuleAlone, WithoutTheObjectModuleEverythingAnswersNothing) {
  test::HeadlessPlatform platform;
  GameCore core;
  auto* input = new CInputModule;
  ASSERT_EQ(core.LoadModule(input, 1, 0), ORVALIS_RETURN_SUCCESS);
  EXPECT_EQ(input->GetInterval(), 100u);
  EXPECT_EQ(input->GetQueueLimit(), 1024u);
  EXPECT_STREQ(input->GetName(), "InputModule");
  EXPECT_EQ(input->DispatchInputEvent(kDown, 1), 0u);
  EXPECT_EQ(input->SetFocusObject(1), 0u);
  EXPECT_EQ(input->HitTestObject(0, 0, 1), 0u);
  EXPECT_EQ(input->IsInputAllowed(1), 1u);
  // Any id can be made modal, even with no object module to look it up in, and from then on other
  // ids are refused.
  input->SetModalObject(3);
  EXPECT_EQ(input->IsInputAllowed(1), 0u);
  input->OnMouseMove(10, 20, 0);
  input->OnLButtonDown(10, 20, 1);
  input->OnLButtonUp(10, 20, 0);
  MouseState s;
  input->GetMouseState(&s);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, 20);
  EXPECT_EQ(s.hover, 0u);
  // The position was followed as usual, but no message was left waiting in the core for the absent
  // object module.
  EXPECT_EQ(core.GetPostedCount(), 0u);
}

}  // namespace input_module_test
