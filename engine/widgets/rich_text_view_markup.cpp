// The rich-text view as the markup reader's target: characters in the view's
// format state, links as link items with their regions, and the object tags'
// pictures, animations and link buttons as inline objects.
#include <algorithm>
#include <string>

#include "engine/widgets/rich_inline_object.h"
#include "engine/widgets/rich_text_view.h"

namespace {

// The item flag of a link button's item, beside the inline-object flag.
constexpr uint32_t kButtonItemFlag = 0x200;

}  // namespace

// The leading :: reaches the free reader, which the member's own name hides here; null text is
// parsed as an empty string.
void CRichTextView::ParseMarkup(const char* text) { ::ParseMarkup(*this, text ? text : ""); }

bool CRichTextView::ApplyFormatTag(std::string_view tag) { return ::ApplyFormatTag(*this, tag); }

// With run_last_ null both link marks do nothing, so a mark that comes before the first item of
// this parse cannot land on an item of the previous one.
void CRichTextView::BeginMarkup() {
  run_first_ = run_last_ = nullptr;
  run_count_ = 0;
}

// Takes at most two bytes, one single- or double-byte character, and closes the copy with zeros
// for the string overload.
void CRichTextView::AppendTextRun(const char* bytes, int32_t length) {
  if (!bytes || length <= 0) return;
  const char character[3] = {bytes[0], length > 1 ? bytes[1] : '\0', '\0'};
  AppendTextRun(character);
}

uint32_t CRichTextView::RegisterLink(std::string_view target, std::string_view hover) {
  auto* link = new CLinkItem;
  AddObject(link);
  link->SetLink(std::string(target).c_str(), std::string(hover).c_str(), GetId());
  return link->GetId();
}

// Acts on the run's last item, so it must be called right after the link's first item is appended,
// and MarkLinkLast right after its last; a link of one item carries both flags.
void CRichTextView::MarkLinkFirst(uint32_t link_id) {
  if (!run_last_) return;
  run_last_->flags |= RICH_ITEM_LINK_FIRST;
  AddLinkRegion(run_last_, link_id);
}

void CRichTextView::MarkLinkLast() {
  if (run_last_) run_last_->flags |= RICH_ITEM_LINK_LAST;
}

uint32_t CRichTextView::GetLinkRegion(RichItem* first) const {
  const auto found = link_regions_.find(first);
  return found == link_regions_.end() ? 0 : found->second;
}

bool CRichTextView::ApplyObjectTag(std::string_view tag) {
  MarkupObjectTag object;
  if (!ReadObjectTag(tag, view_flags_, object)) return false;
  PlaceTagObject(object);
  // A resource that does not exist still takes the tag: it inserts nothing.
  return true;
}

// The resource is loaded before an object is made, so a missing one leaves nothing to undo.
// Animations and buttons are probed with frame 0, and their loaded record is not passed on.
void CRichTextView::PlaceTagObject(const MarkupObjectTag& tag) {
  const int32_t frame = tag.kind == MarkupObjectTag::kPicture ? tag.frame : 0;
  const ImageFrameRecord picture = LoadResource(tag.name.c_str(), frame);
  if (!picture.image) return;
  auto* object = new CRichInlineObject;
  AddObject(object);
  switch (tag.kind) {
    case MarkupObjectTag::kPicture:
      object->SetPicture(&picture, tag.width, tag.height);
      object->SetAltText("[图片]");
      AppendRunItem(AppendObject(object));
      return;
    case MarkupObjectTag::kAnimation:
      object->SetAnimation(tag.name.c_str(), tag.width, tag.height);
      object->SetAltText("[图片]");
      AppendRunItem(AppendObject(object));
      return;
    case MarkupObjectTag::kButton: {
      object->SetButton(tag.name.c_str(), GetId(), tag.width, tag.height);
      object->SetUrl(tag.url.c_str());
      object->SetAltText(tag.url.c_str());
      object->SetObjectClip(GetTextRect());
      object->SetZ(GetObjectDepth());
      RichItem* item = NewItem();
      if (!item) {
        // The object was registered above and no item will refer to it, so it is destroyed here.
        DestroyObject(object, false);
        return;
      }
      item->flags = RICH_ITEM_OBJECT | kButtonItemFlag;
      // The item holds its size in 16 bits: unclamped, a width of 70000 would wrap to 4464.
      item->width = uint16_t(std::clamp(object->GetWidthPx(), 0, int32_t(UINT16_MAX)));
      item->height = uint16_t(std::clamp(object->GetHeightPx(), 0, int32_t(UINT16_MAX)));
      item->content.object_id = object->GetId();
      item->colour = format_.colour;
      item->face = faces_.names[0];
      AppendRunItem(item);
      return;
    }
  }
}
