// The program's text input: a rich-text view in caret mode that takes keys
// and typed characters, limits its length, shows a hint in a colour of its
// own, keeps a history of sent lines and sends its text as plain text to a
// chosen panel on Enter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/widgets/rich_text_view.h"

struct MouseState;

// Flags every edit box has: follow, selectable, caret mode, redraw at once.
constexpr uint32_t RICHEDIT_FLAGS = 0x24006;
// What an inline object counts in the length: the bytes of "[控件]".
constexpr int32_t RICHEDIT_OBJECT_LENGTH = 6;

class CRichEdit : public CRichTextView {
 public:
  uint32_t OnEvent(EngineEvent* event) override;
  // Length-limited: a full box refuses the text (OnLengthLimit); otherwise
  // the excess is cut from the end of the whole text.
  void InsertMarkup(const char* text) override;
  void OnMouseDown(int32_t x, int32_t y) override;
  // An edit box holds no pictures or buttons: a tag with an object key is
  // taken and inserts nothing; '#' codes and other tags stay text.
  bool ApplyObjectTag(std::string_view tag) override;

  // 1. With RICHVIEW_SINGLE_LINE the box scrolls sideways and Enter sends.
  virtual void CreateEdit(int32_t width, int32_t height, uint32_t flags);
  // Enter sends {target, event, p1 = the plain text, p2 = this box}; the
  // receiver frees p1 with FreeEventText.
  virtual void SetSendTarget(uint32_t target, uint32_t event_id, bool hide_after_send);
  // 1 when the key was taken.
  virtual uint32_t OnKeyDown(uint32_t key, uint32_t key_data);
  virtual void InsertNewLine();
  // 5.
  virtual void SendText();
  virtual void AddHistory(const char* text);
  virtual void OnCharInput(const MouseState* record);
  virtual void OnKeyInput(const MouseState* record);
  virtual void Paste();
  // 10.
  virtual void FocusNextEdit();
  virtual void DropFocus();
  // Called when an insertion is refused because the box is full.
  virtual void OnLengthLimit() {}
  // A new NUL-terminated buffer (NewEventText) that the caller frees with
  // FreeEventText: line breaks as byte 10, objects as "[控件]".
  virtual char* GetPlainText();
  virtual int32_t GetTextLength();
  // 15. Characters drawn as '*'; nothing can be copied.
  virtual void SetPasswordMode(bool on);
  virtual void SetNextEdit(CRichEdit* next);
  virtual void TakeFocus();
  virtual void DisableInput();
  virtual void EnableInput();
  // 20. Clears the box and shows the text in the colour until the next key,
  // press or focus.
  virtual void ShowHint(const char* text, uint32_t colour);

  // A maximum of 0 or less is none.
  void SetMaxLength(int32_t bytes) { max_length_ = bytes; }
  int32_t GetMaxLength() const { return max_length_; }
  bool IsHintShown() const { return hint_shown_; }
  const std::vector<std::string>& GetHistory() const { return history_; }
  int32_t GetHistoryIndex() const { return history_index_; }

  // What one item counts in the length.
  static int32_t ItemLength(const RichItem* item);

 protected:
  bool TakesRunItem(const RichItem* item) override;
  void ClearHint();
  // History back (-1) or forward (+1); false when it does not apply.
  bool StepHistory(int32_t step);
  // Deletes from the end while the text is longer than the maximum, in one
  // pass; true when anything went.
  bool CutToMaxLength();

  bool hint_shown_ = false;
  bool hide_after_send_ = false;
  uint32_t next_edit_ = 0;
  uint32_t send_target_ = 0;
  uint32_t send_event_ = 0;
  std::vector<std::string> history_;
  int32_t history_index_ = 0;
  int32_t max_length_ = -1;
  // The length a run being inserted may still take; negative: no limit.
  int64_t run_room_ = -1;
};
