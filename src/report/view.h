// Showing a board's text file the way a caller sees it: the renderer
// (report/board_text_renderer.h), the include files it follows
// (report/include_resolver.h) and its sinks, ANSI colours for a terminal
// (report/ansi_sink.h) or one self-contained HTML page
// (report/html_page_sink.h); here, whole renderings in one call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/ansi_sink.h"
#include "report/board_text_renderer.h"
#include "report/cell_colour.h"
#include "report/html_page_sink.h"
#include "report/html_text.h"
#include "report/include_resolver.h"
#include "report/view_sink.h"

namespace trelk {

// For tests and small files: a whole rendering as one string.
// key is the file's own identity, so that it does not include itself.
std::string RenderAnsi(std::string_view bytes, std::string_view key, const IncludeResolver& resolve,
                       std::vector<std::string>* notes = nullptr);
std::string RenderHtmlPage(std::string_view title, std::string_view bytes, std::string_view key,
                           const IncludeResolver& resolve,
                           std::vector<std::string>* notes = nullptr);

}  // namespace trelk
