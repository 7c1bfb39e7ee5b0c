// What the frame, the table window and the table view ask of the side bar's
// advert bar: load its advert page once the game is set up, hide its web
// window while the table window lays out its children (a native window does
// not follow the engine's drawing order), and pass a command to its page.  The side panels' bar implements it: their library
// stands above the shell's, so the shell knows the bar only through this,
// found under the bar host by its engine name "AdvertBar".
#pragma once

#include <cstdint>

// The bar host's event that shows a page in the side bar's web panel
// (p1: its address, made by NewEventText and freed by the host).
constexpr uint32_t SYSTEMBAR_EVENT_ADVERT_URL = 80000060;

class CAdvertBarServices {
 public:
  virtual ~CAdvertBarServices() = default;
  // Loads the advert page.
  virtual void Navigate() = 0;
  // The advert tab shows and the score page does not.
  virtual bool IsWebPageShown() = 0;
  virtual void HideWebWindow() = 0;
  // Shows the web window again, only while IsWebPageShown.
  virtual void RestoreWebWindow() = 0;
  // Hands the text to the loaded page ("刷新排名" when a ranking arrived).
  virtual void SendPageCommand(const char* text) = 0;
};

inline constexpr const char* kAdvertBarName = "AdvertBar";
