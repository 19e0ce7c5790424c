// One directory from start to end, the same sequence for every kind: where
// its HeaderFile goes, whether this run handled it already, its listing's
// probe and count, its HeaderFile and its listing copy; the outputs get its
// index entry and its lines as the pass goes, and its outcome at the end.
#pragma once

#include <string>
#include <string_view>

#include "directory/directory_outcome.h"
#include "directory/output_sink.h"
#include "directory/pass_context.h"
#include "plan/board_plan.h"

namespace trelk {

// What the conference knows of a directory before its pass.
struct DirectoryEntry {
  DirectoryKind kind = DirectoryKind::kListed;
  int number = 0;
  int summary_number = 0;
  bool summarised = false;  // whether it has a line in the DirectoryListFile and the Bulletin
  int conference_number = 0;
  std::string_view conference_name_field;
  std::string_view listing_path;  // as the record stores it
  std::string_view description;
  std::string listing_description;
  // Its files as the plan looked them up; null: each is looked up as the
  // pass comes to it.
  const DirectoryPlan* plan = nullptr;
};

// Runs the directory; sinks get IndexDirectory and BeginCopy (with the
// copy's lines) as the pass reaches them. A BackupFile that KeepBackups does
// not keep is deleted before the outcome is returned.
DirectoryOutcome RunDirectory(PassContext& ctx, const DirectoryEntry& entry, OutputSink& sinks);

}  // namespace trelk
