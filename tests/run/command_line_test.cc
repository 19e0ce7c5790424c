/*
 * Tests how the program's arguments become settings. ParseCommandLine takes out the options and
 * joins the remaining words with blanks into a tail; DeriveFileNames turns such a tail into the
 * names of the configuration and selection files. The tests call both directly, mostly with tables
 * of input and expected result. A usage error comes back as text in the result's error member,
 * which is empty on success.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

namespace trelk {
namespace {

TEST(DeriveFileNames, TailSelectsConfigurationAndSelectionFiles) {
  struct Case {
    const char* tail;
    const char* suffix;
    const char* config;
    const char* selection;
  } cases[] = {
      {"", "", "TRELK.CNF", "CONF.TKL"},
      {"   ", "", "TRELK.CNF", "CONF.TKL"},
      {"west", "WEST", "TRELKWEST.CNF", "CONFWEST.TKL"},
      {"  west  ", "WEST", "TRELKWEST.CNF", "CONFWEST.TKL"},
      {"a b", "A B", "TRELKA B.CNF", "CONFA B.TKL"},
      {"x1-\xE4", "X1-\xE4", "TRELKX1-\xE4.CNF", "CONFX1-\xE4.TKL"},  // only a to z change
  };
  for (const Case& c : cases) {
    // Outer blanks go, inner ones stay, and the suffix lands before the extension: "  west  "
    // becomes WEST and then TRELKWEST.CNF.
    const RunFileNames names = DeriveFileNames(c.tail);
    EXPECT_EQ(names.command_suffix, c.suffix) << "tail '" << c.tail << "'";
    EXPECT_EQ(names.config_file_name, c.config) << "tail '" << c.tail << "'";
    EXPECT_EQ(names.selection_file_name, c.selection) << "tail '" << c.tail << "'";
  }
}

TEST(ParseCommandLine, WordsJoinIntoTheTailAndDrivesMap) {
  const CommandLine line =
      ParseCommandLine({"--drive", "C:=/srv/bbs", "--drive=d:=/mnt/cd", "a", "b", "--quiet"});
  EXPECT_TRUE(line.error.empty()) << line.error;
  EXPECT_EQ(line.tail, "a b");
  EXPECT_TRUE(line.quiet);
  EXPECT_FALSE(line.ascii_boxes);
  EXPECT_TRUE(ParseCommandLine({"--ascii-boxes", "west"}).ascii_boxes);
  // Checked fatally because the next line dereferences the pointer. Lookups ignore the case of the
  // letter, both as given and as asked for.
  ASSERT_NE(line.drives.Find('c'), nullptr);
  EXPECT_EQ(*line.drives.Find('C'), "/srv/bbs");
  ASSERT_NE(line.drives.Find('D'), nullptr);
  EXPECT_EQ(*line.drives.Find('d'), "/mnt/cd");
  EXPECT_EQ(line.drives.Find('E'), nullptr);
}

TEST(ParseCommandLine, DoubleDashEndsTheOptions) {
  const CommandLine line = ParseCommandLine({"--", "--check", "-x"});
  EXPECT_TRUE(line.error.empty());
  EXPECT_FALSE(line.check);
  EXPECT_EQ(line.tail, "--check -x");
}

TEST(ParseCommandLine, UsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},
      {"--drive"},
      {"--drive", "C=/x"},
      {"--drive", "1:=/x"},
      {"--drive", "C:="},
      {"--drive=CC:=/x"},
      {"-z"},
  };
  for (const auto& args : bad) {
    const CommandLine line = ParseCommandLine(args);
    EXPECT_FALSE(line.error.empty()) << args[0] << (args.size() > 1 ? " " + args[1] : "");
    // The message must fit on one line.
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

TEST(ParseCommandLine, NewFilesTakesOneToTenYearsOfDays) {
  struct Case {
    std::vector<std::string> args;
    int days;  // 0: a usage error
  };
  // Both spellings of the option and both ends of the range, 1 and 3650, are tried. The
  // eleven-digit number does not fit 32 bits and must be refused, not wrapped.
  const Case cases[] = {
      {{"--new-files", "14"}, 14},
      {{"--new-files=7"}, 7},
      {{"--new-files", "1"}, 1},
      {{"--new-files", "3650"}, 3650},
      {{"--new-files", "0"}, 0},
      {{"--new-files", "3651"}, 0},
      {{"--new-files", "-3"}, 0},
      {{"--new-files", "+3"}, 0},
      {{"--new-files", "14d"}, 0},
      {{"--new-files", ""}, 0},
      {{"--new-files="}, 0},
      {{"--new-files"}, 0},
      {{"--new-files", "99999999999"}, 0},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.new_files_days, c.days) << c.args.back();
    // An error must be set exactly when the expected days are 0.
    EXPECT_EQ(line.error.empty(), c.days != 0) << c.args.back() << ": " << line.error;
  }
  EXPECT_EQ(ParseCommandLine({"west"}).new_files_days, 0);  // off unless asked for
  const CommandLine line = ParseCommandLine({"--new-files", "30", "west"});
  EXPECT_EQ(line.tail, "west");
  EXPECT_EQ(line.new_files_days, 30);
}

}  // namespace
}  // namespace trelk
