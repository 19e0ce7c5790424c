#include "fsys/run_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "fsys/host_path.h"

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

// The group of last resort: a switched run never keeps group 0 (root's
// group, which opens what root's group may read and write), so an owner
// whose own group is 0 works in the host's group of nobody.
gid_t OverflowGroup() {
  std::vector<char> buffer(16384);
  struct group gr {};
  struct group* found = nullptr;
  if (::getgrnam_r("nogroup", &gr, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      gr.gr_gid != 0) {
    return gr.gr_gid;
  }
  return 65534;
}

// The absolute path that path names from here: the shell's own spelling of
// the current directory (PWD) where it names this directory, since the way
// the operator went in counts (a link on it); else the kernel's.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string here;
  const char* pwd = std::getenv("PWD");
  struct stat dot {};
  struct stat logical {};
  if (pwd != nullptr && pwd[0] == '/' && ::stat(".", &dot) == 0 && ::stat(pwd, &logical) == 0 &&
      dot.st_dev == logical.st_dev && dot.st_ino == logical.st_ino) {
    here = pwd;
  } else {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE || buffer.size() >= (1U << 20)) return {};
      buffer.resize(buffer.size() * 2);
    }
    here = buffer.data();
  }
  return here + "/" + path;
}

}  // namespace

bool FindFolderOwner(const std::string& path, FolderOwner* owner) {
  *owner = FolderOwner{};
  const std::string absolute = AbsolutePath(path);
  if (absolute.empty()) return false;
  // The parts still to walk, front first; a link's target goes in front.
  std::deque<std::string> parts;
  PushFrontParts(parts, absolute);
  std::string here;  // the walk so far, no link in it; "" is /
  struct stat st {};
  int links = 0;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      const std::size_t slash = here.find_last_of('/');
      here.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    const std::string next = here + "/" + part;
    if (::lstat(next.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) {
      here = next;
      continue;
    }
    // A link of a user other than root: that user can point it anywhere.
    if (!owner->by_link && st.st_uid != 0) {
      owner->by_link = true;
      owner->uid = static_cast<std::uint32_t>(st.st_uid);
      owner->gid = static_cast<std::uint32_t>(st.st_gid);
    }
    if (++links > 40) return false;  // as the kernel's ELOOP
    std::vector<char> target(4096);
    const ssize_t size = ::readlink(next.c_str(), target.data(), target.size());
    if (size < 0 || static_cast<std::size_t>(size) >= target.size()) return false;
    const std::string text(target.data(), static_cast<std::size_t>(size));
    if (!text.empty() && text.front() == '/') here.clear();
    PushFrontParts(parts, text);
  }
  if (::lstat(here.empty() ? "/" : here.c_str(), &st) != 0) return false;
  owner->found = true;
  if (!owner->by_link) {
    owner->uid = static_cast<std::uint32_t>(st.st_uid);
    owner->gid = static_cast<std::uint32_t>(st.st_gid);
  }
  return true;
}

std::string BecomeRunUser(const std::string& folder, const std::string& wanted, RunUser* user,
                          MissingFolder missing) {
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
    FolderOwner owner;
    bool found = FindFolderOwner(folder, &owner);
    if (!found && missing == MissingFolder::kItsParent) {
      std::string path = folder;
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      const std::size_t slash = path.find_last_of('/');
      const std::string parent = slash == std::string::npos ? "."
                                 : slash == 0               ? "/"
                                                            : path.substr(0, slash);
      found = FindFolderOwner(parent, &owner);
    }
    // A folder that is not there stops the program once it tries to use
    // it; until then nothing is opened, and root is kept.
    if (!found) return Current(user);
    if (owner.uid == 0) return Current(user);  // root's own folder stays root's
    named = FindEntry(nullptr, static_cast<uid_t>(owner.uid), &entry);
    if (!named) {
      // An owner without an entry of its own: its id and the folder's (or
      // the link's) group.
      entry.name = "#" + std::to_string(owner.uid);
      entry.uid = owner.uid;
      entry.gid = owner.gid;
    }
  }
  if (entry.uid == 0) return Current(user);

  // Never group 0: not as the user's own group, nor among the others.
  const gid_t gid = entry.gid != 0 ? static_cast<gid_t>(entry.gid) : OverflowGroup();
  const auto uid = static_cast<uid_t>(entry.uid);
  std::vector<gid_t> groups{gid};
  if (named) {
    int count = 64;
    for (;;) {
      groups.assign(static_cast<std::size_t>(count), 0);
      int got = count;
      if (::getgrouplist(entry.name.c_str(), gid, groups.data(), &got) >= 0) {
        groups.resize(static_cast<std::size_t>(got));
        break;
      }
      if (got <= count || count >= 65536) {
        groups.assign(1, gid);
        break;
      }
      count = got;
    }
    std::erase(groups, gid_t{0});
    if (groups.empty()) groups.push_back(gid);
  }
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
    return "cannot work as " + entry.name + ": " + std::strerror(errno);
  }
  // Proof that root, and root's group, are gone for good.
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> now(static_cast<std::size_t>(std::max(count, 0)));
  const bool group_zero = count < 0 || ::getgroups(count, now.data()) != count ||
                          std::find(now.begin(), now.end(), gid_t{0}) != now.end();
  if (::getuid() != uid || ::geteuid() != uid || ::getgid() != gid || ::getegid() != gid ||
      group_zero || ::setuid(0) == 0) {
    return "cannot give up root for " + entry.name;
  }
  user->switched = true;
  user->name = entry.name;
  user->uid = entry.uid;
  user->gid = static_cast<std::uint32_t>(gid);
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
