/*
 * Lets a run write, rename and remove files while the results go to a scratch folder and an
 * in-memory overlay instead of the real tree. Find turns a host path into what the run should see
 * there: a backing file, a folder it made, or nothing. The changing methods ask CanChangeIn first,
 * so that a missing right fails as it would for real, and then record the outcome with Put, which
 * keeps overlay_, order_ and names_in_ in step. Afterwards TouchedNames lists the recorded names,
 * and Compare tells how each one's final file differs from the real one.
 */
#include "fsys/scratch_disk.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "fsys/host_path.h"

namespace trelk {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether position i of text lies in a date or a time: MM-DD-YY,
// MM-DD-YYYY, HH:MM or HH:MM:SS, standing alone (no digit, "-" or ":" next
// to it).
bool InDateOrTime(const char* text, std::size_t size, std::size_t i) {
  const auto part = [](char c) { return IsDigit(c) || c == '-' || c == ':'; };
  // The span grows both ways from i over digits, "-" and ":". In " 03-14-95 " with i = 5 (the "4")
  // it runs from 1 to 9 and gives "03-14-95", the first shape below.
  std::size_t first = i, last = i + 1;
  while (first > 0 && part(text[first - 1])) --first;
  while (last < size && part(text[last])) ++last;
  // This also refuses a token at the true start or end of a file, so a doubtful difference counts
  // as a real one.
  if (first == 0 || last == size) return false;  // may go on past the block
  const std::string_view token(text + first, last - first);
  const auto shaped = [&](std::string_view shape) {
    if (token.size() != shape.size()) return false;
    for (std::size_t k = 0; k < shape.size(); ++k) {
      // A "9" in the shape takes any digit; other characters must match exactly.
      if (shape[k] == '9' ? !IsDigit(token[k]) : token[k] != shape[k]) return false;
    }
    return true;
  };
  return shaped("99-99-99") || shaped("99-99-9999") || shaped("99:99") || shaped("99:99:99");
}

}  // namespace

int MakeScratchFolder(const std::string& base, std::string* path) {
  std::string name = (base.empty() ? std::string("/tmp") : base) + "/trelk-dry-run.XXXXXX";
  // mkdtemp writes the unique letters over the X's in name's own buffer and makes the folder for
  // its owner alone. *path is set only on success.
  if (::mkdtemp(name.data()) == nullptr) return errno;
  *path = name;
  return 0;
}

ScratchDisk::ScratchDisk(Disk& real, std::string scratch_folder)
    : real_(real), scratch_folder_(std::move(scratch_folder)) {}

std::string ScratchDisk::NewScratchName() {
  // The number only goes up, so a scratch file still backing some name is not overwritten, and no
  // number can clash with the "lock" file of LockFile.
  return scratch_folder_ + "/" + std::to_string(++next_);
}

// The result always holds a value. kFile says only where to look, not that a file is there: an
// untouched name comes back as its own path, so callers still have to stat it.
std::optional<ScratchDisk::Entry> ScratchDisk::Find(const std::string& host_path) const {
  if (const auto it = overlay_.find(host_path); it != overlay_.end()) return it->second;
  // Under a folder that the run removed, or made, nothing of the real disk is.
  for (std::string up = host_path; up != "/" && up != ".";) {
    up = HostParentOf(up);
    if (const auto it = overlay_.find(up); it != overlay_.end()) {
      if (it->second.kind == Kind::kGone || it->second.kind == Kind::kDirectory) {
        return Entry{Kind::kGone, {}};
      }
      break;
    }
  }
  return Entry{Kind::kFile, host_path};
}

void ScratchDisk::Put(const std::string& host_path, Entry entry) {
  // A name enters order_ at its first change only, so one that is made, removed and made again is
  // listed once.
  if (overlay_.find(host_path) == overlay_.end()) order_.push_back(host_path);
  overlay_[host_path] = std::move(entry);
  // Removed names are kept here as well, since ListDirectory needs them to strike real entries. It
  // looks each one up with at(), so no name may stand here without an overlay_ entry.
  names_in_[HostParentOf(host_path)].insert(HostNameOf(host_path));
}

// Gives 0 or the error a real run would meet when making or removing a name in the folder. A
// folder the run made has no real counterpart to ask and is always writable.
int ScratchDisk::CanChangeIn(const std::string& host_path) const {
  const std::string parent = HostParentOf(host_path);
  const std::optional<Entry> folder = Find(parent);
  if (folder->kind == Kind::kDirectory) return 0;
  if (folder->kind == Kind::kGone) return ENOENT;
  if (folder->file != parent) return ENOTDIR;  // a file renamed to the folder's name
  // AT_EACCESS tests the effective user and group, the ones real file operations use; plain access
  // rights would be judged by the real ids.
  if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

// Makes sure host_path is backed by a scratch file that may be changed, and gives its path. The
// overlay is updated only after the whole copy succeeded, so on failure the name still leads to
// its old content.
int ScratchDisk::CopyUp(const std::string& host_path, std::string* scratch) {
  const std::optional<Entry> entry = Find(host_path);
  if (entry->kind != Kind::kFile) return entry->kind == Kind::kGone ? ENOENT : EISDIR;
  // Already in the scratch folder: a second call copies nothing. The "/" keeps a sibling folder
  // whose name merely begins the same from matching.
  if (entry->file.rfind(scratch_folder_ + "/", 0) == 0) {
    *scratch = entry->file;
    return 0;
  }
  FileInfo info;
  if (const int err = real_.Stat(entry->file, &info); err != 0) return err;
  if (!info.exists) return ENOENT;
  if (const int err = CanChangeIn(host_path); err != 0) return err;
  int from = -1, to = -1;
  if (const int err = real_.Open(entry->file, OpenMode::kRead, &from); err != 0) return err;
  *scratch = NewScratchName();
  int err = real_.Open(*scratch, OpenMode::kWriteExclusive, &to);
  std::vector<char> block(64 * 1024);
  while (err == 0) {
    std::size_t got = 0;
    if ((err = real_.Read(from, block.data(), block.size(), &got)) != 0 || got == 0) break;
    err = real_.Write(to, block.data(), got);
  }
  real_.Close(from);
  if (to >= 0) real_.Close(to);
  // The time is set after the last write, which would otherwise move it; the copy then shows the
  // original's time and mode.
  if (err == 0) err = real_.SetModificationTime(*scratch, info.mtime_seconds);
  if (err == 0) err = real_.SetMode(*scratch, info.mode);
  if (err != 0) return err;
  Put(host_path, Entry{Kind::kFile, *scratch});
  return 0;
}

int ScratchDisk::Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) {
  *fd = -1;
  const std::optional<Entry> entry = Find(host_path);
  if (entry->kind == Kind::kDirectory) return EISDIR;
  if (mode == OpenMode::kRead) {
    if (entry->kind == Kind::kGone) return ENOENT;
    return real_.Open(entry->file, mode, fd, info);
  }
  FileInfo now;
  // For a gone name, now keeps its defaults and counts as not existing, even if the real disk has
  // a file there.
  if (entry->kind == Kind::kFile) {
    if (const int err = real_.Stat(entry->file, &now); err != 0) return err;
  }
  if (now.exists && now.is_directory) return EISDIR;
  if (now.exists && (mode == OpenMode::kWriteExclusive || mode == OpenMode::kWriteReplacing)) {
    return EEXIST;
  }
  const bool scratch =
      entry->kind == Kind::kFile && entry->file.rfind(scratch_folder_ + "/", 0) == 0 && now.exists;
  // A scratch file is already the run's own, so it is opened directly and the overlay entry stays
  // as it is.
  if (scratch) return real_.Open(entry->file, mode, fd, info);

  // A name of the real disk: a real run would make it, or write it in place.
  if (const int err = CanChangeIn(host_path); err != 0) {
    // Writing a file in place needs only the file's own write right.
    if (!now.exists || entry->file != host_path ||
        ::faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) != 0) {
      return err;
    }
  }
  const std::string made = NewScratchName();
  // Only kReadWrite needs the old bytes and pays for a copy. The other modes that get here start
  // from a new, empty scratch file, and the real one keeps its content.
  if (mode == OpenMode::kReadWrite && now.exists) {
    std::string copied;
    if (const int err = CopyUp(host_path, &copied); err != 0) return err;
    return real_.Open(copied, mode, fd, info);
  }
  if (const int err = real_.Open(made, OpenMode::kWriteExclusive, fd, info); err != 0) return err;
  Put(host_path, Entry{Kind::kFile, made});
  return 0;
}

int ScratchDisk::WatchDirectory(const std::string&, int* watch) {
  *watch = -1;
  // A watch on the real folder would miss changes that exist only in the overlay, so none is
  // offered, and ReadNameChanges has nothing to report.
  return ENOTSUP;
}

int ScratchDisk::ReadNameChanges(std::vector<NameChange>* changes) {
  changes->clear();
  return 0;
}

int ScratchDisk::Stat(const std::string& host_path, FileInfo* info) {
  *info = FileInfo{};
  const std::optional<Entry> entry = Find(host_path);
  // A gone name is a success with exists false, so callers must test both the result and exists.
  if (entry->kind == Kind::kGone) return 0;
  if (entry->kind == Kind::kDirectory) {
    info->exists = true;
    info->is_directory = true;
    info->mode = 0755;
    // A made folder has no inode, so it gets a made-up identity: a device of all one bits and a
    // hash of its path, the same at each call during the run.
    info->device = ~std::uint64_t{0};
    info->inode = std::hash<std::string>{}(host_path);
    return 0;
  }
  return real_.Stat(entry->file, info);
}

int ScratchDisk::StatEntry(const std::string& host_path, FileInfo* info) {
  const std::optional<Entry> entry = Find(host_path);
  if (entry->kind == Kind::kFile) return real_.StatEntry(entry->file, info);
  return Stat(host_path, info);
}

// Merges the real listing with the run's changes: with A and B on disk, A removed and C made, the
// result is B and C. The names come sorted if the run changed anything in the folder, else in the
// order the real disk gave.
int ScratchDisk::ListDirectory(const std::string& host_path, std::vector<std::string>* names) {
  names->clear();
  const std::optional<Entry> entry = Find(host_path);
  if (entry->kind == Kind::kGone) return ENOENT;
  if (entry->kind == Kind::kFile) {
    if (entry->file != host_path) return ENOTDIR;
    if (const int err = real_.ListDirectory(host_path, names); err != 0) return err;
  }
  const auto changed = names_in_.find(host_path);
  if (changed == names_in_.end()) return 0;
  std::set<std::string> all(names->begin(), names->end());
  // For "/" a plain join would give "//name", a key overlay_ does not have, and at() would throw.
  const std::string prefix = host_path == "/" ? "/" : host_path + "/";
  for (const std::string& name : changed->second) {
    if (overlay_.at(prefix + name).kind == Kind::kGone) {
      all.erase(name);
    } else {
      all.insert(name);
    }
  }
  names->assign(all.begin(), all.end());
  return 0;
}

int ScratchDisk::Rename(const std::string& from, const std::string& to) {
  if (from == to) return 0;
  const std::optional<Entry> moved = Find(from);
  FileInfo info;
  if (const int err = Stat(from, &info); err != 0) return err;
  if (!info.exists) return ENOENT;
  // What lies in a folder is found by full path, so one new entry could not move its contents
  // along.
  if (moved->kind == Kind::kDirectory || info.is_directory) return EXDEV;  // not done in a run
  FileInfo there;
  if (const int err = Stat(to, &there); err != 0) return err;
  if (there.exists && there.is_directory) return EISDIR;
  if (const int err = CanChangeIn(from); err != 0) return err;
  if (const int err = CanChangeIn(to); err != 0) return err;
  // No bytes move. After X is renamed to Y, Y is backed by the real file X and X is marked gone; a
  // later write to Y copies from X first, so the real X stays as it was.
  Put(to, *moved);
  Put(from, Entry{Kind::kGone, {}});
  return 0;
}

int ScratchDisk::Exchange(const std::string& a, const std::string& b) {
  FileInfo ia, ib;
  Stat(a, &ia);
  Stat(b, &ib);
  if (!ia.exists || !ib.exists) return ENOENT;
  if (ia.is_directory || ib.is_directory) return ENOTSUP;
  if (const int err = CanChangeIn(a); err != 0) return err;
  if (const int err = CanChangeIn(b); err != 0) return err;
  // Both entries are copied before the first Put; read afterwards, b would be given back its own
  // file.
  const Entry ea = *Find(a), eb = *Find(b);
  Put(a, eb);
  Put(b, ea);
  return 0;
}

int ScratchDisk::Link(const std::string& existing, const std::string& new_name) {
  FileInfo from, to;
  Stat(existing, &from);
  if (!from.exists) return ENOENT;
  if (from.is_directory) return EPERM;
  // StatEntry does not follow a link, so even a symbolic link that leads nowhere counts as a taken
  // name.
  if (const int err = StatEntry(new_name, &to); err != 0) return err;
  if (to.exists) return EEXIST;
  if (const int err = CanChangeIn(new_name); err != 0) return err;
  // The new name shares the backing file of the existing one; nothing is copied.
  Put(new_name, *Find(existing));
  return 0;
}

int ScratchDisk::Remove(const std::string& host_path) {
  FileInfo info;
  StatEntry(host_path, &info);
  if (!info.exists) return ENOENT;
  if (info.is_directory) return EISDIR;
  if (const int err = CanChangeIn(host_path); err != 0) return err;
  // Only the entry changes. A scratch file behind the name stays on disk, which matters where
  // another name made by Link still uses it.
  Put(host_path, Entry{Kind::kGone, {}});
  return 0;
}

int ScratchDisk::MakeDirectory(const std::string& host_path) {
  FileInfo info, parent;
  StatEntry(host_path, &info);
  if (info.exists) return EEXIST;
  Stat(HostParentOf(host_path), &parent);
  if (!parent.exists) return ENOENT;
  if (!parent.is_directory) return ENOTDIR;
  if (const int err = CanChangeIn(host_path); err != 0) return err;
  // No folder is made on disk. From here on Find answers "gone" for names below it until they are
  // recorded themselves.
  Put(host_path, Entry{Kind::kDirectory, {}});
  return 0;
}

int ScratchDisk::RemoveDirectory(const std::string& host_path) {
  std::vector<std::string> names;
  if (const int err = ListDirectory(host_path, &names); err != 0) return err;
  // Emptiness is judged on the merged listing: a real folder whose files the run has all removed
  // counts as empty, though the disk still holds them.
  if (!names.empty()) return ENOTEMPTY;
  if (const int err = CanChangeIn(host_path); err != 0) return err;
  Put(host_path, Entry{Kind::kGone, {}});
  return 0;
}

int ScratchDisk::RemoveTreeAt(int, const std::string&) { return ENOTSUP; }

int ScratchDisk::CanEnterDirectory(const std::string& host_path) {
  const std::optional<Entry> entry = Find(host_path);
  if (entry->kind == Kind::kDirectory) return 0;
  if (entry->kind == Kind::kGone) return ENOENT;
  if (entry->file != host_path) return ENOTDIR;
  return real_.CanEnterDirectory(host_path);
}

// Even a change of time alone copies the whole file first, since the real file must keep its own;
// SetMode and SetOwner work the same way.
int ScratchDisk::SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) {
  std::string scratch;
  if (const int err = CopyUp(host_path, &scratch); err != 0) return err;
  return real_.SetModificationTime(scratch, mtime_seconds);
}

int ScratchDisk::SetMode(const std::string& host_path, std::uint32_t mode) {
  std::string scratch;
  if (const int err = CopyUp(host_path, &scratch); err != 0) return err;
  return real_.SetMode(scratch, mode);
}

int ScratchDisk::SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) {
  std::string scratch;
  if (const int err = CopyUp(host_path, &scratch); err != 0) return err;
  return real_.SetOwner(scratch, owner, group);
}

int ScratchDisk::LockFile(const std::string& host_path, int* fd) {
  const std::optional<Entry> entry = Find(host_path);
  FileInfo info;
  // A file still at its real place is locked itself, so that the lock counts against other
  // processes too. All other names share the one lock file in the scratch folder.
  if (entry->kind == Kind::kFile && entry->file == host_path && real_.Stat(host_path, &info) == 0 &&
      info.exists) {
    return real_.LockFile(host_path, fd);
  }
  return real_.LockFile(scratch_folder_ + "/lock", fd);
}

int ScratchDisk::ReadLink(const std::string& host_path, std::string* target) {
  const std::optional<Entry> entry = Find(host_path);
  if (entry->kind == Kind::kFile && entry->file == host_path) {
    return real_.ReadLink(host_path, target);
  }
  return EINVAL;
}

// Narrows the verdict step by step: made or deleted by presence alone, then equal or differing
// only in dates, then a listing with an added first line. Anything but a regular file, or one that
// cannot be read by Stat, counts as absent.
ScratchDisk::Difference ScratchDisk::Compare(const Touched& touched) {
  Difference d;
  FileInfo old_info, new_info;
  if (real_.Stat(touched.host_path, &old_info) != 0) old_info = FileInfo{};
  const bool had = old_info.exists && old_info.is_regular;
  if (touched.final_file && real_.Stat(*touched.final_file, &new_info) != 0) new_info = FileInfo{};
  const bool has = touched.final_file && new_info.exists && new_info.is_regular;
  d.old_size = had ? old_info.size : 0;
  d.new_size = has ? new_info.size : 0;
  // Absent before and after, such as a temporary made and removed within the run: the default
  // Difference is returned.
  if (!had && !has) return d;
  if (!had) {
    d.change = Change::kCreate;
    return d;
  }
  if (!has) {
    d.change = Change::kDelete;
    return d;
  }
  if (*touched.final_file == touched.host_path) return d;  // the real file itself

  // The starting verdict, which stays if a file cannot be opened or read, so that a failure is not
  // taken for "unchanged".
  d.change = Change::kReplace;
  int a = -1, b = -1;
  if (real_.Open(touched.host_path, OpenMode::kRead, &a) != 0) return d;
  if (real_.Open(*touched.final_file, OpenMode::kRead, &b) != 0) {
    real_.Close(a);
    return d;
  }
  constexpr std::size_t kBlock = 256 * 1024;
  std::vector<char> old_block(kBlock), new_block(kBlock);
  // One read may bring less than asked for. Filling up to the block size or the end of the file
  // keeps the blocks of both files aligned, so unequal counts mean unequal lengths.
  const auto fill = [&](int fd, std::vector<char>& block, std::size_t* got) {
    *got = 0;
    while (*got < block.size()) {
      std::size_t n = 0;
      if (real_.Read(fd, block.data() + *got, block.size() - *got, &n) != 0) return false;
      if (n == 0) break;
      *got += n;
    }
    return true;
  };
  // Whether old from old_at on and new from new_at on hold the same bytes
  // (with dates, whether they differ only in dates and times).
  enum class Same { kYes, kDates, kNo };
  const auto compare = [&](std::int64_t old_at, std::int64_t new_at, bool dates) {
    if (real_.Seek(a, old_at) != 0 || real_.Seek(b, new_at) != 0) return Same::kNo;
    Same result = Same::kYes;
    for (;;) {
      std::size_t got_old = 0, got_new = 0;
      if (!fill(a, old_block, &got_old) || !fill(b, new_block, &got_new) || got_old != got_new) {
        return Same::kNo;
      }
      if (got_old == 0) return result;
      if (std::equal(old_block.begin(), old_block.begin() + static_cast<std::ptrdiff_t>(got_old),
                     new_block.begin())) {
        continue;
      }
      if (!dates) return Same::kNo;
      for (std::size_t i = 0; i < got_old; ++i) {
        // Each differing byte must lie in a date or time on both sides: "03-14-95" against
        // "03-15-95" passes, a digit changed in a file size does not.
        if (old_block[i] != new_block[i] && (!InDateOrTime(old_block.data(), got_old, i) ||
                                             !InDateOrTime(new_block.data(), got_old, i))) {
          return Same::kNo;
        }
      }
      // One block with changed dates settles kDates for the whole file, unless a later block gives
      // kNo.
      result = Same::kDates;
    }
  };

  // Different sizes rule out both verdicts, so a date that grew from a two-digit to a four-digit
  // year does not count as a date change.
  if (old_info.size == new_info.size) {
    switch (compare(0, 0, true)) {
      case Same::kYes:
        d.change = Change::kNone;
        break;
      case Same::kDates:
        d.change = Change::kDatesOnly;
        break;
      case Same::kNo:
        break;
    }
  }
  // A listing rewritten with its include line: a first line "%..." that the
  // old text did not start with, and then the old text from one of its
  // lines on (what stood before the first file line gives way to it).
  std::int64_t skip = 0;
  std::size_t got = 0;
  if (d.change == Change::kReplace && real_.Seek(b, 0) == 0 && fill(b, new_block, &got) &&
      got > 0 && new_block[0] == '%') {
    for (std::size_t i = 0; i + 1 < got; ++i) {
      if (new_block[i] == '\r' && new_block[i + 1] == '\n') {
        // skip is the length of the first line with its CR LF: for "%A\r\n" i is 2 and skip 4. It
        // stays 0, and the listing test is left out, when the first block holds no line end.
        skip = static_cast<std::int64_t>(i + 2);
        break;
      }
    }
  }
  std::size_t old_got = 0;
  if (skip > 0 && real_.Seek(a, 0) == 0 && fill(a, old_block, &old_got) &&
      !(old_got >= static_cast<std::size_t>(skip) &&
        std::equal(new_block.begin(), new_block.begin() + skip, old_block.begin()))) {
    const std::int64_t tail = new_info.size - skip;
    // The place in the old file where the new text after its first line would have to begin. With
    // 1004 new bytes, skip 4 and 1200 old bytes, tail is 1000 and at is 200; bytes 198 and 199
    // must then be CR LF. If tail is longer than the old file, at is negative and line_start stays
    // false.
    const std::int64_t at = old_info.size - tail;
    bool line_start = at == 0;
    if (at >= 2 && real_.Seek(a, at - 2) == 0) {
      std::size_t n = 0;
      char end[2];
      line_start = real_.Read(a, end, 2, &n) == 0 && n == 2 && end[0] == '\r' && end[1] == '\n';
    }
    // Here the bytes must match exactly; changed dates are not forgiven.
    if (tail <= old_info.size && line_start && compare(at, skip, false) == Same::kYes) {
      d.change = Change::kIncludeAdded;
      // The count of old bytes that gave way to the new line, 0 when the whole old text follows
      // it.
      d.heading_dropped = at;
    }
  }
  real_.Close(a);
  real_.Close(b);
  return d;
}

// Lists the names in the order of their first change. final_file stays empty for gone names and
// made folders; Compare takes an empty one as no file left. Names that ended as they began are
// listed too.
std::vector<ScratchDisk::Touched> ScratchDisk::TouchedNames() const {
  std::vector<Touched> touched;
  for (const std::string& name : order_) {
    const Entry& entry = overlay_.at(name);
    Touched t;
    t.host_path = name;
    t.is_directory = entry.kind == Kind::kDirectory;
    if (entry.kind == Kind::kFile) t.final_file = entry.file;
    touched.push_back(std::move(t));
  }
  return touched;
}

}  // namespace trelk
