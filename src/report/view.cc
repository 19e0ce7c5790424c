/*
 * Turns a board's code page 437 text, with its @X colour codes and % include lines, into ANSI
 * terminal output or an HTML page. BoardTextRenderer cuts the bytes into lines, follows includes
 * by recursion, and passes runs of one colour, line ends and page breaks to a sink. The sinks
 * buffer what they make and hand it on in blocks, so Flush() or Finish() must run before the
 * output is complete. Colour, column and the set of files shown are shared by the whole recursion;
 * includes that are not shown leave a note.
 */
#include "report/view.h"

#include <utility>

#include "base/cp437.h"
#include "fsys/failure.h"
#include "fsys/raw_file.h"

namespace trelk {

namespace {

constexpr char kCtrlZ = 26;
constexpr char kFormFeed = 12;
constexpr int kTabWidth = 8;
// Include files nest this deep at most (each file is shown once anyway; the
// limit only keeps a long chain of distinct files from running away).
constexpr int kMaxIncludeDepth = 32;
// The sinks hand their output on in blocks of about this size.
constexpr std::size_t kOutputBlock = 64 * 1024;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// DOS colour order (blue is 1, red 4) to ANSI order (red is 1, blue 4).
constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string SgrFor(CellColour colour) {
  // Bit 8 of a colour picks the bright range, the low three bits the hue. @X1E has fore 14 and
  // back 1: 90 + 3 = 93 and 40 + 4 = 44. The leading 0 resets first, so the result does not depend
  // on the colour before.
  const int fore = (colour.fore & 8 ? 90 : 30) + kAnsiOrder[colour.fore & 7];
  const int back = (colour.back & 8 ? 100 : 40) + kAnsiOrder[colour.back & 7];
  return "\x1b[0;" + std::to_string(fore) + ";" + std::to_string(back) + "m";
}

std::string HexColour(std::uint32_t rgb) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(rgb >> shift) & 15u];
  return text;
}

}  // namespace

std::optional<CellColour> ColourCodeAt(std::string_view text, std::size_t pos) {
  // The length is checked before the characters are read, so a code cut off by the end of the text
  // is no code and shows as plain text.
  if (pos + kColourCodeLength > text.size()) return std::nullopt;
  if (text[pos] != '@' || text[pos + 1] != 'X') return std::nullopt;
  const int back = HexDigit(text[pos + 2]);
  const int fore = HexDigit(text[pos + 3]);
  if (back < 0 || fore < 0) return std::nullopt;
  return CellColour{back, fore};
}

// --- BoardTextRenderer ---

BoardTextRenderer::BoardTextRenderer(IncludeResolver resolve, ViewSink& sink)
    : resolve_(std::move(resolve)), sink_(sink) {}

void BoardTextRenderer::Render(std::string_view name, std::string_view key,
                               std::string_view bytes) {
  // The state is reset so that a renderer can be used again. notes_ is not cleared, so the notes
  // of several calls add up. The file's own key goes in first, which stops it from including
  // itself.
  shown_.clear();
  shown_.insert(std::string(key));
  colour_ = CellColour{};
  run_.clear();
  column_ = 0;
  RenderFile(name, bytes, 0);
  FlushRun();
}

void BoardTextRenderer::RenderFile(std::string_view name, std::string_view bytes, int depth) {
  // Ctrl-Z ends this file alone; after an include, the including file goes on with its next line.
  const std::size_t end = bytes.find(kCtrlZ);
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::size_t pos = 0;
  int line_number = 0;
  while (pos < bytes.size()) {
    std::size_t stop = bytes.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) stop = bytes.size();
    const std::string_view line = bytes.substr(pos, stop - pos);
    pos = stop;
    if (pos < bytes.size()) {
      // CR LF is one line end; a lone CR or a lone LF is one too.
      pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
    }
    ++line_number;
    const std::string_view path =
        line.size() > 1 && line[0] == '%' ? TrimTrailingBlanks(line.substr(1)) : "";
    // A % followed by nothing but blanks leaves an empty path and is shown as ordinary text.
    if (!path.empty()) {
      Include(name, line_number, path, depth);
    } else {
      RenderLine(line);
    }
  }
}

void BoardTextRenderer::Include(std::string_view name, int line_number, std::string_view path,
                                int depth) {
  const auto note = [&](std::string_view why) {
    notes_.push_back(std::string(name) + " line " + std::to_string(line_number) + ": %" +
                     std::string(path) + ": " + std::string(why));
  };
  // The outermost file has depth 0 and each include adds one, so files at depth 32 are still shown
  // but their own includes are not.
  if (depth >= kMaxIncludeDepth) {
    note("include files nest too deep; not shown");
    return;
  }
  IncludedFile file = resolve_(path);
  if (!file.error.empty()) {
    note(file.error);
    return;
  }
  // The key is known only once the file has been resolved, hence the check comes after the read.
  // Keys are kept for the whole rendering, so a second include of a file is refused even where the
  // first has long ended.
  if (!shown_.insert(file.key).second) {
    note("already shown; not shown again");
    return;
  }
  // file must live until this returns, since the recursion works on views into its bytes. A colour
  // the included file sets stays in force afterwards.
  RenderFile(path, file.bytes, depth + 1);
}

void BoardTextRenderer::RenderLine(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    if (std::optional<CellColour> code = ColourCodeAt(line, i)) {
      colour_ = *code;
      i += kColourCodeLength;
      continue;
    }
    const char c = line[i++];
    if (c == '\0') continue;
    if (c == '\t') {
      // Blanks reach to the next multiple of 8: from column 3 it takes 5, from column 8 a full 8.
      const int blanks = kTabWidth - column_ % kTabWidth;
      AddText(std::string(static_cast<std::size_t>(blanks), ' '), blanks);
    } else if (c == kFormFeed) {
      // Pending text must reach the sink before the break. The line is ended only if something
      // stands on it, so a form feed at the start of a line adds no empty line.
      FlushRun();
      if (column_ > 0) sink_.LineEnd();
      sink_.PageBreak();
      column_ = 0;
    } else {
      AddText(Cp437Glyph(static_cast<unsigned char>(c)), 1);
    }
  }
  FlushRun();
  sink_.LineEnd();
  column_ = 0;
}

void BoardTextRenderer::AddText(std::string_view utf8, int cells) {
  // Colours are compared when text arrives, so a code followed at once by another makes no run of
  // its own. run_colour_ is kept apart because colour_ has already changed when the old run is
  // flushed.
  if (!run_.empty() && !(run_colour_ == colour_)) FlushRun();
  if (run_.empty()) run_colour_ = colour_;
  run_ += utf8;
  column_ += cells;
}

void BoardTextRenderer::FlushRun() {
  if (run_.empty()) return;
  sink_.Text(run_, run_colour_);
  run_.clear();
}

// --- AnsiSink ---

AnsiSink::~AnsiSink() {
  // A destructor must not let an exception out, so a failing output goes unnoticed here. Call
  // Flush() beforehand to learn of it.
  try {
    Flush();
  } catch (...) {
  }
}

void AnsiSink::Text(std::string_view utf8, CellColour colour) {
  if (!current_ || !(*current_ == colour)) {
    buffer_ += SgrFor(colour);
    current_ = colour;
  }
  buffer_ += utf8;
  if (buffer_.size() >= kOutputBlock) Flush();
}

void AnsiSink::LineEnd() {
  // The colour is reset before the newline so that a background does not run on past the text; the
  // next Text() then sets its colour afresh.
  if (current_) buffer_ += "\x1b[0m";
  current_.reset();
  buffer_ += '\n';
  if (buffer_.size() >= kOutputBlock) Flush();
}

void AnsiSink::PageBreak() {
  if (current_) buffer_ += "\x1b[0m";
  current_.reset();
  buffer_ += SgrFor(CellColour{0, 8});
  for (int i = 0; i < 79; ++i) buffer_ += Cp437Glyph(196);
  buffer_ += "\x1b[0m\n";
}

void AnsiSink::Flush() {
  if (buffer_.empty()) return;
  std::string block;
  // The buffer is emptied before the call, so a block whose output throws is not sent again by the
  // destructor.
  block.swap(buffer_);
  out_(block);
}

// --- HtmlPageSink ---

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Going byte by byte is enough, as the bytes of a multi-byte UTF-8 character are all 0x80 or
  // above and match none of these cases.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

HtmlPageSink::HtmlPageSink(Output out, std::string_view page_title) : out_(std::move(out)) {
  Emit("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
  Emit(HtmlEscaped(page_title));
  Emit(
      "</title>\n<style>\n"
      "html,body{margin:0;padding:0;background:#000000}\n"
      "body{padding:8px}\n"
      // Cells: one monospace font, the line boxes as tall as the glyphs, so
      // that frame characters join and backgrounds fill the whole cell.
      "pre.board{margin:0;color:#AAAAAA;background:#000000;"
      "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Courier New\",monospace;"
      "font-size:16px;line-height:1.17;white-space:pre}\n"
      "pre.board span{display:inline-block}\n"
      "hr.page{border:0;border-top:1px dashed #555555;margin:4px 0}\n"
      "hr.file{border:0;border-top:2px solid #555555;margin:12px 0}\n");
  // Text() refers to these classes by colour number, f for the foreground and b for the
  // background.
  for (std::size_t i = 0; i < kDosPalette.size(); ++i) {
    Emit(".f" + std::to_string(i) + "{color:" + HexColour(kDosPalette[i]) + "}");
    Emit(".b" + std::to_string(i) + "{background-color:" + HexColour(kDosPalette[i]) + "}\n");
  }
  Emit("</style>\n</head>\n<body>\n");
}

HtmlPageSink::~HtmlPageSink() {
  try {
    Finish();
  } catch (...) {
  }
}

void HtmlPageSink::BeginFile(std::string_view name) {
  if (in_file_) {
    Close(false);
    Emit("<hr class=\"file\">\n");
  }
  // The newline after <pre> is dropped by HTML parsers, so that an empty
  // first line of the file still shows.
  Emit("<pre class=\"board\" title=\"");
  Emit(HtmlEscaped(name));
  Emit("\">\n");
  in_file_ = true;
}

void HtmlPageSink::Text(std::string_view utf8, CellColour colour) {
  if (!in_file_) BeginFile("");
  Emit("<span class=\"f" + std::to_string(colour.fore) + " b" + std::to_string(colour.back) +
       "\">");
  Emit(HtmlEscaped(utf8));
  Emit("</span>");
}

void HtmlPageSink::LineEnd() {
  if (!in_file_) BeginFile("");
  Emit("\n");
}

void HtmlPageSink::PageBreak() {
  if (!in_file_) BeginFile("");
  // The block is closed and a new one opened, so in_file_ stays true and Close() still has one to
  // end.
  Emit("</pre>\n<hr class=\"page\">\n<pre class=\"board\">\n");
}

void HtmlPageSink::Close(bool page_end) {
  if (in_file_) Emit("</pre>\n");
  in_file_ = false;
  if (page_end) Emit("</body>\n</html>\n");
}

void HtmlPageSink::Finish() {
  if (finished_) return;
  // Set before anything is written, so that a second call, such as the destructor's, does not
  // write the page end twice even if the output threw.
  finished_ = true;
  Close(true);
  FlushBuffer();
}

void HtmlPageSink::Emit(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() >= kOutputBlock) FlushBuffer();
}

void HtmlPageSink::FlushBuffer() {
  if (buffer_.empty()) return;
  std::string block;
  block.swap(buffer_);
  out_(block);
}

// --- Include files from the disk ---

std::string FileIdentity(Disk& disk, const std::string& host_path) {
  FileInfo info;
  if (disk.Stat(host_path, &info) != 0 || !info.exists) return host_path;
  // Device and inode name the file itself, so two hard links to one file count as the same;
  // without them the path has to serve.
  return std::to_string(info.device) + ":" + std::to_string(info.inode);
}

IncludeResolver FileSystemIncludes(const FileSystem& fs) {
  // fs is held by reference and must outlive the resolver. A Failure becomes the error text, which
  // the renderer turns into a note, so one missing include does not stop the rendering.
  return [&fs](std::string_view dos_path) {
    IncludedFile file;
    try {
      const std::string host_path = fs.HostPath(dos_path);
      file.bytes = ReadWholeFile(fs.disk(), host_path);
      file.key = FileIdentity(fs.disk(), host_path);
    } catch (const Failure& failure) {
      file.error = failure.what();
    }
    return file;
  };
}

// --- One-call renderings ---

std::string RenderAnsi(std::string_view bytes, std::string_view key, const IncludeResolver& resolve,
                       std::vector<std::string>* notes) {
  std::string out;
  {
    // The sink writes into out, so it lives in an inner block and is gone before out is returned.
    // The notes replace what the caller's vector held.
    AnsiSink sink([&out](std::string_view block) { out += block; });
    BoardTextRenderer renderer(resolve, sink);
    renderer.Render(key, key, bytes);
    sink.Flush();
    if (notes != nullptr) *notes = renderer.notes();
  }
  return out;
}

std::string RenderHtmlPage(std::string_view title, std::string_view bytes, std::string_view key,
                           const IncludeResolver& resolve, std::vector<std::string>* notes) {
  std::string out;
  {
    HtmlPageSink sink([&out](std::string_view block) { out += block; }, title);
    sink.BeginFile(title);
    BoardTextRenderer renderer(resolve, sink);
    renderer.Render(title, key, bytes);
    // Writes the closing tags and the last block; the notes name the outer file by its title.
    sink.Finish();
    if (notes != nullptr) *notes = renderer.notes();
  }
  return out;
}

}  // namespace trelk
