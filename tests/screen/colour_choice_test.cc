/*
 * Checks two decisions about colour: whether text output gets ANSI colours, and how the status
 * screen is drawn. Both are driven by tables that pair the environment's settings with the
 * expected result, and each failure prints its row's settings. The rules differ on purpose:
 * CLICOLOR_FORCE counts for text output but leaves the screen alone.
 */
#include "screen/colour_choice.h"

#include <gtest/gtest.h>

namespace trelk {
namespace {

TEST(ColourChoice, ModeWordsAndTheirDecisions) {
  EXPECT_EQ(ParseColourMode("auto"), ColourMode::kAuto);
  EXPECT_EQ(ParseColourMode("always"), ColourMode::kAlways);
  EXPECT_EQ(ParseColourMode("never"), ColourMode::kNever);
  // Words must match exactly: no other case, no trailing blank, and empty is not a mode.
  for (const char* bad : {"", "yes", "Always", "auto "}) {
    EXPECT_EQ(ParseColourMode(bad), std::nullopt) << bad;
  }

  struct Case {
    ColourMode mode;
    bool terminal;
    // The values are NO_COLOR, CLICOLOR_FORCE and TERM, in that order; an empty string stands for
    // unset.
    ColourEnvironment env;
    bool colours;
  } cases[] = {
      {ColourMode::kAuto, true, {"", "", "xterm-256color"}, true},
      {ColourMode::kAuto, false, {"", "", "xterm"}, false},  // a pipe or a file
      {ColourMode::kAuto, true, {"", "", ""}, true},         // TERM unset
      {ColourMode::kAuto, true, {"", "", "dumb"}, false},
      {ColourMode::kAuto, true, {"1", "", "xterm"}, false},
      {ColourMode::kAuto, false, {"", "1", "xterm"}, true},  // forced to a pipe
      {ColourMode::kAuto, false, {"", "0", "xterm"}, false},
      {ColourMode::kAuto, true, {"1", "1", "xterm"}, false},  // NO_COLOR wins
      {ColourMode::kAlways, false, {"1", "", "dumb"}, true},  // the option wins
      {ColourMode::kNever, true, {"", "1", "xterm"}, false},
  };
  for (const Case& c : cases) {
    // An explicit mode decides first, then NO_COLOR, then a CLICOLOR_FORCE other than 0, and last
    // the terminal and its TERM.
    EXPECT_EQ(UseColours(c.mode, c.terminal, c.env), c.colours)
        << static_cast<int>(c.mode) << " terminal " << c.terminal << " NO_COLOR '" << c.env.no_color
        << "' CLICOLOR_FORCE '" << c.env.clicolor_force << "' TERM '" << c.env.term << "'";
  }
}

TEST(ColourChoice, TheStatusScreenFollowsTheTerminalsWishes) {
  struct Case {
    ColourEnvironment env;
    ScreenDrawing drawing;
  } cases[] = {
      {{"", "", "xterm-256color"}, ScreenDrawing::kColours},
      {{"", "", ""}, ScreenDrawing::kColours},  // TERM unset: as before
      {{"1", "", "xterm"}, ScreenDrawing::kMonochrome},
      {{"0", "", "linux"}, ScreenDrawing::kMonochrome},  // any value but empty
      {{"", "1", "xterm"}, ScreenDrawing::kColours},     // forcing is for text output
      {{"", "", "dumb"}, ScreenDrawing::kPlain},
      {{"1", "", "dumb"}, ScreenDrawing::kPlain},
      {{"", "", "dumb-ish"}, ScreenDrawing::kColours},
  };
  for (const Case& c : cases) {
    // A dumb terminal gets plain drawing even with NO_COLOR set. TERM is compared whole, so
    // "dumb-ish" still has colours.
    EXPECT_EQ(ChooseScreenDrawing(c.env), c.drawing)
        << "NO_COLOR '" << c.env.no_color << "' TERM '" << c.env.term << "'";
  }
}

}  // namespace
}  // namespace trelk
