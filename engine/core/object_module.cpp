#include "engine/core/object_module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/render/blitter.h"
#include "engine/render/text_renderer.h"

namespace {

constexpr uint32_t kObjectBlocksPerChunk = 64;

// The store's copy of an object's block, field by field: every reported
// change makes one, and a copy of the whole block is a call of memcpy,
// which the address sanitizer of the fuzz builds checks as a byte range
// (a third of the handler's time there); field stores are checked inline.
static_assert(sizeof(ObjectInfo) == 88, "a new field of the block is copied here too");
void StoreRecordInfo(ObjectInfo& to, const ObjectInfo& from) {
  to.x = from.x;
  to.y = from.y;
  to.z = from.z;
  to.angle = from.angle;
  to.alpha = from.alpha;
  to.width = from.width;
  to.height = from.height;
  to.flags = from.flags;
  to.layer = from.layer;
  to.visible = from.visible;
  to.clip.left = from.clip.left;
  to.clip.top = from.clip.top;
  to.clip.right = from.clip.right;
  to.clip.bottom = from.clip.bottom;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameInfo(const ObjectInfo& a, const ObjectInfo& b) {
  return SameGeometry(a, b) && a.z == b.z && a.alpha == b.alpha && a.flags == b.flags &&
         a.layer == b.layer && a.visible == b.visible && SameRect(a.clip, b.clip);
}

}  // namespace

uint32_t SameGeometry(const ObjectInfo& a, const ObjectInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
                 a.angle == b.angle
             ? 1
             : 0;
}

CObjectModule::CObjectModule() : text_renderer_(std::make_unique<CTextRenderer>()) {}

CObjectModule::~CObjectModule() {
  // Objects left by a module that was never unloaded through Uninit.
  RemoveAllObjects();
  delete event_pool_;
  delete draw_record_pool_;
}

int CObjectModule::Init() {
  if (!event_pool_) {
    event_pool_ = new CMemPool;
    event_pool_->Init(sizeof(EngineEvent), kObjectBlocksPerChunk);
  }
  if (!draw_record_pool_) {
    draw_record_pool_ = new CMemPool;
    draw_record_pool_->Init(sizeof(DrawRecord), kObjectBlocksPerChunk);
  }
  actions_.Init();
  return 1;
}

int CObjectModule::Uninit() {
  // Objects go first: their destructors may still post events or remove
  // owned children, which needs the pools.
  RemoveAllObjects();
  actions_.Uninit();  // dropped without calling or releasing anything
  delete draw_record_pool_;
  draw_record_pool_ = nullptr;
  delete event_pool_;
  event_pool_ = nullptr;
  return 1;
}

void CObjectModule::RemoveAllObjects() {
  for (auto& [id, record] : objects_) record->object->RemoveAllChildren();
  while (!objects_.empty()) RemoveObject(objects_.begin()->first);
}

int CObjectModule::Frame() {
  DispatchQueuedMessages();
  RunActions();
  BuildDisplayList();
  return 1;
}

bool CObjectModule::IsResting() { return MsUntilWork() == kNoWorkDue; }

uint32_t CObjectModule::MsUntilWork() {
  if (GetRing().Size() != 0 || !dirty_.IsEmpty()) return 0;
  if (actions_.IsEmpty()) return kNoWorkDue;
  const uint32_t now = GetCore() ? GetCore()->GetTime() : GetLastRunTime();
  CLockScope lock(draw_lock_);
  return actions_.MsUntilDue(
      now, [this](const ActionRecord& action) { return PictureMayWait(action); });
}

bool CObjectModule::PictureMayWait(const ActionRecord& action) {
  if (!action.picture_only) return false;
  // An endless animation of one frame never changes its picture either.
  CImageHolder* image = action.target ? action.target->GetImage() : nullptr;
  return !image || image->GetFrameCount() <= 1 || !IsSeen(action.target);
}

bool CObjectModule::IsSeen(CEngineObject* object) {
  const ObjectRecord* record = object ? FindRecord(object->GetId()) : nullptr;
  if (!record || record->object != object) return false;
  if (!record->in_draw_list) return false;
  const RECT area = IntersectRect(record->bounds, view_rect_);
  return !IsRectEmpty(area) && !IsCovered(record, area);
}

bool CObjectModule::IsCovered(const ObjectRecord* record, const RECT& area) {
  auto at = std::find(draw_list_.begin(), draw_list_.end(), record);
  if (at == draw_list_.end()) return false;
  for (++at; at != draw_list_.end(); ++at) {
    // Most objects above lie elsewhere: their bounds are looked at first.
    const RECT& bounds = (*at)->bounds;
    if (area.left < bounds.left || area.top < bounds.top || area.right > bounds.right ||
        area.bottom > bounds.bottom)
      continue;
    const ObjectInfo& info = (*at)->info;
    // Only a picture drawn as it is: unturned, unfaded, unscaled, on whole
    // pixels, neither inverting nor drawn over opaque pixels alone.
    if (info.angle != 0.0 || info.alpha < 1.0 || (info.flags & (BLIT_FLAG_INVERT | BLIT_FLAG_OVER_OPAQUE)))
      continue;
    if (info.x != std::floor(info.x) || info.y != std::floor(info.y)) continue;
    CImageHolder* image = (*at)->object->GetImage();
    if (!image || double(image->GetWidth()) != info.width ||
        double(image->GetHeight()) != info.height)
      continue;
    const RECT box = GetObjectBoundRect(info);
    if (image->CoversWhole(area.left - box.left, area.top - box.top, area.right - box.left,
                           area.bottom - box.top))
      return true;
  }
  return false;
}


int CObjectModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  auto* event = reinterpret_cast<EngineEvent*>(wparam);
  switch (message) {
    case ORVALIS_MSG_REMOVE_OBJECT: {
      // The removal names the object by pointer and by id.  A posted removal
      // may come after the object has gone another way, and a new object may
      // meanwhile stand at the same address: only an id that still names that
      // very object removes anything.
      const auto* object = reinterpret_cast<const CEngineObject*>(wparam);
      const auto id = static_cast<uint32_t>(lparam);
      const ObjectRecord* record = FindRecord(id);
      if (object && record && record->object == object) RemoveObject(id);
      return 0;
    }
    case ORVALIS_MSG_DELIVER_POSTED_EVENT:
      DeliverEvent(event);
      if (event_pool_) event_pool_->Free(event);
      return 1;
    case ORVALIS_MSG_SEND_EVENT:
      return static_cast<int>(DeliverEvent(event));
    case ORVALIS_MSG_POST_EVENT:
      PostEvent(event);
      return 1;
    case ORVALIS_MSG_DELIVER_AND_FREE_EVENT:
      DeliverEvent(event);
      if (lparam == 0)
        delete event;
      else
        reinterpret_cast<EngineEventDeleter>(lparam)(0, event, 0);
      return 0;
    case ORVALIS_MSG_DELIVER_INPUT_EVENT:
      DeliverEvent(event);
      PostModuleMessage(ORVALIS_MODULE_INPUT, ORVALIS_MSG_FREE_INPUT_EVENT, wparam, 0);
      return 0;
    case ORVALIS_MSG_OBJECT_CHANGED:
      OnObjectChanged(reinterpret_cast<CEngineObject*>(wparam));
      return 0;
    default:
      return OnFrameMessage(message, wparam, lparam);
  }
}

void CObjectModule::AddObject(CEngineObject* object, CEngineObject* parent) {
  if (!object) return;
  auto* record = new ObjectRecord;
  uint32_t id = ++last_id_;
  object->Init(GetCore(), id);
  object->SetZ(id - 10000.0);  // later objects lie above earlier ones
  object->GetInfo(&record->info);
  record->object = object;
  objects_.emplace(id, record);
  record_cache_[id & kRecordCacheMask] = {id, record};
  if (object->GetName()) named_.push_back({id, record});  // the newest id

  RECT bounds = GetClippedBounds(record->info);
  if (BelongsInDrawList(record->info, bounds)) {
    CLockScope lock(draw_lock_);
    AddDirtyRect(IntersectRect(bounds, view_rect_));
    InsertIntoDrawList(record);
  }
  if (parent && parent->GetOwner()) object->SetOwner(parent->GetOwner());
  object->OnCreate();
}

CEngineObject* CObjectModule::CreateObject(CEngineObject* parent) {
  auto* object = new CEngineObject;
  AddObject(object, parent);
  return object;
}

CImageObject* CObjectModule::CreateImage(const ImageFrameRecord* record, CEngineObject* parent) {
  auto* object = new CImageObject;
  object->SetImage(record, true);
  AddObject(object, parent);
  return object;
}

CCanvasObject* CObjectModule::CreateCanvas(int32_t width, int32_t height, uint32_t fill_colour,
                                           CEngineObject* parent) {
  auto* canvas = new CCanvasObject;
  canvas->Create(width, height, fill_colour, text_renderer_.get());
  AddObject(canvas, parent);
  return canvas;
}

void CObjectModule::RemoveObject(uint32_t id) {
  CancelActionsOf(id);
  auto it = objects_.find(id);
  if (it == objects_.end()) return;
  ObjectRecord* record = it->second;
  objects_.erase(it);
  if (RecordSlot& slot = record_cache_[id & kRecordCacheMask]; slot.id == id) slot = {};
  if (record->object->GetName()) {
    auto named = FindNamed(id);
    if (named != named_.end() && named->id == id) named_.erase(named);
  }
  DestroyRecord(record);
}

void CObjectModule::DestroyRecord(ObjectRecord* record) {
  CEngineObject* object = record->object;
  {
    CLockScope lock(draw_lock_);
    if (object->IsVisible() && object->IsShown()) {
      ObjectInfo live;
      object->GetInfo(&live);
      AddDirtyRect(GetClippedBounds(live));
    }
    if (record->in_draw_list) RemoveFromDrawList(record);
    // Its picture may go with it, and its address serve another's.
    if (CImageHolder* image = object->GetImage())
      std::erase_if(scrolls_, [image](const DrawScroll& s) { return s.image == image; });
  }
  // The destructor may remove owned children through this module again.
  delete object;
  delete record;
}

bool CObjectModule::BelongsInDrawList(const ObjectInfo& info, const RECT& bounds) const {
  return info.visible && !(info.flags & OBJECT_FLAG_NOT_SHOWN) && Overlap(bounds, view_rect_);
}

void CObjectModule::InsertIntoDrawList(ObjectRecord* record) {
  CEngineObject* object = record->object;
  const uint32_t layer = object->GetLayer();
  const double z = object->GetZ();
  const uint32_t id = object->GetId();
  // Walked from the front: the new record goes before the first entry whose
  // live key is greater, so an entry whose depth changed unreported keeps
  // its place and the others are placed round it as they stand.
  auto goes_after = [&](const ObjectRecord* entry) {
    CEngineObject* other = entry->object;
    const uint32_t other_layer = other->GetLayer();
    if (other_layer != layer) return other_layer > layer;
    const double other_z = other->GetZ();
    if (other_z != z) return other_z > z;
    return other->GetId() > id;
  };
  auto place = std::find_if(draw_list_.begin(), draw_list_.end(), goes_after);
  draw_list_.insert(place, record);
  ++layout_changes_;
  actions_.Unpark(id);
  record->in_draw_list = 1;
  record->bounds = GetClippedBounds(record->info);
}

void CObjectModule::RemoveFromDrawList(ObjectRecord* record) {
  if (record->in_draw_list) {
    auto it = std::find(draw_list_.begin(), draw_list_.end(), record);
    if (it != draw_list_.end()) draw_list_.erase(it);
    ++layout_changes_;
  }
  record->in_draw_list = 0;
}

CEngineObject* CObjectModule::ObjectAt(int32_t x, int32_t y) {
  CLockScope lock(draw_lock_);
  x += view_rect_.left;
  y += view_rect_.top;
  uint32_t best_layer = 0;
  double best_z = hit_floor_;
  CEngineObject* result = nullptr;
  // By index: a handler that changes an object meanwhile moves entries but
  // cannot leave this walk on freed storage.
  for (size_t i = 0; i < draw_list_.size(); ++i) {
    CEngineObject* object = draw_list_[i]->object;
    if (!object->IsInputEnabled() || object->TestFlag80() || !object->HitTest(x, y)) continue;
    uint32_t layer = object->GetLayer();
    double z = object->GetZ();
    // Strictly greater: among equals the first (older) candidate stays.
    if (layer > best_layer || (layer == best_layer && z > best_z)) {
      best_layer = layer;
      best_z = z;
      result = object;
    }
  }
  return result;
}

uint32_t CObjectModule::FindInputOwner(uint32_t id) {
  CEngineObject* object = FindById(id);
  while (object && !object->IsInputOwner()) object = object->GetParent();
  return object ? object->GetId() : 0;
}

CEngineObject* CObjectModule::FindByName(const char* name) {
  if (!name) return nullptr;
  // Most names differ in their first byte: compared before the whole name.
  for (const NamedRecord& named : named_) {
    const char* own = named.record->object->GetName();
    if (own[0] == name[0] && std::strcmp(own, name) == 0) return named.record->object;
  }
  return nullptr;
}

std::vector<CObjectModule::NamedRecord>::iterator CObjectModule::FindNamed(uint32_t id) {
  return std::lower_bound(named_.begin(), named_.end(), id,
                          [](const NamedRecord& named, uint32_t key) { return named.id < key; });
}

void CObjectModule::NoteNamed(CEngineObject* object) {
  const uint32_t id = object ? object->GetId() : 0;
  ObjectRecord* record = FindRecord(id);
  if (!record || record->object != object) return;
  auto place = FindNamed(id);
  if (place == named_.end() || place->id != id) named_.insert(place, {id, record});
}

CEngineObject* CObjectModule::FindById(uint32_t id) {
  const ObjectRecord* record = FindRecord(id);
  return record ? record->object : nullptr;
}

double CObjectModule::GetTopZ(uint32_t layer) {
  double best = 0.0;
  for (auto& [id, record] : objects_) {
    CEngineObject* object = record->object;
    if (object->GetLayer() != layer) continue;
    double z = object->GetZ();
    if (z > best) best = z;
  }
  return best;
}

int32_t CObjectModule::GetDrawIndex(uint32_t id) {
  int32_t index = -1;
  for (ObjectRecord* record : draw_list_) {
    if (record->object->GetId() == id) break;
    ++index;
  }
  return index;
}

uint32_t CObjectModule::IsDepthOrderValid() {
  uint32_t previous_layer = 0;
  double previous_z = -9999999.0;
  for (ObjectRecord* record : draw_list_) {
    uint32_t layer = record->object->GetLayer();
    double z = record->object->GetZ();
    if (layer < previous_layer || (layer == previous_layer && z < previous_z)) return 0;
    previous_layer = layer;
    previous_z = z;
  }
  return 1;
}

void CObjectModule::OnObjectChanged(CEngineObject* object) {
  if (!object) return;
  ObjectRecord* record = FindRecord(object->GetId());
  if (!record || record->object != object) return;
  CLockScope lock(draw_lock_);
  // Every change of every object comes here: the block is read in place.
  const ObjectInfo& info = object->Info();
  // Drawn neither before the change nor after it (hidden, say): nothing of
  // it is on the screen or comes onto it, so no area needs painting again.
  // A hidden object, or any object while the view has no area, is not drawn
  // after it wherever it stands: its bounds are not needed to know that.
  const bool may_be_drawn =
      info.visible && !(info.flags & OBJECT_FLAG_NOT_SHOWN) && !IsRectEmpty(view_rect_);
  if (!record->in_draw_list && !may_be_drawn) {
    StoreRecordInfo(record->info, info);
    return;
  }
  const RECT bounds = GetClippedBounds(info);
  const bool drawn = may_be_drawn && Overlap(bounds, view_rect_);
  if (!record->in_draw_list && !drawn) {
    StoreRecordInfo(record->info, info);
    return;
  }
  // More than a new picture: what is seen may have changed.
  if (!SameInfo(record->info, info)) ++layout_changes_;
  // A new picture of an object that stays where it was, wholly under an
  // opaque picture or inside an area already to be painted again, changes
  // nothing more on the screen.
  if (drawn && record->in_draw_list && SameGeometry(record->info, info) &&
      record->info.layer == info.layer && record->info.z == info.z &&
      record->info.flags == info.flags && SameRect(record->bounds, bounds) &&
      (dirty_.Holds(bounds, view_rect_) || IsCovered(record, IntersectRect(bounds, view_rect_)))) {
    StoreRecordInfo(record->info, info);
    return;
  }
  if (!SameGeometry(record->info, info)) AddDirtyRect(GetClippedBounds(record->info));
  AddDirtyRect(bounds);
  // A drawn object whose layer and z are those it was placed by keeps its
  // place: most changes are a new picture or position, and taking the
  // entry out and walking the list to put it back would only move every
  // entry above it twice.  A new layer or z re-sorts it.
  const bool same_key = record->info.layer == info.layer && record->info.z == info.z;
  StoreRecordInfo(record->info, info);
  if (drawn && record->in_draw_list && same_key) {
    record->bounds = bounds;
    return;
  }
  if (record->in_draw_list) RemoveFromDrawList(record);
  if (drawn) InsertIntoDrawList(record);
}

ObjectRecord* CObjectModule::RecordMappedOneToOne(CEngineObject* object) {
  if (!object) return nullptr;
  ObjectRecord* record = FindRecord(object->GetId());
  if (!record || record->object != object) return nullptr;
  const ObjectInfo& info = object->Info();
  CImageHolder* image = object->GetImage();
  // Only an unturned picture drawn at its own size, reported as it stands,
  // maps its pixels one to one onto the screen.
  if (!SameInfo(record->info, info) || info.angle != 0.0 || !image ||
      double(image->GetWidth()) != info.width || double(image->GetHeight()) != info.height) {
    OnObjectChanged(object);
    return nullptr;
  }
  return record;
}

void CObjectModule::OnObjectScrolled(CEngineObject* object, int32_t dy) {
  // As for an area: only pixels mapped one to one onto the screen move with
  // the screen's.
  ObjectRecord* record = RecordMappedOneToOne(object);
  if (!record || !record->in_draw_list || dy == 0) return;
  CImageHolder* image = object->GetImage();
  CLockScope lock(draw_lock_);
  const RECT area = IntersectRect(record->bounds, view_rect_);
  // Moved twice before one batch, the rows changed between the moves would
  // be where neither move puts them: the object is painted again whole.
  for (auto it = scrolls_.begin(); it != scrolls_.end(); ++it) {
    if (it->image != image) continue;
    scrolls_.erase(it);
    AddDirtyRect(area);
    return;
  }
  if (!IsRectEmpty(area)) scrolls_.push_back({image, area, dy});
}

bool CObjectModule::IsReportedAsIs(CEngineObject* object) {
  const ObjectRecord* record = object ? FindRecord(object->GetId()) : nullptr;
  return record && record->object == object && SameInfo(record->info, object->Info());
}

void CObjectModule::OnObjectAreaChanged(CEngineObject* object, const RECT& area) {
  ObjectRecord* record = RecordMappedOneToOne(object);
  if (!record || !record->in_draw_list || IsRectEmpty(area)) return;
  const ObjectInfo& info = object->Info();
  // A pixel wider on every side: a centre between two pixels is rounded
  // where the picture is placed.
  const RECT box = GetObjectBoundRect(info);
  const RECT changed{box.left + area.left - 1, box.top + area.top - 1, box.left + area.right + 1,
                     box.top + area.bottom + 1};
  const RECT dirty = IntersectRect(IntersectRect(changed, record->bounds), view_rect_);
  if (IsRectEmpty(dirty)) return;
  CLockScope lock(draw_lock_);
  AddDirtyRect(dirty);
}

uint32_t CObjectModule::DeliverEvent(EngineEvent* event) {
  if (!event) return 0;
  if (CEngineObject* target = FindById(event->target)) return target->OnEvent(event);
  // A text block handed over to a target that has gone has no one else to
  // free it.
  if ((event->id == ORVALIS_EVENT_TEXT || event->id == ORVALIS_EVENT_TEXT2) && event->p1) {
    FreeEventText(event->p1);
    event->p1 = 0;
  }
  return 0;
}

uint32_t CObjectModule::DeliverEventEx(EngineEvent* event) {
  if (!event) return 0;
  CEngineObject* target = FindById(event->target);
  return target ? target->OnEventEx(event) : 0;
}

uint32_t CObjectModule::PostEvent(const EngineEvent* event) {
  if (!event || !event_pool_ || !GetCore()) return 0;
  auto* copy = static_cast<EngineEvent*>(event_pool_->Alloc(sizeof(EngineEvent)));
  if (!copy) return 0;
  *copy = *event;
  PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_DELIVER_POSTED_EVENT,
                    reinterpret_cast<uintptr_t>(copy), 0);
  return 1;
}

RECT* CObjectModule::GetViewRect(RECT* out) const {
  if (out) *out = view_rect_;
  return out;
}

std::vector<CObjectModule::DrawnObject> CObjectModule::DrawnObjects() {
  CLockScope lock(draw_lock_);
  std::vector<DrawnObject> out;
  out.reserve(draw_list_.size());
  for (const ObjectRecord* record : draw_list_) {
    RECT r = GetClippedBounds(record->info);
    r.left -= view_rect_.left;
    r.right -= view_rect_.left;
    r.top -= view_rect_.top;
    r.bottom -= view_rect_.top;
    out.push_back({record->object, r});
  }
  return out;
}

RECT CObjectModule::GetClippedBounds(const ObjectInfo& info) const {
  RECT bounds = GetObjectBoundRect(info);
  if (info.flags & OBJECT_FLAG_CLIP) bounds = IntersectRect(bounds, info.clip);
  return bounds;
}

void CObjectModule::AddDirtyRect(const RECT& rect) { dirty_.Add(rect, view_rect_); }

void CObjectModule::CenterView(int32_t width, int32_t height) {
  view_rect_.left = view_x_ - (width + 1) / 2;
  view_rect_.right = view_rect_.left + width;
  view_rect_.top = view_y_ - (height + 1) / 2;
  view_rect_.bottom = view_rect_.top + height;
  RebuildDrawList();
}

void CObjectModule::MoveView(int32_t x, int32_t y) {
  int32_t dx = x - view_x_, dy = y - view_y_;
  view_x_ = x;
  view_y_ = y;
  view_rect_.left += dx;
  view_rect_.right += dx;
  view_rect_.top += dy;
  view_rect_.bottom += dy;
  RebuildDrawList();
}

void CObjectModule::RebuildDrawList() {
  CLockScope lock(draw_lock_);
  for (ObjectRecord* record : draw_list_) record->in_draw_list = 0;
  draw_list_.clear();
  // Every object is painted again: nothing need move.
  scrolls_.clear();
  ++layout_changes_;
  for (auto& [id, record] : objects_) {
    record->object->GetInfo(&record->info);
    RECT bounds = GetClippedBounds(record->info);
    if (!BelongsInDrawList(record->info, bounds)) continue;
    InsertIntoDrawList(record);
    AddDirtyRect(IntersectRect(bounds, view_rect_));
  }
}
