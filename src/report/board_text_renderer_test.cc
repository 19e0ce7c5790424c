// The renderer reading its files in blocks: whatever the blocks, the text
// shows as when read whole, and a line longer than a block keeps its colour
// codes.
#include "report/board_text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "report/ansi_sink.h"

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

}  // namespace
}  // namespace trelk
