// Rendered board text as ANSI text for a terminal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "view/view_sink.h"

namespace trelk {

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

}  // namespace trelk
