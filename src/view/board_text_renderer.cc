#include "view/board_text_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "base/cp437.h"
#include "fsys/dos_text.h"
#include "view/byte_scan.h"

namespace trelk {

namespace {

constexpr char kFormFeed = 12;
constexpr int kTabWidth = 8;
// Include files nest this deep at most (each file is shown once anyway; the
// limit only keeps a long chain of distinct files from running away).
constexpr int kMaxIncludeDepth = 32;
constexpr char kBlanks[kTabWidth + 1] = "        ";

// The bytes shown as themselves: printable ASCII but the "@" that may begin
// a colour code.
constexpr std::array<bool, 256> MakePlainAscii() {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = c != '@';
  return plain;
}
constexpr std::array<bool, 256> kPlainAscii = MakePlainAscii();

// The bytes that end a line's text: CR, LF and Ctrl-Z.
constexpr std::array<bool, 256> MakeLineStops() {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\n'] = stops[static_cast<unsigned char>(kCtrlZ)] = true;
  return stops;
}
constexpr std::array<bool, 256> kLineStop = MakeLineStops();

// The lines of a text read in blocks. A line is handed out whole when it
// fits in the buffer, else in pieces of at most the buffer's size.
class LinePieces {
 public:
  explicit LinePieces(const ReadBlock& read)
      : read_(read), buffer_(std::make_unique<char[]>(BoardTextRenderer::kBlockSize)) {}

  // The next piece; *line_ends when the piece ends its line, *line_starts
  // when it begins one. False at the end of the text.
  bool Next(std::string_view* piece, bool* line_starts, bool* line_ends) {
    for (;;) {
      if (done_) return false;
      if (begin_ == end_ && !Fill()) {
        done_ = true;
        // A last line without its line end (or whose end was a Ctrl-Z).
        if (!at_line_start_) return Hand({}, piece, line_starts, line_ends, true);
        return false;
      }
      if (skip_lf_) {
        skip_lf_ = false;
        if (buffer_[begin_] == '\n') {
          ++begin_;
          continue;
        }
      }
      const char* const start = buffer_.get() + begin_;
      const char* const limit = buffer_.get() + end_;
      const char* const stop = SkipClean(
          start, limit,
          [](std::uint64_t word) {
            return !(byte_scan::HasByte(word, '\r') | byte_scan::HasByte(word, '\n') |
                     byte_scan::HasByte(word, kCtrlZ));
          },
          [](unsigned char c) { return !kLineStop[c]; });
      const auto length = static_cast<std::size_t>(stop - start);
      if (stop < limit) {
        const std::string_view line(start, length);
        const char c = *stop;
        begin_ += length + 1;
        if (c == kCtrlZ) {
          done_ = true;
          if (length == 0 && at_line_start_) return false;
        } else if (c == '\r') {
          if (begin_ < end_) {
            if (buffer_[begin_] == '\n') ++begin_;
          } else {
            skip_lf_ = true;
          }
        }
        return Hand(line, piece, line_starts, line_ends, true);
      }
      // No line end in what the buffer holds: read more behind it, or hand
      // out a piece when the buffer is full (keeping a colour code whole).
      // (Fill moves the buffer's content, so the line is looked at anew.)
      if (begin_ > 0 || (end_ < BoardTextRenderer::kBlockSize && !eof_)) {
        Fill();
        continue;
      }
      std::size_t cut = length;
      if (!eof_) {
        for (std::size_t back = 1; back < kColourCodeTail && back < cut; ++back) {
          if (start[cut - back] == '@') {
            cut -= back;
            break;
          }
        }
      }
      begin_ += cut;
      return Hand(std::string_view(start, cut), piece, line_starts, line_ends,
                  eof_ && begin_ == end_);
    }
  }

 private:
  // A colour code's first byte within this many bytes of a cut moves the cut
  // before it.
  static constexpr std::size_t kColourCodeTail = kColourCodeLength;

  bool Hand(std::string_view text, std::string_view* piece, bool* line_starts, bool* line_ends,
            bool ends) {
    *piece = text;
    *line_starts = at_line_start_;
    *line_ends = ends;
    at_line_start_ = ends;
    return true;
  }

  // Moves what is left to the front and reads behind it; false when nothing
  // more came (the physical end of the file).
  bool Fill() {
    if (eof_) return false;
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == BoardTextRenderer::kBlockSize) return false;
    const std::size_t got = read_(buffer_.get() + end_, BoardTextRenderer::kBlockSize - end_);
    if (got == 0) {
      eof_ = true;
      return false;
    }
    end_ += got;
    return true;
  }

  const ReadBlock& read_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool done_ = false;
  bool skip_lf_ = false;       // the last line ended with a CR at the block's end
  bool at_line_start_ = true;  // the next piece begins a line
};

ReadBlock BytesBlocks(std::string_view bytes) {
  return [bytes, pos = std::size_t{0}](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min(size, bytes.size() - pos);
    std::memcpy(buffer, bytes.data() + pos, n);
    pos += n;
    return n;
  };
}

}  // namespace

BoardTextRenderer::BoardTextRenderer(IncludeResolver resolve, ViewSink& sink)
    : resolve_(std::move(resolve)), sink_(sink) {}

void BoardTextRenderer::Render(std::string_view name, std::string_view key,
                               std::string_view bytes) {
  Render(name, key, BytesBlocks(bytes));
}

void BoardTextRenderer::Render(std::string_view name, std::string_view key, const ReadBlock& read) {
  Begin(key, LineStart{});
  RenderPart(name, read);
}

void BoardTextRenderer::Begin(std::string_view key, const LineStart& start) {
  shown_.clear();
  shown_.insert(std::string(key));
  shown_.insert(start.shown.begin(), start.shown.end());
  colour_ = start.colour;
  lines_ = start.line;
  run_.clear();
  column_ = 0;
}

void BoardTextRenderer::RenderPart(std::string_view name, const ReadBlock& read) {
  RenderFile(name, read, 0, &lines_);
  FlushRun();
}

std::string BoardTextRenderer::NoteText(std::string_view file, std::int64_t line,
                                        std::string_view rest) {
  std::string text(file);
  text += " line ";
  text += std::to_string(line);
  text += ": ";
  text += rest;
  return text;
}

void BoardTextRenderer::RenderFile(std::string_view name, const ReadBlock& read, int depth,
                                   std::int64_t* lines) {
  LinePieces pieces(read);
  std::string_view piece;
  bool starts = false, ends = false;
  while (pieces.Next(&piece, &starts, &ends)) {
    if (starts) ++*lines;
    const std::string_view path = starts && ends && piece.size() > 1 && piece[0] == '%'
                                      ? TrimRight(piece.substr(1))
                                      : std::string_view();
    if (!path.empty()) {
      // The piece lives in the reader's buffer, which the include outlasts.
      Include(name, *lines, std::string(path), depth);
      continue;
    }
    RenderPiece(piece);
    if (ends) EndLine();
  }
}

void BoardTextRenderer::Include(std::string_view name, std::int64_t line_number,
                                std::string_view path, int depth) {
  const auto note = [&](std::string_view why) {
    const std::string rest = "%" + std::string(path) + ": " + std::string(why);
    if (placed_note_sink_) {
      placed_note_sink_(PlacedNote{name, line_number, depth == 0, rest});
      return;
    }
    std::string text = NoteText(name, line_number, rest);
    if (note_sink_) {
      note_sink_(text);
    } else {
      notes_.push_back(std::move(text));
    }
  };
  if (depth >= kMaxIncludeDepth) {
    note("include files nest too deep; not shown");
    return;
  }
  IncludedFile file = resolve_(path);
  if (!file.error.empty()) {
    note(file.error);
    return;
  }
  const bool first = shown_.insert(file.key).second;
  if (shown_log_ != nullptr) shown_log_->push_back(ShownLookup{file.key, first});
  if (!first) {
    note("already shown; not shown again");
    return;
  }
  const std::string included_name(path);
  std::int64_t lines = 0;
  if (file.read) {
    RenderFile(included_name, file.read, depth + 1, &lines);
  } else {
    RenderFile(included_name, BytesBlocks(file.bytes), depth + 1, &lines);
  }
}

void BoardTextRenderer::RenderPiece(std::string_view line) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  for (std::size_t i = 0; i < size;) {
    // A stretch of printable ASCII is its own UTF-8, one cell a byte: it
    // goes into the run whole.
    const std::size_t plain = static_cast<std::size_t>(
        SkipClean(
            data + i, data + size,
            [](std::uint64_t word) {
              return !(byte_scan::HasByteBelow(word, 0x20) | (word & byte_scan::kHighBits) |
                       byte_scan::HasByte(word, 0x7F) | byte_scan::HasByte(word, '@'));
            },
            [](unsigned char c) { return kPlainAscii[c]; }) -
        data);
    if (plain > i) {
      AddText(std::string_view(data + i, plain - i), static_cast<int>(plain - i));
      i = plain;
      if (i == size) break;
    }
    if (std::optional<CellColour> code = ColourCodeAt(line, i)) {
      colour_ = *code;
      i += kColourCodeLength;
      continue;
    }
    const char c = data[i++];
    if (c == '\0') continue;
    if (c == '\t') {
      const int blanks = kTabWidth - column_ % kTabWidth;
      AddText(std::string_view(kBlanks, static_cast<std::size_t>(blanks)), blanks);
    } else if (c == kFormFeed) {
      FlushRun();
      if (column_ > 0) sink_.LineEnd();
      sink_.PageBreak();
      column_ = 0;
    } else {
      AddText(Cp437Glyph(static_cast<unsigned char>(c)), 1);
    }
  }
}

void BoardTextRenderer::EndLine() {
  FlushRun();
  sink_.LineEnd();
  column_ = 0;
}

void BoardTextRenderer::AddText(std::string_view utf8, int cells) {
  if (!run_.empty() && !(run_colour_ == colour_)) {
    FlushRun();
  } else if (run_.size() >= kBlockSize) {
    // A long run (a line of one colour as long as the file) goes on in
    // pieces: memory stays a block's whatever a line's length.
    sink_.TextPiece(run_, run_colour_);
    run_.clear();
  }
  if (run_.empty()) run_colour_ = colour_;
  run_ += utf8;
  column_ += cells;
}

void BoardTextRenderer::FlushRun() {
  if (run_.empty()) return;
  sink_.Text(run_, run_colour_);
  run_.clear();
}

}  // namespace trelk
