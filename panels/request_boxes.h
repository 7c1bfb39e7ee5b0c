// The notice boxes another player's request opens: an onlooker asks to see
// this player's cards, or a player asks to leave a running game with a
// reason.  Both show the requester's name in red on one bold line over a
// double rule, his face on its backing picture, "同意" and "拒绝", and no
// close button or title; the exit request also counts down, without a
// number, and shows the reason under the rule.
#pragma once

#include <cstdint>
#include <string>

#include "panels/system_msg_box.h"

// The bytes of a nickname field, and of a reason every sender's box allows.
constexpr size_t REQUEST_NAME_BYTES = 32;
constexpr size_t REQUEST_REASON_BYTES = 60;

class CLookOnRequestBox : public CSystemMsgBox {
 public:
  CButtonControl* CreateCloseButton() override { return nullptr; }
  void CreateFace(const char* name) override;
  bool MeasureText(CCanvasObject* canvas, const char* text, int32_t font_size) override;
  void DrawText(CCanvasObject* canvas, const char* text) override;
  const char* SetupTemplate() override { return MSGBOX_NOTIFY_TEMPLATE; }
  std::string SetTitleFromApp() override { return {}; }

  // `name` is read as a nickname field: at most 32 bytes, a NUL not needed.
  virtual void SetText(const char* name, const char* face, const EngineEvent* ok,
                       const EngineEvent* cancel);

  int32_t GetNameLength() const { return name_length_; }

 protected:
  int32_t name_length_ = 0;
  std::string name_;
};

class CExitRequestBox : public CSystemMsgBox {
 public:
  CButtonControl* CreateCloseButton() override { return nullptr; }
  // The tick alone: the box shows no number.
  void StartCountdown(int32_t seconds) override;
  void UpdateCountdown() override;
  void CreateFace(const char* name) override;
  bool MeasureText(CCanvasObject* canvas, const char* text, int32_t font_size) override;
  void DrawText(CCanvasObject* canvas, const char* text) override;
  const char* SetupTemplate() override { return MSGBOX_NOTIFY_TEMPLATE; }
  std::string SetTitleFromApp() override { return {}; }

  // `name` as for the look-on request; `reason` is cut to 60 bytes on a
  // character boundary.
  virtual void SetText(const char* name, const char* reason, const char* face,
                       const EngineEvent* ok, const EngineEvent* cancel, int32_t seconds);

  int32_t GetNameLength() const { return name_length_; }
  const std::string& GetReason() const { return reason_; }

 protected:
  int32_t name_length_ = 0;
  std::string name_;
  std::string reason_;
};

// The requester's name of a nickname field, cut on a character boundary.
std::string RequestName(const char* name);
// The text width of a request box: max(12, (name length + 10) / 2) font sizes.
int32_t RequestTextWidth(int32_t name_length, int32_t font_size);
// The bold request line (the name in red, as plain text, then the request in
// black) and the double rule under it, on the whole width.
void DrawRequestHeading(CCanvasObject* canvas, const std::string& name, const char* request,
                        int32_t font_size);
// The backing picture just behind a request box's face.
void AddFaceBacking(CGameObject* box, CImageObject* face);
