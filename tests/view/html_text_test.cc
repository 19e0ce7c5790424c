// Attribute values as the site writes them: bare only where a browser reads
// the value whole and as it is, else quoted and escaped.
#include "view/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace trelk {
namespace {

// Each value is plain text, not HTML, so the "&" of "t&amp;t" is escaped once more. An empty value
// needs its quotes.
TEST(HtmlText, AnAttributeValueIsBareOnlyWhereNothingInItCanBeMisread) {
  const struct {
    const char* value;
    const char* written;
  } kCases[] = {
      {"d1-12.html", "d1-12.html"},
      {"allfiles-1.html#p2", "allfiles-1.html#p2"},
      {"#p3", "#p3"},
      {"", "\"\""},
      {"a b.html", "\"a b.html\""},
      {"a\tb", "\"a\tb\""},
      {"it's.html", "\"it's.html\""},
      {"x=y", "\"x=y\""},
      {"a`b", "\"a`b\""},
      {"a<b>", "\"a&lt;b&gt;\""},
      {"say\"hi\"", "\"say&quot;hi&quot;\""},
      {"t&amp;t", "\"t&amp;amp;t\""},
  };
  for (const auto& c : kCases) {
    // Starting with text already in place shows that the value is appended and leaves it alone.
    std::string out = "href=";
    AppendAttributeValue(out, c.value);
    EXPECT_EQ(out, std::string("href=") + c.written) << c.value;
  }
}

// Tries all 256 colour pairs. The element's name holds the foreground as a letter from g to v and
// the background as a hex digit: back 1 with fore 14 gives "c-u1". The run and the style rules
// must agree on it, or the run would show uncoloured.
TEST(HtmlText, ACompactRunEndsInTheElementItBeganWhichTheStyleRulesColour) {
  const std::string rules = CompactColourRules();
  for (int back = 0; back < 16; ++back) {
    for (int fore = 0; fore < 16; ++fore) {
      const CellColour colour{back, fore};
      std::string run;
      AppendCompactColouredRun(run, "<x>", colour);
      const std::string name =
          std::string("c-") + static_cast<char>('g' + fore) + "0123456789abcdef"[back];
      EXPECT_EQ(run, "<" + name + ">&lt;x&gt;</" + name + ">");
      EXPECT_NE(rules.find(name + "{display:inline-block;"), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace trelk
