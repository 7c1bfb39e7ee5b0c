// The rich-text view's scroll bars.
#include "engine/widgets/rich_text_view.h"

void CRichTextView::CreateScrollBar() {}
void CRichTextView::UpdateScrollBars() {}
void CRichTextView::DestroyBars() {}
int32_t CRichTextView::BarThickness(bool) { return 0; }
void CRichTextView::PlaceBar(bool, double, double, int32_t, int32_t) {}
bool CRichTextView::OnBarEvent(const EngineEvent*) { return false; }
