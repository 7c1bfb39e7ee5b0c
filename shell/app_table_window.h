// What the application object forwards to the table window: its three
// message boxes and the screens of the enter and match replies, beside the
// operations the notification handlers and the frame window call.  The table
// window derives from it; every operation does nothing here.
#pragma once

#include <cstdint>

#include "engine/core/engine_event.h"
#include "engine/scene/view_object.h"
#include "net/game_app_services.h"
#include "shell/frame_app_services.h"

class CAppTableWindow : public CViewObject,
                        public CTableWindowServices,
                        public CFrameTableWindow {
 public:
  // ---- what the frame window calls --------------------------------------
  uint32_t GetObjectId() override { return GetId(); }
  // The hall's entry data is in: the table window sends the enter request.
  void OnInitDone() override {}
  void OnLookerEnter(uint8_t* /*user*/) override {}
  void ShowPlayerDetail(const uint8_t* /*user*/) override {}
  bool IsShowingUserDetail(int32_t /*user_id*/) override { return false; }
  void ShowSmallPlayerBoard(int32_t /*user_id*/, int32_t /*x*/, int32_t /*y*/) override {}
  void ShowQuitConfirmBoard() override {}
  void ShowForceExitDialog() override {}
  bool IsFitted() override { return true; }
  int32_t GetMinTrackWidth() override { return 0; }
  int32_t GetMinTrackHeight() override { return 0; }

  // A box with OK and cancel events (either may be null), closing after
  // `seconds`; `style` and `picture` choose its look.
  virtual int ShowMsgBox1(const char* /*text*/, const EngineEvent* /*ok_event*/,
                          const EngineEvent* /*cancel_event*/, int /*seconds*/, int /*style*/,
                          const char* /*picture*/) {
    return 0;
  }
  virtual int ShowQuitBox(const char* /*text*/, int /*seconds*/, int /*style*/,
                          const char* /*picture*/) {
    return 0;
  }
  // The quit box with a link: the box opens what MakeSignedUrl(link,
  // link_flag) makes; `face` is its picture, the last two its buttons'.
  virtual int ShowQuitBox2(const char* /*text*/, const char* /*link*/, int /*link_flag*/,
                           int /*seconds*/, int /*style*/, const char* /*face*/,
                           const char* /*ok_image*/, const char* /*cancel_image*/) {
    return 0;
  }

  // The game view ("MainGame"), the system bar host ("SubSystem") and a bar
  // under the host by name; none when missing.
  virtual CEngineObject* GetMainGameObject() { return FindObjectByName("MainGame"); }
  virtual CEngineObject* GetSubSystemObject() { return FindObjectByName("SubSystem"); }
  virtual CEngineObject* FindBar(const char* name) {
    CGameObject* host = dynamic_cast<CGameObject*>(GetSubSystemObject());
    return host ? host->FindObjectByName(name) : nullptr;
  }

  // The user details board.
  virtual void ShowUserCardAtCursor() {}
  virtual int32_t GetUserCardShownId() { return 0; }
  virtual void OnSilverChanged(const uint8_t* /*data*/, uint32_t /*length*/) {}
  virtual void OnEvent62(const uint8_t* /*names*/, uint32_t /*length*/) {}

  // The enter replies; `reply` is lent for the call.
  virtual void OnEnterReply210200(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void OnEnterReply210210(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void OnEnterReply210220(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  // The match screens of the enter-match replies.
  virtual void UpdateMatchSignUp(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void ShowNoSignUp(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void ShowWashout(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void ShowMatchEndPicture(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void ShowMatchLate(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void ShowMatchStarted(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void ShowSelfCancel(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void ShowWaitSignUpCheck(const uint8_t* /*reply*/, uint32_t /*length*/) {}
  virtual void ShowSystemRejected(const uint8_t* /*reply*/, uint32_t /*length*/) {}
};
