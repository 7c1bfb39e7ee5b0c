// The box in which the player asks the others to let him leave a running
// game: the message at the top, a framed field of a few lines under it for
// the reason, OK, Cancel and the close button.  OK hands the typed reason to
// the opener with its OK result.
#pragma once

#include <cstdint>

#include "panels/system_msg_box.h"

class CRichEdit;

constexpr int32_t EXIT_REASON_DEFAULT_LINES = 3;
constexpr int32_t EXIT_REASON_MAX_LINES = 20;
constexpr uint32_t EXIT_REASON_BACKGROUND = 0xEAF2F2;
constexpr uint32_t EXIT_REASON_BORDER = 0x5A5151;

class CExitReasonBox : public CSystemMsgBox {
 public:
  bool MeasureText(CCanvasObject* canvas, const char* text, int32_t font_size) override;
  // The text at the top, then the reason field under it.
  void DrawText(CCanvasObject* canvas, const char* text) override;
  // Sends the OK result with p1 = the typed reason, a block made with
  // NewEventText that the receiver frees with FreeEventText; the box frees it
  // itself when the result names no receiver.
  void OnOk() override;

  // A box of style 0x05 without a countdown; `reason_lines` of 0 or less is 3.
  virtual void SetText(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                       int32_t reason_lines);
  // The field's limit in bytes (0 or less: none), once the field exists.
  virtual void SetMaxLength(int32_t bytes);

  CRichEdit* GetReasonInput() const { return reason_input_; }
  int32_t GetReasonLines() const { return reason_lines_; }

 protected:
  int32_t FieldHeight() { return GetFontSize() * reason_lines_; }

  CRichEdit* reason_input_ = nullptr;  // owned by the object module
  int32_t reason_lines_ = EXIT_REASON_DEFAULT_LINES;
};
