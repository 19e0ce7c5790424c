// The files of a conference or a directory as the plan keeps them: a few
// bytes each. A file's DOS path is what its holder derives from the record
// (not held); its host path is held only where it is not spelt as the DOS
// path is (most are); what stood there is its identity and kind. Anything
// else (a lookup's failure, case ambiguities, a path its holder does not
// derive) is kept whole, as a PlannedFile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/config.h"
#include "fsys/file_system.h"
#include "plan/planned_file.h"

namespace trelk {

// Where the plan's DOS paths lie on the host: the start directory and the
// drive mappings, and the configuration (for the numbered include files'
// names). One for a plan; its conferences and directories point to it.
struct PlanPlace {
  std::string start_directory;
  DriveMap drives;
  Configuration config;
};

// The host path a DOS path (its filling dropped) resolves to when each of
// its components is spelt on the host as in the path; nothing for a path of
// another form (rooted without a drive, "X:NAME", "." or "..", an unmapped
// drive).
std::optional<std::string> SpeltHostPath(const PlanPlace& place, std::string_view dos_path);

// What a holder derives for one of its files: the DOS path, and where the
// host path most likely is.
struct DerivedPath {
  std::string dos_path;
  std::optional<std::string> host_path;
};

class PackedFiles {
 public:
  static constexpr std::size_t kSlots = 16;

  PackedFiles() = default;
  PackedFiles(const PackedFiles& other);
  PackedFiles& operator=(const PackedFiles& other);
  PackedFiles(PackedFiles&&) noexcept = default;
  PackedFiles& operator=(PackedFiles&&) noexcept = default;

  // Keeps file as slot k (below kSlots), derived as given; with times, an
  // existing file's size and date too.
  void Put(std::size_t k, const PlannedFile& file, const DerivedPath& derived, bool times = false);
  // Slot k as it was put, derived as it was then; a slot never put is blank.
  PlannedFile Get(std::size_t k, const DerivedPath& derived) const;

  // A text kept before the files (a directory's record fields).
  std::string_view text() const;
  void SetText(std::string_view text);

 private:
  std::size_t OffsetOf(std::size_t k) const;
  std::size_t LengthAt(std::size_t k, std::size_t offset) const;
  std::string_view bytes() const { return {bytes_.get(), size_}; }
  void SetBytes(std::string_view bytes);

  // The text (16-bit length first), then each slot's bytes: exactly as
  // long as they are (a string would keep room to grow, and its own size).
  std::unique_ptr<char[]> bytes_;
  std::uint32_t size_ = 0;
  std::array<std::uint8_t, kSlots> marks_{};
  // The files kept whole, by slot.
  std::unique_ptr<std::vector<std::pair<std::size_t, PlannedFile>>> whole_;
};

}  // namespace trelk
