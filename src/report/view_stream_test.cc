// A file shown as it is read, block by block, looks exactly as the whole file
// shown at once, wherever the blocks break it; and a line of any length is
// shown without being held whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/view.h"

namespace trelk {
namespace {

IncludedFile NoIncludes(std::string_view path) {
  IncludedFile file;
  file.error = "no such file " + std::string(path);
  return file;
}

// Renders bytes given in blocks of block_size.
std::string RenderInBlocks(std::string_view bytes, std::size_t block_size) {
  std::string out;
  AnsiSink sink([&out](std::string_view piece) { out += piece; });
  BoardTextRenderer renderer(NoIncludes, sink);
  std::size_t at = 0;
  renderer.Render("F", "F", [&](std::string* block) {
    block->assign(bytes.substr(std::min(at, bytes.size()), block_size));
    at += block_size;
    return !block->empty();
  });
  sink.Flush();
  return out;
}

TEST(ViewStream, BlocksBreakingAnywhereShowTheSameText) {
  const std::vector<std::string> texts = {
      "",
      "one line without an end",
      "a\r\nb\r\n",
      "a\rb\nc\r\n\r\nd",
      "@X1Fblue @X4Ered\r\n@X0",
      "tab\tstop\r\n\fpage\r\n",
      "before\x1A" "after",
      "%C:\\MISSING\r\ntext\r\n",
      "ends with CR\r",
  };
  for (const std::string& text : texts) {
    const std::string whole = RenderAnsi(text, "F", NoIncludes);
    for (std::size_t size : {1, 2, 3, 5, 64}) {
      EXPECT_EQ(RenderInBlocks(text, size), whole) << "blocks of " << size << ": " << text;
    }
  }
}

TEST(ViewStream, ALongLineIsShownInPiecesWithItsColoursAndIsNoInclude) {
  // A line far longer than the renderer holds, with a colour code on a
  // piece's edge, and an include-looking line just as long.
  std::string line(BoardTextRenderer::kMaxHeldLine * 3, 'x');
  line.replace(BoardTextRenderer::kMaxHeldLine - 1, 4, "@X1E");
  const std::string text = line + "\r\nnext\r\n";
  EXPECT_EQ(RenderInBlocks(text, 4096), RenderAnsi(text, "F", NoIncludes));

  const std::string long_include = "%" + std::string(BoardTextRenderer::kMaxHeldLine * 2, 'P');
  const std::string shown = RenderInBlocks(long_include + "\r\n", 4096);
  EXPECT_NE(shown.find("PPPP"), std::string::npos) << "shown as text, not followed";
}

}  // namespace
}  // namespace trelk
