// The match ranking table of the match-list bar: a rich-text view whose
// lines are ranking rows (CMatchListBlock).  A press on a row selects it
// with a sound and asks the server for the entrant's details; a right
// press selects it and opens a small menu beside it: the details again,
// calling the player to the table, and copying his nickname.
#pragma once

#include <cstdint>

#include "engine/widgets/rich_text_view.h"

class CCanvasObject;
class CGameAppBase;
class CMatchListBlock;
class CTextListItem;

// The popup's items; each raises its event on the list.
constexpr uint32_t MATCHLIST_EVENT_COPY_NAME = 1054;
constexpr uint32_t MATCHLIST_EVENT_DETAILS = 1056;
constexpr uint32_t MATCHLIST_EVENT_CALL = 1057;

constexpr int32_t MATCHLIST_POPUP_WIDTH = 102;
constexpr int32_t MATCHLIST_POPUP_HEIGHT = 92;
constexpr uint32_t MATCHLIST_POPUP_KEY = 0xFFFFFF;
constexpr uint32_t MATCHLIST_POPUP_BORDER = 0xE7BFC8;
constexpr double MATCHLIST_POPUP_DEPTH = 100.0;
constexpr int32_t MATCHLIST_ITEM_WIDTH = 100;
constexpr int32_t MATCHLIST_ITEM_HEIGHT = 30;
// The popup's right edge stands this far in from the list's.
constexpr int32_t MATCHLIST_POPUP_INSET = 20;

inline constexpr char kMatchListCallItemName[] = "BTN_MATCH_LIST_POPMENU_CALLPLAYER";
inline constexpr char kMatchListSelectSound[] = "SndSelectBlock";

// The call record handed to the notification handler: ten words.
constexpr uint32_t MATCHLIST_CALL_RECORD_BYTES = 40;

class CMatchList : public CRichTextView {
 public:
  // The application whose records, channel and notification handler the
  // list uses; without one presses only select.
  void SetApp(CGameAppBase* app) { app_ = app; }

  uint32_t OnEvent(EngineEvent* event) override;
  // The view's clear; the selection goes with the rows, and so does the
  // popup that pointed at one of them.
  void Clear() override;
  // After each drawing the frame set by SetTextFrame is drawn again on the
  // text canvas, which every drawing clears.
  void DoRedraw(bool use_cache) override;

  // Once, after Create: the popup canvas with its three items, hidden.
  virtual void CreatePopup();
  // The chat display's format: black 宋体 12, not bold, italic or underlined.
  virtual void ResetFormat();
  // A row other than the selected one: the old row's highlight off, the
  // new one's on, and the selection sound.
  virtual void SelectBlock(CMatchListBlock* row);
  // Beside the selected row, the call item enabled only for a user with a
  // chair at this table; false hides it.
  virtual void ShowPopup(bool show);

  // A row appended on a line of its own.
  void AddInlineObject(CEngineObject* object) { InsertObject(object); }
  // Lays every row out again and draws at once.
  void Relayout();
  // A frame along the text canvas's edges, kept over later drawings.
  void SetTextFrame(uint32_t colour, int32_t thickness);

  CMatchListBlock* GetSelectedBlock();
  CCanvasObject* GetPopup() const { return popup_; }
  // The popup's items in order: details, call, copy; null outside.
  CTextListItem* GetPopupItem(int32_t index) const;

 private:
  CMatchListBlock* RowById(uintptr_t id);
  void RequestDetails();
  // False when the call is refused (no chair here, a random-table room).
  bool CallSelected();
  void CopySelectedName();

  CGameAppBase* app_ = nullptr;
  uint32_t selected_ = 0;  // the selected row's id: rows go with every refresh
  CCanvasObject* popup_ = nullptr;
  CTextListItem* items_[3] = {};
  uint32_t frame_colour_ = 0;
  int32_t frame_thickness_ = 0;
};
