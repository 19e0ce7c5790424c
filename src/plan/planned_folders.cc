/*
 * Gathers the distinct host folders of a plan's files, in the order first met. PlannedFolders
 * walks the passed conferences, then the board's own files, and feeds each to a FolderList that
 * drops repeats. Folders are compared as path text, with no lookup on the disk.
 */
#include "plan/planned_folders.h"

#include <unordered_set>

namespace trelk {

namespace {

class FolderList {
 public:
  void Add(const std::string& folder) {
    // The set decides whether a folder is new; the vector keeps the order, which the set would
    // lose.
    if (folder.empty() || !seen_.insert(folder).second) return;
    folders_.push_back(folder);
  }
  // The folder that holds a file.
  void AddHolder(const PlannedFile& file) {
    if (!file.resolved() || file.host_path.empty()) return;
    const std::string& path = file.host_path;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return;
    // A file directly under the root, such as "/A", has its slash at 0, where the substring would
    // be empty and Add would drop it.
    Add(slash == 0 ? "/" : path.substr(0, slash));
  }
  // A folder the plan names itself, and so the folder holding it.
  void AddFolder(const PlannedFile& file) {
    if (!file.resolved() || file.host_path.empty()) return;
    AddHolder(file);
    Add(file.host_path);
  }
  std::vector<std::string> Take() { return std::move(folders_); }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<std::string> folders_;
};

}  // namespace

std::vector<std::string> PlannedFolders(const BoardPlan& plan, const std::string& main_directory) {
  FolderList list;
  list.Add(main_directory);
  for (const ConferencePlan& conference : plan.conferences) {
    // Ends the walk rather than skipping, so it relies on the conferences standing in ascending
    // number.
    if (conference.number > plan.selected) break;
    if (!conference.passed()) continue;
    list.AddHolder(conference.dir_list_file);
    list.AddHolder(conference.dir_list_out);
    for (const PlannedFile& part : conference.own) list.AddHolder(part);
    list.AddHolder(conference.upload_listing);
    list.AddHolder(conference.private_listing);
    for (const DirectoryPlan& directory : conference.directories) {
      list.AddHolder(directory.listing);
      list.AddFolder(directory.header_folder);
      list.AddHolder(directory.header);
      list.AddHolder(directory.backup);
      list.AddHolder(directory.include);
    }
  }
  for (const PlannedFile* file :
       {&plan.config_file, &plan.table, &plan.selection, &plan.bulletin, &plan.master_body,
        &plan.master_index, &plan.master_listing, &plan.master_head, &plan.master_tail,
        &plan.new_files, &plan.new_files_head, &plan.new_files_tail, &plan.title_include,
        &plan.dir_head_include, &plan.summary}) {
    list.AddHolder(*file);
  }
  return list.Take();
}

}  // namespace trelk
