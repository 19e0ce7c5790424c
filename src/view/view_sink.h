// Where rendered board text goes: runs of one colour, line ends and page
// breaks. Each way of showing the text (a terminal, a web page, a site) is
// one sink.
#pragma once

#include <string_view>

#include "view/cell_colour.h"

namespace trelk {

// Receives the text as it is shown: runs of one colour (UTF-8), line ends and
// page breaks (a form feed). Every line, the last one included, ends with
// LineEnd().
class ViewSink {
 public:
  virtual ~ViewSink() = default;
  virtual void Text(std::string_view utf8, CellColour colour) = 0;
  // A piece of a run that goes on with the next Text or TextPiece (of the
  // same colour): a run of any length comes in pieces of bounded size, the
  // last of them by Text. A sink that marks runs up (a span in a page) keeps
  // the run open; by default a piece is shown as a run of its own, which
  // where runs are not marked up shows the same.
  virtual void TextPiece(std::string_view utf8, CellColour colour) { Text(utf8, colour); }
  virtual void LineEnd() = 0;
  virtual void PageBreak() = 0;
};

}  // namespace trelk
