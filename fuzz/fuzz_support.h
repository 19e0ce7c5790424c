// What the fuzz targets share: a scratch directory for the files built from
// an input, a disk that keeps every operation inside it, and the check that
// stops the fuzzer when a property fails.
//
// The fuzz targets cannot use the test-support library (it links GoogleTest),
// so the little they need is here.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fsys/disk.h"

namespace trelk::fuzz {

// A property of the system failed for this input: libFuzzer keeps the input
// as a crash.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}
inline void Check(bool holds, const char* what) {
  if (!holds) Broken(what);
}

// Removes everything below root (making it writable first, in case a run
// changed a mode).
inline void ClearTree(const std::string& root) {
  namespace stdfs = std::filesystem;
  std::error_code ec;
  for (auto it = stdfs::recursive_directory_iterator(root, ec);
       !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
    stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
  }
  for (const auto& entry : stdfs::directory_iterator(root, ec)) stdfs::remove_all(entry.path(), ec);
}

// Writes bytes to root/relative, making its parent directories; the host path.
inline std::string WriteUnder(const std::string& root, std::string_view relative,
                              std::string_view bytes) {
  namespace stdfs = std::filesystem;
  const stdfs::path host = stdfs::path(root) / std::string(relative);
  std::error_code ec;
  stdfs::create_directories(host.parent_path(), ec);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return host.string();
}

inline void MakeDirUnder(const std::string& root, std::string_view relative) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(root) / std::string(relative), ec);
}

// One directory per process under the temporary directory, emptied for each
// input and removed when the process ends normally.
class ScratchDir {
 public:
  static ScratchDir& Get() {
    static ScratchDir dir;
    return dir;
  }
  const std::string& path() const { return path_; }
  void Clear() const { ClearTree(path_); }
  std::string Write(std::string_view relative, std::string_view bytes) const {
    return WriteUnder(path_, relative, bytes);
  }

  ~ScratchDir() {
    Clear();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

 private:
  ScratchDir() {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "trelk-fuzz-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) Broken("cannot make the scratch directory");
    path_ = buffer.data();
  }

  std::string path_;
};

// The real disk, confined to one directory: an operation on a host path
// outside it fails with EACCES (a fuzzed record may name "..\..\..\etc"), and
// the current directory is the one given.
class SandboxDisk : public PosixDisk {
 public:
  SandboxDisk(std::string root, std::string current)
      : root_(std::filesystem::path(std::move(root)).lexically_normal().string()),
        current_(std::move(current)) {}

  using PosixDisk::Open;
  int Open(const std::string& p, OpenMode mode, int* fd, FileInfo* info) override {
    return Inside(p) ? PosixDisk::Open(p, mode, fd, info) : kDenied;
  }
  int Stat(const std::string& p, FileInfo* info) override {
    return Inside(p) ? PosixDisk::Stat(p, info) : kDenied;
  }
  int ListDirectory(const std::string& p, std::vector<std::string>* names) override {
    return Inside(p) ? PosixDisk::ListDirectory(p, names) : kDenied;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Inside(from) && Inside(to) ? PosixDisk::Rename(from, to) : kDenied;
  }
  int Link(const std::string& from, const std::string& to) override {
    return Inside(from) && Inside(to) ? PosixDisk::Link(from, to) : kDenied;
  }
  int WatchDirectory(const std::string& p, int* watch) override {
    *watch = -1;
    return Inside(p) ? PosixDisk::WatchDirectory(p, watch) : kDenied;
  }
  int Remove(const std::string& p) override { return Inside(p) ? PosixDisk::Remove(p) : kDenied; }
  int MakeDirectory(const std::string& p) override {
    return Inside(p) ? PosixDisk::MakeDirectory(p) : kDenied;
  }
  int CanEnterDirectory(const std::string& p) override {
    return Inside(p) ? PosixDisk::CanEnterDirectory(p) : kDenied;
  }
  int SetModificationTime(const std::string& p, std::int64_t mtime) override {
    return Inside(p) ? PosixDisk::SetModificationTime(p, mtime) : kDenied;
  }
  int SetMode(const std::string& p, std::uint32_t mode) override {
    return Inside(p) ? PosixDisk::SetMode(p, mode) : kDenied;
  }
  int LockFile(const std::string& p, int* fd) override {
    return Inside(p) ? PosixDisk::LockFile(p, fd) : kDenied;
  }
  int CurrentDirectory(std::string* host_path) override {
    *host_path = current_;
    return 0;
  }

 private:
  static constexpr int kDenied = EACCES;

  // The scratch tree holds no symbolic links, so the lexical form decides.
  bool Inside(const std::string& p) const {
    const std::string normal = std::filesystem::path(p).lexically_normal().string();
    if (normal.compare(0, root_.size(), root_) != 0) return false;
    return normal.size() == root_.size() || normal[root_.size()] == '/';
  }

  std::string root_;
  std::string current_;
};

// Splits an input into the sections between separators (the last section
// runs to the end).
inline std::vector<std::string_view> SplitSections(std::string_view input, std::string_view sep) {
  std::vector<std::string_view> sections;
  for (;;) {
    const std::size_t at = input.find(sep);
    if (at == std::string_view::npos) break;
    sections.push_back(input.substr(0, at));
    input.remove_prefix(at + sep.size());
  }
  sections.push_back(input);
  return sections;
}

// The lines of a text by the rules, written as directly as they read: the
// text ends at the first Ctrl-Z, NULs are dropped, a CR ends the line unless
// it directly follows an LF that ended no line, and an LF right after a
// line-ending CR belongs to that line end.
inline std::vector<std::string> ModelTextLines(std::string_view file) {
  std::string text(file.substr(0, file.find('\x1a')));
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t from = i;
    for (;;) {
      const std::size_t cr = text.find('\r', from);
      if (cr == std::string::npos) {
        lines.push_back(text.substr(i));
        i = text.size();
        break;
      }
      // A CR right after an LF of the line that follows no CR stays in it.
      if (cr > i && text[cr - 1] == '\n' && !(cr - 1 > i && text[cr - 2] == '\r')) {
        from = cr + 1;
        continue;
      }
      lines.push_back(text.substr(i, cr - i));
      i = cr + 1;
      if (i < text.size() && text[i] == '\n') ++i;
      break;
    }
  }
  return lines;
}

}  // namespace trelk::fuzz
