// The folder a site is built in: a new folder beside the site's own, put in
// the site's place by one rename once it is complete, so that a web server
// serves either the old site or the new one, never half of one, and a build
// that fails leaves the old site as it was.
#pragma once

#include <string>
#include <string_view>

#include "fsys/disk.h"

namespace trelk {

class SiteFolder {
 public:
  // site_dir: the site's host path (absolute). It may be missing, empty or
  // a site built before (it holds the marker file); any other folder or a
  // file there fails with code 75, so that no folder of other files is ever
  // replaced. A folder left beside it by a build that was killed is removed.
  SiteFolder(Disk& disk, std::string site_dir);
  // Without Commit(), the folder built in is removed (quietly).
  ~SiteFolder();
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;

  // The folder to write the site's files into.
  const std::string& path() const { return building_; }

  // Puts the folder built in the site's place: the two are exchanged by one
  // rename where the file system can, else the old site is renamed aside
  // first. Then the old site is removed, its files on up to `threads`
  // threads at once (freeing a big file's pages is most of the time a
  // rebuilt site takes to put in place).
  void Commit(int threads = 1);

  // The file that marks a folder as a site built here.
  static constexpr std::string_view kMarkerName = ".trelk-site";

 private:
  Disk& disk_;
  std::string site_dir_;
  std::string building_;
  std::string old_;  // where the old site goes when it cannot be exchanged
  bool committed_ = false;
};

}  // namespace trelk
