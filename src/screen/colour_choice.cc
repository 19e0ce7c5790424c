/*
 * Settles how output is coloured from the mode asked for, the environment and the terminal; the
 * tests stand in order of rank, and the first that applies decides.
 */
#include "screen/colour_choice.h"

#include <unistd.h>

namespace trelk {

std::optional<ColourMode> ParseColourMode(std::string_view word) {
  if (word == "auto") return ColourMode::kAuto;
  if (word == "always") return ColourMode::kAlways;
  if (word == "never") return ColourMode::kNever;
  return std::nullopt;
}

bool UseColours(ColourMode mode, bool output_is_terminal, const ColourEnvironment& env) {
  switch (mode) {
    case ColourMode::kAlways:
      return true;
    case ColourMode::kNever:
      return false;
    case ColourMode::kAuto:
      break;
  }
  // Tested before CLICOLOR_FORCE, so NO_COLOR wins when both are set.
  if (!env.no_color.empty()) return false;
  if (!env.clicolor_force.empty() && env.clicolor_force != "0") return true;
  return output_is_terminal && env.term != "dumb";
}

ScreenDrawing ChooseScreenDrawing(const ColourEnvironment& env) {
  // Ranks above NO_COLOR: with both, the answer is kPlain, not kMonochrome.
  if (env.term == "dumb") return ScreenDrawing::kPlain;
  if (!env.no_color.empty()) return ScreenDrawing::kMonochrome;
  return ScreenDrawing::kColours;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace trelk
