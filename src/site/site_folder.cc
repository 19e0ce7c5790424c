/*
 * Builds a new site in a folder beside the old one and swaps it in only when it is complete. The
 * constructor checks that the target may be replaced, clears leftovers and makes the marked
 * building folder; the caller fills that folder and then calls Commit. Until Commit sets
 * committed_, the destructor removes the unfinished folder, so a failed build leaves the old site
 * in place.
 */
#include "site/site_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "fsys/failure.h"
#include "fsys/host_file.h"
#include "fsys/temporary_name.h"

namespace trelk {

namespace {

[[noreturn]] void Fail(int err, std::string_view what, const std::string& host_path) {
  throw Failure(FailureCodeForErrno(err), std::string(what), {}, host_path, err);
}

// RemoveTree, the folder's entries shared among threads, each removed from
// the folder's descriptor (opened without following a link at its name).
void RemoveFolder(Disk& disk, const std::string& folder, int threads) {
  if (threads <= 1) {
    RemoveTree(disk, folder);
    return;
  }
  int dir_fd = -1;
  if (disk.OpenDirectory(folder, false, &dir_fd) != 0) {
    RemoveTree(disk, folder);  // a link or a file there goes by its name
    return;
  }
  std::vector<std::string> names;
  if (int err = disk.ListDirectoryAt(dir_fd, &names); err != 0) {
    disk.Close(dir_fd);
    Fail(err, "list", folder);
  }
  // At least eight entries for each worker: 20 names and 4 threads give 2 workers, while 15 names
  // or fewer are removed on the calling thread.
  const auto count =
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), names.size() / 8));
  std::atomic<std::size_t> next = 0;
  std::mutex mutex;
  std::exception_ptr failure;
  const auto work = [&] {
    // Each index is claimed once through the atomic counter. A failure doesn't stop the loop: the
    // first is kept and the other entries are still tried.
    for (std::size_t i; (i = next++) < names.size();) {
      try {
        RemoveTreeIn(disk, dir_fd, names[i], folder + "/" + names[i]);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  if (count <= 1) {
    work();
  } else {
    // The jthreads join at the end of this block, so dir_fd is closed and failure is read only
    // after the last worker is done.
    std::vector<std::jthread> workers;
    for (int t = 0; t < count; ++t) workers.emplace_back(work);
  }
  disk.Close(dir_fd);
  if (failure) std::rethrow_exception(failure);
  RemoveTree(disk, folder);  // what is left: the folder itself
}

}  // namespace

SiteFolder::SiteFolder(Disk& disk, std::string site_dir)
    : disk_(disk), site_dir_(std::move(site_dir)) {
  while (site_dir_.size() > 1 && site_dir_.back() == '/') site_dir_.pop_back();
  // "/srv/site" passes; "/" and a name without a slash are refused, having no folder name or no
  // parent to build beside.
  const std::size_t slash = site_dir_.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == site_dir_.size()) {
    throw Failure(kBadFileName, "build a site in", {}, site_dir_);
  }
  building_ = NameBeside(site_dir_, kSiteBuilding);
  old_ = NameBeside(site_dir_, kSiteReplaced);

  FileInfo info;
  if (int err = disk_.Stat(site_dir_, &info); err != 0) Fail(err, "look up", site_dir_);
  if (info.exists) {
    if (!info.is_directory) {
      throw Failure(kPathFileAccessError, "build a site in (not a folder)", {}, site_dir_);
    }
    std::vector<std::string> names;
    if (int err = disk_.ListDirectory(site_dir_, &names); err != 0) Fail(err, "list", site_dir_);
    bool marked = false;
    for (const std::string& entry : names) marked = marked || entry == kMarkerName;
    // An empty folder is accepted, but one with entries must hold the marker, or its files would
    // be lost in the swap.
    if (!names.empty() && !marked) {
      throw Failure(kPathFileAccessError,
                    "replace (a folder of other files, not a site: give a new or empty folder)", {},
                    site_dir_);
    }
  }
  RemoveTree(disk_, building_);
  RemoveTree(disk_, old_);
  if (int err = disk_.MakeDirectory(building_); err != 0) Fail(err, "make the folder", building_);
  // The marker moves with the folder, so the next build will recognise this site as replaceable.
  HostFileWriter marker(disk_, building_ + "/" + std::string(kMarkerName));
  marker.Write("A site of the board's listings, built by trelk-view --site.\n");
  marker.Close();
}

SiteFolder::~SiteFolder() {
  if (committed_) return;
  try {
    RemoveTree(disk_, building_);
  } catch (...) {
  }
}

void SiteFolder::Commit(int threads) {
  FileInfo info;
  if (int err = disk_.Stat(site_dir_, &info); err != 0) Fail(err, "look up", site_dir_);
  if (!info.exists) {
    if (int err = disk_.Rename(building_, site_dir_); err != 0) Fail(err, "rename", building_);
    committed_ = true;
    return;
  }
  int err = disk_.Exchange(building_, site_dir_);
  if (err == 0) {
    committed_ = true;
    // After the exchange building_ names the old site. committed_ is already set, so the
    // destructor won't try the removal again if this throws.
    RemoveFolder(disk_, building_, threads);  // now the old site
    return;
  }
  if (err != ENOTSUP && err != EINVAL && err != ENOSYS) Fail(err, "exchange", site_dir_);
  // No exchange on this file system: for a moment between the two renames
  // there is no site at all.
  if ((err = disk_.Rename(site_dir_, old_)) != 0) Fail(err, "rename", site_dir_);
  if ((err = disk_.Rename(building_, site_dir_)) != 0) {
    // Tries to put the old site back; the failure reported is still that of the second rename.
    disk_.Rename(old_, site_dir_);
    Fail(err, "rename", building_);
  }
  committed_ = true;
  RemoveFolder(disk_, old_, threads);
}

}  // namespace trelk
