// Rendered board text as one self-contained HTML page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "view/view_sink.h"

namespace trelk {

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
  void TextPiece(std::string_view utf8, CellColour colour) override;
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
  std::string run_;         // one run's markup
  bool span_open_ = false;  // a run given in pieces goes on
  bool in_file_ = false;
  bool finished_ = false;
};

}  // namespace trelk
