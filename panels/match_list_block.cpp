/*
 * Draws one ranking row in three columns on its own canvas and lets that canvas report the mouse
 * to the list. Create sets up the canvas and its listeners and copies the record; after that a
 * change of highlight or width redraws the whole row from the stored values. Without a canvas the
 * drawing does nothing.
 */
#include "panels/match_list_block.h"

#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/render/image_record.h"
#include "engine/widgets/rich_text_view.h"
#include "shell/truncate_with_ellipsis.h"

namespace {

constexpr uint32_t kFill = 0x000000;
// Kept clear between the name and the rank and score columns.
constexpr int32_t kNameColumnGap = 2;
// The out flag's text in the score column.
constexpr char kOutText[] = "出局";

}  // namespace

uint32_t CMatchListBlock::OnEvent(EngineEvent* event) {
  if (event && event->id == RICHVIEW_EVENT_FIT_OBJECT) {
    if (canvas_) {
      // Only the width follows the list; the height stays. The redraw comes after the resize
      // because the columns are worked out from the canvas's width.
      const int32_t width = int32_t(event->p1);
      const int32_t height = canvas_->GetPixelHeight();
      if (width > 0) {
        canvas_->ScalePixels(width, height);
        canvas_->Resize(width, height);
        Draw();
      }
    }
    return 1;
  }
  return CRichInlineObject::OnEvent(event);
}

void CMatchListBlock::Create(uint32_t list_id, int32_t width, int32_t height,
                             const MatchRankingRecord* record, int32_t state) {
  canvas_ = CreateCanvas(width, height, kFill);
  if (!canvas_) return;
  canvas_->SetColourKey(ENGINE_EMPTY_COLOUR);
  canvas_->SetInputEnabled(true);
  SetBody(canvas_, RICH_INLINE_BODY_LINK);
  // The row's id travels with each event as p1, and the list uses it to find the row again.
  const uintptr_t row = GetId();
  canvas_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, list_id, MATCHLIST_EVENT_PRESS, row, 0);
  canvas_->AddListener(ORVALIS_EVENT_RBUTTON_DOWN, list_id, MATCHLIST_EVENT_RIGHT_PRESS, row, 0);
  canvas_->AddListener(ORVALIS_EVENT_MOUSE_ENTER, list_id, MATCHLIST_EVENT_ENTER, row, 0);
  canvas_->AddListener(ORVALIS_EVENT_MOUSE_LEAVE, list_id, MATCHLIST_EVENT_LEAVE, row, 0);
  if (record) record_ = *record;
  state_ = state;
  Draw();
}

int32_t CMatchListBlock::FrameToDraw() const {
  // The highlight wins over the state and takes frame 0. State 5 shares frame 1, and the other
  // states are their own frame numbers.
  if (highlight_) return 0;
  return state_ == MATCHBLOCK_STATE_FIRST ? 1 : state_;
}

std::string CMatchListBlock::ScoreText() const {
  // With the out flag set and a score of 1500, status 0 shows the out text while status -4 still
  // shows 1500.
  if (record_.outFlag != 0 && record_.status != MATCHBLOCK_STATUS_SCORE_KEPT) return kOutText;
  return std::to_string(record_.score);
}

void CMatchListBlock::Draw() {
  if (!canvas_) return;
  const int32_t w = canvas_->GetPixelWidth();
  const int32_t h = canvas_->GetPixelHeight();
  canvas_->Clear();
  const ImageFrameRecord frame = LoadResource(kMatchListBlockPicture, FrameToDraw());
  // Without the picture the row is still drawn, as text on the cleared canvas.
  if (frame.image) canvas_->DrawImage(&frame, 0, 0, 0, 0, 0.0, 1.0);
  canvas_->SetTextColour(highlight_ ? MATCHBLOCK_HIGHLIGHT_TEXT_COLOUR : MATCHBLOCK_TEXT_COLOUR,
                         1.0);
  canvas_->SetFont(MATCHBLOCK_FONT_SIZE, state_ == MATCHBLOCK_STATE_FIRST ? 700 : 400, "宋体");
  // Columns are fractions of the width: at 240 the rank is centred on 30, the name lies between 62
  // and 178 round 120, and the score is centred on 210.
  canvas_->DrawPlainTextCentred(w / 8, h / 2, std::to_string(record_.rankValue).c_str());
  // The name keeps to the middle column, between the rank and the score.
  NameBox name;
  name.left = w / 4 + kNameColumnGap;
  name.right = 3 * w / 4 - kNameColumnGap;
  name.top = h / 2 - MATCHBLOCK_FONT_SIZE / 2;
  name.centre = w / 2;
  DrawName(*canvas_, GetName(), name);
  canvas_->DrawPlainTextCentred(7 * w / 8, h / 2, ScoreText().c_str());
  canvas_->Invalidate();
}

void CMatchListBlock::SetHighlight(int32_t on) {
  highlight_ = on;
  Draw();
}

std::string CMatchListBlock::GetName() {
  // A nickname that fills its field has no NUL: it ends with the field.
  return std::string(record_.nickname, strnlen(record_.nickname, sizeof record_.nickname));
}
