/*
 * Builds one HTML page from rendered text, gathering it in a buffer that goes to the output
 * callback in blocks. The constructor writes the head, each file opens a pre element, and Finish
 * closes the page and hands on the rest. A long run comes as TextPiece calls and stays in one span
 * until Text closes it.
 */
#include "view/html_page_sink.h"

#include "view/html_text.h"

namespace trelk {

namespace {

// The sink hands its output on in blocks of about this size.
constexpr std::size_t kOutputBlock = 64 * 1024;

}  // namespace

HtmlPageSink::HtmlPageSink(Output out, std::string_view page_title) : out_(std::move(out)) {
  Emit("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
  Emit(HtmlEscaped(page_title));
  Emit("</title>\n<style>\n");
  Emit(BoardStyleRules());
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
  run_.clear();
  // The end of a run begun by TextPiece: the open span already carries the colour, so the argument
  // is not used.
  if (span_open_) {
    AppendHtmlEscaped(run_, utf8);
    run_ += "</span>";
    span_open_ = false;
  } else {
    AppendColouredRun(run_, utf8, colour);
  }
  Emit(run_);
}

void HtmlPageSink::TextPiece(std::string_view utf8, CellColour colour) {
  if (!in_file_) BeginFile("");
  run_.clear();
  if (!span_open_) AppendSpanStart(run_, colour);
  span_open_ = true;
  AppendHtmlEscaped(run_, utf8);
  Emit(run_);
}

void HtmlPageSink::LineEnd() {
  if (!in_file_) BeginFile("");
  Emit("\n");
}

void HtmlPageSink::PageBreak() {
  if (!in_file_) BeginFile("");
  Emit("</pre>\n<hr class=\"page\">\n<pre class=\"board\">\n");
}

void HtmlPageSink::Close(bool page_end) {
  if (in_file_) Emit("</pre>\n");
  in_file_ = false;
  if (page_end) Emit("</body>\n</html>\n");
}

void HtmlPageSink::Finish() {
  if (finished_) return;
  // Set before writing, so the destructor's call adds no second page end, even when this one
  // throws.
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
  // Emptied before the call, so a block whose output throws is not sent again.
  block.swap(buffer_);
  out_(block);
}

}  // namespace trelk
