#include "conference/listing_join.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "fsys/dos_text.h"
#include "fsys/file_blocks.h"
#include "fsys/text_writer.h"

namespace trelk {

namespace {

// The parts are read in the bulk streams' blocks.
constexpr std::size_t kBlock = TextWriter::kBulkBufferSize;
constexpr std::size_t kPartBlock = TextWriter::kBufferSize;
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

// The same for a part the run holds open.
template <typename Out>
void AppendPart(const FileSystem& fs, const JoinPart& part, Out& out, char* buffer) {
  if (part.written == nullptr) {
    AppendPart(fs, part.name, out, buffer);
    return;
  }
  part.written->ReadWritten(0, [&out](std::string_view block) {
    const std::size_t z = block.find(kCtrlZ);
    out.Write(block.substr(0, z));
    return z == std::string_view::npos;
  });
}

// Takes a block of a part's text into *text, up to limit + 1 bytes; false
// when no more is wanted.
bool TakeWithin(std::string_view block, std::size_t limit, std::string* text, bool* within) {
  const std::size_t z = block.find(kCtrlZ);
  text->append(block.substr(0, std::min(z, limit + 1 - text->size())));
  if (text->size() > limit) *within = false;
  return *within && z == std::string_view::npos;
}

}  // namespace

bool ReadPartText(TextWriter& part, std::size_t limit, std::string* text) {
  text->clear();
  bool within = true;
  part.ReadWritten(0,
                   [&](std::string_view block) { return TakeWithin(block, limit, text, &within); });
  return within;
}

bool ReadPartText(const FileSystem& fs, const std::string& part, std::size_t limit,
                  std::string* text) {
  text->clear();
  // Parts read this way are small (a head, an index): small blocks.
  const std::size_t size = std::min(kPartBlock, limit + 1);
  auto buffer = std::make_unique_for_overwrite<char[]>(size);
  bool within = true;
  ReadFileBlocks(fs, part, {buffer.get(), size},
                 [&](std::string_view block) { return TakeWithin(block, limit, text, &within); });
  return within;
}

void JoinListing(const FileSystem& fs, const std::vector<JoinPart>& parts,
                 std::string_view target) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  JoinOut out{TextWriter(fs, target, TextWriter::Mode::kReplace, TextWriter::kBulkBufferSize)};
  for (const JoinPart& part : parts) AppendPart(fs, part, out, buffer.get());
  out.writer.Commit();
}

void AppendListingPart(const FileSystem& fs, const std::string& part, TextWriter& out) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  AppendPart(fs, part, out, buffer.get());
}

}  // namespace trelk
