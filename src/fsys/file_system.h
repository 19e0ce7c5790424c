// DOS paths on the host. The board's records and the files the system writes
// name DOS paths (C:\BBS\DIR1, FILES\DIR1, DIR1); the FileSystem turns each
// into a host path before any operation, and is the one place that does.
//
// Rules:
//  - "\" separates directories; "/" is taken as a separator too.
//  - A drive letter "X:" (either case) maps to the host directory given for it
//    in the DriveMap. A drive without a mapping fails with code 68.
//  - A path without a drive is relative to the start directory (the current
//    directory when the run began).
//  - A path that starts with "\" but has no drive names the root of the
//    current drive: the mapped drive whose host directory holds the start
//    directory (the deepest such mapping). When no mapping holds it, code 68.
//  - "X:NAME" (a drive without a backslash) is NAME in the current directory of
//    drive X: the start directory when X is the current drive, else X's root.
//  - Blanks at the end of the whole path are not part of it.
//  - Each component that has no entry of its exact name is looked up ignoring
//    ASCII case; when none matches, the component is kept as written (so a
//    created file keeps the name the system gave it). "." and ".." keep their
//    usual meaning.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fsys/directory_index.h"
#include "fsys/disk.h"
#include "fsys/pending_replacements.h"

namespace trelk {

// Host directories for the drive letters A to Z; an empty entry is unmapped.
struct DriveMap {
  std::array<std::string, 26> host_directory;

  // Sets the mapping of letter (either case) to host_dir; false for a
  // character that is not a letter.
  bool Set(char letter, std::string host_dir);
  const std::string* Find(char letter) const;  // nullptr when unmapped
};

// What resolving one DOS path found, for the operator's --check.
struct PathDiagnosis {
  std::string host_path;
  bool exists = false;
  // Components that matched several host entries differing only in case, one
  // note each: the host path chosen, then the other entries
  // ("/srv/bbs/files (also: FILES Files)"). The exact spelling wins, else the
  // first entry in byte order.
  std::vector<std::string> ambiguous;
  // No file of that name is there in any spelling (as FindHostPath tells it).
  bool missing = false;
};

class FileSystem {
 public:
  // start_directory is an absolute host path (the current directory at start).
  FileSystem(Disk& disk, DriveMap drives, std::string start_directory);

  Disk& disk() const { return disk_; }
  const std::string& start_directory() const { return start_directory_; }
  const DriveMap& drives() const { return drives_; }

  // The host path of a DOS path. Throws Failure 68 for an unmapped drive (or
  // an unknown current drive for a rooted path) and 64 for an empty name or
  // one that holds a NUL byte before its last other character (trailing
  // blanks and NULs, the filling of a record field, are dropped).
  std::string HostPath(std::string_view dos_path) const;
  // The same; *missing tells whether no file of that name is there in any
  // spelling (as FindHostPath tells it).
  std::string HostPath(std::string_view dos_path, bool* missing) const;
  // The same, and *info what stands there (as Examine tells it, throwing as
  // it does) unless the name is missing: where the lookup looked at the
  // path's last entry itself, that look serves, so that a file looked up and
  // examined at once is looked at once.
  std::string HostPath(std::string_view dos_path, bool* missing, FileInfo* info) const;
  // HostPath, and *seen what the lookup's own look at the path's last entry
  // found (following a link), where it looked; exists false where it did not.
  std::string HostPathSeen(std::string_view dos_path, FileInfo* seen) const;
  // The same; *missing as HostPath tells it.
  std::string HostPathSeen(std::string_view dos_path, FileInfo* seen, bool* missing) const;

  // Like HostPath, for the helpers that answer through results: a name that
  // cannot be resolved gives nothing. An unmapped drive still throws (68), and
  // so does a waiting replacement of the file that fails to finish.
  std::optional<std::string> FindHostPath(std::string_view dos_path) const;
  // The same; *missing tells whether the lookup found that no file of that
  // name is there in any spelling (its directory, kept current, holds no such
  // name, or a directory of the path is missing), so that an open or a
  // delete of it can only fail as a missing file.
  std::optional<std::string> FindHostPath(std::string_view dos_path, bool* missing) const;

  // For a host path looked up earlier: finishes the waiting replacements
  // first when one of them is of that path, as a lookup of it would. True
  // where it did (what stood there before may have been replaced).
  bool Settle(const std::string& host_path) const {
    if (!pending_.Holds(host_path)) return false;
    FinishWaitingReplacements();
    return true;
  }

  // Like HostPath, also reporting case ambiguities; throws the same failures.
  PathDiagnosis Diagnose(std::string_view dos_path) const;

  // A round of lookups, for a caller that looks up many names of the same
  // folders at once (a directory's files): while one is open (rounds nest),
  // that a followed folder's path still leads to the folder whose names the
  // index holds is checked at the round's first lookup through it, not at
  // every lookup. Changes to the folders' names are followed as always.
  // A snapshot round, for lookups between which nothing is written (the
  // board's plan), also takes the folders' names as they are at its first
  // lookup for all its lookups: a change made meanwhile is seen after it.
  void BeginLookupRound(bool snapshot = false) const { index_.BeginRound(snapshot); }
  void EndLookupRound(bool snapshot = false) const { index_.EndRound(snapshot); }

  // How many DOS paths were turned into host paths so far (HostPath,
  // FindHostPath, Diagnose): what a run spends on names, for its figures.
  std::uint64_t lookups() const { return lookups_; }

  // Replacing a file through a temporary (TextWriter::Commit) ends with the
  // temporary synced to the disk and renamed over its target. In a run that
  // defers these last steps, they are done in batches (PendingReplacements):
  // a target keeps its old text until then, and any later lookup of a
  // waiting target finishes all the waiting ones first.
  void DeferReplacements(bool on) const { defer_replacements_ = on; }
  // Takes over fd, the open and fully written temporary at temp_path, and
  // finishes its replacement of target_path now or, deferred, later. Throws
  // the Failure of a replacement that fails (its temporary removed).
  void FinishReplacement(int& fd, const std::string& temp_path, const std::string& target_path,
                         std::string_view dos_path) const;
  // The temporary beside a target that a writer of this run creates:
  // ".<name>.trelk-tmp-new" (fsys/temporary_name.h), or that with a number
  // behind it while another writer of this run, or a waiting replacement,
  // holds that name. A
  // temporary of that name found on the disk was left by a stopped run (the
  // board's lock keeps a second run away) and is the writer's to clear. The
  // name stays claimed until ReleaseTemporary, or until FinishReplacement
  // takes it over.
  std::string ClaimTemporary(const std::string& target_host_path) const;
  void ReleaseTemporary(const std::string& temp_path) const noexcept;
  // Begins the syncs of the replacements waiting in the batch not yet full,
  // without waiting for them: for the end of a run, where no more listings
  // come to fill it and the last work can run while the disk writes them.
  void BeginWaitingSyncs() const;
  // Finishes every waiting replacement; throws the first failure.
  void FinishWaitingReplacements() const;
  // The same, after a failure: one that fails is given up, quietly.
  void FinishWaitingReplacementsQuietly() const noexcept;

  // What stands at a host path (one that HostPath gave, or its directory):
  // Stat follows a symbolic link, StatEntry looks at the name itself. A
  // path that is missing, or that cannot be examined, gives exists false.
  FileInfo Stat(const std::string& host_path) const;
  FileInfo StatEntry(const std::string& host_path) const;
  // Stat, where an examination that fails throws its Failure (naming
  // dos_path); a missing path gives exists false.
  FileInfo Examine(const std::string& host_path, std::string_view dos_path) const;
  // Whether the directory that holds a host path's last component exists.
  bool ParentIsDirectory(const std::string& host_path) const;

  // Throws the Failure for errno err of operation what on a path. ENOENT
  // becomes 76 when the host path's parent directory is missing, else 53.
  [[noreturn]] void Fail(int err, std::string_view what, std::string_view dos_path,
                         const std::string& host_path) const;

 private:
  // last_seen, when given, gets what the lookup saw of the entry the path
  // ends at where it looked at it (exists false where it did not).
  std::string Resolve(std::string_view dos_path, PathDiagnosis* diagnosis, bool* missing = nullptr,
                      FileInfo* last_seen = nullptr) const;
  // Where a checked DOS name starts on the host: the components of its base,
  // how far ".." may climb (floor), and what follows its drive. Throws for a
  // bad or unmapped drive.
  struct PathStart {
    std::vector<std::string> parts;
    std::size_t floor = 0;
    std::string_view rest;
  };
  PathStart StartOf(std::string_view name, const std::string& as_given) const;
  // The entry of the existing host directory that a component names: the
  // exact spelling, else the first in byte order of those that differ only
  // in case; empty when there is none. Directories found are remembered.
  // *seen gets what a look at the exact name found, where one was made.
  std::string FindEntry(const std::string& directory, const std::string& component,
                        PathDiagnosis* diagnosis, const std::string& as_given,
                        FileInfo* seen) const;
  // Throws the Failure of a waiting replacement that failed, if one did.
  void FailIfAny(const std::optional<PendingReplacements::Failed>& failed) const;

  Disk& disk_;
  // The directories searched for names in other letters.
  mutable DirectoryIndex index_;
  mutable PendingReplacements pending_;
  mutable bool defer_replacements_ = false;
  mutable std::unordered_set<std::string> claimed_temporaries_;
  mutable std::uint64_t lookups_ = 0;
  DriveMap drives_;
  std::string start_directory_;
  std::optional<char> current_drive_;  // the drive that holds the start directory

  // Directories found by earlier lookups: the host path a component was
  // looked up as (its parent's host path, "/", the component as written) and
  // the entry chosen for it. The run never removes or renames a directory, so
  // one found stays found; files are looked up anew every time. Emptied when
  // it grows past kFoundDirectoriesLimit, so that it stays small on any board.
  static constexpr std::size_t kFoundDirectoriesLimit = 4096;
  mutable std::unordered_map<std::string, std::string> found_directories_;
  // Names (their directory's host path, "/", the component as written) that
  // a lookup found in no spelling, with their directory listed: the next
  // lookup of one asks the directory's index first, which knows whether it
  // is still missing without a look at the name. A hint only: the index
  // answers either way. Emptied past kFoundDirectoriesLimit.
  mutable std::unordered_set<std::string> missing_names_;
};

// A round of lookups (FileSystem::BeginLookupRound) for as long as it lives.
class LookupRound {
 public:
  enum Kind { kFollowing, kSnapshot };
  explicit LookupRound(const FileSystem& fs, Kind kind = kFollowing)
      : fs_(fs), snapshot_(kind == kSnapshot) {
    fs_.BeginLookupRound(snapshot_);
  }
  ~LookupRound() { fs_.EndLookupRound(snapshot_); }
  LookupRound(const LookupRound&) = delete;
  LookupRound& operator=(const LookupRound&) = delete;

 private:
  const FileSystem& fs_;
  bool snapshot_;
};

}  // namespace trelk
