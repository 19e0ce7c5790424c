#include "view/ansi_sink.h"

#include "base/cp437.h"

namespace trelk {

namespace {

// The sink hands its output on in blocks of about this size.
constexpr std::size_t kOutputBlock = 64 * 1024;

// DOS colour order (blue is 1, red 4) to ANSI order (red is 1, blue 4).
constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string SgrFor(CellColour colour) {
  const int fore = (colour.fore & 8 ? 90 : 30) + kAnsiOrder[colour.fore & 7];
  const int back = (colour.back & 8 ? 100 : 40) + kAnsiOrder[colour.back & 7];
  return "\x1b[0;" + std::to_string(fore) + ";" + std::to_string(back) + "m";
}

}  // namespace

AnsiSink::~AnsiSink() {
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
  block.swap(buffer_);
  out_(block);
}

}  // namespace trelk
