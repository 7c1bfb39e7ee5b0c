// The card-table framework's board of one seat: a name plate (the player's
// character icon and nickname, in match mode the match score too), a status
// mark (the rank badge, or the auto-play or offline animation), a
// remaining-card figure, an optional picture beside it (the ready mark) and
// the player's large character picture.  The card-table view makes one board
// per board position (0 the own seat) and drives it through the operations
// below; a game derives its own board and replaces what it draws otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/rect.h"
#include "engine/scene/panel_object.h"

class CCanvasObject;
class CGameAppBase;
class CImageObject;
class CNumberControl;

// Events of the board: the pointer enters and leaves the plate (to the board
// itself), and the player-detail events to the table window (p1 the user id).
inline constexpr uint32_t kBoardEventPointerIn = 80000001;
inline constexpr uint32_t kBoardEventPointerOut = 80000002;
inline constexpr uint32_t kBoardEventDetail = 80000047;
inline constexpr uint32_t kBoardEventDetailRight = 80000048;

// The character picture's size, and the column a mirror swaps column x with.
inline constexpr int32_t kBoardCharacterWidth = 135;
inline constexpr int32_t kBoardCharacterHeight = 270;
inline constexpr int32_t kBoardMirrorColumn = 134;

// The skin pictures of the board.
inline constexpr const char* kBoardPlatePicture = "PlayerBoardSmall";
inline constexpr const char* kBoardAutoPlayPicture = "animation_AutoPlay";
inline constexpr const char* kBoardOfflinePicture = "animation_Offline";
inline constexpr const char* kBoardBadgePicture = "bit_Duan";
inline constexpr const char* kBoardReadyPicture = "animation_Ready";
inline constexpr const char* kBoardRestDigits = "digit_restcard";
inline constexpr const char* kBoardRestUnit = "word_zhang";
inline constexpr const char* kBoardMatchScorePicture = "Player_MatchScore";

// Plate frames.
inline constexpr int32_t kPlateFrameNormal = 0;
inline constexpr int32_t kPlateFrameTurn = 1;
inline constexpr int32_t kPlateFrameHover = 2;

// The number in words of the round header: "零", "一" .. "二十"; any other
// value "N".
std::string NumberToChineseWords(int32_t n);

// Mirrors a 32-bit canvas left to right in place: colour and alpha of column
// x and column 134 - x swap for x 0..66, in every row.
void MirrorCharacterPicture(CCanvasObject* canvas);

class CPlayerBoard : public CPanelObject {
 public:
  CPlayerBoard() = default;
  // Detaches the player first.
  ~CPlayerBoard() override;

  // The application the board reads its seats from.
  void SetApp(CGameAppBase* app) { app_ = app; }

  // Pointer in and out: the hover flag, and the plate drawn again.
  uint32_t OnEvent(EngineEvent* event) override;

  virtual CGameAppBase* GetGameApp();
  virtual void Create(int32_t position);
  // Nothing for a chair outside 0 .. chair count - 1.
  virtual void SetChair(int32_t chair);
  virtual void Detach();
  virtual void ClearTurnState();
  virtual void DrawNamePlate();
  virtual void Layout();
  virtual void LayoutPicture();
  virtual void SetTurnMark(int32_t on);
  virtual void ShowReady();
  virtual void HideReady();
  virtual void ShowPicture(const char* image_name);
  virtual void HidePicture();
  // Where the turn clock stands for this seat; `mode` 0, 1 or 2 widens the
  // own seat's offset.
  virtual POINT* GetClockAnchor(POINT* out, int32_t mode);
  // A game's score hook; nothing here.
  virtual void AddScore(int32_t /*delta*/) {}
  // `target` takes at least 11 bytes.
  virtual void ShortenName(const char* source, char* target);
  virtual void SetMatchValue(int32_t a, int32_t b);
  virtual void SetAutoPlay(int32_t on);
  virtual void SetOffline(int32_t on);
  virtual int32_t IsOffline();
  virtual void HideMark();
  virtual void SetRestCardCount(int32_t n);
  virtual void ShowRestCardsAt(int32_t x, int32_t y);
  virtual void SetPosition(int32_t position);
  virtual void RefreshCharacter();
  virtual void HideCharacter();
  virtual int32_t IsCharacterShown();
  virtual void Refresh(int32_t plate, int32_t character);
  virtual void DrawCharacter();
  virtual void LayoutCharacter();

  int32_t GetRestCardWidth();
  int32_t GetRestCardHeight();

  int32_t GetChair() const { return chair_; }
  int32_t GetPosition() const { return position_; }
  int32_t GetTurnMark() const { return turn_mark_; }
  int32_t GetHover() const { return hover_; }
  CCanvasObject* GetPlate() const { return plate_; }
  CImageObject* GetMark() const { return mark_; }
  CImageObject* GetPictureObject() const { return picture_; }
  CNumberControl* GetRestCards() const { return rest_cards_; }
  CCanvasObject* GetCharacter() const { return character_; }

 protected:
  // The chair count of the application, 0 without one.
  int32_t GetChairCount();
  // The seat's badge index: in match mode the chair's rank, else -1.
  int32_t GetBadgeIndex();
  // The badge of the attached chair on the mark, or the mark hidden.
  void ShowBadge();
  // The game view's rectangle.
  RECT GetViewArea();
  // The mark's picture changed to `name` (frame 0).
  void SetMarkPicture(const char* name, int32_t frame);
  // Whether the character picture is mirrored at this position.
  bool IsMirrored();
  // The plate's hover and detail listeners for `chair`'s user.
  void ListenOnPlate(CGameAppBase& app, int32_t chair);

  int32_t turn_mark_ = 0;
  int32_t chair_ = -1;
  int32_t position_ = -1;
  int32_t name_x_ = 0;
  CCanvasObject* plate_ = nullptr;
  CImageObject* mark_ = nullptr;
  CImageObject* picture_ = nullptr;
  CNumberControl* rest_cards_ = nullptr;
  int32_t offline_ = 0;
  int32_t hover_ = 0;
  CCanvasObject* character_ = nullptr;
  CGameAppBase* app_ = nullptr;
};
