// The one naming of what the programs make beside a file or folder while they
// write it: ".<name>.trelk-<what>", hidden, in the target's own folder, so that
// one rename puts it in place. The names stay as they are from release to
// release: a program that is killed leaves its temporary behind, and the next
// one to write the same target must know it.
//
//   ".<name>.trelk-tmp-new" (then "-new2" and on while the name is held): a
//       TextWriter's temporary. The run holds the board's lock, so a file of
//       that name on the disk is a stopped run's, and the next writer of the
//       target removes it and takes the name.
//   ".<name>.trelk-tmp-" and eight hex digits: a WholeFileReplacement's
//       temporary (the --summary record, trelk-config's record: host paths
//       that no board's lock guards), so each picks a name of its own and
//       creates it exclusively; two of them never share one.
//   ".<name>.trelk-site-new", ".<name>.trelk-site-old": the site being built
//       beside the site, and the old site on its way out; a build removes
//       both when it begins.
#pragma once

#include <string>
#include <string_view>

namespace trelk {

inline constexpr std::string_view kRunTemporary = "tmp-new";
inline constexpr std::string_view kSiteBuilding = "site-new";
inline constexpr std::string_view kSiteReplaced = "site-old";

// ".<name>.trelk-<what>" in the folder of target_path (a host path; without
// a slash, a name in the current folder).
std::string NameBeside(std::string_view target_path, std::string_view what);

// "tmp-" and eight hex digits from the system's entropy: the <what> of a
// temporary that no other writer picks.
std::string UniqueTemporary();

}  // namespace trelk
