#include "plan/own_listings_check.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/names.h"
#include "fsys/dos_text.h"

namespace trelk {

namespace {

struct Named {
  std::string dos_path;
  std::string what;  // what the board keeps there, for the report
};

// An own listing file as the check keeps it.
struct MadeFile {
  std::string dos_path;
  std::string host_path;
  bool exists = false;
  std::uint64_t device = 0, inode = 0;
};

MadeFile Made(const PlannedFile& file) {
  return MadeFile{file.dos_path, file.host_path, file.exists(), file.info.device, file.info.inode};
}

// Two existing files are one when they are one file on the host; a name
// that does not exist yet is the same as another that differs only in
// letter case, since the lookup of either would find the other once made.
bool SameFile(const MadeFile& a, const PlannedFile& b) {
  if (a.exists && b.exists()) return a.device == b.info.device && a.inode == b.info.inode;
  return UpperAscii(a.host_path) == UpperAscii(b.host_path);
}

// What the run would meet in one conference, in the order it meets it: a
// failure before its own listing is made (its directory list file on an
// unmapped drive), its own listing files, then the first failure among its
// directories and upload listings.
struct ConferenceCheck {
  const ConferencePlan* conference = nullptr;  // null: the list of new files
  // The failures: held apart (most conferences have none, and a board may
  // have ten thousand conferences).
  std::shared_ptr<const Failure> stop_before;
  bool own = false;
  bool named = true;
  std::shared_ptr<const Failure> own_failure;
  std::vector<MadeFile> made;
  // For each made file, the first kept one it is.
  std::vector<std::unique_ptr<Named>> replaces;
  std::shared_ptr<const Failure> stop_after;
};

class Checks {
 public:
  // By conference number (0: the list of new files), in the run's order;
  // only those with something to check (most of ten thousand conferences
  // have nothing).
  std::map<int, ConferenceCheck> conferences;

  // Indexes the own listing files of every check, for Keep: once they are
  // all there.
  void Index() {
    for (auto& [number, check] : conferences) {
      for (std::size_t i = 0; i < check.made.size(); ++i) {
        const MadeFile& file = check.made[i];
        if (file.exists) by_identity_.push_back({{file.device, file.inode}, {&check, i}});
        by_name_.push_back({NameKey(file.host_path), {&check, i}});
      }
    }
    std::sort(by_identity_.begin(), by_identity_.end(), Earlier<Identity>);
    std::sort(by_name_.begin(), by_name_.end(), Earlier<std::size_t>);
  }

  // Compares a kept file with every own listing file (but those of maker):
  // those of its identity, and those of its name in any letters.
  void Keep(const PlannedFile& kept, const std::string& what,
            const ConferenceCheck* maker = nullptr) {
    const auto compare = [&](const auto& index, const auto& key) {
      using Entry = typename std::decay_t<decltype(index)>::value_type;
      const auto [first, last] = std::equal_range(index.begin(), index.end(), Entry{key, {}},
                                                  Earlier<decltype(Entry::first)>);
      for (auto it = first; it != last; ++it) {
        const Made& made = it->second;
        std::unique_ptr<Named>& replaces = made.check->replaces[made.i];
        if (made.check != maker && !replaces && SameFile(made.check->made[made.i], kept)) {
          replaces = std::make_unique<Named>(Named{kept.dos_path, what});
        }
      }
    };
    if (kept.exists()) compare(by_identity_, Identity{kept.info.device, kept.info.inode});
    compare(by_name_, NameKey(kept.host_path));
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
    for (const auto& [number, check] : conferences) {
      if (check.stop_before) throw *check.stop_before;
      if (check.own) CheckOwn(check);
      if (check.stop_after) throw *check.stop_after;
    }
  }

 private:
  struct Made {
    ConferenceCheck* check = nullptr;
    std::size_t i = 0;  // which of its made files
  };
  using Identity = std::pair<std::uint64_t, std::uint64_t>;
  // A name in any letters, as a hash (SameFile tells the names apart).
  static std::size_t NameKey(const std::string& host_path) {
    return std::hash<std::string>{}(UpperAscii(host_path));
  }
  template <typename Key>
  static bool Earlier(const std::pair<Key, Made>& a, const std::pair<Key, Made>& b) {
    return a.first < b.first;
  }
  // Sorted by key: a few words a made file.
  std::vector<std::pair<Identity, Made>> by_identity_;
  std::vector<std::pair<std::size_t, Made>> by_name_;

  // What the made files are, for the report.
  static std::string What(const ConferenceCheck& check) {
    return check.conference == nullptr
               ? "the list of new files"
               : "the own listing of conference " + std::to_string(check.conference->number);
  }

  static void CheckOwn(const ConferenceCheck& check) {
    if (!check.named) {
      throw Failure(kBadFileName, "the name of conference " +
                                      std::to_string(check.conference->number) +
                                      " gives no listing base name");
    }
    if (check.own_failure) throw *check.own_failure;
    for (std::size_t i = 0; i < check.made.size(); ++i) {
      if (!check.replaces[i]) continue;
      const MadeFile& file = check.made[i];
      const Named& other = *check.replaces[i];
      throw Failure(kBadFileName,
                    What(check) + " would replace " + other.what + " " + other.dos_path,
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
    list.own = any_own = true;
    list.made.push_back(Made(Examined(plan.new_files)));
    list.replaces.resize(1);
    checks.conferences.emplace(0, std::move(list));
  }
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.number > plan.table_records || conference.number > plan.selected) break;
    if (!conference.passed()) continue;
    ConferenceCheck check;
    check.conference = &conference;
    const PlannedFile list = conference.dir_list_file();
    if (list.failure && list.failure->code() == kDeviceUnavailable)
      check.stop_before = list.failure;
    if (conference.dir_list_present && conference.selected == 'Y' && conference.number > 1 &&
        config.MakeAllFiles()) {
      check.own = any_own = true;
      check.named = !conference.listing_base.empty();
      // The body, the index and the joined listing.
      const std::vector<PlannedFile> own = conference.own();
      for (std::size_t i = 0; i < 3 && i < own.size(); ++i) {
        if (own[i].failure) {
          check.own_failure = own[i].failure;
          break;
        }
        check.made.push_back(Made(own[i]));
      }
      check.replaces.resize(check.made.size());
    }
    if (check.own || check.stop_before)
      checks.conferences.emplace(conference.number, std::move(check));
  }
  if (!any_own) return;
  checks.Index();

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
    checks.Keep(plan.new_files, "the list of new files", &checks.conferences.at(0));
  }

  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.number > plan.table_records) break;
    const bool passed = conference.number <= plan.selected && conference.passed();
    const auto it = checks.conferences.find(conference.number);
    const bool stops_before = it != checks.conferences.end() && it->second.stop_before;
    const std::string of = " of conference " + std::to_string(conference.number);
    // The run reads a conference's paths once its directory list file is there.
    const bool used = passed && conference.dir_list_present && !stops_before;
    std::shared_ptr<const Failure> stop_after;
    const auto note = [&](std::optional<Failure> failure) {
      if (failure && !stop_after) stop_after = std::make_shared<const Failure>(std::move(*failure));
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
    if (passed && stop_after) {
      ConferenceCheck& check = checks.conferences[conference.number];
      check.conference = &conference;
      check.stop_after = std::move(stop_after);
    }
  }
  checks.Check();
}

}  // namespace trelk
