// The examination of a run's folders as root: the owners and modes that let
// another user plant a name where the run works, on real folders.
#include "fsys/folder_trust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;
namespace stdfs = std::filesystem;
using Fault = FolderTrust::Fault;

// The other user of the cases. The owner check at the end expects the system's user table to call
// this uid "nobody".
constexpr uid_t kOther = 65534;

// lchown changes a link itself and not what it leads to, which the link cases depend on. A failed
// ASSERT leaves only this helper, so the test has to ask for fatal failures after the setup.
void Own(const TempDir& dir, const std::string& name, uid_t uid) {
  ASSERT_EQ(::lchown(dir.Path(name).c_str(), uid, uid == 0 ? 0 : uid), 0) << name;
}
void Mode(const TempDir& dir, const std::string& name, mode_t mode) {
  ASSERT_EQ(::chmod(dir.Path(name).c_str(), mode), 0) << name;
}
// The target is stored as given, so a relative one is resolved from the folder that holds the
// link.
void Link(const TempDir& dir, const std::string& target, const std::string& name, uid_t uid) {
  stdfs::create_symlink(target, dir.Path(name));
  Own(dir, name, uid);
}

// One tree and the verdict expected for it. With kNone the fields at, above and by_link are not
// compared, and with kNotExamined at is only the beginning of the name.
struct Case {
  const char* name;
  std::function<void(const TempDir&)> make;  // in a tree of root's folders A/B, mode 0755
  const char* path;                          // examined, under the tree
  Fault fault;
  const char* at;  // the folder (or link) at fault, under the tree; "" when trusted
  bool above = false;
  bool by_link = false;
};

// The folder that holds the name is judged more strictly than those above it: mode 0775 is a fault
// on A/B but not on A, and root's sticky 01777 is a fault on A/B but passes on A. Names that do
// not exist yet are passed over, so A/B/NEW/F is judged by A/B.
TEST(FolderTrust, OwnersAndModesOnTheWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the cases give folders to another user";
  const std::vector<Case> cases = {
      {"root's folders, writable by root alone", nullptr, "A/B", Fault::kNone, ""},
      {"a file in root's folder", [](const TempDir& d) { d.Write("A/B/F", "x"); }, "A/B/F",
       Fault::kNone, ""},
      {"a folder still to be made in root's folder", nullptr, "A/B/NEW/DEEP/F", Fault::kNone, ""},
      {"the folder another user's", [](const TempDir& d) { Own(d, "A/B", kOther); }, "A/B/F",
       Fault::kOwnedByOther, "A/B"},
      {"a folder above another user's", [](const TempDir& d) { Own(d, "A", kOther); }, "A/B/F",
       Fault::kOwnedByOther, "A", true},
      {"a folder still to be made in another user's folder",
       [](const TempDir& d) { Own(d, "A/B", kOther); }, "A/B/NEW/F", Fault::kOwnedByOther, "A/B"},
      {"the folder writable by its group", [](const TempDir& d) { Mode(d, "A/B", 0775); }, "A/B/F",
       Fault::kGroupWritable, "A/B"},
      {"a folder above writable by its group only", [](const TempDir& d) { Mode(d, "A", 0775); },
       "A/B/F", Fault::kNone, ""},
      {"the folder root's sticky one, as /tmp", [](const TempDir& d) { Mode(d, "A/B", 01777); },
       "A/B/F", Fault::kOthersWritable, "A/B"},
      {"a folder above root's sticky one", [](const TempDir& d) { Mode(d, "A", 01777); }, "A/B/F",
       Fault::kNone, ""},
      {"a folder above writable by every user, not sticky",
       [](const TempDir& d) { Mode(d, "A", 0777); }, "A/B/F", Fault::kOthersWritable, "A", true},
      {"a folder above sticky but another user's",
       [](const TempDir& d) {
         // The sticky bit keeps users from renaming each other's entries, but the folder's owner
         // still can, so a sticky A passes only while it is root's.
         Mode(d, "A", 01777);
         Own(d, "A", kOther);
       },
       "A/B/F", Fault::kOwnedByOther, "A", true},
      {"another user's link to root's folder on the way",
       [](const TempDir& d) {
         // ROOTS is root's own folder, so the link's owner is the only thing that can give the
         // fault.
         d.MakeDir("ROOTS");
         Link(d, d.Path("ROOTS"), "A/B/L", kOther);
       },
       "A/B/L/F", Fault::kOwnedByOther, "A/B/L", true, true},
      {"another user's link at the file's own name",
       [](const TempDir& d) {
         d.Write("SECRET", "x");
         Link(d, d.Path("SECRET"), "A/B/F", kOther);
       },
       "A/B/F", Fault::kOwnedByOther, "A/B/F", true, true},
      {"root's link to another user's folder",
       [](const TempDir& d) {
         // THEIRS lies beside A, and "../../THEIRS" climbs there from A/B, where the link is. The
         // fault must name the real folder and not the link, so by_link stays false.
         d.MakeDir("THEIRS");
         Own(d, "THEIRS", kOther);
         Link(d, "../../THEIRS", "A/B/L", 0);
       },
       "A/B/L/F", Fault::kOwnedByOther, "THEIRS"},
      {"root's link at the file's name to a file in another user's folder",
       [](const TempDir& d) {
         // A link at the last name is followed too: the folder that holds its target is judged,
         // not only A/B.
         d.Write("THEIRS/F", "x");
         Own(d, "THEIRS", kOther);
         Link(d, d.Path("THEIRS/F"), "A/B/F", 0);
       },
       "A/B/F", Fault::kOwnedByOther, "THEIRS"},
      {"root's link to root's folder", [](const TempDir& d) { Link(d, d.Path("A"), "A/B/L", 0); },
       "A/B/L/B", Fault::kNone, ""},
      {"a loop of root's links",
       [](const TempDir& d) {
         // Each link leads to the other, so the examination must give up with kNotExamined instead
         // of following them for ever.
         Link(d, d.Path("A/B/L2"), "A/B/L1", 0);
         Link(d, d.Path("A/B/L1"), "A/B/L2", 0);
       },
       "A/B/L1/F", Fault::kNotExamined, "A/B/L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.MakeDir("A/B");
    // Modes are set outright so that the umask plays no part: an A/B left at 0775 would turn the
    // kNone cases into kGroupWritable.
    Mode(dir, "", 0755);
    Mode(dir, "A", 0755);
    Mode(dir, "A/B", 0755);
    if (c.make) c.make(dir);
    // An ASSERT that failed inside a helper did not end this test, and the verdict on a half-made
    // tree would mean nothing.
    if (::testing::Test::HasFatalFailure()) return;
    const FolderTrust trust = ExamineFolderForRoot(dir.Path(c.path));
    EXPECT_EQ(trust.fault, c.fault) << trust.folder;
    // The same through a cache that holds root and the tree, read before.
    FolderTrustCache cache;
    // The cache is filled after make has run, by a name that does not exist in A/B, so the second
    // call meets folders already examined and must reach the same verdict.
    ExamineFolderForRoot(dir.Path("A/B/NONE"), &cache);
    const FolderTrust cached = ExamineFolderForRoot(dir.Path(c.path), &cache);
    EXPECT_EQ(cached.fault, trust.fault);
    EXPECT_EQ(cached.folder, trust.folder);
    if (c.fault == Fault::kNone) continue;
    // A loop is named at one of its links.
    EXPECT_EQ(trust.folder.rfind(dir.Path(c.at), 0), 0u) << trust.folder;
    if (c.fault == Fault::kNotExamined) continue;
    EXPECT_EQ(trust.folder, dir.Path(c.at));
    EXPECT_EQ(trust.above, c.above);
    EXPECT_EQ(trust.by_link, c.by_link);
    if (c.fault == Fault::kOwnedByOther) {
      EXPECT_EQ(trust.uid, kOther);
      EXPECT_EQ(trust.owner, "nobody");
    }
  }
}

}  // namespace
}  // namespace trelk
