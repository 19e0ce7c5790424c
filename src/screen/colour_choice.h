// Whether a program's text output gets colours: asked for, refused, or left
// to the terminal and to the conventions of the environment.
#pragma once

#include <optional>
#include <string_view>

namespace trelk {

enum class ColourMode { kAuto, kAlways, kNever };

// "auto", "always" or "never" (the value of --color); nothing for another word.
std::optional<ColourMode> ParseColourMode(std::string_view word);

// What the environment says about colours; an unset variable is empty.
struct ColourEnvironment {
  std::string_view no_color;        // NO_COLOR: set and not empty, no colours
  std::string_view clicolor_force;  // CLICOLOR_FORCE: set and not "0", colours even to a file
  std::string_view term;            // TERM: "dumb" shows no colours
};

// kAlways and kNever decide alone. kAuto gives colours when standard output
// is a terminal that is not "dumb" (or CLICOLOR_FORCE asks for them), unless
// NO_COLOR is set.
bool UseColours(ColourMode mode, bool output_is_terminal, const ColourEnvironment& env);

// How trelk's status screen is drawn on a terminal large enough for it:
// coloured; without colour when NO_COLOR is set and not empty (the cells and
// frames as ever, no colour sequences); not at all on a "dumb" terminal,
// which cannot address the cursor (the plain output, as from cron).
enum class ScreenDrawing { kColours, kMonochrome, kPlain };
ScreenDrawing ChooseScreenDrawing(const ColourEnvironment& env);

// Whether the descriptor is a terminal.
bool IsTerminal(int fd);

}  // namespace trelk
