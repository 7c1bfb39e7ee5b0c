// Any bytes through the markup reader, with links and url_load on and off:
// every character is one or one GBK pair, every size at most the maximum, no
// link without links on, the format back as it was; the escaped form of the
// same bytes reads back as exactly its characters, with no tag, object or
// link.  Then the same bytes into a real rich-text view (pictures "pic",
// "anim" and "btn" exist): every item's size within 1..maximum, link flags,
// regions and link buttons only with links on, link marks in pairs, and the
// view's format as it was.  Last, the bytes pasted into an edit box limited to
// 60 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/object_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/core/resource_module.h"
#include "engine/scene/view_object.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/rich_markup.h"
#include "engine/widgets/rich_text_view.h"
#include "fuzz/fuzz_support.h"
#include "net/markup_escape.h"
#include "platform/init.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "tests/support/markup_recorder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

test::MarkupRecorder Make(uint32_t flags) {
  test::MarkupRecorder r;
  r.flags = flags;
  r.max_size = 64;
  r.format.colour = 0x123456;
  r.format.size = 12;
  r.resources = {"pic", "anim", "btn"};
  return r;
}

void CheckChars(const test::MarkupRecorder& r) {
  for (const test::RecordedChar& c : r.chars) {
    check(c.bytes.size() == 1 || c.bytes.size() == 2);
    check((c.bytes.size() == 2) == (static_cast<unsigned char>(c.bytes[0]) >= 0x81));
    check(c.bytes[0] != '\0' && c.bytes.back() != '\0');
    check(c.size <= r.max_size);
    check(c.face.size() < MARKUP_FACE_NAME_SIZE);
  }
}

// The engine in its host window with its views, made once: a rich-text view
// without and one with url_load (a creation flag), and an edit box limited
// to 60 bytes.  Each input clears them and puts their format back, so what
// one input left cannot change the next.
struct Engine {
  COrvalisWnd host;
  CViewObject* root = new CViewObject;
  CObjectModule* objects = nullptr;
  std::vector<uint8_t> bmp = fuzz::TinyBmp();
  CRichTextView* views[2] = {};
  FormatState view_start[2] = {};
  CRichEdit* edit = nullptr;
  FormatState edit_start = {};

  Engine() {
    host.Create("markup", ORVALIS_WS_VISIBLE, 0, plat::Rect{0, 0, 320, 240}, 0);
    auto* resources = new CResourceModule;
    host.StartEngine(root, resources);
    objects = dynamic_cast<CObjectModule*>(host.GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
    for (const char* name : {"pic.bmp", "anim.bmp", "btn.bmp"})
      resources->AddEntry(nullptr, name, bmp.data(), uint32_t(bmp.size()));
    const RECT view{0, 0, 320, 240};
    root->SetViewRect(&view);
    for (int url_load = 0; url_load < 2; ++url_load) {
      auto* v = new CRichTextView;
      root->AddObject(v);
      v->Create(160, 80, RICHVIEW_DEFAULT_FLAGS | (url_load ? MARKUP_VIEW_URL_LOAD : 0), 0);
      v->MoveTo(100, 60);
      v->Show();
      views[url_load] = v;
      view_start[url_load] = v->GetFormat();
    }
    edit = new CRichEdit;
    root->AddObject(edit);
    edit->CreateEdit(160, 20, 0);
    edit->MoveTo(100, 60);
    edit->Show();
    edit->SetMaxLength(60);
    edit_start = edit->GetFormat();
    // Nothing on the screen is checked here: an engine view of no size keeps
    // the display list empty, so a frame paints nothing.  The views still
    // lay out and draw their text into their own canvases.
    objects->CenterView(0, 0);
  }
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

bool SameFormat(const FormatState& a, const FormatState& b) {
  return a.colour == b.colour && a.style == b.style && a.size == b.size;
}

void CheckView(const std::string& text, uint32_t flags) {
  Engine& engine = TheEngine();
  const int which = (flags & MARKUP_VIEW_URL_LOAD) ? 1 : 0;
  CRichTextView* view = engine.views[which];
  const uint32_t objects_before = engine.objects->GetObjectCount();
  view->SetFlag400(flags & MARKUP_VIEW_LINKS);
  const FormatState start = view->GetFormat();
  check(SameFormat(start, engine.view_start[which]));
  view->InsertMarkup(text.c_str());
  const bool links = flags & MARKUP_VIEW_LINKS;
  int open = 0;
  int32_t count = 0;
  for (RichItem* item = view->GetFirstItem(); item; item = item->next, ++count) {
    if (item->flags & RICH_ITEM_OBJECT) {
      check(view->FindObjectById(item->content.object_id) != nullptr);
      if (item->flags & 0x200) check(links);
    } else {
      check(item->height >= 1 && item->height <= RICHVIEW_MAX_FONT_SIZE);
      check(item->content.bytes[0] != '\0');
      check(((item->flags & RICH_ITEM_DOUBLE_BYTE) != 0) ==
            (static_cast<unsigned char>(item->content.bytes[0]) >= 0x81));
    }
    if (!links) check((item->flags & (RICH_ITEM_LINK | RICH_ITEM_LINK_FIRST |
                                      RICH_ITEM_LINK_LAST)) == 0);
    if (item->flags & RICH_ITEM_LINK_FIRST) check(open++ == 0 && view->GetLinkRegion(item) != 0);
    if (item->flags & RICH_ITEM_LINK_LAST) check(--open == 0);
  }
  check(open == 0 && count == view->GetItemCount());
  check(SameFormat(view->GetFormat(), start));
  // Cleared, the view lets go of its link items and inline objects.
  view->Clear();
  view->GetFormat() = engine.view_start[which];
  check(engine.objects->GetObjectCount() == objects_before);
}

// The same text pasted into the edit box, at its end and again before its
// first character: the box never holds more than fits, never an object,
// and its plain text is as long as its counted length.
void CheckEdit(const std::string& text) {
  Engine& engine = TheEngine();
  CRichEdit* edit = engine.edit;
  const uint32_t objects_before = engine.objects->GetObjectCount();
  for (int round = 0; round < 2; ++round) {
    edit->InsertMarkup(text.c_str());
    check(edit->GetTextLength() <= 60);
    for (RichItem* item = edit->GetFirstItem(); item; item = item->next)
      check(!(item->flags & RICH_ITEM_OBJECT));
    char* plain = edit->GetPlainText();
    check(std::strlen(plain) == size_t(edit->GetTextLength()));
    FreeEventText(uintptr_t(plain));
    edit->ShowCaretAt(edit->GetFirstItem());
  }
  edit->Clear();
  edit->GetFormat() = engine.edit_start;
  check(engine.objects->GetObjectCount() == objects_before);
}

}  // namespace

// The headless platform: no display, and no synthesiser loading a SoundFont
// on a thread of its own (its allocations, counted against the inputs it
// overlapped, made libFuzzer look for a leak after nearly every input).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::init(plat::InitOptions{plat::Backend::headless, 1});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const uint32_t flags = ((mode & 1) ? MARKUP_VIEW_LINKS : 0) | ((mode & 2) ? MARKUP_VIEW_URL_LOAD : 0);

  test::MarkupRecorder r = Make(flags);
  r.url_load_result = (mode & 4) ? 1 : 0;
  const MarkupFormat start = r.format;
  ParseMarkup(r, text.c_str());  // the reader stops at the first NUL
  CheckChars(r);
  check(r.finishes == 1);
  check(r.format.colour == start.colour && r.format.style == start.style && r.format.size == start.size);
  if (!(flags & MARKUP_VIEW_LINKS)) {
    check(r.links.empty());
    for (const test::RecordedChar& c : r.chars) check(c.marks == 0 && (c.style & MARKUP_STYLE_LINK) == 0);
    for (const MarkupObjectTag& o : r.objects) check(o.kind != MarkupObjectTag::kButton);
  }
  if (!(flags & MARKUP_VIEW_URL_LOAD)) check(r.loads.empty());
  // Link marks come in pairs, first before last.
  int open = 0;
  for (const test::RecordedChar& c : r.chars) {
    if (c.marks & 0x400) check(open++ == 0);
    if (c.marks & 0x800) check(--open == 0);
  }
  check(open == 0);

  // The escaped text: its characters exactly, in the start format.
  const std::string escaped = EscapeMarkup(text);
  test::MarkupRecorder e = Make(MARKUP_VIEW_LINKS | MARKUP_VIEW_URL_LOAD);
  e.url_load_result = 1;
  ParseMarkup(e, escaped.c_str());
  CheckChars(e);
  check(e.links.empty() && e.objects.empty() && e.loads.empty());
  std::string expected;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x81) {
      if (i + 1 >= text.size()) break;
      expected += text[i];
      const auto t = static_cast<unsigned char>(text[i + 1]);
      expected += t < 0x20 ? ' ' : text[i + 1];
      i += 2;
    } else {
      expected += b < 0x20 ? ' ' : text[i];
      i += 1;
    }
  }
  check(e.Text() == expected);
  for (const test::RecordedChar& c : e.chars) check(c.colour == 0x123456 && c.style == 0 && c.size == 12);

  CheckView(text, flags);
  CheckEdit(text);
  // The messages the views posted (redraws, the caret's fade) are handled,
  // the window's paint with them, and the platform's record of calls is
  // dropped, rather than left to pile up for a frame that never comes.
  TheEngine().host.GetCore()->Tick();
  plat::pump();
  plat::Journal::clear();
  return 0;
}
