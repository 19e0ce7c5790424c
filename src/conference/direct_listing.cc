#include "conference/direct_listing.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "conference/listing_join.h"
#include "fsys/file_blocks.h"

namespace trelk {

namespace {

// The body's pages go to the disk in steps of this many bytes.
constexpr std::int64_t kWriteBackStep = 4 * 1024 * 1024;
// The tail is read whole; a longer one is joined.
constexpr std::size_t kMaxTail = 1024 * 1024;
// The last listing's front is read in blocks of this size.
constexpr std::size_t kScanBlock = 64 * 1024;

// Where the body begins in a listing's text that begins with head: at its
// first line that is a form feed alone (each directory's banner opens with
// one; no index line can be one).
// Searches from from on.
std::optional<std::size_t> BodyStart(const std::string& text, std::size_t head, std::size_t from) {
  for (std::size_t q = text.find("\x0C\r\n", std::max(head, from)); q != std::string::npos;
       q = text.find("\x0C\r\n", q + 1)) {
    if (q == head || (q >= head + 2 && text[q - 2] == '\r' && text[q - 1] == '\n')) return q;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> DirectListing::LastFront(const FileSystem& fs,
                                                     const ListingParts& parts) {
  std::string head;
  if (!ReadPartText(fs, parts.head, kMaxFront, &head)) return std::nullopt;
  // The last listing is read only until its body begins.
  std::string last;
  std::optional<std::size_t> start;
  auto buffer = std::make_unique_for_overwrite<char[]>(kScanBlock);
  ReadFileBlocks(fs, parts.target, {buffer.get(), kScanBlock}, [&](std::string_view block) {
    const std::size_t from = last.size() < head.size() + 4 ? head.size() : last.size() - 4;
    last.append(block);
    if (last.size() >= head.size() && !last.starts_with(head)) return false;
    if (last.size() >= head.size()) start = BodyStart(last, head.size(), from);
    return !start && last.size() <= head.size() + kMaxFront;
  });
  if (!start) return std::nullopt;
  return static_cast<std::int64_t>(*start);
}

DirectListing::DirectListing(const FileSystem& fs, ListingParts parts, std::int64_t front)
    : fs_(fs),
      parts_(std::move(parts)),
      front_(front),
      writer_(fs, parts_.target, TextWriter::Mode::kReplace, TextWriter::kBulkBufferSize) {
  writer_.SeekTo(front_);
  writer_.WatchForCtrlZ();
}

void DirectListing::Pace() {
  if (writer_.bytes_taken() - sent_ < kWriteBackStep) return;
  writer_.StartWriteBack();
  sent_ = writer_.bytes_taken();
}

bool DirectListing::Finish(TextWriter& index_part) {
  const auto room = static_cast<std::size_t>(front_);
  std::string front;
  std::string index;
  std::string tail;
  const bool fits = !writer_.wrote_ctrl_z() && ReadPartText(fs_, parts_.head, room, &front) &&
                    ReadPartText(index_part, room - front.size(), &index) &&
                    front.size() + index.size() == room &&
                    ReadPartText(fs_, parts_.tail, kMaxTail, &tail);
  if (!fits) {
    TextWriter body(fs_, parts_.body, TextWriter::Mode::kScratch, TextWriter::kBulkBufferSize);
    writer_.CopyWrittenTo(front_, body);
    writer_.Abandon();
    JoinListing(fs_, {parts_.head, index_part, body, parts_.tail}, parts_.target);
    return false;
  }
  writer_.Write(tail);
  writer_.SeekTo(0);
  writer_.Write(front);
  writer_.Write(index);
  writer_.Commit();
  return true;
}

}  // namespace trelk
