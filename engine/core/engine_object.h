// The root of everything that stands in the engine's scene: geometry, flags,
// an optional clip rectangle, a tree of children joined by link flags, a list
// of listeners and a name.  Every operation that a derived layer may replace
// is virtual, and the root's own operations reach each other only through
// those virtual operations, so that a derived class (a panel handing work to
// its body, say) sees every call.
#pragma once

#include <cstdint>

#include "engine/core/engine_event.h"
#include "engine/core/rect.h"

class GameCore;
class CObjectModule;
class CImageHolder;

// The geometry and state block.  The object module caches a copy and the
// draw records carry it to the paint module, so the order is fixed.
struct ObjectInfo {
  double x = -100000.0;  // centre; far outside any view until moved
  double y = -100000.0;
  double z = 0.0;  // larger is nearer the viewer
  double angle = 0.0;  // degrees, counter-clockwise on screen
  double alpha = 1.0;
  double width = 0.0;
  double height = 0.0;
  uint32_t flags = 0;
  uint32_t layer = 0;
  uint32_t visible = 0;
  RECT clip;  // in force while flags hold OBJECT_FLAG_CLIP
};

// Object flags.
constexpr uint32_t OBJECT_FLAG_INPUT = 0x1;
constexpr uint32_t OBJECT_FLAG_CLIP = 0x2;
constexpr uint32_t OBJECT_FLAG_PIXEL_HIT = 0x4;
constexpr uint32_t OBJECT_FLAG_TOPMOST = 0x40;
constexpr uint32_t OBJECT_FLAG_NO_POINTER_SEARCH = 0x80;
constexpr uint32_t OBJECT_FLAG_INPUT_OWNER = 0x100;
constexpr uint32_t OBJECT_FLAG_FOCUS = 0x200;
constexpr uint32_t OBJECT_FLAG_CLIP_MOVES = 0x400;
constexpr uint32_t OBJECT_FLAG_NOT_SHOWN = 0x1000;
constexpr uint32_t OBJECT_FLAG_CONFINE_CURSOR = 0x8000;

// Link flags: which changes of the parent a child follows.
constexpr uint32_t LINK_OWNED = 0x1;
constexpr uint32_t LINK_ROTATE = 0x2;
constexpr uint32_t LINK_ALPHA = 0x8;
constexpr uint32_t LINK_INPUT = 0x10;
constexpr uint32_t LINK_REDRAW = 0x20;
constexpr uint32_t LINK_SCALE = 0x40;
constexpr uint32_t LINK_SIZE = 0x80;
constexpr uint32_t LINK_HIDE_RESTORE = 0x1000;
constexpr uint32_t LINK_HIDDEN_BY_PARENT = 0x2000;  // state, not set by callers
constexpr uint32_t LINK_CLIP = 0x4000;
constexpr uint32_t LINK_DEPTH = 0x8000;
constexpr uint32_t LINK_MOVE = 0x10000;
constexpr uint32_t LINK_BROADCAST = 0x20000;
constexpr uint32_t LINK_LISTENERS = 0x40000;
constexpr uint32_t LINK_SHOW = 0x80000;
constexpr uint32_t LINK_HIDE = 0x100000;

constexpr double OBJECT_MAX_Z = 999989.0;
constexpr uint32_t OBJECT_MAX_LAYER = 1000000;
constexpr uint32_t OBJECT_TOPMOST_LAYER = 1000100;

class CEngineObject;

struct ChildLink {
  CEngineObject* child = nullptr;
  uint32_t link = 0;
  ChildLink* next = nullptr;
};

struct ListenerNode {
  uint32_t trigger = 0;
  EngineEvent event;
  ListenerNode* next = nullptr;
};

// The object's integer bounds: the rectangle of an unturned object, or the
// square round the circle that a turned one can sweep.
RECT GetObjectBoundRect(const ObjectInfo& info);

class CEngineObject {
 public:
  CEngineObject() = default;
  CEngineObject(const CEngineObject&) = delete;
  CEngineObject& operator=(const CEngineObject&) = delete;
  virtual ~CEngineObject();

  virtual void Init(GameCore* core, uint32_t id);
  virtual void AddObject(CEngineObject* object);
  virtual void OnCreate() {}
  virtual uint32_t GetKind() { return 1; }
  virtual void MoveTo(double x, double y);
  virtual void MoveBy(double dx, double dy);
  virtual void SetSize(double width, double height);
  virtual void SetZ(double z);
  virtual void AddZ(double dz);
  virtual void BringToFront();
  virtual void Show();
  virtual void Hide();
  virtual void SetAlpha(double alpha);
  virtual void RotateTo(double degrees);
  virtual void RotateBy(double degrees);
  virtual void RotateAbout(double cx, double cy, double degrees);
  virtual void ScaleBy(double sx, double sy);
  virtual void Resize(double width, double height);
  virtual void SetClipRect(RECT rect);
  virtual void SetShown(bool shown);
  virtual void SetInfo(const ObjectInfo* info);
  virtual void SetOwner(CEngineObject* owner);
  virtual uint32_t AddChild(CEngineObject* object, uint32_t link);
  virtual uint32_t GetChildLink(uint32_t id);
  virtual void SetChildLink(uint32_t id, uint32_t link);
  virtual void RemoveChild(uint32_t id);
  virtual bool HasChild(uint32_t id);
  virtual bool Contains(uint32_t id);
  virtual void RemoveAllChildren();
  virtual void ClearParent() { parent_ = nullptr; }
  virtual void SetParent(CEngineObject* parent);
  virtual void BroadcastEvent(EngineEvent* event);
  virtual void SetName(const char* text);
  virtual void SetInputEnabled(bool on);
  virtual void SetDraggable(bool on);
  virtual void SetInputOwner(bool on);
  virtual void SetFlags(uint32_t flags);
  virtual void AddFlags(uint32_t flags);
  virtual void ClearFlags(uint32_t flags);
  virtual void SetLayer(uint32_t layer);
  virtual void SetTopmost();
  virtual void Invalidate();
  // Reports a change of the object's pixels inside `area` alone (its own
  // pixel coordinates): only that part of the screen is painted again.
  // Should anything else of the object have changed since it was last
  // reported (a move, a size, depth or clip), the whole object is reported,
  // as Invalidate does (children are not).
  void InvalidateArea(const RECT& area);
  // InvalidateArea, and the objects linked to be redrawn with this one
  // reported whole, as Invalidate reports them: a new frame of a picture
  // that differs from the last one shown only inside `area`.
  void InvalidateFramePart(const RECT& area);
  // Reports that the object's pixels moved `dy` rows up in place (down when
  // negative), what scrolled out of it gone: the screen's pixels of the
  // object are moved with them where what lies under and over it allows,
  // and only what else changed is painted again (reported by InvalidateArea
  // as ever, the rows that came in among it).  As InvalidateArea, the whole
  // object is reported when anything else of it changed since it was last
  // reported.
  void ReportScrolled(int32_t dy);
  // Whether the object module holds the object's place, size, depth, clip,
  // flags and alpha as they are now: no change of them waits for Invalidate.
  bool IsReportedAsIs();
  virtual uint32_t OnEvent(EngineEvent* event);
  virtual uint32_t OnEventEx(EngineEvent*) { return 1; }
  virtual CEngineObject* GetOwner() { return owner_; }
  virtual ObjectInfo* GetInfo(ObjectInfo* out);
  // The block itself, as it stands (what GetInfo copies), to read without a
  // copy.
  const ObjectInfo& Info() const { return info_; }
  virtual uint32_t GetId() { return id_; }
  virtual CEngineObject* GetParent() { return parent_; }
  virtual uint32_t Query(uintptr_t) { return 0; }
  virtual bool HitTest(int32_t x, int32_t y);
  virtual uint32_t IsVisible() { return info_.visible; }
  virtual bool IsShown() { return !(info_.flags & OBJECT_FLAG_NOT_SHOWN); }
  virtual bool IsInputEnabled() { return info_.flags & OBJECT_FLAG_INPUT; }
  virtual bool TestFlag80() { return info_.flags & OBJECT_FLAG_NO_POINTER_SEARCH; }
  virtual bool HasFocusWithin();
  virtual bool IsInputOwner() { return info_.flags & OBJECT_FLAG_INPUT_OWNER; }
  virtual double GetX() { return info_.x; }
  virtual double GetY() { return info_.y; }
  virtual double GetZ() { return info_.z; }
  virtual double GetZAbove() { return GetZ() + 0.0000001; }
  virtual double GetWidth() { return info_.width; }
  virtual double GetHeight() { return info_.height; }
  virtual double GetAlpha() { return info_.alpha; }
  virtual double GetAngle() { return info_.angle; }
  virtual RECT* GetClipRect(RECT* out);
  virtual uint32_t GetFlags() { return info_.flags; }
  virtual uint32_t GetLayer() { return info_.layer; }
  virtual double GetLeft() { return GetX() - GetWidth() / 2; }
  virtual double GetRight() { return GetX() + GetWidth() / 2; }
  virtual double GetTop() { return GetY() - GetHeight() / 2; }
  virtual double GetBottom() { return GetY() + GetHeight() / 2; }
  virtual CImageHolder* GetImage() { return nullptr; }
  virtual void OnOwnedAdded(CEngineObject*) {}

  uint32_t SendEvent(EngineEvent* event);
  void PostEvent(EngineEvent* event);
  uint32_t AddListener(uint32_t trigger, uint32_t target, uint32_t event_id, uintptr_t p1,
                       uintptr_t p2);
  uint32_t AddListenerNode(uint32_t trigger, const EngineEvent* event);
  uint32_t AddSelfListener(uint32_t event_id);
  void RemoveListener(uint32_t trigger);
  EngineEvent* HasListener(uint32_t trigger);
  EngineEvent* GetNthListener(uint32_t trigger, uint32_t* index);
  const char* GetName() const { return name_; }
  bool IsAttached() const { return object_module_ != nullptr && id_ != 0; }
  GameCore* GetCore() const { return core_; }
  void LockCore();
  void UnlockCore();

 protected:
  // Calls `op` on every child whose link holds any of `bits`, in list order.
  // A call may change the tree or destroy objects: before each call the child
  // is looked up again in the current list, and the walk stops when this
  // object itself has been destroyed meanwhile.
  template <typename Op>
  void ForEachLinked(uint32_t bits, Op op);
  ChildLink* FindLink(uint32_t id);
  ChildLink* FindLink(const CEngineObject* child);
  void UnlinkChild(const CEngineObject* child);
  void ReleaseConfinedCursor();
  // Whether the block says the object is drawn at all: visible and not
  // taken off the screen (OBJECT_FLAG_NOT_SHOWN).
  bool IsDrawable() const {
    return info_.visible && !(info_.flags & OBJECT_FLAG_NOT_SHOWN);
  }
  // Tells the object module when a setter changed whether the object is
  // drawn (`was_drawable` as it stood before), so that the draw list never
  // holds an object that is not shown and always holds a shown one that
  // meets the view; the areas it leaves or takes are painted again.
  void ReportVisibility(bool was_drawable);

  GameCore* core_ = nullptr;
  CObjectModule* object_module_ = nullptr;
  ObjectInfo info_;
  uint32_t id_ = 0;
  CEngineObject* parent_ = nullptr;
  CEngineObject* owner_ = nullptr;
  ChildLink* children_ = nullptr;
  ListenerNode* listeners_ = nullptr;
  char* name_ = nullptr;
  RECT saved_cursor_clip_;
  // Whether a left press confined the cursor and which confinement was in
  // force before it, so that release and destruction put it back.
  bool cursor_confined_ = false;
  bool had_cursor_clip_ = false;
};
