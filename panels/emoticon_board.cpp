/*
 * Draws a page of face pictures on one canvas and turns mouse positions over it into a hover
 * preview or a pick. AddFace only collects faces; they appear at the next DrawPage, after Create
 * has built the canvas, the highlight and the page buttons. A face's index is its cell plus
 * current_page_ times the faces per page. DrawPage and FaceAt each work this out, so they have to
 * change together, or a click would report another face than the one shown. The page buttons come
 * back as events to OnEvent, which moves current_page_ and redraws.
 */
#include "panels/emoticon_board.h"

#include <cmath>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"

namespace {

constexpr uint32_t kFrameColour = 0x000000;

}  // namespace

void CEmoticonBoard::Create(int32_t columns, int32_t rows, int32_t cell_size, int32_t margin) {
  if (columns <= 0 || rows <= 0 || grid_) return;
  // A cell is the picture plus its margin on both sides: size 32 and margin 2 give a pitch of 36,
  // so 8 columns are 288 pixels wide.
  const int32_t pitch = cell_size + 2 * margin;
  if (pitch < 1) return;  // no cell to point at
  grid_ = CreateCanvas(columns * pitch, rows * pitch, EMOTICON_GRID_BACKGROUND);
  if (!grid_) return;

  highlight_ = CreateCanvas(pitch, pitch, ENGINE_EMPTY_COLOUR);
  if (highlight_) {
    highlight_->DrawBorder(EMOTICON_HIGHLIGHT_FRAME, 1);
    highlight_->SetZ(grid_->GetZ() + 0.001);
    highlight_->Hide();
    grid_->AddChild(highlight_, EMOTICON_HIGHLIGHT_LINK);
  }
  previous_ = MakePageButton("wzf向前翻页", EMOTICON_EVENT_PREVIOUS_PAGE);
  next_ = MakePageButton("wzf向后翻页", EMOTICON_EVENT_NEXT_PAGE);

  SetBody(grid_, EMOTICON_BODY_LINK);
  SetTopmost();
  for (uint32_t id : {ORVALIS_EVENT_MOUSE_MOVE, ORVALIS_EVENT_MOUSE_ENTER,
                      ORVALIS_EVENT_MOUSE_LEAVE, ORVALIS_EVENT_LBUTTON_DOWN,
                      ORVALIS_EVENT_RBUTTON_DOWN})
    AddSelfListener(id);

  // Stored only once the canvas exists: after a failed Create the grid is still 0 by 0 and FaceAt
  // finds no face.
  columns_ = columns;
  rows_ = rows;
  cell_size_ = cell_size;
  margin_ = margin;
  if (GetFacesPerPage() < 1) {
    page_count_ = 0;
    Hide();
  }
}

CButtonControl* CEmoticonBoard::MakePageButton(const char* picture, uint32_t event_id) {
  auto* button = new CButtonControl;
  AddObject(button);
  // An attached button is left to the engine; one that was not taken in still belongs to this
  // method and is deleted. PlacePageButtons accepts the null.
  if (!button->IsAttached()) {
    delete button;
    return nullptr;
  }
  const ImageFrameRecord frame = LoadResource(picture, 0);
  const ControlNotifyRecord notify{GetId(), event_id, 0, 0};
  button->Create(&frame, &notify, 0, OBJECT_FLAG_PIXEL_HIT);
  button->SetZ(grid_->GetZ() + 0.2);
  // The whole button rectangle takes clicks, not only its opaque pixels.
  button->ClearFlags(OBJECT_FLAG_PIXEL_HIT);
  button->Hide();  // placed by the first page drawn
  grid_->AddChild(button, EMOTICON_BUTTON_LINK);
  return button;
}

void CEmoticonBoard::AddFace(const char* image_name, const char* code_text, int32_t number) {
  faces_.push_back({image_name ? image_name : "", code_text ? code_text : "", number});
}

// 70 faces at 30 a page give 70 / 30 + 1 = 3 pages, and an empty list still gives one page, on
// which the buttons can be placed.
void CEmoticonBoard::UpdatePageCount() {
  const int32_t per_page = GetFacesPerPage();
  // A grid without a face cell would divide by zero: no page, no board.
  page_count_ = per_page < 1 ? 0 : static_cast<int32_t>(faces_.size()) / per_page + 1;
}

void CEmoticonBoard::SetGrid(int32_t columns, int32_t rows) {
  if (!grid_) return;
  // The pitch stays as Create set it; only the cell counts change. The canvas is resized rather
  // than made anew, so the highlight, buttons and preview linked to it stay attached.
  const int32_t pitch = GetPitch();
  const int32_t width = columns > 0 ? columns * pitch : 0;
  const int32_t height = rows > 0 ? rows * pitch : 0;
  grid_->ScalePixels(width, height);
  grid_->Resize(width, height);
  Invalidate();
  columns_ = columns > 0 ? columns : 0;
  rows_ = rows > 0 ? rows : 0;
  UpdatePageCount();
  if (page_count_ == 0) {
    Hide();
    return;
  }
  // The faces per page have changed, so the old page number would point at other faces.
  current_page_ = 0;
  DrawPage();
}

void CEmoticonBoard::DrawPage() {
  if (!grid_) return;
  const int32_t pitch = GetPitch();
  const int32_t width = columns_ * pitch;
  const int32_t height = rows_ * pitch;
  grid_->Clear();
  grid_->SetTextColour(EMOTICON_GRID_LINE, 1.0);
  // Both loops start at 1 because the outer edge is drawn by DrawBorder after the pictures.
  for (int32_t c = 1; c < columns_; ++c) grid_->DrawLine(c * pitch, 0, c * pitch, height - 1);
  for (int32_t r = 1; r < rows_; ++r) grid_->DrawLine(0, r * pitch, width - 1, r * pitch);

  // AddFace does not update the count, so it is refreshed here, before PlacePageButtons compares
  // current_page_ with it.
  UpdatePageCount();
  const int32_t per_page = GetFacesPerPage();
  for (int32_t i = 0; i < per_page; ++i) {
    // With 8 by 4 cells a page holds 30 faces, so cell 5 of page 2 shows face 5 + 2 * 30 = 65.
    const size_t k = static_cast<size_t>(i) + static_cast<size_t>(current_page_) * per_page;
    if (k >= faces_.size()) break;
    const ImageFrameRecord small = LoadResource(("wzfs" + faces_[k].image_name).c_str(), 0);
    // With 8 columns, pitch 36 and margin 2, i = 13 is column 5, row 1, and its picture starts at
    // (182, 38) on the canvas.
    grid_->DrawImage(&small, (i % columns_) * pitch + margin_, (i / columns_) * pitch + margin_,
                     cell_size_, cell_size_, 0, 1.0);
  }
  grid_->DrawBorder(kFrameColour, 1);
  PlacePageButtons();
  grid_->Invalidate();
}

// The previous-page button in the first cell after a page's faces, the next
// one in the cell after it; each is off where it leads nowhere.
void CEmoticonBoard::PlacePageButtons() {
  const int32_t per_page = GetFacesPerPage();
  if (per_page < 1) return;
  const int32_t pitch = GetPitch();
  const double left = grid_->GetLeft();
  const double top = grid_->GetTop();
  // Buttons are objects of their own, so the position starts from the grid's left and top, unlike
  // the canvas-relative pictures, and aims at the middle of the cell. On 8 by 4 cells they take
  // cells 30 and 31, columns 6 and 7 of the last row.
  auto place = [&](CButtonControl* button, int32_t cell, bool enabled) {
    if (!button) return;
    button->MoveTo(left + (cell % columns_) * pitch + pitch / 2.0,
                   top + (cell / columns_) * pitch + pitch / 2.0);
    button->Show();
    button->ShowPanel(enabled);
    button->Invalidate();
  };
  place(previous_, per_page, current_page_ > 0);
  place(next_, per_page + 1, current_page_ < page_count_ - 1);
}

int32_t CEmoticonBoard::FaceAt(int32_t x, int32_t y) const {
  const int32_t pitch = GetPitch();
  // Negative positions are refused before the division, which rounds toward zero: -5 / 36 is 0 and
  // would count as the first column.
  if (pitch < 1 || x < 0 || y < 0) return -1;
  const int32_t c = x / pitch;
  const int32_t r = y / pitch;
  // Without the column check a point right of the grid would run on into the next row's cells.
  if (c >= columns_ || r >= rows_) return -1;
  const int32_t cell = r * columns_ + c;
  const int32_t per_page = GetFacesPerPage();
  if (cell >= per_page) return -1;
  const int64_t k = int64_t{cell} + int64_t{current_page_} * per_page;
  return k < static_cast<int64_t>(faces_.size()) ? static_cast<int32_t>(k) : -1;
}

void CEmoticonBoard::ShowPreview(int32_t x, int32_t y) {
  if (!grid_) return;
  const int32_t pitch = GetPitch();
  if (pitch < 1) return;
  const int32_t c = x / pitch;
  const int32_t r = y / pitch;
  const int32_t half = pitch / 2;
  const double cx = std::trunc(GetLeft() + c * pitch + half);
  const double cy = std::trunc(GetTop() + r * pitch + half);
  // The cell's index over all pages: a second move within it changes nothing.
  const int32_t cell_key = r * columns_ + c + current_page_ * GetFacesPerPage();
  // Empty cells are remembered too. The key includes the page, so after a page turn the same cell
  // counts as new.
  if (cell_key == hovered_) return;
  hovered_ = cell_key;

  const int32_t k = FaceAt(x, y);
  if (k < 0) {
    if (highlight_) {
      highlight_->MoveTo(cx, cy);
      highlight_->Hide();
      highlight_->Invalidate();
    }
    if (preview_) {
      // preview_ is only made after preview_box_, so the box needs no check of its own here.
      CancelActionsOf(preview_->GetId());
      preview_box_->Hide();
      preview_box_->Invalidate();
    }
    return;
  }
  const FaceRecord& face = faces_[static_cast<size_t>(k)];
  if (highlight_) {
    highlight_->MoveTo(cx, cy);
    highlight_->SetZ(grid_->GetZ() + 0.1);
    highlight_->Show();
    highlight_->Invalidate();
  }
  MakePreview(face);
  if (!preview_) return;
  preview_->SetSize(EMOTICON_PREVIEW_FACE_SIZE, EMOTICON_PREVIEW_FACE_SIZE);
  DrawPreview(face);
  // Out of the pointer's way: a corner away from the hovered cell.
  double px = GetLeft() + pitch;
  double py = GetTop() + pitch;
  // With three or more columns the box goes to the right while the pointer is in the first three,
  // else to the left. A narrower grid has no room beside the pointer, so the box moves to the
  // bottom for rows 0 and 1 and to the top below them.
  if (columns_ < 3) {
    if (r < 2) py = GetBottom() - pitch;
  } else if (c < 3) {
    px = GetRight() - pitch;
  }
  preview_box_->MoveTo(px, py);
  preview_box_->Show();
  preview_box_->Invalidate();
  // The old animation is cancelled first so that two never drive the same picture object.
  CancelActionsOf(preview_->GetId());
  StartFrameAnimation(preview_, 0, 0xFFFFFFFF, 0, 0, nullptr);
}

// The first face hovered creates the box and the picture; later ones only swap the image. preview_
// can still be null afterwards, which ShowPreview checks.
void CEmoticonBoard::MakePreview(const FaceRecord& face) {
  const ImageFrameRecord picture = LoadResource(("wzf" + face.image_name).c_str(), 0);
  if (preview_) {
    preview_->SetImage(&picture, false);
    return;
  }
  preview_box_ = CreateCanvas(EMOTICON_PREVIEW_SIZE, EMOTICON_PREVIEW_SIZE,
                              EMOTICON_GRID_BACKGROUND);
  if (!preview_box_) return;
  // Heights above the grid set the order: highlight 0.1, page buttons 0.2, preview box 0.25,
  // preview picture 0.3.
  preview_box_->SetZ(grid_->GetZ() + 0.25);
  grid_->AddChild(preview_box_, EMOTICON_PREVIEW_LINK);
  preview_ = CreateImage(&picture);
  if (!preview_) return;
  preview_->SetZ(grid_->GetZ() + 0.3);
  preview_->MoveTo(preview_box_->GetX(), preview_box_->GetY());
  preview_->Show();  // the box's link hides it with the box but shows it not
  preview_box_->AddChild(preview_, EMOTICON_PREVIEW_LINK);
}

void CEmoticonBoard::DrawPreview(const FaceRecord& face) {
  preview_box_->Clear();
  preview_box_->SetFont(12, 400, "宋体");
  preview_box_->SetTextColour(EMOTICON_CODE_COLOUR, 1.0);
  preview_box_->DrawText(2, 2, face.code_text.c_str());
  preview_box_->DrawBorder(kFrameColour, 1);
}

void CEmoticonBoard::Pick(int32_t x, int32_t y, uint32_t event_id) {
  int32_t k = FaceAt(x, y);
  if (k < 0) return;  // an empty cell: nothing sent, the board stays
  if (CEngineObject* host = FindObjectByName("SubSystem")) {
    // Both pointers are borrowed, one into faces_ and one to the local k. The direct OnEvent call
    // lets the host read them before either goes away.
    EngineEvent pick{0, event_id,
                     reinterpret_cast<uintptr_t>(faces_[static_cast<size_t>(k)].code_text.c_str()),
                     reinterpret_cast<uintptr_t>(&k)};
    host->OnEvent(&pick);
  }
  // The host may have changed the board meanwhile; it is still ours to hide.
  if (highlight_) {
    highlight_->Hide();
    highlight_->Invalidate();
  }
  if (grid_) {
    grid_->Hide();
    grid_->Invalidate();
  }
}

void CEmoticonBoard::SendPick(int32_t x, int32_t y) { Pick(x, y, EMOTICON_EVENT_PICK); }

void CEmoticonBoard::SendPick2(int32_t x, int32_t y) { Pick(x, y, EMOTICON_EVENT_PICK_RIGHT); }

void CEmoticonBoard::Hide() {
  if (preview_) CancelActionsOf(preview_->GetId());
  CPanelObject::Hide();
}

uint32_t CEmoticonBoard::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  // Turns the event's mouse position into board coordinates; an event without a mouse record does
  // nothing.
  auto point = [&](auto&& action) {
    const MouseState* mouse = MouseRecord(event);
    if (!mouse) return;
    action(static_cast<int32_t>(mouse->x - GetLeft()), static_cast<int32_t>(mouse->y - GetTop()));
  };
  switch (event->id) {
    case ORVALIS_EVENT_MOUSE_LEAVE:
      if (highlight_) {
        highlight_->Hide();
        highlight_->Invalidate();
      }
      return 1;
    case ORVALIS_EVENT_MOUSE_MOVE:
      point([&](int32_t x, int32_t y) { ShowPreview(x, y); });
      return 1;
    case ORVALIS_EVENT_LBUTTON_DOWN:
      point([&](int32_t x, int32_t y) { SendPick(x, y); });
      return 1;
    case ORVALIS_EVENT_RBUTTON_DOWN:
      point([&](int32_t x, int32_t y) { SendPick2(x, y); });
      return 1;
    case EMOTICON_EVENT_PREVIOUS_PAGE:
      if (current_page_ > 0) --current_page_;
      DrawPage();
      return 1;
    case EMOTICON_EVENT_NEXT_PAGE:
      if (current_page_ < page_count_ - 1) ++current_page_;
      DrawPage();
      return 1;
    default:
      return CPanelObject::OnEvent(event);
  }
}
