// The store of every engine object: it gives objects their ids, finds them by
// id, name and point, keeps the visible ones in depth order and delivers
// engine events to them at once or at its next frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/action_list.h"
#include "engine/core/dirty_rect_store.h"
#include "engine/core/draw_batch.h"
#include "engine/core/engine_event.h"
#include "engine/core/engine_module.h"
#include "engine/core/engine_object.h"
#include "engine/core/lock_holder.h"
#include "engine/core/mem_pool.h"
#include "engine/core/rect.h"

class CCanvasObject;
class CImageObject;
class CTextRenderer;
struct ImageFrameRecord;

// Messages of the object module.
enum : uint32_t {
  ORVALIS_MSG_REMOVE_OBJECT = 1015,  // wparam the object, lparam its id
  ORVALIS_MSG_DELIVER_POSTED_EVENT = 1016,
  ORVALIS_MSG_SEND_EVENT = 1017,
  ORVALIS_MSG_POST_EVENT = 1018,
  ORVALIS_MSG_DELIVER_AND_FREE_EVENT = 1019,
  ORVALIS_MSG_DELIVER_INPUT_EVENT = 1020,
  ORVALIS_MSG_OBJECT_CHANGED = 1021,
  ORVALIS_MSG_ADD_ACTION = 1023,
  ORVALIS_MSG_BEGIN_GROUP = 1024,
  ORVALIS_MSG_NEXT_GROUP = 1025,
  ORVALIS_MSG_END_GROUP = 1026,
  ORVALIS_MSG_CANCEL_ACTION = 1027,
  ORVALIS_MSG_CANCEL_GROUP = 1028,
  ORVALIS_MSG_CANCEL_ACTIONS_OF = 1029,
  ORVALIS_MSG_INVALIDATE_ALL = 1030,
  // To the input module: a delivered input event goes back to its pools.
  ORVALIS_MSG_FREE_INPUT_EVENT = 1044,
};

// Frees a heap event handed over with ORVALIS_MSG_DELIVER_AND_FREE_EVENT;
// called as deleter(0, event, 0).
using EngineEventDeleter = void (*)(uintptr_t, EngineEvent*, uintptr_t);

constexpr double OBJECT_DEFAULT_HIT_FLOOR = -9999999.99999;

// One per registered object; the record owns the object.  The two fields
// that every reported change reads first lie together at the front.
struct ObjectRecord {
  CEngineObject* object = nullptr;
  uint32_t in_draw_list = 0;
  ObjectInfo info;  // as the store last saw it
  RECT bounds{};    // of `info`, clipped; kept while the record is in the draw list
};

// 1 when position, size and angle are exactly equal.
uint32_t SameGeometry(const ObjectInfo& a, const ObjectInfo& b);

class CObjectModule : public CEngineModule, public CActionHost {
 public:
  CObjectModule();
  ~CObjectModule() override;

  int Init() override;
  int Uninit() override;
  int Frame() override;
  bool IsResting() override;
  // Endless animations of objects nobody sees (hidden, outside the view, or
  // under an opaque picture), or of a single frame, are left out: they wake
  // nobody.
  uint32_t MsUntilWork() override;
  uint32_t GetID() override { return ORVALIS_MODULE_OBJECT; }
  const char* GetName() override { return "ObjectModule"; }
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  uint32_t GetQueueLimit() override { return 0x100000; }

  virtual void AddObject(CEngineObject* object, CEngineObject* parent);
  virtual CEngineObject* CreateObject(CEngineObject* parent);
  virtual CImageObject* CreateImage(const ImageFrameRecord* record, CEngineObject* parent);
  // A canvas of that size filled with the colour, drawing its text with the
  // module's renderer.
  virtual CCanvasObject* CreateCanvas(int32_t width, int32_t height, uint32_t fill_colour,
                                      CEngineObject* parent);
  virtual void RemoveObject(uint32_t id);
  // The object under a point in window coordinates, or none.
  virtual CEngineObject* ObjectAt(int32_t x, int32_t y);
  virtual uint32_t FindInputOwner(uint32_t id);
  virtual CEngineObject* FindByName(const char* name);
  // Told by an object of the store when it is given a name: the name search
  // passes over the objects that have none.
  void NoteNamed(CEngineObject* object);
  virtual CEngineObject* FindById(uint32_t id);
  virtual void CenterView(int32_t width, int32_t height);
  virtual void MoveView(int32_t x, int32_t y);
  virtual double GetTopZ(uint32_t layer);
  virtual int32_t GetDrawIndex(uint32_t id);
  virtual uint32_t IsDepthOrderValid();
  virtual void SetHitFloor(double floor) { hit_floor_ = floor; }
  virtual void SetFullRedraw(uint32_t on) { full_redraw_ = on; }
  virtual void OnObjectChanged(CEngineObject* object);
  // A change of the object's pixels inside `area` (its own pixel
  // coordinates) alone; see CEngineObject::InvalidateArea.
  void OnObjectAreaChanged(CEngineObject* object, const RECT& area);
  // The object's pixels moved `dy` rows up in place; see
  // CEngineObject::ReportScrolled.
  void OnObjectScrolled(CEngineObject* object, int32_t dy);
  bool IsReportedAsIs(CEngineObject* object);
  uint32_t DeliverEvent(EngineEvent* event) override;
  virtual uint32_t PostEvent(const EngineEvent* event);
  uint32_t DeliverEventEx(EngineEvent* event) override;

  // Timed actions and the display list (object_module_frame.cpp).
  virtual void InvalidateAll();
  virtual ActionRecord* NewAction() { return actions_.NewAction(); }
  virtual ActionGroup* NewGroup() { return actions_.NewGroup(); }
  uint32_t GetRunningActionCount() const { return actions_.GetRunningActionCount(); }
  // Plays `ms` of the timed actions at once, in passes `slice` ms apart,
  // with the queued messages (new actions, posted events) handled between
  // them: deals, waits and moves end as if that time had passed.  Refused
  // (false) from inside a pass of the actions.
  virtual bool SkipActionTime(uint32_t ms, uint32_t slice);
  void ReportActionError(const char* text) override;
  // Answers whether the application's main window is minimised; while it is,
  // no batch is built.  Set by the host window (and by tests).
  void SetMinimisedQuery(bool (*query)()) { minimised_query_ = query; }

  uint32_t GetObjectCount() const { return static_cast<uint32_t>(objects_.size()); }
  // What the next frame draws: each object of the draw list with its bounds
  // (clipped) in the window's client coordinates, the bottom first.
  struct DrawnObject {
    CEngineObject* object = nullptr;
    RECT bounds{};
  };
  std::vector<DrawnObject> DrawnObjects();
  RECT* GetViewRect(RECT* out) const;
  RECT GetClippedBounds(const ObjectInfo& info) const;
  void AddDirtyRect(const RECT& rect);
  const std::vector<RECT>& GetDirtyRects() const { return dirty_.Rects(); }
  // The scrolls reported since the last batch, for the next one.
  const std::vector<DrawScroll>& GetScrolls() const { return scrolls_; }
  CMemPool* GetEventPool() { return event_pool_; }
  // The one renderer that every canvas of the module draws its text with.
  CTextRenderer* GetTextRenderer() { return text_renderer_.get(); }

 protected:
  // The record of an object whose pixels map one to one onto the screen as
  // it is reported; else none, the object reported whole when it has a
  // record (OnObjectChanged).
  ObjectRecord* RecordMappedOneToOne(CEngineObject* object);
  // The record of a registered id, or none.  Every change of every object
  // asks for its record: a direct-mapped cache by the id's low bits answers
  // first, the map when the cache holds another id.
  ObjectRecord* FindRecord(uint32_t id) {
    RecordSlot& slot = record_cache_[id & kRecordCacheMask];
    if (slot.record && slot.id == id) return slot.record;
    const auto it = objects_.find(id);
    if (it == objects_.end()) return nullptr;
    slot = {id, it->second};
    return it->second;
  }
  void DestroyRecord(ObjectRecord* record);
  void InsertIntoDrawList(ObjectRecord* record);
  void RemoveFromDrawList(ObjectRecord* record);
  void RebuildDrawList();
  bool BelongsInDrawList(const ObjectInfo& info, const RECT& bounds) const;
  void CancelActionsOf(uint32_t id);
  // Whether any of the object is on the screen: drawn, and not wholly under
  // a picture drawn opaquely above it.
  bool IsSeen(CEngineObject* object);
  // Whether an object of the draw list after `record` draws every pixel of
  // `area` (scene coordinates) opaquely.
  bool IsCovered(const ObjectRecord* record, const RECT& area);
  // An endless animation of a picture nobody sees (or of one frame) may
  // wait: it changes nothing on the screen.
  bool PictureMayWait(const ActionRecord& action);
  void RunActions();
  void BuildDisplayList();
  int OnFrameMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam);
  void RemoveAllObjects();

  // Counts the changes of the draw list and of drawn objects' places, sizes,
  // depths and looks (not of their pictures): what is seen may have changed.
  uint64_t layout_changes_ = 0;
  uint32_t last_id_ = 0;
  std::map<uint32_t, ObjectRecord*> objects_;  // by id, so also in creation order
  struct RecordSlot {
    uint32_t id = 0;
    ObjectRecord* record = nullptr;
  };
  static constexpr uint32_t kRecordCacheMask = 4095;
  // Each slot empty or naming a record of objects_: a removal clears its slot.
  std::vector<RecordSlot> record_cache_ = std::vector<RecordSlot>(kRecordCacheMask + 1);
  // The records of the objects that have a name, in id order.
  struct NamedRecord {
    uint32_t id = 0;
    ObjectRecord* record = nullptr;
  };
  std::vector<NamedRecord> named_;
  std::vector<NamedRecord>::iterator FindNamed(uint32_t id);  // the first not below id
  std::vector<ObjectRecord*> draw_list_;  // ascending (layer, z, id); the last is on top
  CLockHolder draw_lock_;
  CMemPool* event_pool_ = nullptr;
  int32_t view_x_ = 0;
  int32_t view_y_ = 0;
  RECT view_rect_;
  CDirtyRectStore dirty_;  // scene coordinates, in order of addition
  // One a scrolled object, its area in scene coordinates.
  std::vector<DrawScroll> scrolls_;
  uint32_t full_redraw_ = 0;
  double hit_floor_ = OBJECT_DEFAULT_HIT_FLOOR;
  CActionList actions_{*this};
  CMemPool* draw_record_pool_ = nullptr;
  bool (*minimised_query_)() = nullptr;
  std::unique_ptr<CTextRenderer> text_renderer_;
};
