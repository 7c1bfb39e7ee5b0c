/*
 * Escapes outside text for the rich-text reader in one pass, stepping over two-byte characters
 * whole so that a trail byte is never taken for a markup sign.
 */
#include "net/markup_escape.h"

namespace {

bool IsLead(unsigned char b) { return b >= 0x81; }

char Visible(char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; }

}  // namespace

std::string EscapeMarkup(std::string_view text, MarkupEscape form) {
  std::string out;
  out.reserve(text.size() + text.size() / 4 + 1);
  const bool chat = form == MarkupEscape::kChat;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (IsLead(byte)) {
      if (i + 1 >= text.size()) break;  // a lone lead byte would take the NUL
      out += c;
      out += Visible(text[i + 1]);
      i += 2;
      continue;
    }
    if (c == '<' || c == '>') {
      out += '#';
      out += c;
    } else if (c == '#') {
      const char next = i + 1 < text.size() ? text[i + 1] : '\0';
      if (!chat) {
        out += "##";
      } else if (next == '#') {
        out += "##";  // the reader's own escape, kept whole
        i += 1;
      } else if (next == '<' || next == '>') {
        // The '<' is escaped on the next round, so "#<" becomes "###<": the reader sees "##" as
        // one sign and "#<" as the other.
        out += "##";
      } else {
        out += '#';
      }
    } else {
      out += Visible(c);
    }
    i += 1;
  }
  return out;
}

