#include "fsys/run_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace trelk {

namespace {

// The passwd entry of a name or uid; false when there is none.
struct Entry {
  std::string name;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

bool FindEntry(const char* name, uid_t uid, Entry* entry) {
  std::vector<char> buffer(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  for (;;) {
    const int err = name != nullptr ? ::getpwnam_r(name, &pw, buffer.data(), buffer.size(), &found)
                                    : ::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1U << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err != 0 || found == nullptr) return false;
    entry->name = pw.pw_name;
    entry->uid = static_cast<std::uint32_t>(pw.pw_uid);
    entry->gid = static_cast<std::uint32_t>(pw.pw_gid);
    return true;
  }
}

std::string Current(RunUser* user) {
  user->uid = static_cast<std::uint32_t>(::geteuid());
  user->gid = static_cast<std::uint32_t>(::getegid());
  user->root = user->uid == 0;
  Entry entry;
  user->name = FindEntry(nullptr, static_cast<uid_t>(user->uid), &entry)
                   ? entry.name
                   : "#" + std::to_string(user->uid);
  return {};
}

}  // namespace

std::string BecomeRunUser(const std::string& main_directory, const std::string& wanted,
                          RunUser* user) {
  *user = RunUser{};
  if (::geteuid() != 0) {
    Current(user);
    if (!wanted.empty() && wanted != user->name && wanted != std::to_string(user->uid)) {
      return "--user " + wanted + " needs a run started as root (this one works as " + user->name +
             ")";
    }
    return {};
  }
  if (wanted == "root") return Current(user);

  Entry entry;
  bool named = false;
  if (!wanted.empty()) {
    if (!FindEntry(wanted.c_str(), 0, &entry)) return "--user " + wanted + ": no such user";
    named = true;
  } else {
    struct stat st;
    // A main directory that is not there stops the program once it tries to
    // enter it; until then nothing is opened, and root is kept.
    if (::stat(main_directory.c_str(), &st) != 0) return Current(user);
    if (st.st_uid == 0) return Current(user);  // root's own board stays root's
    named = FindEntry(nullptr, st.st_uid, &entry);
    if (!named) {
      // An owner without an entry of its own: its id and the directory's group.
      entry.name = "#" + std::to_string(st.st_uid);
      entry.uid = static_cast<std::uint32_t>(st.st_uid);
      entry.gid = static_cast<std::uint32_t>(st.st_gid);
    }
  }
  if (entry.uid == 0) return Current(user);

  const auto gid = static_cast<gid_t>(entry.gid);
  const auto uid = static_cast<uid_t>(entry.uid);
  const int groups = named ? ::initgroups(entry.name.c_str(), gid) : ::setgroups(1, &gid);
  if (groups != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
    return "cannot work as " + entry.name + ": " + std::strerror(errno);
  }
  // Proof that root is gone for good.
  if (::getuid() != uid || ::geteuid() != uid || ::getegid() != gid || ::setuid(0) == 0) {
    return "cannot give up root for " + entry.name;
  }
  user->switched = true;
  user->name = entry.name;
  user->uid = entry.uid;
  user->gid = entry.gid;
  return {};
}

std::string RunUserText(const RunUser& user) {
  return "works as " + user.name + " (uid " + std::to_string(user.uid) + ", gid " +
         std::to_string(user.gid) + ")" +
         (user.switched ? ", root given up"
          : user.root   ? ", as root"
                        : "");
}

}  // namespace trelk
