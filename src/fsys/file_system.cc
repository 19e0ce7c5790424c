/*
 * Turns DOS paths into host paths by matching each component against the names on the disk without
 * regard to case, and puts finished files in place of the ones they replace. A lookup runs through
 * Resolve: StartOf picks the directory to start from, then FindEntry finds the host's spelling of
 * each component, helped by the directory index and by remembered directories and missing names.
 * Replacements may be left waiting in pending_, so the HostPath functions and FindHostPath finish
 * them before giving out a path that pending_ holds. A temporary's name is claimed first and
 * released when its replacement is finished or handed on. Errors leave as Failure, mostly through
 * Fail.
 */
#include "fsys/file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/host_path.h"
#include "fsys/replacement.h"
#include "fsys/temporary_name.h"

namespace trelk {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The components of an absolute host path, with "." and ".." applied
// lexically ("/.." stays "/").
std::vector<std::string> HostComponents(std::string_view path) {
  // Empty parts are skipped, so doubled and trailing slashes do not matter: "/a/./b//../c" gives
  // a, c.
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  return parts;
}

// The reverse of HostComponents: no parts give "/", and otherwise the result has no slash at its
// end, which Holds and the joining of prefixes rely on.
std::string JoinHost(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string out;
  for (const std::string& part : parts) {
    out += '/';
    out += part;
  }
  return out;
}

// An absolute, lexically normal host path; a relative one is taken from base.
std::string NormalHostPath(std::string_view path, std::string_view base) {
  if (!path.empty() && path.front() == '/') return JoinHost(HostComponents(path));
  // With base "/srv/c", "../x" becomes "/srv/c/../x" and so "/srv/x"; an empty path gives base
  // itself.
  std::string joined(base);
  joined += '/';
  joined += path;
  return JoinHost(HostComponents(joined));
}

// Whether directory holds path (is path itself or one of its ancestors).
bool Holds(const std::string& directory, const std::string& path) {
  if (directory == "/") return true;
  if (path.size() < directory.size() || path.compare(0, directory.size(), directory) != 0) {
    return false;
  }
  // The match must end at a component's end: "/data" holds "/data/x" but not "/database".
  return path.size() == directory.size() || path[directory.size()] == '/';
}

}  // namespace

// Either case names the same drive: 'c' and 'C' both set entry 2. A character that is no letter
// changes nothing and gives false.
bool DriveMap::Set(char letter, std::string host_dir) {
  if (!IsAsciiLetter(letter)) return false;
  host_directory[static_cast<std::size_t>(AsciiUpper(letter) - 'A')] = std::move(host_dir);
  return true;
}

// An empty directory stands for an unmapped drive, so callers get null for it just as for a
// character that is no letter.
const std::string* DriveMap::Find(char letter) const {
  if (!IsAsciiLetter(letter)) return nullptr;
  const std::string& dir = host_directory[static_cast<std::size_t>(AsciiUpper(letter) - 'A')];
  return dir.empty() ? nullptr : &dir;
}

FileSystem::FileSystem(Disk& disk, DriveMap drives, std::string start_directory)
    : disk_(disk),
      index_(disk),
      pending_(disk),
      drives_(std::move(drives)),
      start_directory_(NormalHostPath(start_directory, "/")) {
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < drives_.host_directory.size(); ++i) {
    std::string& dir = drives_.host_directory[i];
    if (dir.empty()) continue;
    // Relative drive directories are taken from the start directory, which therefore has to be
    // normalized before this loop.
    dir = NormalHostPath(dir, start_directory_);
    // Of the drives that hold the start directory, the deepest becomes current. Since all of them
    // are ancestors of one path, the longer string is the deeper directory: with C at "/dos" and D
    // at "/dos/work", a start in "/dos/work/x" gives D (9 characters against 4). For equal
    // directories the first letter stays.
    if (Holds(dir, start_directory_) && (!current_drive_ || dir.size() > deepest)) {
      current_drive_ = static_cast<char>('A' + i);
      deepest = dir.size();
    }
  }
}

std::string FileSystem::HostPath(std::string_view dos_path) const {
  std::string host_path = Resolve(dos_path, nullptr);
  if (pending_.Holds(host_path)) FinishWaitingReplacements();
  return host_path;
}

std::string FileSystem::HostPath(std::string_view dos_path, bool* missing) const {
  std::string host_path = Resolve(dos_path, nullptr, missing);
  if (pending_.Holds(host_path)) {
    FinishWaitingReplacements();
    *missing = false;
  }
  return host_path;
}

// Gives the path together with what stands there, with as few looks at the disk as it can. A
// missing path needs none, and an entry Resolve has just seen is reused. Examine is left for the
// rest, such as a name found in other letters, a remembered directory or a path ending in "..".
std::string FileSystem::HostPath(std::string_view dos_path, bool* missing, FileInfo* info) const {
  FileInfo seen;
  std::string host_path = Resolve(dos_path, nullptr, missing, &seen);
  if (pending_.Holds(host_path)) {
    FinishWaitingReplacements();
    *missing = false;
    seen = FileInfo{};  // the file there may just have been replaced
  }
  if (*missing) {
    *info = FileInfo{};
  } else if (seen.exists) {
    *info = seen;
  } else {
    *info = Examine(host_path, dos_path);
  }
  return host_path;
}

std::string FileSystem::HostPathSeen(std::string_view dos_path, FileInfo* seen) const {
  bool missing = false;
  return HostPathSeen(dos_path, seen, &missing);
}

// Here a seen with exists false does not mean that the file is missing, just that the lookup has
// no current information on it; *missing tells the two apart.
std::string FileSystem::HostPathSeen(std::string_view dos_path, FileInfo* seen,
                                     bool* missing) const {
  std::string host_path = Resolve(dos_path, nullptr, missing, seen);
  if (pending_.Holds(host_path)) {
    FinishWaitingReplacements();
    *seen = FileInfo{};  // the file there may just have been replaced
    *missing = false;
  }
  return host_path;
}

std::optional<std::string> FileSystem::FindHostPath(std::string_view dos_path) const {
  bool missing = false;
  return FindHostPath(dos_path, &missing);
}

std::optional<std::string> FileSystem::FindHostPath(std::string_view dos_path,
                                                    bool* missing) const {
  *missing = false;
  std::string host_path;
  try {
    host_path = Resolve(dos_path, nullptr, missing);
  } catch (const Failure& failure) {
    // An unusable name counts as not found, but a drive without a mapping is passed on to the
    // caller. Failures of waiting replacements are thrown too, since those are finished outside
    // the try.
    if (failure.code() == kDeviceUnavailable) throw;
    return std::nullopt;
  }
  if (pending_.Holds(host_path)) {
    FinishWaitingReplacements();
    *missing = false;  // a new file may just have been put in place
  }
  return host_path;
}

// Passing a diagnosis makes FindEntry go past the remembered names and note ambiguous ones.
// Waiting replacements are not finished, so the answer describes the disk as it is now.
PathDiagnosis FileSystem::Diagnose(std::string_view dos_path) const {
  PathDiagnosis diagnosis;
  diagnosis.host_path = Resolve(dos_path, &diagnosis, &diagnosis.missing);
  return diagnosis;
}

namespace {

// The name a DOS path gives, without the filling of a record field (blanks
// or zero bytes at its end). Throws for an empty name, and for a NUL byte
// inside it: on the host it would end the name, so that "B.TXT<NUL>.BAK"
// would name B.TXT itself and a backup would replace the listing it copies.
std::string_view CheckedName(std::string_view dos_path) {
  // The view returned points into the caller's text. Only the end is trimmed, so a leading blank
  // stays part of the name.
  const std::string_view name = TrimField(dos_path);
  if (name.empty()) throw Failure(kBadFileName, "empty file name", std::string(dos_path));
  if (name.find('\0') != std::string_view::npos) {
    throw Failure(kBadFileName, "NUL byte in file name", std::string(dos_path));
  }
  return name;
}

}  // namespace

// Chooses the base directory and the floor, the number of leading components that ".." cannot
// remove. With current drive C at "/srv/c" and a start in "/srv/c/work", "C:\X" starts from srv, c
// and "X" from srv, c, work; the floor is 2 for both, so from the start directory one ".." has
// effect and a second has none.
FileSystem::PathStart FileSystem::StartOf(std::string_view name,
                                          const std::string& as_given) const {
  PathStart start;
  start.rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    if (!IsAsciiLetter(name[0])) throw Failure(kBadFileName, "bad drive in file name", as_given);
    const char letter = AsciiUpper(name[0]);
    const std::string* root = drives_.Find(letter);
    if (root == nullptr) {
      throw Failure(kDeviceUnavailable, std::string("drive ") + letter + ": has no --drive mapping",
                    as_given);
    }
    start.parts = HostComponents(*root);
    start.floor = start.parts.size();
    start.rest.remove_prefix(2);
    // "X:NAME" on the current drive is NAME in the start directory.
    if ((start.rest.empty() || !IsSeparator(start.rest.front())) && current_drive_ == letter) {
      start.parts = HostComponents(start_directory_);
    }
  } else if (IsSeparator(name.front())) {
    if (!current_drive_) {
      throw Failure(kDeviceUnavailable,
                    "a path from the root needs a drive: no --drive mapping holds the start "
                    "directory " +
                        start_directory_,
                    as_given);
    }
    // Find cannot give null here: the constructor takes current_drive_ from a mapped drive, whose
    // normalized directory is at least "/".
    start.parts = HostComponents(*drives_.Find(*current_drive_));
    start.floor = start.parts.size();
  } else {
    if (current_drive_) start.floor = HostComponents(*drives_.Find(*current_drive_)).size();
    start.parts = HostComponents(start_directory_);
  }
  return start;
}

// Gives the entry's name as the host spells it, or an empty string when there is none. The cheap
// sources come first: remembered directories, then missing names and the index, then a Stat of the
// exact name, and last a search for other spellings. *seen is filled only when that Stat finds the
// name and no diagnosis is asked for.
std::string FileSystem::FindEntry(const std::string& directory, const std::string& component,
                                  PathDiagnosis* diagnosis, const std::string& as_given,
                                  FileInfo* seen) const {
  const std::string prefix = directory == "/" ? "/" : directory + "/";
  std::string looked_up = prefix + component;
  if (diagnosis == nullptr) {
    if (const auto it = found_directories_.find(looked_up); it != found_directories_.end()) {
      return it->second;
    }
  }
  // Keeps directories only, under the path as asked for: looking up "DATA" in "/srv" may store
  // "/srv/DATA" with "data". It moves looked_up away, so it has to be the last step that uses that
  // string.
  const auto remember_directory = [&](const std::string& entry, bool known_directory) {
    FileInfo entry_info;
    if (!known_directory &&
        (disk_.Stat(prefix + entry, &entry_info) != 0 || !entry_info.is_directory)) {
      return;
    }
    // A full cache is emptied whole; that costs new lookups but changes no result.
    if (found_directories_.size() >= kFoundDirectoriesLimit) found_directories_.clear();
    found_directories_.emplace(std::move(looked_up), entry);
  };
  // A name found missing before, or one that its directory's index (as last
  // brought up to date) does not hold: the index, kept current, tells at
  // once whether it is missing, without a look at the name itself. Where it
  // is there after all, the index's names serve the lookup below.
  std::vector<std::string> variants;
  bool listed_already = false;
  if (diagnosis == nullptr &&
      (missing_names_.count(looked_up) > 0 || index_.SeemsMissing(directory, component))) {
    if (index_.Find(directory, component, &variants) == 0) {
      if (variants.empty()) return {};
      listed_already = true;
    }
    // The name is there after all, or the index could not tell, so the note that it is missing no
    // longer holds.
    missing_names_.erase(looked_up);
  }
  FileInfo info;
  // The exact spelling wins over others: with "A.TXT" and "a.txt" both present, "a.txt" finds the
  // second. A failing Stat counts as no exact match, and the search goes on.
  const bool exact = disk_.Stat(looked_up, &info) == 0 && info.exists;
  if (exact && diagnosis == nullptr) {
    if (info.is_directory) remember_directory(component, true);
    *seen = info;
    return component;
  }

  if (listed_already) {
    std::sort(variants.begin(), variants.end());
  } else if (const int listed = index_.Find(directory, component, &variants); listed == 0) {
    // Sorting makes the choice among several spellings independent of the directory's order: of
    // "readme" and "README" the latter is taken, as capitals sort first.
    std::sort(variants.begin(), variants.end());
    if (variants.empty() && diagnosis == nullptr) {
      if (missing_names_.size() >= kFoundDirectoriesLimit) missing_names_.clear();
      missing_names_.insert(looked_up);
    }
  } else if (listed != ENOENT && listed != ENOTDIR && diagnosis == nullptr) {
    // A directory that is there but cannot be read: whether it holds the
    // name in other letters cannot be told, and the name as written could
    // make a second file beside the board's own.
    Fail(listed, "look up a name in", as_given, directory);
  }
  std::string chosen;
  if (exact) {
    chosen = component;
  } else if (!variants.empty()) {
    chosen = variants.front();
  }
  if (diagnosis != nullptr && variants.size() > 1) {
    // For "A.TXT" beside "a.txt" the note reads "/srv/A.TXT (also: a.txt)" when the first is
    // chosen.
    std::string note = prefix + chosen + " (also:";
    for (const std::string& variant : variants) {
      if (variant != chosen) note += " " + variant;
    }
    note += ")";
    diagnosis->ambiguous.push_back(std::move(note));
  }
  if (!chosen.empty() && diagnosis == nullptr) remember_directory(chosen, false);
  return chosen;
}

// Walks the components from the base, keeping parts and host_path in step. After the first one
// without an entry, the disk is not asked about those below it. A missing path is still returned
// in full, so that a new file can be made there.
std::string FileSystem::Resolve(std::string_view dos_path, PathDiagnosis* diagnosis, bool* missing,
                                FileInfo* last_seen) const {
  ++lookups_;
  const std::string as_given(dos_path);
  PathStart start = StartOf(CheckedName(dos_path), as_given);
  std::vector<std::string>& parts = start.parts;

  // The base is taken to exist; from the first component without a host entry
  // on, the rest is kept as written.
  bool found = true;
  std::size_t missing_from = 0;
  // What the lookup saw of the entry the path ends at, where it looked.
  FileInfo seen;
  const std::string_view rest = start.rest;
  // The host path of parts, kept as they grow: each component's directory
  // is not joined anew.
  std::string host_path = JoinHost(parts);
  const auto push = [&](std::string part) {
    // The root already ends in a slash; adding another would give "//a".
    if (host_path.size() > 1) host_path += '/';
    host_path += part;
    parts.push_back(std::move(part));
  };
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    std::string component(rest.substr(i, j - i));
    i = j + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // The path now ends at a directory this lookup has not examined, so what was seen of the
      // component before it must not be reported.
      seen = FileInfo{};
      if (parts.size() > start.floor) {
        parts.pop_back();
        host_path = JoinHost(parts);
      }
      // Climbing back out of the missing part makes lookups possible again. From srv, c, the path
      // "NEW\SUB\..\..\OLD" with NEW missing sets missing_from to 2 and grows parts to 4; the
      // second ".." brings it back to 2, and OLD is looked up on the disk.
      if (!found && parts.size() <= missing_from) found = true;
      continue;
    }
    seen = FileInfo{};
    if (found) {
      std::string entry = FindEntry(host_path, component, diagnosis, as_given, &seen);
      if (!entry.empty()) {
        push(std::move(entry));
        continue;
      }
      found = false;
      missing_from = parts.size();
    }
    push(std::move(component));
  }

  if (missing != nullptr) *missing = !found;
  if (last_seen != nullptr) *last_seen = found ? seen : FileInfo{};
  if (diagnosis != nullptr) {
    FileInfo info;
    // A Stat is still needed: the base was merely assumed to exist, and FindEntry leaves seen
    // empty during a diagnosis.
    diagnosis->exists = found && disk_.Stat(host_path, &info) == 0 && info.exists;
  }
  return host_path;
}

// Tries the base name, then the same with 2, 3 and so on added. Asking pending_ as well matters
// because FinishReplacement releases the claim while a deferred replacement may still be using the
// temporary.
std::string FileSystem::ClaimTemporary(const std::string& target_host_path) const {
  const std::string base = NameBeside(target_host_path, kRunTemporary);
  std::string temp = base;
  for (int n = 2; claimed_temporaries_.count(temp) > 0 || pending_.Holds(temp); ++n) {
    temp = base + std::to_string(n);
  }
  claimed_temporaries_.insert(temp);
  return temp;
}

void FileSystem::ReleaseTemporary(const std::string& temp_path) const noexcept {
  claimed_temporaries_.erase(temp_path);
}

// Takes over the open temporary. When deferred, the descriptor goes to pending_ and fd becomes -1,
// so the caller must not close it; success then means queued, not yet in place.
void FileSystem::FinishReplacement(int& fd, const std::string& temp_path,
                                   const std::string& target_path,
                                   std::string_view dos_path) const {
  ReleaseTemporary(temp_path);
  index_.Written();
  if (defer_replacements_) {
    pending_.Add({fd, temp_path, target_path, std::string(dos_path)});
    fd = -1;
    // A failure thrown here may belong to an earlier file; FailIfAny names that file's paths, not
    // this call's.
    if (pending_.full()) FailIfAny(pending_.Advance());
    return;
  }
  // The qualifier is needed, as the member of the same name hides the free function. On failure
  // the descriptor is closed and the temporary removed before Fail throws.
  if (const ReplacementResult done = trelk::FinishReplacement(disk_, fd, temp_path, target_path);
      done.err != 0) {
    if (fd >= 0) disk_.Close(fd);
    fd = -1;
    disk_.Remove(temp_path);
    Fail(done.err, done.step, dos_path, target_path);
  }
  // The file's new name is durable only once its directory is synced. A failure here comes after
  // the replacement itself succeeded, so there is no temporary to remove.
  if (int err = disk_.SyncDirectory(HostParentOf(target_path)); err != 0) {
    Fail(err, "sync", dos_path, target_path);
  }
}

void FileSystem::BeginWaitingSyncs() const {
  index_.Written();
  FailIfAny(pending_.Advance());
}

void FileSystem::FinishWaitingReplacements() const {
  index_.Written();
  FailIfAny(pending_.FinishAll());
}

void FileSystem::FailIfAny(const std::optional<PendingReplacements::Failed>& failed) const {
  if (failed) Fail(failed->err, failed->step, failed->entry.dos_path, failed->entry.target_path);
}

// For callers that cannot take an exception. FinishAll is called again after each failure it
// reports, so that one failed file does not keep the others waiting; the failures themselves are
// dropped.
void FileSystem::FinishWaitingReplacementsQuietly() const noexcept {
  index_.Written();
  while (pending_.FinishAll()) {
  }
}

// An error looks the same as a missing file here; Examine is for callers that must tell them
// apart.
FileInfo FileSystem::Stat(const std::string& host_path) const {
  FileInfo info;
  if (disk_.Stat(host_path, &info) != 0) return FileInfo{};
  return info;
}

FileInfo FileSystem::StatEntry(const std::string& host_path) const {
  FileInfo info;
  if (disk_.StatEntry(host_path, &info) != 0) return FileInfo{};
  return info;
}

// A missing file is no error and comes back with exists false; any other trouble throws.
FileInfo FileSystem::Examine(const std::string& host_path, std::string_view dos_path) const {
  FileInfo info;
  if (const int err = disk_.Stat(host_path, &info); err != 0) {
    Fail(err, "examine", dos_path, host_path);
  }
  return info;
}

bool FileSystem::ParentIsDirectory(const std::string& host_path) const {
  return Stat(HostParentOf(host_path)).is_directory;
}

// Does not return. ENOENT is split by looking at the parent: for "C:\DIR\A.TXT" the code is 53
// when DIR is a directory and 76 when it is not.
void FileSystem::Fail(int err, std::string_view what, std::string_view dos_path,
                      const std::string& host_path) const {
  int code = FailureCodeForErrno(err);
  if (err == ENOENT) code = ParentIsDirectory(host_path) ? kFileNotFound : kPathNotFound;
  throw Failure(code, std::string(what), std::string(dos_path), host_path, err);
}

}  // namespace trelk
