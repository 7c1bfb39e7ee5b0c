// The chat's markup reader over a recording target: sizes in twentieths of
// a point and the bold step, the link form for the following text,
// emoticon codes, the caps, and other players' text escaped to show as
// written.
#include "panels/chat_markup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/markup_escape.h"
#include "tests/support/chat_markup_recorder.h"
#include "tests/support/temp_folder.h"

namespace chat_markup_test {

// Not zero, so an expected 111111 in the runs shows that the start format was really kept or
// restored, and a colour merely left at 0 fails.
constexpr uint32_t kStartColour = 0x111111;
constexpr uint32_t kLinks = MARKUP_VIEW_LINKS;

// The cap of 1000 is high enough that only the cases aimed at it reach it: the saturating sizes,
// and the one that passes its own max_size of 15.
test::ChatMarkupRecorder MakeRecorder(uint32_t flags, int32_t max_size = 1000) {
  test::ChatMarkupRecorder r;
  r.flags = flags;
  r.max_size = max_size;
  r.format.colour = kStartColour;
  r.format.size = 12;
  // The first name gives #嗯哈 its picture, so the code is recorded as an object and printed as
  // {嗯哈}. 猪头 has no entry here, which is what makes #猪头 come out as text.
  r.resources = {"wzf嗯哈", "pic"};
  return r;
}

using test::FormatRuns;

// Joins the link targets in the order recorded, one space between them, so the case with two links
// expects "ab l" and a case without links the empty string.
std::string Links(const test::MarkupRecorder& r) {
  std::string out;
  for (const test::RecordedLink& l : r.links) out += (out.empty() ? "" : " ") + l.target;
  return out;
}

// In runs, '|' separates stretches of one format, each as text:colour:flags:size with colour and
// flags in hex. M400 marks a link's first character, M800 its last and Mc00 a link of a single
// character; a face follows when the case sets one. So c=10715996 with bold at s=180 reads
// a3835c:80:13.
struct ChatCase {
  const char* name;
  std::string input;
  uint32_t flags;
  const char* runs;
  const char* links = "";
  int32_t max_size = 1000;
};

// The order matters beyond this table: the corpus test numbers its seeds by position, so a case
// inserted in the middle renames the seeds after it, while one added at the end leaves them alone.
// Expected sizes follow s / 15, plus one for bold: 240 gives 16, then 17, or 15 under a cap of 15.
const std::vector<ChatCase>& Cases() {
  static const std::vector<ChatCase> cases = {
      {"the welcome line: s=180 is 12, bold adds one; <> restores",
       "<s=180,c=10715996,e=b>房间<>后", kLinks, "房间:a3835c:80:13|后:111111:0:12"},
      {"s=240 and bold give 17", "<c=255,e=b,s=240>x", kLinks, "x:ff:80:17"},
      {"or the size cap", "<c=255,e=b,s=240>x", kLinks, "x:ff:80:15", "", 15},
      {"bold still in force grows the next tag's size", "<e=b>a<c=255>b", 0,
       "a:111111:80:13|b:ff:80:14"},
      {"size= and the bold step", "<size=14,e=b>x", 0, "x:111111:80:15"},
      {"#r colours", "#rA", 0, "A:ff:0:12"},
      {"#x shows both", "#xA", 0, "#xA:111111:0:12"},
      {"## shows one #", "##", 0, "#:111111:0:12"},
      {"#12 shows all three", "#12", 0, "#12:111111:0:12"},
      {"an emoticon with its picture", "a#嗯哈b", 0, "a{嗯哈}b:111111:0:12"},
      {"an emoticon without its picture shows as text", "#猪头", 0, "#猪头:111111:0:12"},
      {"an emoticon code in a tag", "<#嗯哈>", 0, "{嗯哈}:111111:0:12"},
      {"e=l links the following text; its <> resets nothing", "<c=255><e=l>/tmp/a<>b", kLinks,
       "/:ff0000:2020:12:M400|tmp/:ff0000:2020:12|a:ff0000:2020:12:M800|b:ff:0:12", "/tmp/a"},
      {"e=l without a following <> changes nothing", "<e=l>/tmp/a", kLinks, "/tmp/a:111111:0:12"},
      {"e=l with a '<' before the <>", "<e=l>a<b<>c", kLinks, "a<bc:111111:0:12"},
      {"e=l with a '>' before the <>", "<e=l>a#>b<>c", kLinks, "a>bc:111111:0:12"},
      {"e=l without links: taken, the <> resets as usual", "<c=255><e=l>p<>q", 0,
       "p:ff:0:12|q:111111:0:12"},
      {"url=l links the following text and shows l as a link", "<url=l>ab<>c", kLinks,
       "a:ff0000:2020:12:M400|b:ff0000:2020:12:M800|l:ff0000:2020:12:Mc00|c:111111:0:12",
       "ab l"},
      {"url_text= with links", "<url_text=/tmp,临时目录>", kLinks,
       "临:ff0000:2020:12:M400|时目:ff0000:2020:12|录:ff0000:2020:12:M800", "/tmp"},
      {"url_text= without links is plain", "<url_text=/tmp,临时目录>", 0, "临时目录:111111:0:12"},
      {"url_text= without a comma shows the tag", "<url_text=abc>", kLinks,
       "<url_text=abc>:111111:0:12"},
      {"face= ends at ';'", "<face=黑体;size=14>x", 0, "x:111111:0:14:黑体"},
      {"notify changes nothing", "<notify,c=255>x", 0, "x:111111:0:12"},
      {"an unclosed '<' is text", "<abc", 0, "<abc:111111:0:12"},
      {"a '#' ending a tag has no letter and no code", "<a#>", 0, "<a>:111111:0:12"},
      {"a trailing lead byte shows alone", "ab\xC4", 0, "ab\xC4:111111:0:12"},
      {"\\r is dropped", "a\rb", 0, "ab:111111:0:12"},
      {"s= saturates, then the cap", "<s=99999999999999999999999>x", 0, "x:111111:0:1000"},
      {"size= saturates, then the cap", "<size=99999999999>x", 0, "x:111111:0:1000"},
      {"c= saturates", "<c=99999999999>x", 0, "x:7fffffff:0:12"},
      {"a long face is cut on a character boundary", "<face=一二三四五六七八九十一二三四五六>x", 0,
       "x:111111:0:12:一二三四五六七八九十一二三四五"},
      {"a colour code in a bold line grows nothing", "<e=b>a#rb#gc", 0,
       "a:111111:80:13|b:ff:80:13|c:ff00:80:13"},
  };
  return cases;
}

TEST(ChatMarkup, TheTable) {
  for (const ChatCase& c : Cases()) {
    // A new recorder for each case, since the runs, links and finish count checked below must come
    // from one parse alone.
    test::ChatMarkupRecorder r = MakeRecorder(c.flags, c.max_size);
    ParseMarkup(r, c.input.c_str());
    EXPECT_EQ(FormatRuns(r), c.runs) << c.name;
    EXPECT_EQ(Links(r), c.links) << c.name;
    // Exactly one finish, also for input that ends inside an unclosed tag or on half a character.
    EXPECT_EQ(r.finishes, 1) << c.name;
    // Many cases end with a colour or size still in force, such as "<c=255,e=b,s=240>x"; the
    // target's format must nevertheless be back at its start values after the parse.
    EXPECT_EQ(r.format.colour, kStartColour) << c.name;
    EXPECT_EQ(r.format.size, 12) << c.name;
  }
}

// Other players' text: escaped, it shows as written and makes no link,
// while emoticon codes and colour letters keep working.
TEST(ChatMarkup, EscapedHostileTextsShowLiterally) {
  for (const char* hostile : {"<e=l>temp<>", "<url=http://x>", "<z=x>", "<s=300>", "#<e=l>",
                              "<url_text=/tmp,x>", "<e=l>/tmp<>"}) {
    // Links and URL loading are both switched on, so a tag that survived the escaping would have
    // an effect to detect.
    test::ChatMarkupRecorder r = MakeRecorder(kLinks | MARKUP_VIEW_URL_LOAD);
    ParseMarkup(r, EscapeMarkup(hostile, MarkupEscape::kChat).c_str());
    EXPECT_EQ(r.Text(), hostile);
    EXPECT_TRUE(r.links.empty()) << hostile;
    EXPECT_TRUE(r.objects.empty()) << hostile;
    // A single run in the start format: matching text alone would not reveal a changed colour,
    // size or link flag.
    EXPECT_EQ(FormatRuns(r), std::string(hostile) + ":111111:0:12");
  }
  // The other half of the rule: kChat escaping leaves #嗯哈 an object and #r a colour change to ff.
  test::ChatMarkupRecorder r = MakeRecorder(kLinks);
  ParseMarkup(r, EscapeMarkup("#嗯哈#r红", MarkupEscape::kChat).c_str());
  EXPECT_EQ(FormatRuns(r), "{嗯哈}:111111:0:12|红:ff:0:12");
}

// The fuzz seeds: the table's inputs after one byte of view flags (bit 0
// links).  Written when TAVREL_WRITE_CORPUS names a folder; otherwise
// checked against the stored ones.
TEST(ChatMarkupCorpus, FuzzSeedsAreTheTablesInputs) {
  std::vector<std::pair<std::string, std::string>> seeds;
  int index = 0;
  for (const ChatCase& c : Cases()) {
    char name[32];
    std::snprintf(name, sizeof name, "case_%02d", index++);
    // The count-and-character constructor keeps a zero flag byte, which a C string would lose:
    // "#rA" without links becomes 00 23 72 41. The size cap is not stored, so case_01 and case_02,
    // which differ only in max_size, have identical bytes.
    seeds.emplace_back(name, std::string(1, (c.flags & kLinks) ? 1 : 0) + c.input);
  }
  // Writing does not end the test; the comparison below still runs against the source folder's
  // corpus, wherever the new seeds went.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS")) {
    for (const auto& [name, bytes] : seeds) test::write_text(std::string(write_to) + "/" + name, bytes);
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // Stops here when the variable is unset, because building a std::string from a null pointer is
  // undefined.
  ASSERT_NE(source, nullptr);
  // Goes from the table to the files, so a changed case fails until its seed is rewritten, while
  // additional files in the corpus folder go unnoticed.
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/chat_markup/" + name), bytes) << name;
}

}  // namespace chat_markup_test
