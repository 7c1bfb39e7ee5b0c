// An application over the shell's records for tests: a game of six chairs
// (settable), module "vrsk", version 4.0, and a log of what it asked of the
// table window, the bars and the message box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panels/table_boxes_panels.h"
#include "rules/table_record.h"
#include "shell/game_app_base.h"

namespace test {

class RecordsApp : public CGameAppBase {
 public:
  RecordsApp() : CGameAppBase("vrsk", 21478, 4, 0) { SetTableBoxes(PanelTableBoxes()); }

  uint32_t player_count = 6;
  int32_t card_shown_id = 0;
  const TableRecord* table_record = nullptr;
  std::vector<std::string> calls;  // "ShowUserCardAtCursor", "Event:80000022" ...
  std::vector<std::string> boxes;  // texts of ShowMsgBox
  CEngineObject* subsystem = nullptr;  // the side bar's host, when a test gives one

  uint32_t GetPlayerCount() override { return player_count; }
  CEngineObject* GetSubSystem() override {
    return subsystem ? subsystem : CGameAppBase::GetSubSystem();
  }
  const TableRecord* GetTableRecord() override { return table_record; }
  int ShowMsgBox(const char* text, const EngineEvent*, const EngineEvent*, int seconds,
                 int style, const char*) override {
    boxes.push_back(text);
    calls.push_back("ShowMsgBox:" + std::to_string(seconds) + "," + std::to_string(style));
    return 0;
  }
  void RefreshAdvertBar() override { calls.push_back("RefreshAdvertBar"); }
  void RefreshUserListBar() override { calls.push_back("RefreshUserListBar"); }
  void NotifyUserListBar() override { calls.push_back("NotifyUserListBar"); }

 protected:
  void SetMainWindowTitle(const std::string& title) override {
    calls.push_back("Title:" + title);
  }
  void ShowUserCardAtCursor() override { calls.push_back("ShowUserCardAtCursor"); }
  int32_t GetUserCardShownId() override { return card_shown_id; }
  void TableOnSilverChanged(const uint8_t*, uint32_t length) override {
    calls.push_back("OnSilverChanged:" + std::to_string(length));
  }
  void TableOnEvent62(const uint8_t*, uint32_t length) override {
    calls.push_back("OnEvent62:" + std::to_string(length));
  }
  void SendBarsAndViewEvent(uint32_t id) override {
    calls.push_back("Event:" + std::to_string(id));
  }
};

}  // namespace test
