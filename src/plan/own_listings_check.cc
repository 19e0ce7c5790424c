#include "plan/own_listings_check.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/names.h"
#include "fsys/dos_text.h"

namespace trelk {

namespace {

struct Named {
  std::string dos_path;
  std::string what;  // what the board keeps there, for the report
};

// Two existing files are one when they are one file on the host; a name
// that does not exist yet is the same as another that differs only in
// letter case, since the lookup of either would find the other once made.
bool SameFile(const PlannedFile& a, const PlannedFile& b) {
  if (a.exists() && b.exists()) return a.SameIdentity(b.info);
  return UpperAscii(a.host_path) == UpperAscii(b.host_path);
}

// What the run would meet in one conference, in the order it meets it: a
// failure before its own listing is made (its directory list file on an
// unmapped drive), its own listing files, then the first failure among its
// directories and upload listings.
struct ConferenceCheck {
  const ConferencePlan* conference = nullptr;  // null: the list of new files
  std::string what;
  std::optional<Failure> stop_before;
  bool own = false;
  bool named = true;
  std::optional<Failure> own_failure;
  std::vector<PlannedFile> made;
  std::vector<std::optional<Named>> replaces;  // for each made file, the first kept one it is
  std::optional<Failure> stop_after;
};

class Checks {
 public:
  // A deque: grown a conference at a time without copying them all, and
  // without a vector's doubling (8 MB at 10,000 conferences).
  std::deque<ConferenceCheck> conferences;

  // Compares a kept file with every own listing file (but those of maker).
  void Keep(const PlannedFile& kept, const std::string& what,
            const ConferenceCheck* maker = nullptr) {
    for (ConferenceCheck& check : conferences) {
      if (&check == maker) continue;
      for (std::size_t i = 0; i < check.made.size(); ++i) {
        if (!check.replaces[i] && SameFile(check.made[i], kept)) {
          check.replaces[i] = Named{kept.dos_path, what};
        }
      }
    }
  }

  // A board file a record names; the failure the run meets on it when the
  // run reads it (used): an unmapped drive. Blank paths and paths that do
  // not resolve name nothing.
  std::optional<Failure> KeepNamed(const PlannedFile& file, const std::string& what, bool used) {
    if (file.blank()) return std::nullopt;
    if (!file.failure) {
      Keep(file, what);
      return std::nullopt;
    }
    if (used && file.failure->code() == kDeviceUnavailable) return *file.failure;
    return std::nullopt;
  }

  void Check() const {
    for (const ConferenceCheck& check : conferences) {
      if (check.stop_before) throw *check.stop_before;
      if (check.own) CheckOwn(check);
      if (check.stop_after) throw *check.stop_after;
    }
  }

 private:
  static void CheckOwn(const ConferenceCheck& check) {
    if (!check.named) {
      throw Failure(kBadFileName, "the name of conference " +
                                      std::to_string(check.conference->number) +
                                      " gives no listing base name");
    }
    if (check.own_failure) throw *check.own_failure;
    for (std::size_t i = 0; i < check.made.size(); ++i) {
      if (!check.replaces[i]) continue;
      const PlannedFile& file = check.made[i];
      const Named& other = *check.replaces[i];
      throw Failure(kBadFileName,
                    check.what + " would replace " + other.what + " " + other.dos_path,
                    file.dos_path, file.host_path);
    }
  }
};

// The file itself, or the failure its examination met.
const PlannedFile& Examined(const PlannedFile& file) {
  if (file.failure) throw *file.failure;
  return file;
}

}  // namespace

void CheckOwnListings(const BoardPlan& plan) {
  const Configuration& config = plan.config;
  const bool new_files_list = plan.inputs.new_files_list;
  if (!config.MakeAllFiles() && !new_files_list) return;
  if (!plan.tables_present) return;

  Checks checks;
  bool any_own = false;
  if (new_files_list) {
    ConferenceCheck list;
    list.what = "the list of new files";
    list.own = any_own = true;
    list.made.push_back(Examined(plan.new_files));
    list.replaces.resize(1);
    checks.conferences.push_back(std::move(list));
  }
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.number > plan.table_records || conference.number > plan.selected) break;
    if (!conference.passed()) continue;
    ConferenceCheck check;
    check.conference = &conference;
    const PlannedFile list = conference.dir_list_file();
    if (list.failure && list.failure->code() == kDeviceUnavailable)
      check.stop_before = *list.failure;
    if (conference.dir_list_present && conference.selected == 'Y' && conference.number > 1 &&
        config.MakeAllFiles()) {
      check.own = any_own = true;
      check.named = !conference.listing_base.empty();
      check.what = "the own listing of conference " + std::to_string(conference.number);
      // The body, the index and the joined listing.
      const std::vector<PlannedFile> own = conference.own();
      for (std::size_t i = 0; i < 3 && i < own.size(); ++i) {
        if (own[i].failure) {
          check.own_failure = *own[i].failure;
          break;
        }
        check.made.push_back(own[i]);
      }
      check.replaces.resize(check.made.size());
    }
    checks.conferences.push_back(std::move(check));
  }
  if (!any_own) return;

  // The files the board keeps: the fixed ones, then those every record of
  // the table names, passed over by the run or not.
  checks.Keep(Examined(plan.master_body), std::string("the MasterListing's ") + names::kMasterBody);
  checks.Keep(Examined(plan.master_index),
              std::string("the MasterListing's ") + names::kMasterIndex);
  checks.Keep(Examined(plan.master_listing),
              std::string("the MasterListing's ") + names::kMasterListing);
  checks.Keep(Examined(plan.config_file), "the configuration file");
  checks.Keep(Examined(plan.table), "the conference table");
  checks.Keep(Examined(plan.selection), "the selection file");
  if (new_files_list) {
    checks.Keep(plan.new_files, "the list of new files", &checks.conferences.front());
  }

  std::size_t next = new_files_list ? 1 : 0;  // the next passed conference's check
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.number > plan.table_records) break;
    ConferenceCheck* passed = nullptr;
    if (next < checks.conferences.size() && checks.conferences[next].conference == &conference) {
      passed = &checks.conferences[next++];
    }
    const std::string of = " of conference " + std::to_string(conference.number);
    // The run reads a conference's paths once its directory list file is there.
    const bool used = passed != nullptr && conference.dir_list_present && !passed->stop_before;
    std::optional<Failure> stop_after;
    const auto note = [&](std::optional<Failure> failure) {
      if (failure && !stop_after) stop_after = std::move(failure);
    };
    if (conference.dir_list_present) {
      checks.KeepNamed(conference.dir_list_file(), "the directory list file" + of, false);
      for (const DirectoryPlan& directory : conference.directories) {
        if (directory.kind != DirectoryKind::kListed) continue;
        note(checks.KeepNamed(directory.listing(),
                              "the listing of directory " + std::to_string(directory.number) + of,
                              used));
      }
    }
    note(checks.KeepNamed(conference.upload_listing(), "the upload listing" + of,
                          used && config.RecentUploads()));
    note(checks.KeepNamed(conference.private_listing(), "the private upload listing" + of,
                          used && config.PrivateUploads()));
    if (passed != nullptr) passed->stop_after = std::move(stop_after);
  }
  checks.Check();
}

}  // namespace trelk
