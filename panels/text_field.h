// The one-line digit field of the safe-box dialogs and the key pad: a rich
// edit box that takes only what the digit keys type, can be made read-only,
// shows what is put in bold, and keeps to its length limit by trimming what
// was just inserted.
#pragma once

#include <cstdint>

#include "engine/widgets/rich_edit.h"

// Field flags.
constexpr int32_t TEXT_FIELD_EDITABLE = 1;  // typed digits and editing keys reach the edit
constexpr int32_t TEXT_FIELD_BOLD = 2;      // inserted text is wrapped in bold markup
constexpr int32_t TEXT_FIELD_DEFAULT_FLAGS = 7;

class CTextField : public CRichEdit {
 public:
  // Every insertion of the edit (typed characters, pastes, SetText) goes
  // through FormatBold.
  void InsertMarkup(const char* text) override { FormatBold(text); }
  // Only a character typed on a digit key (main row or numeric pad) of an
  // editable field: the key decides, not the character, so Shift with a
  // digit key gives its shifted character.
  void OnCharInput(const MouseState* record) override;
  void OnKeyInput(const MouseState* record) override;
  // Focus and caret without coming to the front; a hint shown is cleared.
  void TakeFocus() override;
  // Enter in a one-line field with nobody to send to puts no line break
  // among the digits (the dialogs read them with atoi, which stops there).
  void InsertNewLine() override;

  // The limited insert: nothing when the field is full; otherwise the text
  // at the caret (in bold with TEXT_FIELD_BOLD), then characters before the
  // caret removed one at a time while the text is over the limit.
  void FormatBold(const char* text);
  virtual void SetFieldFlags(int32_t flags) { field_flags_ = flags; }
  virtual int32_t GetFieldFlags() { return field_flags_; }

  // 0x30-0x39 or 0x60-0x69.
  static bool IsDigitKey(uint32_t virtual_key);

 private:
  int32_t field_flags_ = TEXT_FIELD_DEFAULT_FLAGS;
};
