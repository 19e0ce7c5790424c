// The pieces every web page of board text shares: escaping, the style rules
// of the cell grid and the 16 DOS colours, and the markup of a coloured run.
#pragma once

#include <string>
#include <string_view>

#include "view/cell_colour.h"

namespace trelk {

// Text escaped for HTML content and attribute values (& < > ").
std::string HtmlEscaped(std::string_view utf8);
// The same, appended to out.
void AppendHtmlEscaped(std::string& out, std::string_view utf8);

// An attribute's value, appended to out just after its "=": bare where HTML
// allows it and it cannot be misread (not empty, no blank, quote, =, <, >,
// backquote or &), else in double quotes and escaped.
void AppendAttributeValue(std::string& out, std::string_view value);

// The style rules of board text: a black page, <pre class="board"> blocks of
// monospace cells whose line boxes are as tall as the glyphs (so that frame
// characters join and backgrounds fill whole cells), page and file rules,
// and the classes f0 to f15 (foreground) and b0 to b15 (background).
std::string BoardStyleRules();

// A run of text in its colours, appended to out: <span class="fF bB">, the
// text escaped, </span>.
void AppendColouredRun(std::string& out, std::string_view utf8, CellColour colour);
// The start of that span alone: a run given in pieces is the start, each
// piece escaped, then "</span>".
void AppendSpanStart(std::string& out, CellColour colour);

// The same runs in fewer bytes, for pages of many lines that each have a
// run of their own (a web site's listing pages): an element of our own for
// each pair of colours, <c-XY> to </c-XY>, X the foreground as a letter from
// "g" to "v" and Y the background as a hex digit ("c-v1": white on blue).
void AppendCompactSpanStart(std::string& out, CellColour colour);
// The end of that element: a run given in pieces is the start, each piece
// escaped, then the end in the same colours.
void AppendCompactSpanEnd(std::string& out, CellColour colour);
void AppendCompactColouredRun(std::string& out, std::string_view utf8, CellColour colour);
// The style rules of those elements, one for each of the 256 pairs: an
// inline block (as pre.board's spans) in its colours.
std::string CompactColourRules();

}  // namespace trelk
