// Rendering a board text file the way a caller sees it: "@X" colour codes
// become colours, code page 437 becomes Unicode, and an include line ("%" and
// a DOS path) shows the included file's text in its place. The result goes to
// a ViewSink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "view/include_resolver.h"
#include "view/view_sink.h"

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
// an include line; a run of one colour longer than a block goes to the sink
// in pieces too (ViewSink::TextPiece).
class BoardTextRenderer {
 public:
  BoardTextRenderer(IncludeResolver resolve, ViewSink& sink);

  // Renders one file (name is for the notes; key its identity), starting
  // light grey on black with no file yet shown.
  void Render(std::string_view name, std::string_view key, std::string_view bytes);
  // The same, reading the file's content in blocks.
  void Render(std::string_view name, std::string_view key, const ReadBlock& read);

  // Rendering a file in parts, each part on its own (as a file's pages are
  // rendered side by side): where a part begins, at the start of a line of
  // the file itself (outside any included file), and what the text before
  // it left there. The run of one colour and the column are always empty
  // there.
  struct LineStart {
    CellColour colour;
    std::int64_t line = 0;           // the file's lines before the part
    std::vector<std::string> shown;  // the files shown before it, the file itself aside
  };
  // Starts rendering a file (key its identity) at start; its text then
  // comes in parts, each from a line's start to a line's end or the end of
  // the text (RenderPart). Render(name, key, read) is Begin(key, {}) and one
  // part.
  void Begin(std::string_view key, const LineStart& start);
  void RenderPart(std::string_view name, const ReadBlock& read);
  // What the text rendered so far leaves for the next part.
  CellColour colour() const { return colour_; }
  std::int64_t lines() const { return lines_; }
  const std::unordered_set<std::string>& shown() const { return shown_; }

  // Each look-up of an included file among the files shown, in order: its
  // key and whether it was shown then (not shown before). What a part
  // shows depends on the files shown before it only through these.
  struct ShownLookup {
    std::string key;
    bool first = false;
  };
  void set_shown_log(std::vector<ShownLookup>* log) { shown_log_ = log; }

  // Things not shown and why ("NAME line 3: C:\X: file not found"), in order.
  const std::vector<std::string>& notes() const { return notes_; }
  // Hands each note on as it comes instead of keeping it for notes(), so
  // that a file with any number of them takes bounded memory.
  using NoteSink = std::function<void(const std::string& note)>;
  void set_note_sink(NoteSink sink) { note_sink_ = std::move(sink); }
  // The same, each note in its parts, so that a note on a line of the file
  // itself can be numbered later (a part rendered before the lines ahead of
  // it are counted). rest is "%PATH: why".
  struct PlacedNote {
    std::string_view file;
    std::int64_t line = 0;   // of file; of the part, for the file itself
    bool outermost = false;  // a line of the file itself, not of an included one
    std::string_view rest;
  };
  using PlacedNoteSink = std::function<void(const PlacedNote& note)>;
  void set_placed_note_sink(PlacedNoteSink sink) { placed_note_sink_ = std::move(sink); }
  // A note's text: "FILE line N: REST".
  static std::string NoteText(std::string_view file, std::int64_t line, std::string_view rest);

  // The size of the blocks a file is read in.
  static constexpr std::size_t kBlockSize = 64 * 1024;

 private:
  // lines counts the file's lines as they begin.
  void RenderFile(std::string_view name, const ReadBlock& read, int depth, std::int64_t* lines);
  void RenderPiece(std::string_view piece);
  void EndLine();
  void Include(std::string_view name, std::int64_t line_number, std::string_view path, int depth);
  void AddText(std::string_view utf8, int cells);
  void FlushRun();

  IncludeResolver resolve_;
  ViewSink& sink_;
  std::unordered_set<std::string> shown_;
  std::vector<std::string> notes_;
  NoteSink note_sink_;
  PlacedNoteSink placed_note_sink_;
  std::vector<ShownLookup>* shown_log_ = nullptr;
  std::int64_t lines_ = 0;  // the outermost file's lines begun
  CellColour colour_;
  CellColour run_colour_;
  std::string run_;  // UTF-8 of the current run of one colour
  int column_ = 0;
};

}  // namespace trelk
