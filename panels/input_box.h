// A digit field in a frame: the skin picture "InputBoxBkg" cut into nine
// slices and stretched to any size round a CTextField.  The safe-box
// dialogs and the key pad hold their amounts and the password in it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"

class CCanvasObject;
class CTextField;

inline constexpr const char* INPUT_BOX_IMAGE = "InputBoxBkg";
constexpr uint32_t INPUT_BOX_FIELD_FLAGS = 0x42000;
constexpr uint32_t INPUT_BOX_FIELD_COLOUR = 0xDCF0E6;
constexpr uint32_t INPUT_BOX_BODY_LINK = 0x1BC0EB;
constexpr uint32_t INPUT_BOX_PART_LINK = 0x1980A2;
// The field's height when its engine flags lack 4: one line.
constexpr int32_t INPUT_BOX_LINE_HEIGHT = 14;

class CInputBox : public CPanelObject {
 public:
  // The engine's creation hook builds the box at the picture's size.
  void OnCreate() override { Build(); }

  virtual void Build();
  // Negative sizes are ignored (both must be 0 or more); 0 is the picture's.
  using CEngineObject::SetSize;
  virtual void SetSize(int32_t width, int32_t height);
  virtual void SetWidth(int32_t width);
  virtual void SetHeight(int32_t height);
  virtual void Layout();
  virtual void Focus();
  virtual void Clear();
  // Inserted through the field's limited insert (bold when its flags say
  // so), then the field takes the focus.
  virtual void SetText(const char* text);
  // The plain text; empty without a field.
  virtual std::string GetText();
  // Every pixel x1 <= x < x2, y1 <= y < y2 of the frame; nothing for the
  // colour key.
  virtual void FillFrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

  void SetMaxLength(int32_t length);
  void SetFieldFlags(int32_t flags);
  int32_t GetFieldFlags();  // 0 without a field

  CTextField* GetField() const { return field_; }
  CCanvasObject* GetFrameCanvas() const { return frame_; }
  CCanvasObject* GetBodyCanvas() const { return body_; }
  int32_t GetBoxWidth() const { return width_; }
  int32_t GetBoxHeight() const { return height_; }

 private:
  int32_t width_ = 0;   // 0: the picture's
  int32_t height_ = 0;
  CTextField* field_ = nullptr;  // these are owned by the object module
  CCanvasObject* frame_ = nullptr;
  CCanvasObject* body_ = nullptr;
};

// The field every framed input makes: a one-line edit of that size in the
// field colour, without scroll bar, `depth` deep; null when the engine has
// no room for it.
CTextField* MakeInputField(CPanelObject* owner, int32_t width, int32_t height, double depth);
// Draws the part (sx, sy, sw, sh) of the picture scaled over (dx, dy, dw,
// dh) of the canvas; an empty side draws nothing (a size of 0 would mean
// the whole canvas).
void DrawFrameSlice(CCanvasObject* canvas, const ImageFrameRecord& picture, int32_t sx,
                    int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw,
                    int32_t dh);
// The body and frame every framed input stands on: the body canvas (the
// panel's body) and, over it, a canvas with "InputBoxBkg" drawn whole.
// Answers the picture (empty when the skin lacks it); `body` or `frame`
// stays null when the engine has no room for it.
ImageFrameRecord BuildInputFrame(CPanelObject* owner, CCanvasObject*& body,
                                 CCanvasObject*& frame);
// The field's object and text area take the size together.
void SizeInputField(CTextField* field, int32_t width, int32_t height);
