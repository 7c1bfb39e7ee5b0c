// The panel that shows formatted text: one item per character, line break
// or inline engine object, laid out into wrapped lines (or one sideways
// scrolling line), drawn onto a text canvas over a background canvas,
// trimmed to a line limit, scrolled with optional scroll bars and redrawn
// once after a burst of changes, copying from a pixel cache what it had
// already drawn when it only scrolled.
//
// Positions are text coordinates: x from the text area's left edge, y down
// from the top of the first line ever added.  Dropping old lines moves the
// first line top down instead of moving the remaining items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mem_pool.h"
#include "engine/scene/panel_object.h"
#include "engine/widgets/rich_item.h"
#include "engine/widgets/rich_markup.h"

class CCanvasObject;
class CScrollBarControl;

// View flags.
constexpr uint32_t RICHVIEW_SCROLL_BARS = 0x1;
constexpr uint32_t RICHVIEW_FOLLOW = 0x2;
constexpr uint32_t RICHVIEW_SELECTABLE = 0x4;
constexpr uint32_t RICHVIEW_EXTRA_OBJECT = 0x8;
constexpr uint32_t RICHVIEW_BACKGROUND_IMAGE = 0x100;
constexpr uint32_t RICHVIEW_BACKGROUND_COLOUR = 0x200;
constexpr uint32_t RICHVIEW_FLAG_400 = 0x400;
constexpr uint32_t RICHVIEW_SINGLE_LINE = 0x2000;
constexpr uint32_t RICHVIEW_CARET = 0x4000;
constexpr uint32_t RICHVIEW_AUTO_HEIGHT = 0x8000;
constexpr uint32_t RICHVIEW_PASSWORD = 0x10000;
constexpr uint32_t RICHVIEW_REDRAW_AT_ONCE = 0x20000;
constexpr uint32_t RICHVIEW_INPUT_HISTORY = 0x40000;
constexpr uint32_t RICHVIEW_HIDE_ON_FOCUS_LOST = 0x80000;
constexpr uint32_t RICHVIEW_SEND_EVERY_CHANGE = 0x100000;
constexpr uint32_t RICHVIEW_DEFAULT_FLAGS = 0x202;

constexpr int32_t RICHVIEW_DEFAULT_MAX_LINES = 1000;
constexpr int32_t RICHVIEW_MAX_FONT_SIZE = 1000;
constexpr double RICHVIEW_DEFAULT_LINE_SPACING = 0.2;
constexpr uint32_t RICHVIEW_ITEMS_PER_BLOCK = 1024;
constexpr uint32_t RICHVIEW_BACKGROUND_FILL = 0xFFFFFF;
constexpr uint32_t RICHVIEW_COLOUR_KEY = 0xFF00FF;
constexpr uint32_t RICHVIEW_SELECTION_COLOUR = 0x7CA781;
// A cache origin no scroll position comes near: the next drawing renders all.
constexpr int32_t RICHVIEW_NO_CACHE = 0xF000000;
// The wait before a requested drawing: none beyond the object module's next
// frame, which draws it in the pass the request woke; the requests made
// before that frame are drawn once.
constexpr uint32_t RICHVIEW_REDRAW_DELAY_MS = 0;

// Events the view answers.
constexpr uint32_t RICHVIEW_EVENT_REDRAW = 80000002;
constexpr uint32_t RICHVIEW_EVENT_COPY = 80000003;
constexpr uint32_t RICHVIEW_EVENT_COMMAND = 80000004;
constexpr uint32_t RICHVIEW_EVENT_CLEAR = 80000005;
constexpr uint32_t RICHVIEW_EVENT_IGNORED = 80000006;
// p1: a text made by NewEventText, inserted as markup and freed by the view.
constexpr uint32_t RICHVIEW_EVENT_INSERT_TEXT = 80000008;
// Sent to an inline object with the text area's width and height in p1 and
// p2: the object fits itself into them.
constexpr uint32_t RICHVIEW_EVENT_FIT_OBJECT = 1050;

// Link flags of the view's parts.
constexpr uint32_t RICHVIEW_BODY_LINK = 0x1BC0EB;
constexpr uint32_t RICHVIEW_TEXT_LINK = 0x1980A3;
constexpr uint32_t RICHVIEW_SELECTION_LINK = 0x19C0A2;
constexpr uint32_t RICHVIEW_BAR_LINK = 0x190A3;

// The core's string settings that name the scroll bars' pictures: track,
// thumb, thumb grip, first and second arrow.
constexpr int32_t RICHVIEW_VBAR_PICTURES = 22;
constexpr int32_t RICHVIEW_HBAR_PICTURES = 27;
constexpr int32_t RICHVIEW_FONT_SIZE_SETTING = 5;

struct RichPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The view is the markup reader's target: the reader stamps the view's format
// state on each character and hands it characters, links and objects.
class CRichTextView : public CPanelObject, public MarkupTarget {
 public:
  CRichTextView();
  ~CRichTextView() override;

  void MoveTo(double x, double y) override;
  void MoveBy(double dx, double dy) override;
  void ScaleBy(double sx, double sy) override;
  void SetDraggable(bool on) override;
  uint32_t OnEvent(EngineEvent* event) override;

  // 1
  virtual void Create(int32_t width, int32_t height, uint32_t flags, uintptr_t param);
  virtual void CreateExtraObject() {}
  virtual void CreateScrollBar();
  virtual void RefreshBackground();
  // 5
  virtual void ResizeTextArea(int32_t width, int32_t height);
  virtual void Redraw() { RequestRedraw(); }
  virtual void SetMaxLines(int32_t lines);
  virtual void SetBackgroundSize(int32_t width, int32_t height);
  virtual void SetBackgroundColour(uint32_t colour);
  // 10
  virtual void SetBackgroundImage(const char* name);
  virtual void DrawBackgroundPicture(const ImageFrameRecord* image, int32_t x, int32_t y,
                                     int32_t width, int32_t height);
  // The markup reader's tag handlers (the text between the brackets, or a
  // '#' code): the base language's format keys, and its pictures,
  // animations and link buttons.  True when the tag is taken.
  bool ApplyFormatTag(std::string_view tag) override;
  bool ApplyObjectTag(std::string_view tag) override;
  // The new count of faces; a full table takes nothing.
  virtual int32_t AddFontFace(const char* name);
  // 15
  virtual int32_t GetTextAreaWidth() { return text_width_; }
  virtual int32_t GetTextAreaHeight() { return text_height_; }
  virtual double GetObjectDepth();
  virtual int32_t GetItemCount() { return item_count_; }
  // Frees the text afterwards: it was made by NewEventText.
  virtual void InsertMarkupAndFree(char* text);
  // 20
  virtual void InsertMarkup(const char* text);
  virtual void InsertObject(CEngineObject* object);
  // Reads the markup into items through the tag handlers.
  virtual void ParseMarkup(const char* text);
  virtual void AutoScroll();
  virtual void RequestRedraw();
  // 25
  virtual void DeleteBackward();
  virtual void DeleteForward();
  virtual void DeleteItemAt(int32_t index);
  // `to` is kept; from == to deletes the one item.
  virtual void DeleteRange(RichItem* from, RichItem* to);
  virtual void DeleteItem(RichItem* item);
  // 30
  virtual void RemoveObject(uint32_t object_id, bool destroy);
  virtual void HideItemAt(int32_t index);
  virtual void ShowItemAt(int32_t index);
  virtual void ShowAllItems();
  virtual void FreeItem(RichItem* item);
  // 35
  virtual void Reserved35() {}
  virtual void Clear();
  virtual void UpdateScrollBars();
  // Hands a web address or a folder to the desktop's default handler;
  // anything else is refused.
  virtual void OpenUrl(const char* url);
  virtual void ScrollUp();
  // 40
  virtual void ScrollDown();
  // "url_load=" with flag 0x800: nothing here, so the tag shows as text.
  int32_t OnUrlLoad(const char*, const char*, int32_t, const char*) override { return 0; }
  virtual void OnViewCommand(uintptr_t, uintptr_t) {}
  // The mouse operations take view coordinates.
  virtual void OnMouseMove(int32_t x, int32_t y);
  virtual void OnMouseDrag(int32_t x, int32_t y);
  // 45
  virtual void OnMouseDown(int32_t x, int32_t y);
  virtual void OnMouseUp(int32_t x, int32_t y);
  virtual void OnViewKeyDown(uint32_t key);
  virtual void OnDoubleClick(int32_t x, int32_t y);
  virtual void OnFocusLost();
  // 50
  virtual void CreateCaret();
  // Null stands for the end of the text.
  virtual void ShowCaretAt(RichItem* item);
  virtual void HideCaret();
  virtual void SetHandCursor();
  virtual void SetArrowCursor();
  // 55
  virtual void DoRedraw(bool use_cache);
  virtual RichPoint ViewToText(int32_t x, int32_t y);
  virtual void TrimToMaxLines();
  // Lays `count` items from `first` out from (x, y); answers where the next
  // item goes.
  virtual RichPoint LayoutItems(int32_t x, int32_t y, RichItem* first, int32_t count);

  CCanvasObject* GetBackgroundCanvas() { return background_; }
  CCanvasObject* GetTextCanvas() { return text_canvas_; }
  CCanvasObject* GetSelectionCanvas() { return selection_canvas_; }
  uint32_t GetViewFlags() const { return view_flags_; }
  void SetViewFlags(uint32_t flags);
  void SetFlag400(bool on);
  void SetTextOffset(int32_t x, int32_t y);
  void SetDefaultFontSize(int32_t size);
  // The largest size a size tag may set (larger ones are cut to it).
  void SetMaxFontSize(int32_t size) { max_font_size_ = size; }
  // A factor of the line height; n gives an absolute gap of |n| pixels.
  void SetLineSpacing(int32_t n) { line_spacing_ = -double(n < 0 ? -int64_t(n) : n); }
  void SetTextColour(uint32_t colour);
  // One character from the bytes; answers the bytes it took (1 or 2, 0 for
  // none).
  int32_t AppendTextRun(const char* bytes);
  // Readies an inline object and answers its new item, not yet appended.
  RichItem* AppendObject(CEngineObject* object);
  void AppendRunItem(RichItem* item);
  void FinishLayout() override;
  void AddLinkRegion(RichItem* first, uint32_t link_object_id);
  void RefitObjects();
  RichItem* GetLastItem() { return last_; }
  RichItem* GetFirstItem() { return first_; }
  // Hides the highlight and forgets the selection and the selecting state.
  void ClearSelection();
  // Deletes the highlighted items and shows the caret where they stood.
  void DeleteSelection();
  void ScrollTo(int32_t position);
  void ScrollToTop();
  void ScrollToEnd();
  // A one-line view scrolled to `x` starts at the first character at or
  // after it, so that no character is cut at the left edge.
  int32_t WholeCharacterScrollX(int32_t x) const;
  void UpdateTextClip();
  RECT GetTextRect();
  // The entry whose name equals the given one, added when missing; a full
  // table answers its first entry so that the item stays drawable.
  const char* FindOrAddFontFace(const char* name);
  int32_t GetScrollStep();


  // Hit testing, in text coordinates (rich_text_view_input.cpp).
  RichItem* ItemAt(int32_t x, int32_t y);
  RichItem* CaretItemAt(int32_t x, int32_t y);
  RichItem* SelectionEndAt(int32_t x, int32_t y);
  RichItem* LastItemOfLine(RichItem* item);
  // Selection: the highlight from `from` up to, not including, `to` (null:
  // the end of the text).
  void UpdateSelection();
  void HighlightRange(RichItem* from, RichItem* to);
  void SelectWord(RichItem* item);
  void SelectAll() { HighlightRange(first_, nullptr); }
  bool HasSelection() const { return selection_start_ && selection_start_ != selection_end_; }
  bool IsSelecting() const { return selecting_; }
  RichItem* GetSelectionStart() { return selection_start_; }
  RichItem* GetSelectionEnd() { return selection_end_; }
  // The selected text with inline objects as their text forms.
  std::string GetSelectedText();
  void CopyToClipboard();
  void PasteFromClipboard();
  void EnableSelection(bool on);
  // Caret movement (rich_text_view_caret.cpp).
  void MoveCaretLeft();
  void MoveCaretRight();
  void MoveCaretUp();
  void MoveCaretDown();
  bool IsCaretShown();
  CCanvasObject* GetCaretCanvas() { return caret_canvas_; }
  uint32_t GetHoveredLink() const { return hovered_link_; }

  // State for tests and the derived panels.
  FormatState& GetFormat() { return format_; }
  const FontFaceTable& GetFontFaces() const { return faces_; }
  int32_t GetLineCount() const { return line_count_; }
  int32_t GetMaxLines() const { return max_lines_; }
  int32_t GetFirstLineTop() const { return first_line_top_; }
  int32_t GetScrollX() const { return scroll_x_; }
  int32_t GetScrollY() const { return scroll_y_; }
  int32_t GetContentWidth() const { return content_width_; }
  int32_t GetContentHeight() const { return content_height_; }
  double GetLineSpacing() const { return line_spacing_; }
  void SetLineSpacingFactor(double s) { line_spacing_ = s; }
  void SetBottomMargin(int32_t pixels) { bottom_margin_ = pixels; }
  RichItem* GetCaretItem() { return caret_item_; }
  void SetCaretItem(RichItem* item) { caret_item_ = item; }
  RichItem* ItemAt(int32_t index);
  bool IsRedrawPending() const { return redraw_pending_; }
  CScrollBarControl* GetVerticalBar() { return vbar_; }
  CScrollBarControl* GetHorizontalBar() { return hbar_; }
  bool IsVerticalBarShown() const { return vbar_shown_; }
  bool IsHorizontalBarShown() const { return hbar_shown_; }
  size_t GetPoolBytes() const { return pool_.GetTotalBytes(); }
  // The link object of the region that starts at `first`, 0 for none.
  uint32_t GetLinkRegion(RichItem* first) const;

  // What the markup reader needs of the view.
  void BeginMarkup() override;
  MarkupFormat& Format() override { return format_; }
  uint32_t ViewFlags() const override { return view_flags_; }
  int32_t MaxFontSize() const override { return max_font_size_; }
  void AppendTextRun(const char* bytes, int32_t length) override;
  uint32_t RegisterLink(std::string_view target, std::string_view hover) override;
  void MarkLinkFirst(uint32_t link_id) override;
  void MarkLinkLast() override;

 protected:
  // An item's box reaches down to the next line's top.
  int32_t BoxBottom(const RichItem* item) const;
  bool InBox(const RichItem* item, int32_t x, int32_t y) const;
  // The item before `item` in the chain (the last one for null).
  RichItem* ItemBefore(const RichItem* item);
  // Whether `a` stands before `b` in the chain; null is the end.
  bool Precedes(const RichItem* a, const RichItem* b) const;
  // The link object of the region holding `item`, or 0.
  uint32_t LinkRegionOf(const RichItem* item);
  void DrawSelection();
  // Input reaches a panel through its body: the body raises the trigger as
  // an event of the same id on the view.
  void ListenOnBody(uint32_t trigger, bool on);
  // Whether Ctrl was down with the key being handled.
  bool ControlHeld() const;
  // The object the engine's keyboard focus names for this view.
  uint32_t FocusId() { return GetBody()->GetId(); }
  // Insertion may be cut short: a derived view answers false for a run
  // item it refuses, which is then freed.
  virtual bool TakesRunItem(const RichItem*) { return true; }
  // Places a new inline object for an object tag in the pending run.
  void PlaceTagObject(const MarkupObjectTag& tag);
  // The gap below a line of height `h`, added to `top`, truncated together.
  int32_t NextLineTop(int32_t top, int32_t h) const;
  int32_t Advance(const RichItem* item) const { return item->width + item->extra_advance; }
  RichItem* NewItem();
  // Detaches the chain at `from` and moves the layout cursor to its place.
  RichItem* CutBefore(RichItem* from);
  // Links the chain after the last item and lays it out.
  void AppendChain(RichItem* chain);
  void Recount();
  void RelayoutAll();
  bool RemoveFirstLine();
  void HandLinkRegionOn(RichItem* item);
  RichItem* FindLineAt(int32_t y);
  // The first item of the line at the pane's top edge: of the last line that
  // starts at or above scroll y (the first line when none does; null without
  // items; a one-line view's first item).  The lines before it end above
  // the edge.  Sought from the line
  // found last time unless the pane moved above it, so that following the
  // newest line costs the same however much text the view keeps.
  RichItem* TopLine();
  void ClearTextCanvas();
  void DrawItem(RichItem* item, bool use_cache);
  void DrawObjectItem(RichItem* item);
  bool CopyFromCache(const RichItem* item);
  // Whether the item's pixels are in the cache and in sight.
  bool InCache(const RichItem* item) const;
  // Moved `moved` rows down the text from the cache's drawing: how many rows
  // from the top are the cache's rows `moved` lower, every line in them
  // drawn there whole as it stands now.
  int32_t KeptRows(int32_t moved);
  // Copies a box of the text (content coordinates) from the cache.
  void CopyCacheBox(int32_t x, int32_t y, int32_t width, int32_t height);
  // Reports the bands of the text's rows whose pixels differ from the
  // cache's (the drawing before), after a scroll from the cache's rows
  // that the scroll brings to them, the scroll reported first.
  void InvalidateChangedBands();
  void LowerRedrawMarker(int32_t x, int32_t y);
  void HandleInsertionPoint();
  void PlaceLine(RichItem* from, RichItem* end, int32_t x, int32_t top, int32_t h);
  RichPoint LayoutSingleLine(int32_t x, int32_t y, RichItem* first, int32_t count);
  void DestroyBars();
  // The scroll bars' notifications; false for any other event.
  bool OnBarEvent(const EngineEvent* event);
  CScrollBarControl* MakeBar(bool vertical);
  void SetBarRange(CScrollBarControl* bar, bool vertical);
  // The shown bar's width (vertical) or height (horizontal), 0 without one.
  int32_t BarThickness(bool vertical);
  void PlaceBar(bool vertical, double cx, double cy, int32_t width, int32_t height);
  int32_t MaxScrollY() const { return first_line_top_ + content_height_ - text_height_; }

  CCanvasObject* background_ = nullptr;
  CCanvasObject* text_canvas_ = nullptr;
  CCanvasObject* selection_canvas_ = nullptr;
  CCanvasObject* caret_canvas_ = nullptr;
  uint32_t view_flags_ = RICHVIEW_DEFAULT_FLAGS;
  int32_t max_lines_ = RICHVIEW_DEFAULT_MAX_LINES;
  int32_t line_count_ = 0;
  int32_t item_count_ = 0;
  int32_t max_font_size_ = RICHVIEW_MAX_FONT_SIZE;
  double line_spacing_ = RICHVIEW_DEFAULT_LINE_SPACING;
  int32_t bottom_margin_ = 0;
  int32_t text_width_ = 0;
  int32_t text_height_ = 0;
  int32_t text_offset_x_ = 0;
  int32_t text_offset_y_ = 0;
  int32_t first_line_top_ = 0;
  int32_t scroll_x_ = 0;
  int32_t scroll_y_ = 0;
  int32_t cache_origin_ = RICHVIEW_NO_CACHE;
  int32_t cache_scroll_x_ = 0;
  int32_t content_height_ = 0;
  int32_t content_width_ = 0;
  // The last drawing's pixels (text width x height), exchanged with the
  // text canvas's at each drawing that may copy from it.
  std::unique_ptr<uint8_t[]> pixel_cache_;
  size_t pixel_cache_bytes_ = 0;
  // The layout cursor, and the first item of the line it fills (null when
  // it stands at the start of a line).
  int32_t next_x_ = 0;
  int32_t next_y_ = 0;
  int32_t line_height_ = 0;
  RichItem* open_line_first_ = nullptr;
  // The line TopLine found last, and the one it found before that when that
  // lay higher (the view may scroll back a little: a walk from there stays
  // short); forgotten when their items go or the lines are laid out again
  // from anywhere but the end.
  RichItem* top_line_ = nullptr;
  RichItem* prior_top_line_ = nullptr;
  RichItem* first_ = nullptr;
  RichItem* last_ = nullptr;
  RichItem* run_first_ = nullptr;
  RichItem* run_last_ = nullptr;
  int32_t run_count_ = 0;
  RichItem* caret_item_ = nullptr;
  RichItem* selection_start_ = nullptr;
  RichItem* selection_end_ = nullptr;
  RichPoint anchor_point_;
  RichPoint drag_point_;
  bool selecting_ = false;
  // The selection canvas may hold a drawn selection.
  bool selection_drawn_ = false;
  // The key event being handled had Ctrl down; cleared after it.
  bool key_control_ = false;
  // A double click's own press follows it: it keeps the word selected.
  bool press_of_double_click_ = false;
  std::map<RichItem*, uint32_t> link_regions_;
  std::vector<uint32_t> attached_objects_;
  uint32_t hovered_link_ = 0;
  RichPoint redraw_marker_;
  bool redraw_pending_ = false;
  uint32_t last_draw_time_ = 0;
  CScrollBarControl* vbar_ = nullptr;
  CScrollBarControl* hbar_ = nullptr;
  bool vbar_shown_ = false;
  bool hbar_shown_ = false;
  CEngineObject* extra_object_ = nullptr;
  std::string background_image_;
  FormatState format_;
  FontFaceTable faces_;
  CMemPool pool_;
};
