#include "plan/planned_paths.h"

#include <unordered_set>

namespace trelk {

namespace {

class PathList {
 public:
  void Add(const std::string& path) {
    if (path.empty() || !seen_.insert(path).second) return;
    paths_.push_back(path);
  }
  void Add(const PlannedFile& file) {
    if (file.resolved()) Add(file.host_path);
  }
  std::vector<std::string> Take() { return std::move(paths_); }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<std::string> paths_;
};

}  // namespace

std::vector<std::string> PlannedPaths(const BoardPlan& plan, const std::string& main_directory) {
  PathList list;
  list.Add(main_directory);
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.number > plan.selected) break;
    if (!conference.passed()) continue;
    list.Add(conference.dir_list_file);
    list.Add(conference.dir_list_out);
    for (const PlannedFile& part : conference.own) list.Add(part);
    list.Add(conference.upload_listing);
    list.Add(conference.private_listing);
    for (const DirectoryPlan& directory : conference.directories) {
      list.Add(directory.listing);
      list.Add(directory.header_folder);
      list.Add(directory.header);
      list.Add(directory.backup);
      list.Add(directory.include);
    }
  }
  for (const PlannedFile* file :
       {&plan.config_file, &plan.table, &plan.selection, &plan.bulletin, &plan.master_body,
        &plan.master_index, &plan.master_listing, &plan.master_head, &plan.master_tail,
        &plan.new_files, &plan.new_files_head, &plan.new_files_tail, &plan.title_include,
        &plan.dir_head_include, &plan.summary}) {
    list.Add(*file);
  }
  return list.Take();
}

}  // namespace trelk
