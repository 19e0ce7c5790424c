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
// run of their own (a web site's listing pages): <span class=XY>, with one
// class for the pair of colours, X the foreground as a letter from "g" to
// "v" and Y the background as a hex digit ("v1": white on blue).
void AppendCompactSpanStart(std::string& out, CellColour colour);
void AppendCompactColouredRun(std::string& out, std::string_view utf8, CellColour colour);
// The style rules of those classes, one for each of the 256 pairs.
std::string CompactColourRules();

}  // namespace trelk
