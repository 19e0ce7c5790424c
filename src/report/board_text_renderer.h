// Rendering a board text file the way a caller sees it: "@X" colour codes
// become colours, code page 437 becomes Unicode, and an include line ("%" and
// a DOS path) shows the included file's text in its place. The result goes to
// a ViewSink.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "report/include_resolver.h"
#include "report/view_sink.h"

namespace trelk {

// Renders board text files into a sink, following include lines.
//
// The text of a file ends at its physical end or at its first Ctrl-Z. Lines
// end at CR LF, a lone CR or a lone LF; NUL bytes are dropped; a tab moves to
// the next multiple of 8 columns; a form feed is a page break; every other
// byte shows as its code page 437 character. A line that starts with "%" and
// names a path stands for that file's text, which is rendered in its place
// (with includes of its own). Each file is shown at most once per Render:
// an include of a file already shown, the file itself included, is passed
// over with a note, so include loops end. Colours carry on across lines and
// into and out of included files, as on a caller's screen.
//
// Files are read in blocks and shown as they are read: memory stays bounded
// whatever a file's size. A line longer than a block is shown in pieces
// (never cutting a colour code), so only a line shorter than a block can be
// an include line.
class BoardTextRenderer {
 public:
  BoardTextRenderer(IncludeResolver resolve, ViewSink& sink);

  // Renders one file (name is for the notes; key its identity), starting
  // light grey on black with no file yet shown.
  void Render(std::string_view name, std::string_view key, std::string_view bytes);
  // The same, reading the file's content in blocks.
  void Render(std::string_view name, std::string_view key, const ReadBlock& read);

  // Things not shown and why ("NAME line 3: C:\X: file not found"), in order.
  const std::vector<std::string>& notes() const { return notes_; }
  // Hands each note on as it comes instead of keeping it for notes(), so
  // that a file with any number of them takes bounded memory.
  using NoteSink = std::function<void(const std::string& note)>;
  void set_note_sink(NoteSink sink) { note_sink_ = std::move(sink); }

  // The size of the blocks a file is read in.
  static constexpr std::size_t kBlockSize = 64 * 1024;

 private:
  void RenderFile(std::string_view name, const ReadBlock& read, int depth);
  void RenderPiece(std::string_view piece);
  void EndLine();
  void Include(std::string_view name, int line_number, std::string_view path, int depth);
  void AddText(std::string_view utf8, int cells);
  void FlushRun();

  IncludeResolver resolve_;
  ViewSink& sink_;
  std::unordered_set<std::string> shown_;
  std::vector<std::string> notes_;
  NoteSink note_sink_;
  CellColour colour_;
  CellColour run_colour_;
  std::string run_;  // UTF-8 of the current run of one colour
  int column_ = 0;
};

}  // namespace trelk
