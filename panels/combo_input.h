// A digit field with a drop-down button that opens the list of the last
// values given to it (at most six, oldest first); picking one puts it in the
// field.  The deposit dialogs offer their recent amounts in it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/scene/panel_object.h"
#include "engine/widgets/text_list.h"

class CButtonControl;
class CCanvasObject;
class CTextField;

// Events the combo input raises on itself.
constexpr uint32_t COMBO_EVENT_TOGGLE = 80000031;  // the drop-down button was pressed
constexpr uint32_t COMBO_EVENT_PICK = 80000032;    // p1: the value's text, p2: the list

inline constexpr const char* COMBO_BUTTON_IMAGE = "btnQuickChat";
constexpr size_t COMBO_MAX_VALUES = 6;
constexpr int32_t COMBO_ROW_HEIGHT = 20;
constexpr int32_t COMBO_FONT_SIZE = 12;
constexpr uint32_t COMBO_LIST_COLOUR = 0x2E7412;
constexpr uint32_t COMBO_TEXT_COLOUR = 0xA40755;
constexpr double COMBO_LIST_DEPTH = 95000.0;

class CComboList : public CTextList {
 public:
  // The first row with exactly these bytes leaves the list and is destroyed
  // (deferred); the list is laid out again either way.
  virtual void RemoveItem(const char* text);
};

class CComboInput : public CPanelObject {
 public:
  // The engine's creation hook builds the combo input at the picture's size.
  void OnCreate() override { Build(); }
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void Build();
  virtual void Layout();
  // Negative widths are ignored; 0 is the picture's.
  virtual void SetWidth(int32_t width);
  virtual void SetText(const char* text);
  virtual void Clear();
  virtual void AddRecentValue(const char* text);
  // Under the button, right edges aligned; hidden again when open.
  virtual void ToggleList();
  virtual void Focus();
  virtual std::string GetText();

  void SetMaxLength(int32_t length);

  CTextField* GetField() const { return field_; }
  CButtonControl* GetButton() const { return button_; }
  CComboList* GetList() const { return list_; }
  CCanvasObject* GetFrameCanvas() const { return frame_; }
  const std::deque<std::string>& GetValues() const { return values_; }

 private:
  // The width laid out: the set one, or the picture's.
  int32_t LaidOutWidth();
  // The stored value whose text p1 of a pick points to, or null.
  const std::string* ValueAt(uintptr_t text);

  int32_t width_ = 0;  // 0: the picture's
  CTextField* field_ = nullptr;  // these are owned by the object module
  CButtonControl* button_ = nullptr;
  CComboList* list_ = nullptr;
  CCanvasObject* frame_ = nullptr;
  CCanvasObject* body_ = nullptr;
  // A deque: the rows' pick records point at these texts, which must not
  // move while others come and go.
  std::deque<std::string> values_;
};
