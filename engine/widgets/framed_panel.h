// The base of the system dialogs: a resizable frame cut by nine-slice scaling
// from one template picture (an opaque border round a transparent hole), a
// title drawn on the top edge and one content child over the centre, which
// the derived dialogs fill with their text, buttons and inputs.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/rect.h"
#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"

class CCanvasObject;

// Rectangles of a framed panel: the whole, then the nine slices.
enum FrameSlice : int {
  FRAME_WHOLE = 0,
  FRAME_TOP_LEFT,
  FRAME_TOP,
  FRAME_TOP_RIGHT,
  FRAME_LEFT,
  FRAME_CENTRE,
  FRAME_RIGHT,
  FRAME_BOTTOM_LEFT,
  FRAME_BOTTOM,
  FRAME_BOTTOM_RIGHT,
  FRAME_RECT_COUNT
};

// The frame's canvases and the content follow the frame in every respect.
constexpr uint32_t FRAME_CHILD_LINK = 0x1BC0EB;
constexpr int32_t FRAME_TITLE_FONT_SIZE = 14;
constexpr int32_t FRAME_TITLE_X = 7;
constexpr int32_t FRAME_TITLE_Y = 5;

// Finds the slices of a template from its alpha: the template's bounds, then
// the nine slices, in picture coordinates.  A template without a picture, or
// with an empty rectangle, gives ten empty rectangles (zero borders); a
// rectangle reaching past the picture is cut to it.
void FindTemplateSlices(const ImageFrameRecord& frame, RECT out[FRAME_RECT_COUNT]);

class CFramedPanel : public CPanelObject {
 public:
  // `centre` is copied and drawn stretched over the centre.  w and h are the
  // size of the centre (content) area.
  virtual void CreateEx(const ImageFrameRecord* frame, const ImageFrameRecord* centre,
                        int32_t w, int32_t h);
  // `colour` fills the centre; 0xFF00FF leaves it transparent.
  virtual void Create(const ImageFrameRecord* frame, uint32_t colour, int32_t w, int32_t h);
  virtual void SetTitle(const char* text);
  virtual void SetTemplate(const ImageFrameRecord* frame);
  virtual void ComputeSlices(int32_t w, int32_t h);
  using CEngineObject::Resize;
  virtual void Resize(int32_t w, int32_t h);
  virtual void DrawTitle();
  virtual void Layout();

  // The previous content child is destroyed; the object keeps its size and
  // position until the next layout.
  void SetContent(CEngineObject* object);
  CEngineObject* EnsureContent();
  // The centre's rectangle, relative to the frame's top-left corner.
  void GetLayoutRect(RECT* out) const;

  const std::string& GetTitle() const { return title_; }
  CCanvasObject* GetTitleCanvas() const { return title_canvas_; }
  CCanvasObject* GetFrameCanvas() const { return frame_canvas_; }
  CEngineObject* GetContent();
  const RECT& GetSourceRect(int index) const { return source_[index]; }
  const RECT& GetDestRect(int index) const { return dest_[index]; }
  uint32_t GetCentreColour() const { return centre_colour_; }

 private:
  void Build(const ImageFrameRecord* frame, int32_t w, int32_t h);
  void CentreOnSlice(CEngineObject* object, int slice);
  void DrawSlices();

  std::string title_;
  ImageFrameRecord template_frame_;
  ImageFrameRecord background_frame_;
  uint32_t centre_colour_ = ENGINE_EMPTY_COLOUR;
  CCanvasObject* title_canvas_ = nullptr;  // these three are owned by the object module
  CCanvasObject* frame_canvas_ = nullptr;
  uint32_t content_ = 0;  // by id: a caller may destroy its content itself
  RECT source_[FRAME_RECT_COUNT];
  RECT dest_[FRAME_RECT_COUNT];
};
