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

// Chooses and becomes the run's user: wanted names a user ("root" keeps
// root on purpose); empty means the owner of main_directory, root when root
// owns it. The switch is group, supplementary groups, then user, and proven
// final (root cannot be taken back). Without root the process stays as it
// is; a wanted user other than itself is then refused. The result is an
// error message, empty when done.
std::string BecomeRunUser(const std::string& main_directory, const std::string& wanted,
                          RunUser* user);

// One line for the operator: "works as bbs (uid 1001, gid 1001)" and why.
std::string RunUserText(const RunUser& user);

}  // namespace trelk
