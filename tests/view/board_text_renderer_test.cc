// The renderer reading its files in blocks: whatever the blocks, the text
// shows as when read whole, and a line longer than a block keeps its colour
// codes.
#include "view/board_text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "view/ansi_sink.h"

namespace trelk {
namespace {

// A ReadBlock handing out at most step bytes at a time.
ReadBlock Trickle(const std::string& bytes, std::size_t step) {
  return [&bytes, step, pos = std::size_t{0}](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min({size, step, bytes.size() - pos});
    std::memcpy(buffer, bytes.data() + pos, n);
    pos += n;
    return n;
  };
}

IncludedFile NoFile(std::string_view) { return {"", "", "not here", nullptr}; }

std::string Shown(const ReadBlock& read, const IncludeResolver& includes = NoFile) {
  std::string out;
  AnsiSink sink([&out](std::string_view block) { out += block; });
  BoardTextRenderer renderer(includes, sink);
  renderer.Render("TOP", "TOP", read);
  sink.Flush();
  return out;
}

TEST(BoardTextRenderer, BlocksOfAnySizeShowTheSameText) {
  // Line ends of every kind, a colour code, a tab, NUL, form feed, an
  // include line and a Ctrl-Z, so that each can fall across a block's end.
  using namespace std::string_literals;
  const std::string text =
      "@X1Eone\r\ntwo\rthree\nfour\r\r\n\tt\0ab\r\n\f\r\n%INC\r\n@X4Ffive\r\nsix\x1Agone"s;
  const IncludeResolver includes = [](std::string_view path) {
    IncludedFile file;
    file.key = std::string(path);
    file.bytes = "@X2Ainc\r\n";
    return file;
  };
  const std::string whole = Shown(Trickle(text, text.size()), includes);
  ASSERT_NE(whole.find("inc"), std::string::npos);
  EXPECT_EQ(whole.find("gone"), std::string::npos);
  for (std::size_t step = 1; step < 12; ++step) {
    EXPECT_EQ(Shown(Trickle(text, step), includes), whole) << "blocks of " << step;
  }
}

TEST(BoardTextRenderer, ALineLongerThanABlockKeepsItsColourCodesAndLooksLikeText) {
  // Colour codes at every offset near the block's end, so that one of them
  // straddles the point where the line has to be cut.
  std::string line;
  while (line.size() < BoardTextRenderer::kBlockSize + 100) line += "@X1Ex@X2Ay";
  const std::string text = "%" + line + "\r\nend\r\n";
  const std::string shown = Shown(Trickle(text, 4096));
  EXPECT_EQ(shown.find('@'), std::string::npos);  // every code read as a code
  // The include-like line is text: "%" shows, and the next line follows it.
  EXPECT_EQ(shown.find("%"), std::string("\x1b[0;37;40m").size()) << shown.substr(0, 40);
  EXPECT_NE(shown.find("\x1b[0m\n\x1b[0;92;42mend"), std::string::npos);
}

TEST(BoardTextRenderer, AnIncludedFileMayBeReadInBlocksToo) {
  const std::string inner = "@X1Ehead\r\n";
  const IncludeResolver includes = [&inner](std::string_view) {
    IncludedFile file;
    file.key = "HEAD";
    file.read = Trickle(inner, 3);
    return file;
  };
  const std::string text = "%HEAD\r\n%HEAD\r\nbody\r\n";
  EXPECT_EQ(Shown(Trickle(text, 5), includes),
            "\x1b[0;93;44mhead\x1b[0m\n\x1b[0;93;44mbody\x1b[0m\n");
}

// The text as runs of one colour: "[back,fore]text" for each run, "|" for
// each line end.
class RunSink : public ViewSink {
 public:
  void Text(std::string_view utf8, CellColour colour) override {
    shown += "[" + std::to_string(colour.back) + "," + std::to_string(colour.fore) + "]";
    shown += utf8;
  }
  void LineEnd() override { shown += "|"; }
  void PageBreak() override { shown += "<FF>"; }
  std::string shown;
};

TEST(BoardTextRenderer, EveryByteShowsAsItsCharacterWhereverItIsInARun) {
  for (int value = 1; value < 256; ++value) {
    const char c = static_cast<char>(value);
    if (c == '\r' || c == '\n' || c == '\x1A' || c == '\f' || c == '\t' || c == '@') continue;
    for (std::size_t at = c == '%' ? 1 : 0; at < 19; ++at) {  // (a "%" first is an include)
      std::string line(19, 'a');
      line[at] = c;
      RunSink sink;
      BoardTextRenderer renderer(NoFile, sink);
      renderer.Render("T", "T", line + "@X1Exyz\r\n");
      std::string expected = "[0,7]" + line.substr(0, at) +
                             std::string(Cp437Glyph(static_cast<unsigned char>(c))) +
                             line.substr(at + 1) + "[1,14]xyz|";
      EXPECT_EQ(sink.shown, expected) << value << " at " << at;
    }
  }
  // NULs are dropped, tabs fill to the next multiple of 8, a lone "@" shows.
  RunSink sink;
  BoardTextRenderer renderer(NoFile, sink);
  static constexpr char kText[] = "ab\0c\tde@Xf@x12@X1@X0Fg\r\n";
  renderer.Render("T", "T", std::string_view(kText, sizeof kText - 1));
  EXPECT_EQ(sink.shown, "[0,7]abc     de@Xf@x12@X1[0,15]g|");
}

TEST(BoardTextRenderer, NotesGoToTheirSinkAsTheyComeWhenOneIsSet) {
  RunSink sink;
  BoardTextRenderer renderer(NoFile, sink);
  std::vector<std::string> notes;
  renderer.set_note_sink([&notes](const std::string& note) { notes.push_back(note); });
  renderer.Render("TOP", "TOP", "one\r\n%C:\\A.TXT\r\ntwo\r\n%C:\\B.TXT\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"TOP line 2: %C:\\A.TXT: not here",
                                             "TOP line 4: %C:\\B.TXT: not here"}));
  EXPECT_TRUE(renderer.notes().empty());
  EXPECT_EQ(sink.shown, "[0,7]one|[0,7]two|");
}

}  // namespace
}  // namespace trelk
