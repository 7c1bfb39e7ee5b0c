/*
 * Keeps the state of one scene object and passes its changes down a linked list of children, where
 * each link's bits choose the changes that child follows. Setters such as MoveBy or SetAlpha first
 * change info_ and then repeat the call on the matching children through ForEachLinked, so a
 * change runs down the tree. Reports to the object module need Init first, with a core that has
 * that module and a non-zero id; without them they are dropped silently. Parent and child point at
 * each other, so linking, unlinking and destruction must keep both sides in step.
 */
#include "engine/core/engine_object.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/geometry.h"
#include "engine/core/image_holder.h"
#include "engine/core/object_module.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

constexpr double kPi = 3.14159;  // the engine's own value, not a longer pi

// Rounds towards zero, so 2.7 gives 2 and -2.7 gives -2. The value must fit in an int32_t.
int32_t Trunc(double v) { return static_cast<int32_t>(v); }

void FreeListeners(ListenerNode* node) {
  while (node) {
    ListenerNode* next = node->next;
    delete node;
    node = next;
  }
}

}  // namespace

// The result is never null, since a null text becomes an empty string. The block belongs to
// whoever holds the event and must go to FreeEventText once, as OnEvent does for the text events.
uintptr_t NewEventText(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  char* block = new char[n];
  std::memcpy(block, text, n);
  return reinterpret_cast<uintptr_t>(block);
}

void FreeEventText(uintptr_t block) { delete[] reinterpret_cast<char*>(block); }

RECT GetObjectBoundRect(const ObjectInfo& info) {
  RECT r;
  if (info.angle == 0.0) {
    int32_t w = Trunc(info.width);
    int32_t h = Trunc(info.height);
    // The halving is done in integers, so an odd size puts its extra pixel on the left: at x = 10
    // a width of 5 spans 7 to 12, and a width of 4 spans 8 to 12.
    r.left = Trunc(info.x - (w + 1) / 2);
    r.top = Trunc(info.y - (h + 1) / 2);
    r.right = Trunc(r.left + info.width);
    r.bottom = Trunc(r.top + info.height);
    return r;
  }
  // Half the diagonal reaches the corners at any angle: 6 by 8 gives a radius of 5 and a 10 by 10
  // square. A zero or negative side leaves the radius at 0 and the rectangle empty.
  double radius = 0.0;
  if (info.width > 0 && info.height > 0)
    radius = std::sqrt((info.width / 2) * (info.width / 2) + (info.height / 2) * (info.height / 2));
  r.left = Trunc(info.x - radius);
  r.top = Trunc(info.y - radius);
  r.right = Trunc(radius + info.x);
  r.bottom = Trunc(radius + info.y);
  return r;
}

CEngineObject::~CEngineObject() {
  ReleaseConfinedCursor();
  FreeListeners(listeners_);
  listeners_ = nullptr;
  delete[] name_;
  name_ = nullptr;
  if (parent_ && id_ == 0) {
    // Unregistered objects share id 0: leave the parent by identity.
    parent_->UnlinkChild(this);
    parent_ = nullptr;
  }
  // A registered object leaves through its parent's RemoveChild, which finds it by id.
  SetParent(nullptr);
  // Owned children are removed by id after the list is gone: a child's
  // destruction may remove other objects, so no pointer is kept across it.
  std::vector<uint32_t> owned;
  ChildLink* node = children_;
  children_ = nullptr;
  while (node) {
    ChildLink* next = node->next;
    // The child must forget this object before it is removed, or its own destructor would call
    // back into a parent that is half destroyed. Children without LINK_OWNED live on with no
    // parent.
    node->child->ClearParent();
    if ((node->link & LINK_OWNED) && IsAttached()) owned.push_back(node->child->GetId());
    delete node;
    node = next;
  }
  for (uint32_t id : owned) object_module_->RemoveObject(id);
}

template <typename Op>
void CEngineObject::ForEachLinked(uint32_t bits, Op op) {
  // Passing 0 for the bits selects every child whatever its link, which SetTopmost relies on.
  auto linked = [bits](const ChildLink* n) { return bits == 0 || (n->link & bits); };
  ChildLink* first = children_;
  while (first && !linked(first)) first = first->next;
  if (!first) return;
  ChildLink* second = first->next;
  while (second && !linked(second)) second = second->next;
  // One child to visit (most walks): nothing runs before its call and
  // nothing is left to do after it.
  if (!second) {
    op(first);
    return;
  }
  // The children to visit, copied first; a few (the usual case) on the
  // stack, so the walks that every change of an object makes cost no heap.
  constexpr size_t kInline = 16;
  CEngineObject* inline_children[kInline];
  std::vector<CEngineObject*> many;
  size_t count = 0;
  for (ChildLink* n = first; n; n = n->next) {
    if (!linked(n)) continue;
    if (count < kInline) {
      inline_children[count] = n->child;
    } else {
      // The seventeenth match moves the first sixteen into the vector, so the vector is either
      // empty or holds the whole snapshot.
      if (many.empty()) many.assign(inline_children, inline_children + kInline);
      many.push_back(n->child);
    }
    ++count;
  }
  CEngineObject* const* snapshot = many.empty() ? inline_children : many.data();
  // Both are copied to locals because members cannot be read once the object is gone. Without a
  // module or an id there is nothing to look up, so there an op must not destroy this object while
  // children remain.
  CObjectModule* module = object_module_;
  uint32_t self = id_;
  for (size_t i = 0; i < count; ++i) {
    // The first child is called with the node it was copied from: nothing
    // has run since the copy.
    ChildLink* node = i == 0 ? first : FindLink(snapshot[i]);
    // Skips a child that an earlier call unlinked or whose link has lost the bits. The lookup
    // compares addresses only, so a destroyed child is never dereferenced.
    if (!node || !linked(node)) continue;
    op(node);
    // `this` may be gone now; decide from values read before the call.  After
    // the last child there is nothing left to decide.
    if (i + 1 < count && module && self && module->FindById(self) != this) return;
  }
}

ChildLink* CEngineObject::FindLink(uint32_t id) {
  for (ChildLink* n = children_; n; n = n->next)
    if (n->child->GetId() == id) return n;
  return nullptr;
}

ChildLink* CEngineObject::FindLink(const CEngineObject* child) {
  for (ChildLink* n = children_; n; n = n->next)
    if (n->child == child) return n;
  return nullptr;
}

// Leaves the child's parent_ as it is; the caller clears it. RemoveChild is the variant that works
// by id and tells the child.
void CEngineObject::UnlinkChild(const CEngineObject* child) {
  for (ChildLink** p = &children_; *p; p = &(*p)->next) {
    if ((*p)->child != child) continue;
    ChildLink* node = *p;
    *p = node->next;
    delete node;
    return;
  }
}

void CEngineObject::Init(GameCore* core, uint32_t id) {
  core_ = core;
  // A missing module, or one of another type, leaves the pointer null. IsAttached is then false
  // and the reporting calls do nothing.
  object_module_ = core ? dynamic_cast<CObjectModule*>(core->GetModule(1002)) : nullptr;
  id_ = id;
}

void CEngineObject::AddObject(CEngineObject* object) {
  if (object_module_) object_module_->AddObject(object, this);
}

// Works as a difference so that linked children keep their offsets: going from (10, 10) to (15, 8)
// moves them by (5, -2) as well.
void CEngineObject::MoveTo(double x, double y) { MoveBy(x - GetX(), y - GetY()); }

void CEngineObject::MoveBy(double dx, double dy) {
  info_.x += dx;
  info_.y += dy;
  uint32_t flags = GetFlags();
  if ((flags & OBJECT_FLAG_CLIP_MOVES) && (flags & OBJECT_FLAG_CLIP)) {
    info_.clip.left = Trunc(info_.clip.left + dx);
    info_.clip.right = Trunc(info_.clip.right + dx);
    info_.clip.top = Trunc(info_.clip.top + dy);
    info_.clip.bottom = Trunc(info_.clip.bottom + dy);
  }
  ForEachLinked(LINK_MOVE, [&](ChildLink* n) { n->child->MoveBy(dx, dy); });
}

void CEngineObject::SetSize(double width, double height) {
  info_.width = width;
  info_.height = height;
  // Children take the same absolute size here, whereas ScaleBy and Resize keep their proportions
  // to the parent.
  ForEachLinked(LINK_SIZE, [&](ChildLink* n) { n->child->SetSize(width, height); });
}

void CEngineObject::SetZ(double z) { AddZ(z - GetZ()); }

void CEngineObject::AddZ(double dz) {
  info_.z += dz;
  // Only the upper end is limited. From 999980 a dz of 20 stops at 999989, while a linked child at
  // 100 still goes to 120.
  if (info_.z > OBJECT_MAX_Z) info_.z = OBJECT_MAX_Z;
  // Children get the full requested difference and clamp by themselves.
  ForEachLinked(LINK_DEPTH, [&](ChildLink* n) { n->child->AddZ(dz); });
}

void CEngineObject::BringToFront() {
  if (IsAttached()) SetZ(object_module_->GetTopZ(GetLayer()) + 1.0);
}

// The object module draws what its draw list holds, and the list changes
// only through a report of the object (Invalidate): every setter that may
// change whether the object is drawn (Show, Hide, SetShown, the flag setters
// and SetInfo) reports that change itself, so that a hidden object is never
// drawn, hit or counted as seen, whether or not its caller invalidates it
// afterwards.  Only a change is reported: showing a shown object repaints
// nothing.  Moves, sizes, depth and clip still wait for Invalidate.
void CEngineObject::ReportVisibility(bool was_drawable) {
  // The caller must read was_drawable before it touches info_; read afterwards, both sides would
  // be equal and the change would go unreported.
  if (IsDrawable() != was_drawable && IsAttached()) object_module_->OnObjectChanged(this);
}

void CEngineObject::Show() {
  const bool was_drawable = IsDrawable();
  info_.visible = 1;
  ReportVisibility(was_drawable);
  ForEachLinked(LINK_SHOW | LINK_HIDE_RESTORE, [](ChildLink* n) {
    if (n->link & LINK_SHOW) {
      n->child->Show();
    } else if ((n->link & LINK_HIDE_RESTORE) && (n->link & LINK_HIDDEN_BY_PARENT)) {
      // The mark is cleared before the call, because Show on the child may change the tree and
      // delete this node.
      n->link &= ~LINK_HIDDEN_BY_PARENT;
      n->child->Show();
    }
  });
}

void CEngineObject::Hide() {
  const bool was_drawable = IsDrawable();
  info_.visible = 0;
  ReportVisibility(was_drawable);
  ForEachLinked(LINK_HIDE | LINK_HIDE_RESTORE, [](ChildLink* n) {
    if (n->link & LINK_HIDE) {
      n->child->Hide();
    } else if ((n->link & LINK_HIDE_RESTORE) && n->child->IsVisible()) {
      // Only a child that is visible now gets the mark, so one that was hidden on its own stays
      // hidden when the parent is shown again. A second Hide finds the child already hidden and
      // keeps the mark.
      n->link |= LINK_HIDDEN_BY_PARENT;
      n->child->Hide();
    }
  });
}

void CEngineObject::SetAlpha(double alpha) {
  info_.alpha = alpha;
  ForEachLinked(LINK_ALPHA, [&](ChildLink* n) { n->child->SetAlpha(alpha); });
}

void CEngineObject::RotateTo(double degrees) { RotateBy(degrees - GetAngle()); }

void CEngineObject::RotateBy(double degrees) {
  info_.angle += degrees;
  // The centre is read before the walk, so every child turns about the same point even if a call
  // moves this object.
  double cx = GetX(), cy = GetY();
  ForEachLinked(LINK_ROTATE, [&](ChildLink* n) { n->child->RotateAbout(cx, cy, degrees); });
}

void CEngineObject::RotateAbout(double cx, double cy, double degrees) {
  double x = GetX(), y = GetY();
  if (degrees != 0.0) {
    // With y upwards, positive angles turn counter-clockwise on screen. A point at (20, 10) turned
    // by 90 degrees about (10, 10) has dx = 10 and dy = 0, which gives nx near 0 and ny near 10,
    // so it lands near (10, 0), above the centre.
    double dx = x - cx, dy = cy - y;  // y taken upwards
    double a = degrees * kPi / 180;
    double nx = dx * std::cos(a) - dy * std::sin(a);
    double ny = dy * std::cos(a) + dx * std::sin(a);
    x = cx + nx;
    y = cy - ny;
  }
  // The move comes first, because RotateBy turns this object's own children about its current
  // centre, which must already be the new one.
  MoveTo(x, y);
  RotateBy(degrees);
}

void CEngineObject::ScaleBy(double sx, double sy) {
  info_.width *= sx;
  info_.height *= sy;
  // Each child scales about its own centre; positions are not changed.
  ForEachLinked(LINK_SCALE, [&](ChildLink* n) { n->child->ScaleBy(sx, sy); });
}

void CEngineObject::Resize(double width, double height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  double cw = GetWidth(), ch = GetHeight();
  if (cw != 0 && ch != 0) {
    // Going from 100 by 50 to 150 by 100 gives factors 1.5 and 2, so a child of 20 by 10 becomes
    // 30 by 20.
    double sx = width / cw, sy = height / ch;
    ForEachLinked(LINK_SCALE, [&](ChildLink* n) { n->child->ScaleBy(sx, sy); });
  } else {
    // With a zero side there is no ratio to apply, so the children take the new size outright.
    ForEachLinked(LINK_SCALE, [&](ChildLink* n) { n->child->Resize(width, height); });
  }
  info_.width = width;
  info_.height = height;
}

void CEngineObject::SetClipRect(RECT rect) {
  info_.clip = rect;
  AddFlags(OBJECT_FLAG_CLIP);
  // The same rectangle is handed down unchanged: clips share one coordinate space and are not
  // relative to the parent.
  ForEachLinked(LINK_CLIP, [&](ChildLink* n) { n->child->SetClipRect(rect); });
}

void CEngineObject::SetShown(bool shown) {
  if (shown)
    ClearFlags(OBJECT_FLAG_NOT_SHOWN);
  else
    AddFlags(OBJECT_FLAG_NOT_SHOWN);
  // The flag setters report this object only; Invalidate also reaches the children linked with
  // LINK_REDRAW. The bit is independent of info_.visible, and an object is drawn only when both
  // allow it.
  Invalidate();
}

void CEngineObject::SetInfo(const ObjectInfo* info) {
  if (!info) return;
  const bool was_drawable = IsDrawable();
  // Replaces flags, layer and clip along with the geometry, and no child follows. Apart from a
  // change of visibility, the new values wait for Invalidate.
  info_ = *info;
  ReportVisibility(was_drawable);
}

void CEngineObject::SetFlags(uint32_t flags) {
  const bool was_drawable = IsDrawable();
  info_.flags = flags;
  ReportVisibility(was_drawable);
}

void CEngineObject::AddFlags(uint32_t flags) {
  const bool was_drawable = IsDrawable();
  info_.flags |= flags;
  ReportVisibility(was_drawable);
}

void CEngineObject::ClearFlags(uint32_t flags) {
  const bool was_drawable = IsDrawable();
  info_.flags &= ~flags;
  ReportVisibility(was_drawable);
}

void CEngineObject::SetOwner(CEngineObject* owner) {
  owner_ = owner;
  // Ownership here is separate from the parent and child tree. An object that owns itself is
  // stored but not notified.
  if (owner && owner != this) owner->OnOwnedAdded(this);
}

uint32_t CEngineObject::AddChild(CEngineObject* object, uint32_t link) {
  if (!object || object == this) return 0;
  uint32_t id = object->GetId();
  // An object already listed only gets its link replaced. The result is 0 for this as for a
  // refused object, otherwise the new number of children.
  if (FindLink(id)) {
    SetChildLink(id, link);
    return 0;
  }
  // Takes the object out of its former parent's list first, so it is never listed under two
  // parents.
  object->SetParent(this);
  // The layer is tested too because SetLayer can lower a topmost object without clearing its flag;
  // new children then keep their own layer.
  if ((GetFlags() & OBJECT_FLAG_TOPMOST) && GetLayer() == OBJECT_TOPMOST_LAYER)
    object->SetTopmost();
  auto* node = new ChildLink{object, link, nullptr};
  // Counts while looking for the tail: with three children the loop ends at 3 and the append makes
  // it 4. Appending keeps the order in which ForEachLinked visits.
  uint32_t count = 1;
  if (!children_) {
    children_ = node;
  } else {
    ChildLink* last = children_;
    for (; last->next; last = last->next) ++count;
    last->next = node;
    ++count;
  }
  return count;
}

uint32_t CEngineObject::GetChildLink(uint32_t id) {
  ChildLink* n = FindLink(id);
  return n ? n->link : 0;
}

void CEngineObject::SetChildLink(uint32_t id, uint32_t link) {
  // The whole word is replaced, LINK_HIDDEN_BY_PARENT included, so to change a single bit start
  // from GetChildLink.
  if (ChildLink* n = FindLink(id)) n->link = link;
}

// Unlinks without destroying, even when the link holds LINK_OWNED; only the destructor removes
// owned children.
void CEngineObject::RemoveChild(uint32_t id) {
  for (ChildLink** p = &children_; *p; p = &(*p)->next) {
    if ((*p)->child->GetId() != id) continue;
    ChildLink* node = *p;
    *p = node->next;
    node->child->ClearParent();
    delete node;
    return;
  }
}

bool CEngineObject::HasChild(uint32_t id) { return FindLink(id) != nullptr; }

bool CEngineObject::Contains(uint32_t id) {
  if (GetId() == id) return true;
  for (ChildLink* n = children_; n; n = n->next)
    if (n->child->Contains(id)) return true;
  return false;
}

void CEngineObject::RemoveAllChildren() {
  ChildLink* node = children_;
  // The list is detached before any child is told, so a ClearParent override that looks back finds
  // no children rather than freed nodes.
  children_ = nullptr;
  while (node) {
    ChildLink* next = node->next;
    node->child->ClearParent();
    delete node;
    node = next;
  }
}

void CEngineObject::SetParent(CEngineObject* parent) {
  // The old parent's RemoveChild clears parent_ through ClearParent, so the new value is stored
  // afterwards. The new parent's list is not touched here; AddChild does that.
  if (parent_) parent_->RemoveChild(GetId());
  parent_ = parent;
}

void CEngineObject::BroadcastEvent(EngineEvent* event) {
  ForEachLinked(LINK_BROADCAST, [&](ChildLink* n) { n->child->OnEvent(event); });
}

void CEngineObject::SetName(const char* text) {
  // Null and empty texts are ignored, so a name can be replaced but not removed.
  if (!text || !*text) return;
  size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  // The old name goes only after the copy is made, so passing this object's own GetName() works.
  delete[] name_;
  name_ = copy;
  if (IsAttached()) object_module_->NoteNamed(this);
}

void CEngineObject::SetInputEnabled(bool on) {
  if (on)
    AddFlags(OBJECT_FLAG_INPUT);
  else
    ClearFlags(OBJECT_FLAG_INPUT);
  ForEachLinked(LINK_INPUT, [&](ChildLink* n) { n->child->SetInputEnabled(on); });
}

void CEngineObject::SetDraggable(bool on) {
  if (!on) {
    // Drops every listener on this trigger, whatever its target. The button listeners stay, as
    // does the input flag.
    RemoveListener(ORVALIS_EVENT_LDRAG_MOVE);
    return;
  }
  uint32_t self = GetId();
  // Calling this again adds nothing, since AddListenerNode refuses a repeated trigger, target and
  // event. The move listener answers a left drag with ORVALIS_EVENT_DRAG_MOVE to this object,
  // where OnEvent does the moving.
  AddListener(ORVALIS_EVENT_LBUTTON_DOWN, self, ORVALIS_EVENT_LBUTTON_DOWN, 0, 0);
  AddListener(ORVALIS_EVENT_LBUTTON_UP, self, ORVALIS_EVENT_LBUTTON_UP, 0, 0);
  AddListener(ORVALIS_EVENT_LDRAG_MOVE, self, ORVALIS_EVENT_DRAG_MOVE, 0, 0);
}

void CEngineObject::SetInputOwner(bool on) {
  if (on)
    AddFlags(OBJECT_FLAG_INPUT_OWNER);
  else
    ClearFlags(OBJECT_FLAG_INPUT_OWNER);
}

void CEngineObject::SetLayer(uint32_t layer) {
  // The cap lies below OBJECT_TOPMOST_LAYER, so that layer is reached through SetTopmost and not
  // through here.
  info_.layer = layer > OBJECT_MAX_LAYER ? OBJECT_MAX_LAYER : layer;
}

void CEngineObject::SetTopmost() {
  info_.layer = OBJECT_TOPMOST_LAYER;
  AddFlags(OBJECT_FLAG_TOPMOST);
  ForEachLinked(0, [](ChildLink* n) { n->child->SetTopmost(); });
}

void CEngineObject::Invalidate() {
  // Straight to the store's handler of ORVALIS_MSG_OBJECT_CHANGED: a move
  // reports several objects, each through here.
  if (IsAttached()) object_module_->OnObjectChanged(this);
  // Runs even when this object is not attached, so attached children are still reported.
  ForEachLinked(LINK_REDRAW, [](ChildLink* n) { n->child->Invalidate(); });
}

void CEngineObject::InvalidateArea(const RECT& area) {
  if (IsAttached()) object_module_->OnObjectAreaChanged(this, area);
}

void CEngineObject::InvalidateFramePart(const RECT& area) {
  InvalidateArea(area);
  ForEachLinked(LINK_REDRAW, [](ChildLink* n) { n->child->Invalidate(); });
}

void CEngineObject::ReportScrolled(int32_t dy) {
  if (IsAttached()) object_module_->OnObjectScrolled(this, dy);
}

bool CEngineObject::IsReportedAsIs() {
  return IsAttached() && object_module_->IsReportedAsIs(this);
}

void CEngineObject::ReleaseConfinedCursor() {
  // Does nothing unless a press confined the cursor, so both the button release and the destructor
  // may call it.
  if (!cursor_confined_) return;
  cursor_confined_ = false;
  if (had_cursor_clip_) {
    plat::Rect r{saved_cursor_clip_.left, saved_cursor_clip_.top, saved_cursor_clip_.right,
                 saved_cursor_clip_.bottom};
    plat::clip_cursor(&r);
  } else {
    plat::clip_cursor(nullptr);
  }
}

uint32_t CEngineObject::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  constexpr uint32_t kConfine = OBJECT_FLAG_CLIP | OBJECT_FLAG_CONFINE_CURSOR;
  switch (event->id) {
    case ORVALIS_EVENT_LBUTTON_DOWN:
      if ((GetFlags() & kConfine) == kConfine) {
        // The earlier confinement is saved on the first press only. A second press with no release
        // between would otherwise save this object's own rectangle as the one to restore.
        if (!cursor_confined_) {
          std::optional<plat::Rect> before = plat::cursor_clip();
          had_cursor_clip_ = before.has_value();
          if (before) saved_cursor_clip_ = {before->left, before->top, before->right, before->bottom};
        }
        RECT clip;
        GetClipRect(&clip);
        // The clip rectangle is in the view's coordinates, confinement in the
        // screen's: without the window's origin the cursor would be held in
        // the wrong place whenever the window is not at the screen's corner.
        const plat::Point origin =
            plat::client_to_screen(core_ ? core_->GetWindowHandle() : 0, plat::Point{});
        plat::Rect r{clip.left + origin.x, clip.top + origin.y, clip.right + origin.x,
                     clip.bottom + origin.y};
        plat::clip_cursor(&r);
        cursor_confined_ = true;
      }
      break;
    case ORVALIS_EVENT_LBUTTON_UP:
      if ((GetFlags() & kConfine) == kConfine) ReleaseConfinedCursor();
      break;
    case ORVALIS_EVENT_LDRAG_MOVE:
    case ORVALIS_EVENT_DRAG_MOVE:
      if (event->p2) {
        // p2 is a mouse-state copy whose third and fourth words are the
        // pointer movement.
        const auto* state = reinterpret_cast<const int32_t*>(event->p2);
        MoveBy(state[2], state[3]);
        Invalidate();
      }
      break;
    case ORVALIS_EVENT_SHOW:
      Show();
      Invalidate();
      break;
    case ORVALIS_EVENT_HIDE:
      Hide();
      Invalidate();
      break;
    case ORVALIS_EVENT_TEXT:
    case ORVALIS_EVENT_TEXT2:
      // Cleared after freeing: a broadcast hands the same event to every
      // child, and only the first may free the block.
      if (event->p1) FreeEventText(event->p1);
      event->p1 = 0;
      break;
    default:
      break;
  }
  return 1;
}

ObjectInfo* CEngineObject::GetInfo(ObjectInfo* out) {
  if (out) *out = info_;
  return out;
}

RECT* CEngineObject::GetClipRect(RECT* out) {
  if (out) *out = info_.clip;
  return out;
}

bool CEngineObject::HasFocusWithin() {
  if (GetFlags() & OBJECT_FLAG_FOCUS) return true;
  for (ChildLink* n = children_; n; n = n->next)
    if (n->child->HasFocusWithin()) return true;
  return false;
}

bool CEngineObject::HitTest(int32_t x, int32_t y) {
  uint32_t flags = GetFlags();
  if (flags & OBJECT_FLAG_CLIP) {
    RECT clip;
    GetClipRect(&clip);
    if (!PtInRect(clip, x, y)) return false;
  }
  // Geometry comes from the virtual getters rather than info_, so a derived class that overrides
  // them is hit where it says it is.
  ObjectInfo geo;
  geo.x = GetX();
  geo.y = GetY();
  geo.width = GetWidth();
  geo.height = GetHeight();
  geo.angle = GetAngle();
  CImageHolder* image = nullptr;
  if (flags & OBJECT_FLAG_PIXEL_HIT) {
    image = GetImage();
    if (!image) return false;
  }
  double px = x, py = y;
  if (geo.angle == 0.0) {
    if (!PtInRect(GetObjectBoundRect(geo), x, y)) return false;
    if (!image) return true;
  } else {
    // Turn the point back about the integer centre.
    int32_t xc = Trunc(geo.x), yc = Trunc(geo.y);
    // This is the inverse of the turn in RotateAbout. At 90 degrees about (10, 10), the screen
    // point (10, 0) has dx = 0 and dy = 10, which gives rx = 10 and ry = 0, so the unturned object
    // is tested at (20, 10).
    double dx = x - xc, dy = yc - y;
    double a = geo.angle * kPi / 180;
    int32_t rx = RoundHalfAway(dx * std::cos(a) + dy * std::sin(a));
    int32_t ry = RoundHalfAway(dy * std::cos(a) - dx * std::sin(a));
    px = xc + rx;
    py = yc - ry;
  }
  // Measures from the left and top edges, in step with the halving in GetObjectBoundRect: at x =
  // 10 with width 5, pixel 7 gives 0.
  double lx = px - geo.x + (geo.width + 1) / 2;
  double ly = py - geo.y + (geo.height + 1) / 2;
  if (!image) return lx >= 0 && lx < geo.width && ly >= 0 && ly <= geo.height;
  int32_t iw = image->GetWidth(), ih = image->GetHeight();
  if (iw == 0 || ih == 0) return false;
  // Maps object pixels to image pixels: an object 200 wide with an image 100 wide has sx = 2, so
  // lx = 50 reads column 25. Zero sizes are turned away before they can divide.
  double sx = geo.width / iw, sy = geo.height / ih;
  if (sx == 0 || sy == 0) return false;
  return image->IsOpaqueAt(Trunc(lx / sx), Trunc(ly / sy));
}

uint32_t CEngineObject::SendEvent(EngineEvent* event) {
  // Id 0 marks an unregistered object, so it cannot be a target. The 0 returned here can also be
  // the module's own answer.
  if (!IsAttached() || !event || event->target == 0 || event->id == 0) return 0;
  return object_module_->OnMessage(ORVALIS_MSG_SEND_EVENT, reinterpret_cast<uintptr_t>(event), 0);
}

void CEngineObject::PostEvent(EngineEvent* event) {
  if (!IsAttached() || !event || event->target == 0 || event->id == 0) return;
  object_module_->OnMessage(ORVALIS_MSG_POST_EVENT, reinterpret_cast<uintptr_t>(event), 0);
}

uint32_t CEngineObject::AddListener(uint32_t trigger, uint32_t target, uint32_t event_id,
                                    uintptr_t p1, uintptr_t p2) {
  EngineEvent event{target, event_id, p1, p2};
  return AddListenerNode(trigger, &event);
}

uint32_t CEngineObject::AddListenerNode(uint32_t trigger, const EngineEvent* event) {
  if (!event) return 0;
  ListenerNode** tail = &listeners_;
  for (; *tail; tail = &(*tail)->next) {
    const ListenerNode* n = *tail;
    // Parameters are not compared: a repeat with other p1 or p2 keeps the old values, returns 0
    // and does not reach the children.
    if (n->trigger == trigger && n->event.target == event->target && n->event.id == event->id)
      return 0;
  }
  *tail = new ListenerNode{trigger, *event, nullptr};
  // The input flag does not affect drawing, so setting it reports nothing by itself; Invalidate
  // brings it to the object module.
  if (IsInputEventId(trigger)) {
    SetInputEnabled(true);
    Invalidate();
  }
  // Children get a copy, so the walk does not depend on the caller's event staying in place. They
  // register the same target, not themselves.
  EngineEvent copy = *event;
  ForEachLinked(LINK_LISTENERS, [&](ChildLink* n) { n->child->AddListenerNode(trigger, &copy); });
  return 1;
}

uint32_t CEngineObject::AddSelfListener(uint32_t event_id) {
  return AddListener(event_id, GetId(), event_id, 0, 0);
}

void CEngineObject::RemoveListener(uint32_t trigger) {
  for (ListenerNode** p = &listeners_; *p;) {
    if ((*p)->trigger == trigger) {
      // The cursor stays on the same link after a removal, so matches that stand next to each
      // other are all caught.
      ListenerNode* gone = *p;
      *p = gone->next;
      delete gone;
    } else {
      p = &(*p)->next;
    }
  }
}

// Returns a pointer into the listener's own node, which is valid until RemoveListener or the
// destructor frees it.
EngineEvent* CEngineObject::HasListener(uint32_t trigger) {
  for (ListenerNode* n = listeners_; n; n = n->next)
    if (n->trigger == trigger) return &n->event;
  return nullptr;
}

EngineEvent* CEngineObject::GetNthListener(uint32_t trigger, uint32_t* index) {
  uint32_t from = index ? *index : 0;
  uint32_t position = 0;
  for (ListenerNode* n = listeners_; n; n = n->next, ++position) {
    if (position < from || n->trigger != trigger) continue;
    // Stores where the next search starts. With triggers A, B, A, a search for A from 0 leaves 1,
    // then 3, then returns null and keeps 3. The list must not change between calls, or positions
    // shift.
    if (index) *index = position + 1;
    return &n->event;
  }
  return nullptr;
}

void CEngineObject::LockCore() {
  // Without a core both this and UnlockCore do nothing, so calls must be paired within one
  // attachment.
  if (core_) core_->Lock();
}

void CEngineObject::UnlockCore() {
  if (core_) core_->Unlock();
}
