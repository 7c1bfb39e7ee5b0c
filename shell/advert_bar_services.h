// What the frame and the table window ask of the side bar's advert bar: load
// its advert page once the game is set up, and hide its web window while the
// table window lays out its children (a native window does not follow the
// engine's drawing order).  The side panels' bar implements it: their library
// stands above the shell's, so the shell knows the bar only through this,
// found under the bar host by its engine name "AdvertBar".
#pragma once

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
};

inline constexpr const char* kAdvertBarName = "AdvertBar";
