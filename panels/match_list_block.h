// One row of the match ranking: an inline object of the match list that
// draws the entrant's rank, nickname and score (or "出局") on its own canvas
// over a frame of the row picture, and tells the list of presses, right
// presses and the pointer entering and leaving it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/widgets/rich_inline_object.h"
#include "shell/hall_records.h"

class CCanvasObject;

// Events a row raises on its list: p1 is the row's object id.
constexpr uint32_t MATCHLIST_EVENT_PRESS = 1052;
constexpr uint32_t MATCHLIST_EVENT_RIGHT_PRESS = 1053;
constexpr uint32_t MATCHLIST_EVENT_ENTER = 1058;
constexpr uint32_t MATCHLIST_EVENT_LEAVE = 1059;

// The row's looks: the first row (the own one) and the others, light and
// dark in turn, among the places that advance (1, 2) or not (3, 4).
constexpr int32_t MATCHBLOCK_STATE_FIRST = 5;
constexpr uint32_t MATCHBLOCK_TEXT_COLOUR = 0x415928;
constexpr uint32_t MATCHBLOCK_HIGHLIGHT_TEXT_COLOUR = 0x407382;
constexpr int32_t MATCHBLOCK_FONT_SIZE = 12;
// A status that keeps the score shown although the out flag is set.
constexpr int32_t MATCHBLOCK_STATUS_SCORE_KEPT = -4;

inline constexpr char kMatchListBlockPicture[] = "MatchListBlock";

class CMatchListBlock : public CRichInlineObject {
 public:
  // 1050 (the list's text-area width in p1) resizes the row to that width.
  uint32_t OnEvent(EngineEvent* event) override;

  // Makes the row's canvas (black, keyed 0xFF00FF) its body, ties the
  // canvas's presses and pointer events to the list, copies the record and
  // draws.  A null record leaves an empty row.
  virtual void Create(uint32_t list_id, int32_t width, int32_t height,
                      const MatchRankingRecord* record, int32_t state);
  virtual void Draw();
  virtual void SetHighlight(int32_t on);
  // The record's nickname: up to its NUL, at most its 32 bytes.
  virtual std::string GetName();
  virtual int32_t GetUserId() { return record_.userId; }

  const MatchRankingRecord& GetRecord() const { return record_; }
  int32_t GetState() const { return state_; }
  int32_t GetHighlight() const { return highlight_; }
  CCanvasObject* GetCanvas() const { return canvas_; }
  // The picture frame and the third column's text as Draw chooses them.
  int32_t FrameToDraw() const;
  std::string ScoreText() const;

 private:
  MatchRankingRecord record_{};
  int32_t state_ = 0;
  int32_t highlight_ = 0;
  CCanvasObject* canvas_ = nullptr;
};
