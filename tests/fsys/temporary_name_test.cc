/*
 * Checks the names under which text waits beside its target until it is complete. NameBeside turns
 * a target and a word into a dotted name in the same folder. Run writers use one fixed word, so a
 * later run takes over what a stopped one left. WholeFileReplacement takes a fresh word each time,
 * so two of them can work on one target at once. Fixed names are compared letter by letter, fresh
 * ones by their shape.
 */
#include "fsys/temporary_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fsys/raw_file.h"
#include "fsys/text_writer.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::TestBoard;

// The names in the board's start directory, sorted.
std::vector<std::string> NamesInBbs(TestBoard& board) {
  std::vector<std::string> names;
  board.posix.ListDirectory(board.temp.Path("BBS"), &names);
  std::sort(names.begin(), names.end());
  return names;
}

// Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes back
// whole.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool IsUniqueTemporaryOf(const std::string& name, const std::string& target) {
  const std::string head = "." + target + ".trelk-tmp-";
  // Exactly eight lower-case hex digits must follow the head. The fixed .S.JSON.trelk-tmp-new has
  // three characters there and is refused by its length.
  if (name.size() != head.size() + 8 || name.rfind(head, 0) != 0) return false;
  return name.find_first_not_of("0123456789abcdef", head.size()) == std::string::npos;
}

// These names are left on disk by a program that was killed and must be
// known to the next one: they never change.
TEST(TemporaryName, StaysTheNameKilledRunsLeave) {
  struct Case {
    std::string target;
    std::string_view what;
    std::string beside;
  };
  const Case cases[] = {
      {"/srv/bbs/ALLFILES.TXT", kRunTemporary, "/srv/bbs/.ALLFILES.TXT.trelk-tmp-new"},
      {"LIST.TXT", "tmp-new2", ".LIST.TXT.trelk-tmp-new2"},
      {"/srv/www/site", kSiteBuilding, "/srv/www/.site.trelk-site-new"},
      {"/site", kSiteReplaced, "/.site.trelk-site-old"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameBeside(c.target, c.what), c.beside) << c.target;

  std::vector<std::string> unique;
  for (int i = 0; i < 8; ++i) {
    unique.push_back(UniqueTemporary());
    EXPECT_TRUE(IsUniqueTemporaryOf(NameBeside("S.JSON", unique.back()), "S.JSON"))
        << unique.back();
  }
  // The ends of the sorted list are equal only if all eight words are the same.
  std::sort(unique.begin(), unique.end());
  EXPECT_NE(unique.front(), unique.back());
}

TEST(TemporaryName, RunWriterTakesOverAStoppedRunsTemporary) {
  TestBoard board;
  const std::string leftover =
      FileNameOf(NameBeside(board.temp.Path("BBS/LOG.TXT"), kRunTemporary));
  ASSERT_EQ(leftover, ".LOG.TXT.trelk-tmp-new");
  // The leftover is longer than the new text, so old bytes would show after it if the file were
  // not emptied first.
  board.temp.Write("BBS/" + leftover, "half of an old run's text");
  {
    TextWriter out(board.fs, "LOG.TXT", TextWriter::Mode::kReplace);
    out.WriteLine("new");
    out.Flush();
    EXPECT_EQ(board.temp.Read("BBS/" + leftover), "new\r\n");
    out.Commit();
  }
  EXPECT_EQ(board.temp.Read("BBS/LOG.TXT"), "new\r\n");
  EXPECT_EQ(NamesInBbs(board), std::vector<std::string>{"LOG.TXT"});
}

TEST(TemporaryName, ReplacementsWithoutALockNeverShareATemporary) {
  TestBoard board;
  const std::string target = board.temp.Path("BBS/S.JSON");
  {
    WholeFileReplacement first(board.posix, target);
    WholeFileReplacement second(board.posix, target);
    first.Write("first");
    second.Write("second");
    const std::vector<std::string> names = NamesInBbs(board);
    ASSERT_EQ(names.size(), 2U);
    EXPECT_NE(names[0], names[1]);
    for (const std::string& name : names) EXPECT_TRUE(IsUniqueTemporaryOf(name, "S.JSON")) << name;
    first.Commit();
    // The later commit replaces the file made by the earlier one, so the target ends up holding
    // the second text.
    second.Commit();
  }
  EXPECT_EQ(board.temp.Read("BBS/S.JSON"), "second");
  EXPECT_EQ(NamesInBbs(board), std::vector<std::string>{"S.JSON"});
}

}  // namespace
}  // namespace trelk
