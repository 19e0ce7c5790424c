/*
 * Walks a board plan in a fixed order and hands each host path in it to a visitor. One PathWalk
 * holds the stop state for the whole walk, so once the visitor has returned false it is not called
 * again, whichever loop is running. PlannedPaths runs the same walk to its end and keeps the first
 * sighting of each path.
 */
#include "plan/planned_paths.h"

#include <unordered_set>

namespace trelk {

namespace {

// Hands each resolved path on, until the visitor says stop.
class PathWalk {
 public:
  // Only a reference to the visitor is kept, so it must outlive the walk.
  explicit PathWalk(const std::function<bool(const std::string&)>& visit) : visit_(visit) {}

  bool Add(const std::string& path) {
    // An empty path is passed over without ending the walk.
    if (!going_ || path.empty()) return going_;
    going_ = visit_(path);
    return going_;
  }
  // An unresolved file gives true even after a stop, so the loops below ask going() and not this
  // result.
  bool Add(const PlannedFile& file) { return !file.resolved() || Add(file.host_path); }
  bool going() const { return going_; }

 private:
  const std::function<bool(const std::string&)>& visit_;
  bool going_ = true;
};

}  // namespace

void VisitPlannedPaths(const BoardPlan& plan, const std::string& main_directory,
                       const std::function<bool(const std::string&)>& visit) {
  PathWalk walk(visit);
  walk.Add(main_directory);
  for (const ConferencePlan& conference : plan.conferences) {
    // Leaving the loop here counts on the conferences standing in ascending order of number.
    if (!walk.going() || conference.number > plan.selected) break;
    if (!conference.passed()) continue;
    walk.Add(conference.dir_list_file());
    walk.Add(conference.dir_list_out());
    for (const PlannedFile& part : conference.own()) walk.Add(part);
    walk.Add(conference.upload_listing());
    walk.Add(conference.private_listing());
    conference.ForEachDirectory([&](const DirectoryPlan& directory) {
      // The callback returns nothing that could end the loop, so after a stop each remaining
      // directory leaves here, before its files are worked out.
      if (!walk.going()) return;
      const DirectoryFiles files = directory.files();
      walk.Add(files.listing);
      walk.Add(files.header_folder);
      walk.Add(files.header);
      walk.Add(files.backup);
      walk.Add(files.include);
    });
  }
  for (const PlannedFile* file :
       {&plan.config_file, &plan.table, &plan.selection, &plan.bulletin, &plan.master_body,
        &plan.master_index, &plan.master_listing, &plan.master_head, &plan.master_tail,
        &plan.new_files, &plan.new_files_head, &plan.new_files_tail, &plan.title_include,
        &plan.dir_head_include, &plan.summary}) {
    walk.Add(*file);
  }
}

std::vector<std::string> PlannedPaths(const BoardPlan& plan, const std::string& main_directory) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> paths;
  VisitPlannedPaths(plan, main_directory, [&](const std::string& path) {
    // insert tells whether the path is new: A, B, A gives A, B, in the order of the walk.
    if (seen.insert(path).second) paths.push_back(path);
    return true;
  });
  return paths;
}

}  // namespace trelk
