/*
 * Renders a whole text into one string by joining the blocks that a sink hands to a callback.
 */
#include "view/view.h"

namespace trelk {

std::string RenderAnsi(std::string_view bytes, std::string_view key, const IncludeResolver& resolve,
                       std::vector<std::string>* notes) {
  std::string out;
  {
    // The callback writes to out by reference, so out is declared first and outlives the sink.
    AnsiSink sink([&out](std::string_view block) { out += block; });
    BoardTextRenderer renderer(resolve, sink);
    renderer.Render(key, key, bytes);
    sink.Flush();
    if (notes != nullptr) *notes = renderer.notes();
  }
  return out;
}

std::string RenderHtmlPage(std::string_view title, std::string_view bytes, std::string_view key,
                           const IncludeResolver& resolve, std::vector<std::string>* notes) {
  std::string out;
  {
    HtmlPageSink sink([&out](std::string_view block) { out += block; }, title);
    sink.BeginFile(title);
    BoardTextRenderer renderer(resolve, sink);
    renderer.Render(title, key, bytes);
    sink.Finish();
    // Replaces what the caller's list held; a throw from Render leaves it as it was.
    if (notes != nullptr) *notes = renderer.notes();
  }
  return out;
}

}  // namespace trelk
