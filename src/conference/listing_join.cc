#include "conference/listing_join.h"

#include <cstdint>
#include <memory>

#include "fsys/dos_text.h"
#include "fsys/file_blocks.h"
#include "fsys/text_writer.h"

namespace trelk {

namespace {

// The parts are read in the bulk streams' blocks.
constexpr std::size_t kBlock = TextWriter::kBulkBufferSize;
// The joined listing is synced before it replaces the old one; its pages go
// to the disk in steps of this many bytes while the join goes on, so that the
// sync finds little left to write.
constexpr std::uint64_t kWriteBackStep = 4 * 1024 * 1024;

// The output and how much of it has not yet been sent on to the disk.
struct JoinOut {
  TextWriter writer;
  std::uint64_t unsent = 0;

  void Write(std::string_view text) {
    writer.Write(text);
    unsent += text.size();
    if (unsent >= kWriteBackStep) {
      writer.StartWriteBack();
      unsent = 0;
    }
  }
};

// Appends the part's text (up to its first Ctrl-Z) to out; a missing part
// adds nothing.
template <typename Out>
void AppendPart(const FileSystem& fs, const std::string& part, Out& out, char* buffer) {
  ReadFileBlocks(fs, part, {buffer, kBlock}, [&out](std::string_view block) {
    const std::size_t z = block.find(kCtrlZ);
    out.Write(block.substr(0, z));
    return z == std::string_view::npos;
  });
}

}  // namespace

void JoinListing(const FileSystem& fs, const std::vector<std::string>& parts,
                 std::string_view target) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  JoinOut out{TextWriter(fs, target, TextWriter::Mode::kReplace, TextWriter::kBulkBufferSize)};
  for (const std::string& part : parts) AppendPart(fs, part, out, buffer.get());
  out.writer.Commit();
}

void AppendListingPart(const FileSystem& fs, const std::string& part, TextWriter& out) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  AppendPart(fs, part, out, buffer.get());
}

}  // namespace trelk
