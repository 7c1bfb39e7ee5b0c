// The markup reader over a recording target: what each text shows, in which
// format, with which links and objects.
#include "engine/widgets/rich_markup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/markup_escape.h"
#include "tests/support/markup_recorder.h"
#include "tests/support/temp_folder.h"

namespace rich_markup_test {

// Differs from the colours the table's tags and codes set, so 111111 in an expected run means the
// text kept the view's own colour.
constexpr uint32_t kStartColour = 0x111111;

// Gives a recorder that stands for a view with a known format: size 12, no style and the start
// colour. Only pic, anim and btn exist as resources, so a name such as none tests the missing
// case.
test::MarkupRecorder MakeRecorder(uint32_t flags, int32_t max_size = 1000) {
  test::MarkupRecorder r;
  r.flags = flags;
  r.max_size = max_size;
  r.format.colour = kStartColour;
  r.format.size = 12;
  r.resources = {"pic", "anim", "btn"};
  return r;
}

using test::FormatRuns;

// Writes each link as target>hover with a space between links, so a link without a hover picture
// ends in a bare ">".
std::string Links(const test::MarkupRecorder& r) {
  std::string out;
  for (const test::RecordedLink& l : r.links) out += (out.empty() ? "" : " ") + l.target + ">" + l.hover;
  return out;
}

std::string Objects(const test::MarkupRecorder& r) {
  std::string out;
  for (const MarkupObjectTag& o : r.objects) {
    char line[64];
    // The kind picks a letter out of "zmb": 0 is a picture, 1 an animation, 2 a link button. A
    // picture at frame 2 sized 30 by 40 reads z:pic,2,30,40, and a button adds its address at the
    // end.
    std::snprintf(line, sizeof line, "%c:%s,%d,%d,%d%s%s", "zmb"[o.kind], o.name.c_str(), o.frame,
                  o.width, o.height, o.url.empty() ? "" : ",", o.url.c_str());
    out += (out.empty() ? "" : " ") + std::string(line);
  }
  return out;
}

// One row of the table. A run reads text:colour:style:size, with colour and style in hex, then
// marks or face if there are any, and "|" between runs. So a:ff:80:12 is a bold "a" in colour 0xff
// at size 12. M400 marks the first character of a link, M800 the last, and Mc00 a link of one
// character.
struct MarkupCase {
  const char* name;
  std::string input;
  uint32_t flags;
  // Null skips the comparison of the runs. The two long face names use it, as they have a test of
  // their own, while their links, objects and format are still checked.
  const char* runs;
  const char* links = "";
  const char* objects = "";
  int32_t max_size = 1000;
};

// The table feeds both CasesTable and the corpus test, which names each seed by its position here.
// Adding a row anywhere but at the end renames the seeds after it, so the stored ones must be
// written again.
const std::vector<MarkupCase>& Cases() {
  // Keys are found anywhere inside a tag, even in an address. In <url=x?c=1>y the five characters
  // x?c=1 become the link in link colour and style, and the c=1 among them also sets colour 1,
  // which y then shows. Sizes have a cap but no lower bound: 20 becomes 16 when the view's maximum
  // is 16, while -5 stays -5.
  static const std::vector<MarkupCase> cases = {
      {"reset goes back to the call's start", "<c=255>a<>b", 0, "a:ff:0:12|b:111111:0:12"},
      {"styles add up until a reset", "<e=b>a<e=u>b<>c", 0, "a:111111:80:12|b:111111:a0:12|c:111111:0:12"},
      {"italic", "<e=i>a", 0, "a:111111:10:12"},
      {"several keys in one tag", "<c=255,e=b,size=20>x", 0, "x:ff:80:20"},
      {"size capped at the view's maximum", "<c=255,e=b,size=20>x", 0, "x:ff:80:16", "", "", 16},
      {"size below 1 is stored as it is", "<size=-5>x<size=abc>y", 0, "x:111111:0:-5|y:111111:0:0"},
      {"huge size", "<size=99999>x<size=99999999999999>y", 0, "xy:111111:0:1000"},
      {"hex colour", "<color=00ff00>x", 0, "x:ff00:0:12"},
      {"bad hex digits are 0", "<color=zz0000>x", 0, "x:0:0:12"},
      {"short hex colour", "<color=0f>x", 0, "x:f:0:12"},
      {"decimal colour with blanks and sign", "<c= +16711680>x<c=>y", 0, "x:ff0000:0:12|y:0:0:12"},
      {"colour letter in a tag", "<#g>x", 0, "x:ff00:0:12"},
      {"colour letter code", "#gxy#Rz", 0, "xy:ff00:0:12|z:ff:0:12"},
      {"all colour letters", "#wa#bb#kc#yd", 0, "a:ffffff:0:12|b:ff0000:0:12|c:0:0:12|d:ffff:0:12"},
      {"unknown colour letter is text", "#qx", 0, "#qx:111111:0:12"},
      {"hash and two digits is text", "#12", 0, "#12:111111:0:12"},
      {"escapes", "##a#<b>#>#/", 0, "#a<b>>/:111111:0:12"},
      {"unknown tags show as text", "<abc><s=180>", 0, "<abc><s=180>:111111:0:12"},
      {"unmatched bracket", "a<b", 0, "a<b:111111:0:12"},
      {"hash at the end", "a#", 0, "a#:111111:0:12"},
      {"hash, one digit, end", "#1", 0, "#1:111111:0:12"},
      {"hash and a letter that is no colour", "#z=abc", 0, "#z=abc:111111:0:12"},
      {"five-byte code is text in the base reader", "#黑黑x", 0, "#黑黑x:111111:0:12"},
      {"hash with fewer than five bytes left", "#黑", 0, "#黑:111111:0:12"},
      {"carriage return skipped", "a\r\nb", 0, "a\nb:111111:0:12"},
      {"face up to the semicolon", "<face=黑体;size=14>x", 0, "x:111111:0:14:黑体"},
      {"face cut at 31 bytes", "<face=" + std::string(300, 'f') + ">x", 0,
       nullptr /* checked below */},
      {"face cut at a character boundary", "<face=" + std::string(40, '\xba') + ">x", 0, nullptr},
      {"substring quirk: e=b inside a face", "<face=bold>x", 0, "x:111111:80:12:bold"},
      {"address link with a colour inside", "<url=x?c=1>y", 0x400,
       "x:ff0000:2020:12:M400|?c=:ff0000:2020:12|1:ff0000:2020:12:M800|y:1:0:12", "x?c=1>"},
      {"address without links is plain text", "<url=x?c=1>y", 0, "x?c=1y:1:0:12"},
      {"one-field link text is refused", "<url_text=x>", 0x400, "<url_text=x>:111111:0:12"},
      {"link text with bold in its address", "<url_text=x?type=b,y>z", 0x400,
       "y:ff0000:20a0:12:Mc00|z:111111:80:12", "x?type=b>"},
      {"link text with hover picture", "<url_text=a,bc,pic>", 0x400,
       "b:ff0000:2020:12:M400|c:ff0000:2020:12:M800", "a>pic"},
      {"link text is not markup", "<url_text=a,#r>", 0x400,
       "#:ff0000:2020:12:M400|r:ff0000:2020:12:M800", "a>"},
      {"empty address makes no link", "<url=>x", 0x400, "x:111111:0:12"},
      {"empty shown text makes no link", "<url_text=a,,pic>x", 0x400, "x:111111:0:12"},
      {"link text without links", "<url_text=a,bc>d", 0, "bcd:111111:0:12"},
      {"notice mark swallows the tag", "<notify><c=255>x", 0, "x:ff:0:12"},
      {"notice mark swallows its keys", "<notify,c=255>x", 0, "x:111111:0:12"},
      {"url_load without its flag is text", "<url_load=a,b>", 0x400, "<url_load=a,b>:111111:0:12"},
      {"url_load refused by the view is text", "<url_load=a,b>", 0xC00, "<url_load=a,b>:111111:0:12"},
      {"lone lead byte at the end is dropped", "a\x81", 0, "a:111111:0:12"},
      {"a lead byte takes the next byte whatever it is", "\x81<c=255>x", 0,
       "\x81<c=255>x:111111:0:12"},
      {"0xFF is a lead byte too", "\xff#r", 0, "\xff#r:111111:0:12"},
      {"GBK pair stays one character", "<c=255>黑#", 0, "黑#:ff:0:12"},
      {"picture", "<z=pic>", 0, "", "", "z:pic,0,0,0"},
      {"picture frame", "<z=pic,2>a", 0, "a:111111:0:12", "", "z:pic,2,0,0"},
      {"size only with four fields", "<z=pic,2,30><z=pic,2,30,40>", 0, "", "", "z:pic,2,0,0 z:pic,2,30,40"},
      {"animation", "<m=anim,9,30,40><m=anim,9,30>", 0, "", "", "m:anim,0,30,40 m:anim,0,0,0"},
      {"link button", "<url_btn=http://a,btn,20,10>", 0x400, "", "", "b:btn,0,20,10,http://a"},
      {"link button without links is text", "<url_btn=http://a,btn>", 0,
       "<url_btn=http://a,btn>:111111:0:12"},
      {"link button with one field is text", "<url_btn=http://a>", 0x400,
       "<url_btn=http://a>:111111:0:12"},
      {"missing resource takes the tag", "<z=none>x<m=none><url_btn=u,none>", 0x400, "x:111111:0:12"},
      {"object tag with no field is text", "<z=>", 0, "<z=>:111111:0:12"},
      {"format keys before object keys", "<z=pic,c=255>x", 0, "x:ff:0:12"},
  };
  return cases;
}

TEST(RichMarkup, CasesTable) {
  for (const MarkupCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    test::MarkupRecorder r = MakeRecorder(c.flags, c.max_size);
    // Taken before the call, because the parser works on the recorder's own format and has to put
    // it back at the end.
    const MarkupFormat start = r.format;
    ParseMarkup(r, c.input.c_str());
    if (c.runs) {
      EXPECT_EQ(FormatRuns(r), c.runs);
    }
    EXPECT_EQ(Links(r), c.links);
    EXPECT_EQ(Objects(r), c.objects);
    // Begin and finish come once per call even when the text shows nothing, as with a lone picture
    // tag.
    EXPECT_EQ(r.begins, 1);
    EXPECT_EQ(r.finishes, 1);
    // Nothing of the text's format outlives the call.
    EXPECT_EQ(r.format.colour, start.colour);
    EXPECT_EQ(r.format.style, start.style);
    EXPECT_EQ(r.format.size, start.size);
    EXPECT_STREQ(r.format.face, start.face);
  }
}

TEST(RichMarkup, LongFaceNamesAreCutWhole) {
  test::MarkupRecorder r = MakeRecorder(0);
  ParseMarkup(r, ("<face=" + std::string(300, 'f') + ">x").c_str());
  ASSERT_EQ(r.chars.size(), 1u);
  // A face name keeps at most 31 bytes. The tag still works, and only the name is shortened.
  EXPECT_EQ(r.chars[0].face, std::string(31, 'f'));

  // Fifteen two-byte characters fill 30 bytes; the sixteenth would split.
  test::MarkupRecorder g = MakeRecorder(0);
  ParseMarkup(g, ("<face=" + std::string(40, '\xba') + ">x").c_str());
  ASSERT_EQ(g.chars.size(), 1u);
  EXPECT_EQ(g.chars[0].face, std::string(30, '\xba'));
}

TEST(RichMarkup, SecondCallStartsInTheViewsFormat) {
  test::MarkupRecorder r = MakeRecorder(0);
  ParseMarkup(r, "<c=255,e=b>a");
  // The same recorder is used again, so its characters add up. The b shows the start colour and no
  // style although the first call ended in bold without a reset.
  ParseMarkup(r, "b");
  EXPECT_EQ(FormatRuns(r), "a:ff:80:12|b:111111:0:12");
  EXPECT_EQ(r.begins, 2);
}

TEST(RichMarkup, HugeTagsShowAsText) {
  // No key or tag name occurs in a run of x, so all 65538 characters, brackets included, must come
  // out as text.
  const std::string big = "<" + std::string(64 * 1024, 'x') + ">";
  test::MarkupRecorder r = MakeRecorder(0x400);
  ParseMarkup(r, big.c_str());
  EXPECT_EQ(r.Text(), big);

  // A huge link text stays one link.
  test::MarkupRecorder l = MakeRecorder(0x400);
  // Only the first and last of the 65536 characters carry the marks. A link broken up on the way
  // would show as more entries in links.
  ParseMarkup(l, ("<url_text=a," + std::string(64 * 1024, 'y') + ">").c_str());
  ASSERT_EQ(l.chars.size(), 64u * 1024);
  EXPECT_EQ(l.chars.front().marks, 0x400u);
  EXPECT_EQ(l.chars.back().marks, 0x800u);
  EXPECT_EQ(l.links.size(), 1u);
}

TEST(RichMarkup, UrlLoadGoesToTheViewWhichDecides) {
  test::MarkupRecorder r = MakeRecorder(0x800);
  // The view has to agree as well as the flag 0x800. The table's refused case leaves this result
  // unset, and there the tag shows as text.
  r.url_load_result = 1;
  // The fields are address, shown text, flag and extra. TRUE gives flag 1, and a missing flag
  // gives 0. The two accepted tags leave nothing in the recorder's text, so only x, y, the refused
  // one-field tag and z remain.
  ParseMarkup(r, "<url_load=http://t,shown,TRUE,more>x<url_load=u,s>y<url_load=u>z");
  ASSERT_EQ(r.loads.size(), 2u);
  EXPECT_EQ(r.loads[0].text, "shown");
  EXPECT_EQ(r.loads[0].target, "http://t");
  EXPECT_EQ(r.loads[0].flag, 1);
  EXPECT_TRUE(r.loads[0].has_extra);
  EXPECT_EQ(r.loads[0].extra, "more");
  EXPECT_EQ(r.loads[1].flag, 0);
  EXPECT_FALSE(r.loads[1].has_extra);
  // The one-field value never reaches the view and shows as text.
  EXPECT_EQ(r.Text(), "xy<url_load=u>z");
}

TEST(RichMarkup, NumbersSaturate) {
  // Leading blanks and a sign are read, and the number ends at the first character that is no
  // digit. Without any digit the result is 0.
  EXPECT_EQ(ReadMarkupNumber("  -12x"), -12);
  EXPECT_EQ(ReadMarkupNumber("x"), 0);
  EXPECT_EQ(ReadMarkupNumber("99999999999999999999"), INT32_MAX);
  EXPECT_EQ(ReadMarkupNumber("-99999999999999999999"), INT32_MIN);
}

// Escaped texts read back as exactly their characters: no tag, code, object
// or link.
TEST(RichMarkup, EscapedTextsReadBackAsWritten) {
  const std::vector<std::string> texts = {"<c=255>a<>b", "#r##<url=x>", "#z=abc", "a<b>", "#",
                                          "<z=pic>", "黑<url_text=a,b>"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Links and url_load are both on, and the view accepts loads. A tag that slipped through the
    // escaping would then act and fail one of the checks, where with the flags off it might pass
    // as plain text.
    test::MarkupRecorder r = MakeRecorder(0xC00);
    r.url_load_result = 1;
    ParseMarkup(r, EscapeMarkup(text).c_str());
    EXPECT_EQ(r.Text(), text);
    EXPECT_TRUE(r.links.empty());
    EXPECT_TRUE(r.objects.empty());
    EXPECT_TRUE(r.loads.empty());
    for (const test::RecordedChar& c : r.chars) {
      // The text alone could match although a code had taken effect elsewhere, so each character
      // is also checked for the untouched colour and style.
      EXPECT_EQ(c.colour, kStartColour);
      EXPECT_EQ(c.style, 0u);
    }
  }
}

// The fuzz seeds: the table's inputs, each after one byte of view flags
// (bit 0 links, bit 1 url_load, bit 2 the view takes url_load).  Written when
// TAVREL_WRITE_CORPUS names a folder; otherwise checked against the stored ones.
TEST(RichMarkupCorpus, FuzzSeedsAreTheTablesInputs) {
  std::vector<std::pair<std::string, std::string>> seeds;
  int index = 0;
  for (const MarkupCase& c : Cases()) {
    char name[32];
    std::snprintf(name, sizeof name, "case_%02d", index++);
    // Flags 0x400 give the byte 1 and 0xC00 gives 3. Bit 2 is left at 0 in these seeds, also for
    // the rows with url_load.
    std::string seed(1, static_cast<char>(((c.flags & 0x400) ? 1 : 0) | ((c.flags & 0x800) ? 2 : 0)));
    seeds.emplace_back(name, seed + c.input);
  }
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS")) {
    // Writing does not replace the check: the comparison below still runs against the folder under
    // TAVREL_SOURCE_DIR.
    for (const auto& [name, bytes] : seeds) test::write_text(std::string(write_to) + "/" + name, bytes);
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // Without the source folder the stored seeds cannot be found, so the test stops here and does
  // not build a path from null.
  ASSERT_NE(source, nullptr);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/markup/" + name), bytes) << name;
}

}  // namespace rich_markup_test
