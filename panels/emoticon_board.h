// The paged grid of small face pictures that the chat bar opens from its
// emoticon button.  Resting the pointer on a face shows it large and
// animated in a preview box with its code; clicking a face reports its code
// to the side bar host ("SubSystem").  The owner fills it with faces; the
// board knows no code table.
//
// A page holds columns x rows - 2 faces: its last two cells hold the page
// buttons (previous, then next), so drawing, hover, both picks and the page
// count all count pages alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/panel_object.h"

class CButtonControl;
class CCanvasObject;
class CImageObject;

// Sent to "SubSystem" at once: p1 the face's code text, p2 a pointer to the
// face's index (int32), both valid only during the call.
constexpr uint32_t EMOTICON_EVENT_PICK = 80000072;
constexpr uint32_t EMOTICON_EVENT_PICK_RIGHT = 80000073;
// The page buttons notify the board.
constexpr uint32_t EMOTICON_EVENT_PREVIOUS_PAGE = 19840384;
constexpr uint32_t EMOTICON_EVENT_NEXT_PAGE = 19840385;

constexpr uint32_t EMOTICON_GRID_BACKGROUND = 0xFFFFFF;
constexpr uint32_t EMOTICON_GRID_LINE = 0xE1E1E1;
constexpr uint32_t EMOTICON_HIGHLIGHT_FRAME = 0xFF0000;
constexpr uint32_t EMOTICON_CODE_COLOUR = 0xFF0000;
constexpr int32_t EMOTICON_PREVIEW_SIZE = 64;
constexpr int32_t EMOTICON_PREVIEW_FACE_SIZE = 48;
// The cells left for the page buttons on every page.
constexpr int32_t EMOTICON_BUTTON_CELLS = 2;

constexpr uint32_t EMOTICON_BODY_LINK = 0x1BC0EB;
constexpr uint32_t EMOTICON_HIGHLIGHT_LINK = 0x3C0AB;
constexpr uint32_t EMOTICON_BUTTON_LINK = 0x1BC0AB;
constexpr uint32_t EMOTICON_PREVIEW_LINK = 0x13C0AB;

struct FaceRecord {
  std::string image_name;  // the pictures are "wzfs" + name (small) and "wzf" + name
  std::string code_text;   // what a pick reports
  int32_t number = 0;      // kept with the face, not used by the board
};

class CEmoticonBoard : public CPanelObject {
 public:
  void Hide() override;
  uint32_t OnEvent(EngineEvent* event) override;

  // 1. Nothing when columns or rows is 0.
  virtual void Create(int32_t columns, int32_t rows, int32_t cell_size, int32_t margin);
  // 2. Nothing is drawn.
  virtual void AddFace(const char* image_name, const char* code_text, int32_t number);
  // 3.
  virtual void DrawPage();
  // 4.
  virtual void SetGrid(int32_t columns, int32_t rows);
  // 5. x and y from the board's top-left corner.
  virtual void ShowPreview(int32_t x, int32_t y);
  // 6. Left button, 7. right button.
  virtual void SendPick(int32_t x, int32_t y);
  virtual void SendPick2(int32_t x, int32_t y);

  int32_t GetPitch() const { return cell_size_ + 2 * margin_; }
  int32_t GetFacesPerPage() const { return columns_ * rows_ - EMOTICON_BUTTON_CELLS; }
  int32_t GetCurrentPage() const { return current_page_; }
  int32_t GetPageCount() const { return page_count_; }
  int32_t GetHoveredIndex() const { return hovered_; }
  const std::vector<FaceRecord>& GetFaces() const { return faces_; }
  CCanvasObject* GetGridCanvas() { return grid_; }
  CCanvasObject* GetHighlight() { return highlight_; }
  CCanvasObject* GetPreviewBox() { return preview_box_; }
  CImageObject* GetPreviewAnimation() { return preview_; }
  CButtonControl* GetPreviousButton() { return previous_; }
  CButtonControl* GetNextButton() { return next_; }

 private:
  CButtonControl* MakePageButton(const char* picture, uint32_t event_id);
  // The face index under (x, y) on the current page, -1 for none (outside
  // the grid, a page-button cell or a cell past the last face).
  int32_t FaceAt(int32_t x, int32_t y) const;
  void UpdatePageCount();
  void PlacePageButtons();
  void MakePreview(const FaceRecord& face);
  void DrawPreview(const FaceRecord& face);
  void Pick(int32_t x, int32_t y, uint32_t event_id);

  CCanvasObject* grid_ = nullptr;
  CCanvasObject* highlight_ = nullptr;
  CImageObject* preview_ = nullptr;
  CCanvasObject* preview_box_ = nullptr;
  CButtonControl* previous_ = nullptr;
  CButtonControl* next_ = nullptr;
  int32_t current_page_ = 0;
  int32_t page_count_ = 0;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  int32_t hovered_ = -1;
  int32_t cell_size_ = 32;
  int32_t margin_ = 0;
  std::vector<FaceRecord> faces_;
};
