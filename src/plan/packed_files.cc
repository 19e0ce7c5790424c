/*
 * Packs the planned files of one holder into a single byte buffer, with one mark byte per slot,
 * and rebuilds them on request. The buffer is a length-prefixed text followed by the slots' bytes
 * in slot order. No offsets are stored: they are found by walking the marks from slot 0. Put and
 * Get must therefore agree on the order and width of what a slot holds, and the caller must hand
 * Get the same derived paths it gave Put.
 */
#include "plan/packed_files.h"

#include <algorithm>
#include <cstring>

#include "fsys/dos_text.h"

namespace trelk {

namespace {

// A slot's mark: its state in the low bits, then what it holds.
enum State : std::uint8_t {
  kBlank = 0,    // no path (the slot's default)
  kMissing = 1,  // resolves; no file of that name in any spelling
  kAbsent = 2,   // resolves to a name that is there, yet nothing stands there
  kThere = 3,    // identity (and kind) held
  kWhole = 4,    // kept as a PlannedFile
};
// Room for states up to 7; the flags below start at 0x08 so that one byte carries both.
constexpr std::uint8_t kStateBits = 0x07;
constexpr std::uint8_t kHostHeld = 0x08;  // the host path is held (16-bit length first)
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kRegular = 0x20;
constexpr std::uint8_t kTimes = 0x40;  // size and date held

constexpr std::size_t kIdentityBytes = 16;
// Size, seconds and nanoseconds, 8 bytes each; LengthAt counts on this matching what Put appends.
constexpr std::size_t kTimesBytes = 24;

template <typename T>
void Append(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Copies through memcpy because a value may start at any offset, aligned or not, and moves at past
// it so that calls can be chained.
template <typename T>
T Take(std::string_view bytes, std::size_t& at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  at += sizeof(T);
  return value;
}

// Puts a '/' before each non-empty part, so doubled, leading and trailing separators vanish:
// "GEN\\DIR1\" adds "/GEN/DIR1".
void AddComponents(std::string& path, std::string_view text, char separator_a, char separator_b) {
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = begin;
    while (end < text.size() && text[end] != separator_a && text[end] != separator_b) ++end;
    if (end > begin) {
      path += '/';
      path.append(text.substr(begin, end - begin));
    }
    begin = end + 1;
  }
}

}  // namespace

// With drive C at "/mnt/c", "C:\GEN\DIR1" gives "/mnt/c/GEN/DIR1"; without a drive the path is
// joined to the start directory. Nothing is looked up on the disk.
std::optional<std::string> SpeltHostPath(const PlanPlace& place, std::string_view dos_path) {
  dos_path = TrimField(dos_path);
  if (dos_path.empty()) return std::nullopt;
  const std::string* root = &place.start_directory;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    if (dos_path.size() < 3 || (dos_path[2] != '\\' && dos_path[2] != '/')) return std::nullopt;
    root = place.drives.Find(dos_path[0]);
    if (root == nullptr) return std::nullopt;
    dos_path.remove_prefix(3);
  } else if (dos_path.front() == '\\' || dos_path.front() == '/') {
    return std::nullopt;
  }
  std::string host;
  AddComponents(host, *root, '/', '/');
  // Where the root ends: used to tell that the path added nothing ("C:\" alone), and to check only
  // the added parts for dots.
  const std::size_t base = host.size();
  AddComponents(host, dos_path, '\\', '/');
  if (host.size() == base) return std::nullopt;
  // "." and ".." climb; a path that holds one is not spelt as written.
  for (std::size_t at = base; at < host.size();) {
    const std::size_t next = std::min(host.find('/', at + 1), host.size());
    const std::string_view part = std::string_view(host).substr(at + 1, next - at - 1);
    if (part == "." || part == "..") return std::nullopt;
    at = next;
  }
  if (host.empty()) host = "/";
  return host;
}

PackedFiles::PackedFiles(const PackedFiles& other) : marks_(other.marks_) {
  SetBytes(other.bytes());
  if (other.whole_)
    whole_ = std::make_unique<std::vector<std::pair<std::size_t, PlannedFile>>>(*other.whole_);
}

PackedFiles& PackedFiles::operator=(const PackedFiles& other) {
  // The copy is complete before this object changes, so a failed allocation leaves it as it was.
  if (this != &other) *this = PackedFiles(other);
  return *this;
}

// The bytes must not be a view of this object's own buffer, which is freed before the copy.
void PackedFiles::SetBytes(std::string_view bytes) {
  size_ = static_cast<std::uint32_t>(bytes.size());
  bytes_.reset();
  if (bytes.empty()) return;
  bytes_ = std::make_unique_for_overwrite<char[]>(bytes.size());
  std::memcpy(bytes_.get(), bytes.data(), bytes.size());
}

// The view points into the buffer and is good only until the next Put or SetText.
std::string_view PackedFiles::text() const {
  if (size_ == 0) return {};
  std::size_t at = 0;
  const auto length = Take<std::uint16_t>(bytes(), at);
  return bytes().substr(at, length);
}

void PackedFiles::SetText(std::string_view text) {
  // The old text with its 2-byte length, dropped below while the slots' bytes after it are carried
  // over. A new text is cut at 65535 bytes, the most its length can tell.
  const std::size_t old = size_ == 0 ? 0 : 2 + this->text().size();
  std::string all;
  Append(all, static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF)));
  all.append(text.substr(0, 0xFFFF));
  all.append(bytes().substr(old));
  SetBytes(all);
}

// A slot with a 10-byte host path, identity and times takes 2 + 10 + 16 + 24 = 52 bytes. Blank and
// whole slots take none.
std::size_t PackedFiles::LengthAt(std::size_t k, std::size_t offset) const {
  const std::uint8_t mark = marks_[k];
  std::size_t length = 0;
  if ((mark & kHostHeld) != 0) {
    std::size_t at = offset;
    length += 2 + Take<std::uint16_t>(bytes(), at);
  }
  if ((mark & kStateBits) == kThere) {
    length += kIdentityBytes;
    if ((mark & kTimes) != 0) length += kTimesBytes;
  }
  return length;
}

std::size_t PackedFiles::OffsetOf(std::size_t k) const {
  std::size_t offset = size_ == 0 ? 0 : 2 + text().size();
  for (std::size_t j = 0; j < k; ++j) offset += LengthAt(j, offset);
  return offset;
}

void PackedFiles::Put(std::size_t k, const PlannedFile& file, const DerivedPath& derived,
                      bool times) {
  // Writes the zero length of an empty text first; otherwise text() would read the first slot's
  // bytes as a length.
  if (size_ == 0) SetText({});
  const std::size_t offset = OffsetOf(k);
  std::string all(bytes());
  // The old bytes are measured by the old mark, so this must come before marks_[k] is replaced.
  all.erase(offset, LengthAt(k, offset));
  if (whole_) {
    whole_->erase(std::remove_if(whole_->begin(), whole_->end(),
                                 [&](const auto& kept) { return kept.first == k; }),
                  whole_->end());
  }
  const FileInfo& info = file.info;
  // Whole unless a case below shows that the mark, the held bytes and the derived path can give
  // the file back.
  std::uint8_t mark = kWhole;
  std::string held;
  if (file.failure || !file.ambiguous.empty()) {
    // kept whole
  } else if (file.blank()) {
    if (file.host_path.empty() && !file.missing && !info.exists) mark = kBlank;
  } else if (file.dos_path == derived.dos_path) {
    // The path's length must fit 16 bits, and one state cannot say both missing and existing.
    if (file.host_path.size() <= 0xFFFF && !(file.missing && info.exists)) {
      mark = file.missing ? kMissing : info.exists ? kThere : kAbsent;
      // Held when there is no derived path too, so Get can rely on the derived one whenever this
      // flag is absent.
      if (!derived.host_path || *derived.host_path != file.host_path) {
        mark |= kHostHeld;
        Append(held, static_cast<std::uint16_t>(file.host_path.size()));
        held += file.host_path;
      }
      if (info.exists) {
        if (info.is_directory) mark |= kDirectory;
        if (info.is_regular) mark |= kRegular;
        Append(held, info.device);
        Append(held, info.inode);
        if (times) {
          mark |= kTimes;
          Append(held, info.size);
          Append(held, info.mtime_seconds);
          Append(held, info.mtime_nanoseconds);
        }
      }
    }
  }
  marks_[k] = mark;
  if ((mark & kStateBits) == kWhole) {
    if (!whole_) whole_ = std::make_unique<std::vector<std::pair<std::size_t, PlannedFile>>>();
    whole_->emplace_back(k, file);
  } else {
    // Put back where the old bytes were taken out, which keeps slot order; later slots shift by
    // the difference in length.
    all.insert(offset, held);
  }
  SetBytes(all);
}

PlannedFile PackedFiles::Get(std::size_t k, const DerivedPath& derived) const {
  const std::uint8_t mark = marks_[k];
  const std::uint8_t state = mark & kStateBits;
  if (state == kWhole) {
    for (const auto& [slot, file] : *whole_) {
      if (slot == k) return file;
    }
  }
  PlannedFile file;
  if (state == kBlank) return file;
  file.dos_path = derived.dos_path;
  // Reads in the order Put wrote: host path, device, inode, then the times.
  std::size_t at = OffsetOf(k);
  if ((mark & kHostHeld) != 0) {
    const auto length = Take<std::uint16_t>(bytes(), at);
    file.host_path = bytes().substr(at, length);
    at += length;
  } else if (derived.host_path) {
    file.host_path = *derived.host_path;
  }
  file.missing = state == kMissing;
  if (state == kThere) {
    file.info.exists = true;
    file.info.is_directory = (mark & kDirectory) != 0;
    file.info.is_regular = (mark & kRegular) != 0;
    file.info.device = Take<std::uint64_t>(bytes(), at);
    file.info.inode = Take<std::uint64_t>(bytes(), at);
    if ((mark & kTimes) != 0) {
      file.info.size = Take<std::int64_t>(bytes(), at);
      file.info.mtime_seconds = Take<std::int64_t>(bytes(), at);
      file.info.mtime_nanoseconds = Take<std::int64_t>(bytes(), at);
    }
  }
  return file;
}

}  // namespace trelk
