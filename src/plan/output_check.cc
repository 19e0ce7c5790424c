/*
 * Finds an output of the run that is already the same file on disk as one the run reads, so that
 * writing the one would replace the other. Files are compared by device and inode, not by path, so
 * two spellings of a path or two hard links still match. The outputs that exist are gathered over
 * the whole plan first, then the inputs are looked up among them. The order matters, since an
 * input is compared only with outputs already gathered. The first match is kept and returned.
 */
#include "plan/output_check.h"

#include <cstdint>
#include <map>
#include <utility>

#include "base/names.h"

namespace trelk {

namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;

struct Named {
  std::string dos_path;
  std::string what;  // what the file is to the run, for the report
  std::string host_path;
  bool summary = false;
};

// The identity of an existing file; nothing for a path that is blank, does
// not resolve or names no file.
std::optional<Identity> IdentityOf(const PlannedFile& file) {
  if (!file.is_file()) return std::nullopt;
  // An inode number is unique only within its device, so the two are compared together.
  return Identity{file.info.device, file.info.inode};
}

class Collisions {
 public:
  void Output(const PlannedFile& file, const std::string& what, bool summary = false) {
    if (const std::optional<Identity> id = IdentityOf(file)) {
      // The first output with an identity keeps its entry. If the summary and the Bulletin are one
      // file, the report names the summary, which is registered first.
      outputs_.emplace(*id, Named{file.dos_path, what, file.host_path, summary});
    }
  }
  void Input(const PlannedFile& file, const std::string& what) {
    // Once a collision is found later inputs leave it as it is, and with no existing outputs there
    // is nothing to match.
    if (found || outputs_.empty()) return;
    const std::optional<Identity> id = IdentityOf(file);
    if (!id) return;
    const auto it = outputs_.find(*id);
    if (it == outputs_.end()) return;
    const Named& output = it->second;
    found = OutputCollision{Failure(kBadFileName,
                                    output.what + " " + output.dos_path + " would replace " + what +
                                        " " + file.dos_path,
                                    output.dos_path, output.host_path),
                            output.summary};
  }

  std::optional<OutputCollision> found;

 private:
  std::map<Identity, Named> outputs_;
};

// Each file of a conference the run touches, to output (the files it
// writes) or to input (those it reads).
template <typename Visit>
void WalkConference(const BoardPlan& plan, const ConferencePlan& conference, bool outputs,
                    Visit visit) {
  const Configuration& config = plan.config;
  const std::string of = " of conference " + std::to_string(conference.number);
  const bool passed = conference.passed();
  // listing: what the listing is; of_it: what its other files are "of".
  const auto directory = [&](const DirectoryPlan& dir, const std::string& listing,
                             const std::string& of_it) {
    const PlannedFile listing_file = dir.listing();
    // The other files derive from the listing's field, so a blank one leaves nothing to visit.
    if (listing_file.blank()) return;
    // Visited even when the conference is not passed, so an output that falls on such a listing is
    // reported too.
    if (!outputs) visit(listing_file, listing);
    if (!passed) return;
    if (outputs) {
      visit(dir.header(), "the header file of " + of_it);
      const PlannedFile backup = dir.backup();
      // A backup that is the listing's own file is left out, else the listing, visited later as an
      // input, would collide with its own backup.
      if (!listing_file.SameIdentity(backup.info)) visit(backup, "the backup of " + listing);
    } else {
      visit(dir.include(), "the include file of " + of_it);
    }
  };
  for (const auto& [kind, what] :
       {std::pair{DirectoryKind::kRecentUploads, "upload listing"},
        std::pair{DirectoryKind::kPrivateUploads, "private upload listing"}}) {
    const PlannedFile listing = kind == DirectoryKind::kRecentUploads
                                    ? conference.upload_listing()
                                    : conference.private_listing();
    const std::string the = "the " + std::string(what) + of;
    // An uploads directory held by the plan brings its header, backup and include files; otherwise
    // its listing alone counts, as an input.
    if (const std::optional<DirectoryPlan> dir = conference.uploads(kind)) {
      directory(*dir, the, the);
    } else if (!outputs && !listing.blank()) {
      visit(listing, the);
    }
  }
  if (!conference.dir_list_present) return;
  if (!outputs) visit(conference.dir_list_file(), "the directory list file" + of);
  if (outputs && passed && config.MakeDirList()) {
    visit(conference.dir_list_out(), "the directory list" + of);
  }
  if (conference.own_listing()) {
    const std::string own = "the own listing" + of;
    const std::vector<PlannedFile> files = conference.own();
    if (outputs) {
      // The order is that of own(): 0 to 2 are the body, index and joined listing, 3 and 4 the
      // head and end files read below.
      for (std::size_t i = 0; i < 3; ++i) visit(files[i], own);
    } else {
      visit(files[3], "the head file of " + own);
      visit(files[4], "the end file of " + own);
    }
  }
  for (const DirectoryPlan& dir : conference.directories) {
    if (dir.kind == DirectoryKind::kListed) {
      const std::string which = "directory " + std::to_string(dir.number) + of;
      directory(dir, "the listing of " + which, which);
    }
  }
}

}  // namespace

std::optional<OutputCollision> FindOutputOverInput(const BoardPlan& plan) {
  const Configuration& config = plan.config;
  Collisions check;
  // The outputs that exist already, by identity: a file not there yet cannot
  // be one the run reads.
  check.Output(plan.summary, "the run's summary", true);
  if (config.MakeBulletin()) check.Output(plan.bulletin, "the Bulletin");
  if (config.MakeAllFiles()) {
    check.Output(plan.master_body, std::string("the MasterListing's ") + names::kMasterBody);
    check.Output(plan.master_index, std::string("the MasterListing's ") + names::kMasterIndex);
    check.Output(plan.master_listing, std::string("the MasterListing's ") + names::kMasterListing);
  }
  if (plan.inputs.new_files_list) check.Output(plan.new_files, "the list of new files");

  if (plan.tables_present) {
    // Two full passes, because an output of conference 5 may be a listing of conference 2, which a
    // single pass would compare too early.
    for (const bool outputs : {true, false}) {
      for (const ConferencePlan& conference : plan.conferences) {
        // Records past the table's end are not walked: with 10 records, conference 11 ends the
        // pass.
        if (conference.number > plan.table_records || check.found) break;
        WalkConference(plan, conference, outputs,
                       [&](const PlannedFile& file, const std::string& what) {
                         if (outputs) {
                           check.Output(file, what);
                         } else {
                           check.Input(file, what);
                         }
                       });
      }
    }
  }

  // Checked even when the tables are absent and no conference was walked.
  check.Input(plan.config_file, "the configuration file");
  check.Input(plan.table, "the conference table");
  check.Input(plan.selection, "the selection file");
  if (config.MakeAllFiles()) {
    check.Input(plan.master_head, "the MasterListing's head file");
    check.Input(plan.master_tail, "the MasterListing's end file");
  }
  if (plan.inputs.new_files_list) {
    check.Input(plan.new_files_head, "the head file of the list of new files");
    check.Input(plan.new_files_tail, "the end file of the list of new files");
  }
  if (config.TitleInclude()) check.Input(plan.title_include, "the include file TITLE");
  if (config.MakeDirList()) check.Input(plan.dir_head_include, "the include file DIRHEAD");
  return check.found;
}

}  // namespace trelk
