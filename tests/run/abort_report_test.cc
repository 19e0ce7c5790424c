/*
 * Pins the one-line log text of a failed run: the code, what failed, the system's text when an
 * errno is given, and one path, the DOS path without its trailing blanks if there is one, else the
 * host path.
 */
#include "run/abort_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace trelk {
namespace {

TEST(FailureLogLine, NamesTheCodeWhatFailedAndTheFile) {
  const struct {
    int code;
    std::optional<Failure> failure;
    std::string line;
  } cases[] = {
      {76, Failure(76, "create", "C:\\NOWHERE\\DIRS2.TXT   ", "/srv/NOWHERE/DIRS2.TXT", ENOENT),
       "trelk: error 76: create: No such file or directory (C:\\NOWHERE\\DIRS2.TXT)"},
      // Only a host path: the summary's file, say.
      {75, Failure(75, "rename", "", "/var/lib/trelk/run.json", EACCES),
       "trelk: error 75: rename: Permission denied (/var/lib/trelk/run.json)"},
      {255, Failure(255, "stopped by signal 15"), "trelk: error 255: stopped by signal 15"},
      {7, std::nullopt, "trelk: error 7: out of memory"},
      {14, std::nullopt, "trelk: error 14: out of string space"},
      {0, Failure(0, "is empty", "TRELK.CNF", "/srv/bbs/BBS/TRELK.CNF"),
       "trelk: error 0: the configuration file is missing or empty: is empty (TRELK.CNF)"},
  };
  for (const auto& c : cases) {
    // An empty optional is passed as null, and the text then comes from the code alone: 7 gives
    // "out of memory", 14 "out of string space".
    EXPECT_EQ(FailureLogLine(c.code, c.failure ? &*c.failure : nullptr), c.line);
  }
}

}  // namespace
}  // namespace trelk
