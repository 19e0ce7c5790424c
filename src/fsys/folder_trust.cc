#include "fsys/folder_trust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

#include "fsys/host_path.h"

namespace trelk {

namespace {

std::string UserName(std::uint32_t uid) {
  std::vector<char> buffer(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(static_cast<uid_t>(uid), &pw, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return pw.pw_name;
  }
  return "#" + std::to_string(uid);
}

std::string GroupName(std::uint32_t gid) {
  std::vector<char> buffer(16384);
  struct group gr {};
  struct group* found = nullptr;
  if (::getgrgid_r(static_cast<gid_t>(gid), &gr, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return gr.gr_name;
  }
  return "#" + std::to_string(gid);
}

FolderTrust Fault(FolderTrust::Fault fault, const std::string& folder, const struct stat& st,
                  bool above) {
  FolderTrust trust;
  trust.fault = fault;
  trust.folder = folder.empty() ? "/" : folder;
  trust.by_link = S_ISLNK(st.st_mode);
  trust.above = above;
  trust.sticky = (st.st_mode & S_ISVTX) != 0;
  trust.uid = static_cast<std::uint32_t>(st.st_uid);
  trust.gid = static_cast<std::uint32_t>(st.st_gid);
  trust.owner = UserName(trust.uid);
  trust.group = GroupName(trust.gid);
  return trust;
}

FolderTrust NotExamined(const std::string& path, int err) {
  FolderTrust trust;
  trust.fault = FolderTrust::Fault::kNotExamined;
  trust.folder = path.empty() ? "/" : path;
  trust.err = err;
  return trust;
}

// A folder on the way: root's, and writable by others only as root's sticky folder.
FolderTrust AboveFault(const std::string& folder, const struct stat& st) {
  if (st.st_uid != 0) return Fault(FolderTrust::Fault::kOwnedByOther, folder, st, true);
  if ((st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0) {
    return Fault(FolderTrust::Fault::kOthersWritable, folder, st, true);
  }
  return {};
}

// The folder itself: root's and writable by root alone.
FolderTrust OwnFault(const std::string& folder, const struct stat& st) {
  if (st.st_uid != 0) return Fault(FolderTrust::Fault::kOwnedByOther, folder, st, false);
  if ((st.st_mode & S_IWOTH) != 0) {
    return Fault(FolderTrust::Fault::kOthersWritable, folder, st, false);
  }
  if ((st.st_mode & S_IWGRP) != 0) {
    return Fault(FolderTrust::Fault::kGroupWritable, folder, st, false);
  }
  return {};
}

// The folder holding an absolute path's last name, where the path is
// spelt plainly (no "." or ".." parts, no empty ones) and that folder is
// one the cache holds: its entry, and where its path ends; else none.
const FolderTrustCache::Entry* CachedParent(const std::string& path, const FolderTrustCache& cache,
                                            std::size_t* parent_end) {
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return nullptr;
  if (path.find("//") != std::string::npos || path.find("/./") != std::string::npos ||
      path.find("/../") != std::string::npos) {
    return nullptr;
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = std::string_view(path).substr(slash + 1);
  if (slash == 0 || name == "." || name == "..") return nullptr;
  const auto it = cache.folders.find(path.substr(0, slash));
  if (it == cache.folders.end()) return nullptr;
  *parent_end = slash;
  return &it->second;
}

}  // namespace

FolderTrust ExamineFolderForRoot(const std::string& folder, FolderTrustCache* cache) {
  // The parts still to walk, front first; a link's target goes in front.
  std::deque<std::string> parts;
  std::string here;  // the folder reached, no link in its path; "" is /
  struct stat here_st {};
  // The folder holding the path's last name read before: the walk goes on
  // from it, as it would have reached it through the cache (every folder
  // above it was found sound on the way to it then).
  std::size_t parent_end = 0;
  if (const FolderTrustCache::Entry* entry = cache != nullptr && cache->root_read
                                                 ? CachedParent(folder, *cache, &parent_end)
                                                 : nullptr;
      entry != nullptr) {
    here = folder.substr(0, parent_end);
    here_st.st_uid = static_cast<uid_t>(entry->uid);
    here_st.st_gid = static_cast<gid_t>(entry->gid);
    here_st.st_mode = static_cast<mode_t>(entry->mode);
    parts.push_back(folder.substr(parent_end + 1));
  } else {
    PushFrontParts(parts, folder);
  }

  if (!here.empty()) {
    // Reached from the cache.
  } else if (cache != nullptr && cache->root_read) {
    here_st.st_uid = static_cast<uid_t>(cache->root_entry.uid);
    here_st.st_gid = static_cast<gid_t>(cache->root_entry.gid);
    here_st.st_mode = static_cast<mode_t>(cache->root_entry.mode);
  } else {
    if (::lstat("/", &here_st) != 0) return NotExamined("/", errno);
    if (cache != nullptr) {
      cache->root_entry = {static_cast<std::uint32_t>(here_st.st_uid),
                           static_cast<std::uint32_t>(here_st.st_gid),
                           static_cast<std::uint32_t>(here_st.st_mode)};
      cache->root_read = true;
    }
  }
  int links = 0;
  struct stat st {};
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      const std::size_t slash = here.find_last_of('/');
      here.erase(slash == std::string::npos ? 0 : slash);
      if (::lstat(here.empty() ? "/" : here.c_str(), &here_st) != 0) {
        return NotExamined(here, errno);
      }
      continue;
    }
    const std::string next = here + "/" + part;
    // A folder read before, when more of the way follows it.
    if (cache != nullptr && !parts.empty()) {
      if (const auto it = cache->folders.find(next); it != cache->folders.end()) {
        st = {};
        st.st_uid = static_cast<uid_t>(it->second.uid);
        st.st_gid = static_cast<gid_t>(it->second.gid);
        st.st_mode = static_cast<mode_t>(it->second.mode);
        if (FolderTrust fault = AboveFault(here, here_st); !fault.trusted()) return fault;
        here = next;
        here_st = st;
        continue;
      }
    }
    if (::lstat(next.c_str(), &st) != 0) {
      // The rest is still to be made, in the folder reached.
      if (errno == ENOENT) break;
      return NotExamined(next, errno);
    }
    if (S_ISLNK(st.st_mode)) {
      // Whoever owns a link on the way chose where it leads.
      if (st.st_uid != 0) return Fault(FolderTrust::Fault::kOwnedByOther, next, st, true);
      if (++links > 40) return NotExamined(next, ELOOP);  // as the kernel's ELOOP
      std::vector<char> target(4096);
      const ssize_t size = ::readlink(next.c_str(), target.data(), target.size());
      if (size < 0) return NotExamined(next, errno);
      if (static_cast<std::size_t>(size) >= target.size()) return NotExamined(next, ENAMETOOLONG);
      const std::string text(target.data(), static_cast<std::size_t>(size));
      if (!text.empty() && text.front() == '/') {
        here.clear();
        if (::lstat("/", &here_st) != 0) return NotExamined("/", errno);
      }
      PushFrontParts(parts, text);
      continue;
    }
    // A file where a folder is to be: nothing can be made past it, and the
    // run meets that itself; the folder holding it is the one to examine.
    if (!S_ISDIR(st.st_mode)) break;
    if (FolderTrust fault = AboveFault(here, here_st); !fault.trusted()) return fault;
    if (cache != nullptr) {
      cache->folders[next] = {static_cast<std::uint32_t>(st.st_uid),
                              static_cast<std::uint32_t>(st.st_gid),
                              static_cast<std::uint32_t>(st.st_mode)};
    }
    here = next;
    here_st = st;
  }
  return OwnFault(here, here_st);
}

}  // namespace trelk
