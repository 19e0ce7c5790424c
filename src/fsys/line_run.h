// Whole lines taken at once from a text reader's block, for copies that pass
// lines on unchanged: each line of a run is followed in the block by CR LF
// and holds no CR, LF, NUL or Ctrl-Z, so any stretch of whole lines of the
// run is, byte for byte, those lines written with their line ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trelk {

struct LineRun {
  static constexpr std::size_t kMaxLines = 256;

  // The first line's first byte, in the reader's block: valid until the
  // reader reads again.
  const char* data = nullptr;
  std::size_t count = 0;
  // Where each line's CR stands, counted from data.
  std::array<std::uint32_t, kMaxLines> ends{};
  // The text is known to end right after the last line of the run (a
  // Ctrl-Z or the file's end follows it).
  bool ends_text = false;

  std::size_t Start(std::size_t i) const { return i == 0 ? 0 : ends[i - 1] + 2; }
  // Line i without its line end.
  std::string_view Line(std::size_t i) const { return {data + Start(i), ends[i] - Start(i)}; }
  // Lines from up to (not including) to, each with its CR LF.
  std::string_view Bytes(std::size_t from, std::size_t to) const {
    if (from == to) return {};
    return {data + Start(from), ends[to - 1] + 2 - Start(from)};
  }
};

}  // namespace trelk
