// Showing a board's text file the way a caller sees it: the renderer
// (view/board_text_renderer.h), the include files it follows
// (view/include_resolver.h) and its sinks, ANSI colours for a terminal
// (view/ansi_sink.h) or one self-contained HTML page
// (view/html_page_sink.h); here, whole renderings in one call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/ansi_sink.h"
#include "view/board_text_renderer.h"
#include "view/cell_colour.h"
#include "view/html_page_sink.h"
#include "view/html_text.h"
#include "view/include_resolver.h"
#include "view/view_sink.h"

namespace trelk {

// For tests and small files: a whole rendering as one string.
// key is the file's own identity, so that it does not include itself.
std::string RenderAnsi(std::string_view bytes, std::string_view key, const IncludeResolver& resolve,
                       std::vector<std::string>* notes = nullptr);
std::string RenderHtmlPage(std::string_view title, std::string_view bytes, std::string_view key,
                           const IncludeResolver& resolve,
                           std::vector<std::string>* notes = nullptr);

}  // namespace trelk
