// The user a run works as. Started by root (root's crontab, say), the run
// gives up root before it opens anything: it works as the owner of the
// board's main directory, or as the user named with --user, so that what
// the board's own user can make of the tree (a symbolic link, a FIFO) reaches
// no further than that user could reach alone.
#pragma once

#include <cstdint>
#include <string>

namespace trelk {

struct RunUser {
  bool switched = false;  // root was given up
  bool root = false;      // the run works as root
  std::string name;       // the user's name, or "#uid" without an entry
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

// Who owns a folder, as a run started as root counts it: the folder's own
// owner, read without following a link at its name, unless a symbolic link
// on its way (a part of the path, or of what a link on it leads to) belongs
// to a user other than root; that user can point the path anywhere, so the
// folder counts as that user's (the first such link's owner and group).
struct FolderOwner {
  bool found = false;
  bool by_link = false;  // the owner is a link's
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};
// False when the path does not lead to anything (a part missing, a loop).
// A relative path starts at the current directory as the shell that started
// the program spelt it (PWD, when that is this directory).
bool FindFolderOwner(const std::string& path, FolderOwner* owner);

// What a folder that is not there yet gives: root kept (the program stops
// once it uses the folder), or the owner of the folder it is to be made in.
enum class MissingFolder { kKeepRoot, kItsParent };

// Chooses and becomes the run's user: wanted names a user ("root" keeps
// root on purpose); empty means the owner of folder (FindFolderOwner; the
// board's main directory, a site's folder), root when root owns it. The
// switch is group, supplementary groups, then user, and proven final (root
// cannot be taken back); group 0 is never kept (an owner whose group is 0
// works in the "nogroup" group, 65534 where there is none, and group 0 is
// left out of the user's other groups). Without root the process stays as
// it is; a wanted user other than itself is then refused. The result is an
// error message, empty when done.
std::string BecomeRunUser(const std::string& folder, const std::string& wanted, RunUser* user,
                          MissingFolder missing = MissingFolder::kKeepRoot);

// One line for the operator: "works as bbs (uid 1001, gid 1001)" and why.
std::string RunUserText(const RunUser& user);

}  // namespace trelk
