// Showing a board's text file the way a caller sees it: "@X" colour codes
// become colours, code page 437 becomes Unicode, and an include line ("%" and
// a DOS path) shows the included file's text in its place. The result goes to
// a sink: ANSI colours for a terminal, or one self-contained HTML page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fsys/file_system.h"

namespace trelk {

// The 16 colours of the PC's text mode, as 0xRRGGBB: black, blue, green, cyan,
// red, magenta, brown, light grey, dark grey, light blue, light green, light
// cyan, light red, light magenta, yellow, white.
inline constexpr std::array<std::uint32_t, 16> kDosPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A character cell's colours, 0 to 15 each. A caller's screen starts light
// grey on black.
struct CellColour {
  int back = 0;
  int fore = 7;
  friend bool operator==(const CellColour&, const CellColour&) = default;
};

// The colour of a board colour code at text[pos]: "@X" and exactly two
// hexadecimal digits, background then foreground (either case of digit).
// Anything else, including a longer run of digits beyond the two, is not a
// code there (the digits after the first two are plain text).
std::optional<CellColour> ColourCodeAt(std::string_view text, std::size_t pos);
inline constexpr std::size_t kColourCodeLength = 4;

// Receives the text as it is shown: runs of one colour (UTF-8), line ends and
// page breaks (a form feed). Every line, the last one included, ends with
// LineEnd().
class ViewSink {
 public:
  virtual ~ViewSink() = default;
  virtual void Text(std::string_view utf8, CellColour colour) = 0;
  virtual void LineEnd() = 0;
  virtual void PageBreak() = 0;
};

// What reading an include line's file gave.
struct IncludedFile {
  std::string key;    // the file's identity (its host path): each file is shown once
  std::string bytes;  // its content, when error is empty
  std::string error;  // why it cannot be shown; nothing is shown for it then
};
// Reads the file a DOS path names.
using IncludeResolver = std::function<IncludedFile(std::string_view dos_path)>;

// The identity of a host file for the once-per-file rule: its device and
// inode, so that two spellings of one file (a relative and an absolute path,
// a link) are one file; the path itself when the file cannot be looked up.
std::string FileIdentity(Disk& disk, const std::string& host_path);

// Include files read from the board's disk: the DOS path mapped by the file
// system (drive letters, case-insensitive names), the key its FileIdentity. A
// path that cannot be mapped or read gives the failure's words as the error.
IncludeResolver FileSystemIncludes(const FileSystem& fs);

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
class BoardTextRenderer {
 public:
  BoardTextRenderer(IncludeResolver resolve, ViewSink& sink);

  // Renders one file (name is for the notes; key its identity), starting
  // light grey on black with no file yet shown.
  void Render(std::string_view name, std::string_view key, std::string_view bytes);

  // Things not shown and why ("NAME line 3: C:\X: file not found"), in order.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  void RenderFile(std::string_view name, std::string_view bytes, int depth);
  void RenderLine(std::string_view line);
  void Include(std::string_view name, int line_number, std::string_view path, int depth);
  void AddText(std::string_view utf8, int cells);
  void FlushRun();

  IncludeResolver resolve_;
  ViewSink& sink_;
  std::unordered_set<std::string> shown_;
  std::vector<std::string> notes_;
  CellColour colour_;
  CellColour run_colour_;
  std::string run_;  // UTF-8 of the current run of one colour
  int column_ = 0;
};

// ANSI text for a terminal: SGR colours (the 16 standard ones, background
// 8 to 15 as the bright backgrounds), each line starting with its colours and
// ending with a reset. A page break is a line of its own made of "─".
class AnsiSink : public ViewSink {
 public:
  using Output = std::function<void(std::string_view)>;
  explicit AnsiSink(Output out) : out_(std::move(out)) {}
  ~AnsiSink() override;

  void Text(std::string_view utf8, CellColour colour) override;
  void LineEnd() override;
  void PageBreak() override;
  void Flush();

 private:
  Output out_;
  std::string buffer_;
  std::optional<CellColour> current_;  // colours set on this line
};

// One self-contained HTML page: monospace cells in the 16 DOS colours on a
// black page, no script, nothing loaded from elsewhere. Each file is a
// <pre> of its own; a page break is a dashed rule.
class HtmlPageSink : public ViewSink {
 public:
  using Output = std::function<void(std::string_view)>;
  // Writes the page's head (title: the page title, HTML-escaped).
  HtmlPageSink(Output out, std::string_view page_title);
  ~HtmlPageSink() override;

  // Starts the block of one file (its name goes into the block's title).
  void BeginFile(std::string_view name);
  void Text(std::string_view utf8, CellColour colour) override;
  void LineEnd() override;
  void PageBreak() override;
  // Ends the page; nothing may follow.
  void Finish();

 private:
  void Close(bool page_end);
  void Emit(std::string_view text);
  void FlushBuffer();

  Output out_;
  std::string buffer_;
  bool in_file_ = false;
  bool finished_ = false;
};

// Text escaped for HTML content and attribute values (& < > ").
std::string HtmlEscaped(std::string_view utf8);

// For tests and small files: a whole rendering as one string.
// key is the file's own identity, so that it does not include itself.
std::string RenderAnsi(std::string_view bytes, std::string_view key, const IncludeResolver& resolve,
                       std::vector<std::string>* notes = nullptr);
std::string RenderHtmlPage(std::string_view title, std::string_view bytes, std::string_view key,
                           const IncludeResolver& resolve,
                           std::vector<std::string>* notes = nullptr);

}  // namespace trelk
