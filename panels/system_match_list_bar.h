// The side panel's match bar, shown in match mode in place of the advert
// bar and the user list: the match title, the player's own character
// picture, his rank and the number of players still in the match as
// counting digits, a line with the round and the running match time (or
// the sign-up count before the start), and the ranking table below.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"

class CCanvasObject;
class CGameAppBase;
class CImageObject;
class CMatchList;
class CNumberControl;

inline constexpr char kMatchListBarName[] = "MatchListBar";
inline constexpr char kMatchListBarPicture[] = "SystemMatchListBar";
inline constexpr char kMatchRankDigits[] = "digitUserRank";
inline constexpr char kMatchRestDigits[] = "digitUserRest";
inline constexpr char kMatchDivisionPicture[] = "bitDivision";

// The bar's own clock tick, every second while the match clock runs.
constexpr uint32_t MATCHBAR_EVENT_TICK = 80000001;
constexpr uint32_t MATCHBAR_TICK_MS = 1000;
// Raised on the bar host by a press on the own picture: p1 the own user id.
constexpr uint32_t MATCHBAR_EVENT_MATCH_INFO = 19840401;

constexpr int32_t MATCHBAR_PICTURE_SIZE = 48;
constexpr int32_t MATCHBAR_TITLE_HEIGHT = 40;
constexpr int32_t MATCHBAR_LINE_WIDTH = 230;
constexpr int32_t MATCHBAR_LINE_HEIGHT = 20;
constexpr uint32_t MATCHBAR_LINE_COLOUR = 0x00FFFF;
constexpr uint32_t MATCHBAR_TITLE_COLOUR = 0x95E273;
constexpr int32_t MATCHBAR_LIST_HEIGHT = 168;

class CSystemMatchListBar : public CPanelObject {
 public:
  // The application is read from the build on (the own user id for the
  // picture's press); the list takes it too.
  explicit CSystemMatchListBar(CGameAppBase* app = nullptr) : app_(app) {}

  void OnCreate() override { Build(); }
  void SetApp(CGameAppBase* app);

  // A missing bar picture is reported to the engine's error sink and
  // builds nothing.
  virtual void Build();
  // The clock's tick draws the progress line; anything else is the
  // engine's.
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void Layout();
  // Rebuilds the rows from the application's ranking block and counts the
  // digits to the new rank and remaining-player count.
  virtual void RefreshRows();
  virtual void PlaceRankDigits();
  virtual void ShowMatchTitle();
  virtual void SetUserPicture();
  // The match clock from 0; a clock already running is replaced.
  virtual void StartTimer();
  virtual void StopTimer();
  // The clock resumed from the application's match-start time, when that
  // is negative (minus the seconds already gone).
  virtual void RestartTimer();
  virtual void ShowProgress();
  // Only before the match starts (state below 500).
  virtual void ShowSignUpCount(int32_t count);

  CMatchList* GetMatchList() const { return list_; }
  CNumberControl* GetRankDigits() const { return rank_digits_; }
  CNumberControl* GetRestDigits() const { return rest_digits_; }
  CImageObject* GetDivision() const { return division_; }
  CCanvasObject* GetPictureCanvas() const { return picture_canvas_; }
  CCanvasObject* GetTitleCanvas() const { return title_canvas_; }
  CCanvasObject* GetLineCanvas() const { return line_canvas_; }
  uint64_t GetTimerAction() const { return timer_action_; }
  uint32_t GetElapsedSeconds() const { return elapsed_; }
  // The text last drawn on the line canvas.
  const std::string& GetLineText() const { return line_text_; }

 private:
  CNumberControl* MakeDigits(const char* picture, uint32_t glyph_flags);
  CCanvasObject* MakeCanvas(int32_t width, int32_t height);
  void ListenOnPicture();
  void DrawLine(const std::string& text);
  void StartClock();
  void CountDigits(CNumberControl* digits, int32_t target);
  // The 48 x 48 picture of a character; an empty record when there is none.
  ImageFrameRecord CharacterPicture(int32_t character);

  CGameAppBase* app_ = nullptr;
  CMatchList* list_ = nullptr;
  CNumberControl* rank_digits_ = nullptr;
  CNumberControl* rest_digits_ = nullptr;
  CImageObject* division_ = nullptr;
  CCanvasObject* picture_canvas_ = nullptr;
  CCanvasObject* title_canvas_ = nullptr;
  CCanvasObject* line_canvas_ = nullptr;
  uint64_t timer_action_ = 0;
  uint32_t elapsed_ = 0;
  std::string line_text_;
};
