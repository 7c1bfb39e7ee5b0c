// This game's player board: the framework's board of one seat with what a
// table of six needs.  The plate shows the seat's frame, the character icon
// and the nickname; beside it stand the round score counting up, the bomb
// badge, the 宣 and 开 marks, the pass and give-up marks, the finish badge,
// the burn animation, a one-shot effect and the player's portrait, each at
// its seat's place (seat_geometry).  Chat text shows for five seconds in a
// bubble by the board, emoticon codes as animated faces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/framework/player_board.h"
#include "table/game/chat_layout.h"
#include "table/game/seat_geometry.h"

// The board's own events: the score reached its target, the chat bubble's
// time is up.
inline constexpr uint32_t kBoardEventScoreCounted = 80000004;
inline constexpr uint32_t kBoardEventChatTimeUp = 80000165;
inline constexpr uint32_t kChatShowMs = 5000;

// The skin pictures of the board.
inline constexpr const char* kBombPicture = "炸弹图标";
inline constexpr const char* kBurnPicture = "火烧";
inline constexpr const char* kXuanPicture = "宣";
inline constexpr const char* kKaiPicture = "开";
inline constexpr const char* kPassPicture = "过";
inline constexpr const char* kGiveUpPicture = "让";
inline constexpr const char* kChatPicture = "chat";
inline constexpr const char* kDigitPenName = "DigitPen";

// What the board and the cards read from the game view ("MainGame"); the
// game view implements it.
class IGameViewFlags {
 public:
  virtual ~IGameViewFlags() = default;
  // Play opened after the declarations of this round.
  virtual int32_t IsPlayOpened() = 0;
  // The boards shown on the felt now (the result board, the question and
  // return boards, the prompts, the card counter and the settings board),
  // which a chat bubble keeps clear of.
  virtual std::vector<CEngineObject*> ShownFeltBoards() { return {}; }
};

class CGamePlayerBoard : public CPlayerBoard {
 public:
  CGamePlayerBoard() = default;
  ~CGamePlayerBoard() override;

  // Score counted (80000004) and chat time up (80000165) are handled here.
  uint32_t OnEvent(EngineEvent* event) override;

  void Create(int32_t seat) override;
  void SetChair(int32_t chair) override;            // the player sits down
  void Detach() override;                           // the chair empties
  void ClearTurnState() override;                   // a new round
  void DrawNamePlate() override;
  void Layout() override;
  void LayoutPicture() override;                    // the ready mark
  void SetTurnMark(int32_t on) override;
  void ShowReady() override;
  POINT* GetClockAnchor(POINT* out, int32_t kind) override;  // the prompt point
  void AddScore(int32_t delta) override;
  void SetAutoPlay(int32_t on) override;
  void SetOffline(int32_t on) override;
  void SetRestCardCount(int32_t n) override;        // only while play is open
  void ShowRestCardsAt(int32_t x, int32_t y) override;
  void RefreshCharacter() override;                 // draws the portrait
  void HideCharacter() override;
  int32_t IsCharacterShown() override;
  virtual void OnScoreCounted() {}
  virtual void ShowBombCount(int32_t n);

  int32_t GetRestCardsWidth() { return GetRestCardWidth(); }
  int32_t GetRestCardsHeight() { return GetRestCardHeight(); }
  void HideRestCards();
  void PlayEffect(const char* picture, int32_t x, int32_t y);
  void ShowEffect(const char* picture, int32_t frame, int32_t x, int32_t y);
  // (0, 0) is the seat's default point.
  void PlaceEffect(int32_t x, int32_t y);
  void HideEffect();
  void ShowXuanMark(int32_t on);
  void ShowKaiMark(int32_t on);
  void PlayBurnAnimation();
  void ShowPassMark(int32_t on);
  void ShowGiveUpMark(int32_t on);
  // Ranks 1..6, or the special badge whatever the rank.
  void ShowFinishBadge(int32_t rank, int32_t special);
  void HideFinishBadge();

  // Placement by the seat's geometry.
  seat_geometry::SeatPlace MakeSeatPlace();
  POINT GetEffectPoint();
  void PlacePassMarks();
  POINT GetPassMarkPoint();
  void PlaceBurnMark();
  POINT GetFinishBadgePoint();
  void PlaceFinishBadge();
  // The 宣 and 开 badges and the bomb count where they stand now on and by
  // the plate (seat_geometry::PlateBadges), and the span they leave the name.
  seat_geometry::BadgeRow PlateBadgeRow();
  // Moves them there, as the plate is turned, and draws the name again when
  // its span changed.
  void PlaceBadges();

  // The chat bubble: the text for five seconds (with faces, its first 127
  // bytes).
  void ShowPlayerChat(const char* text);
  // The bubble at its seat point, moved as little as needed to clear what
  // the table shows now (seat_geometry::PlaceBubble); drawn above a board
  // it cannot keep clear of.
  void PlaceChatBubble();
  // What the chat bubble keeps clear of, as the table shows it now: every
  // seat's plate; the boards shown on the felt (`boards`, when given, gets
  // them in the order of their rectangles); round each chair's hand, round
  // each chair's played cards, the turn's buttons and clock.
  seat_geometry::BubbleObstacles ChatObstacles(std::vector<CEngineObject*>* boards = nullptr);
  void ClearChatFaces();
  void LayoutChatText(const char* text);
  void DrawChatRun(std::string_view run, int32_t& x, int32_t& y, int32_t wide_width,
                   int32_t narrow_width, int32_t tall);
  bool PlaceChatFace(const std::string& picture, int32_t& x, int32_t& y);

  int32_t GetSeat() const { return position_; }
  CImageObject* GetStatusImage() const { return mark_; }
  CImageObject* GetReadyMark() const { return picture_; }

  // Own members, in their order; the engine owns the objects.
  CNumberControl* scoreDigits = nullptr;
  CCanvasObject* bombBadge = nullptr;
  CCanvasObject* portrait = nullptr;
  CImageObject* effectImage = nullptr;
  CImageObject* burnMark = nullptr;
  CImageObject* xuanMark = nullptr;
  CImageObject* kaiMark = nullptr;
  CImageObject* passMark = nullptr;
  CImageObject* giveUpMark = nullptr;
  CImageObject* finishBadge = nullptr;
  CCanvasObject* chatBubble = nullptr;
  CCanvasObject* chatText = nullptr;
  uint64_t chatTimer = 0;
  std::vector<CEngineObject*> chatFaces;

 protected:
  // The application's wide layout.
  virtual bool IsWideLayout();

 private:
  // The grade badge of the chair on the status image, or the image hidden.
  void RestoreGradeBadge();
  void SetStatusPicture(const char* name, int32_t frame);
  void ShowAt(CImageObject* image, POINT at);
  void Conceal(CEngineObject* object);
  void SetEffectPicture(const char* picture, int32_t frame);
  // The name's span along the plate as last drawn.
  int32_t name_to_ = 0;
  CNumberControl* NewNumberDisplay(const char* digits, uint32_t flags, const char* unit_picture,
                                   const char* unit);
};
