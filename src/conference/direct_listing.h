// The MasterListing written in one pass: its body goes straight into the
// temporary that will replace ALLFILES.TXT, behind room for the head and
// the index as long as the listing the last run left had them; at the end
// the head and index go in front and the tail behind. Where the head and
// index come out of another length, or the body holds a Ctrl-Z (where a
// join ends it), the body is copied out to its part and the parts are
// joined as JoinListing joins them: the listing is the same either way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fsys/file_system.h"
#include "fsys/text_writer.h"

namespace trelk {

// A joined listing's parts, in their order, and the listing. The index and
// the body are the names of the run's own parts (scratch writers).
struct ListingParts {
  std::string head;
  std::string index;
  std::string body;
  std::string tail;
  std::string target;
};

class DirectListing {
 public:
  // The most room in front of the body: a longer head and index are joined.
  static constexpr std::size_t kMaxFront = 4 * 1024 * 1024;

  // The length of the head and index in front of the body of the listing
  // the last run left, when that listing begins with the head part's
  // present text; nothing when it cannot be told (no listing, another head,
  // no body within kMaxFront bytes).
  static std::optional<std::int64_t> LastFront(const FileSystem& fs, const ListingParts& parts);

  // Creates the temporary that replaces parts.target, the body to begin at
  // offset front.
  DirectListing(const FileSystem& fs, ListingParts parts, std::int64_t front);

  TextWriter& body() { return writer_; }
  // Has the host start writing the body to the disk every few megabytes,
  // so that the sync at the end finds little left to write.
  void Pace();
  // Completes the listing, with the index the run wrote, and replaces
  // parts.target with it; true when it was written in one pass, false when
  // joined from its parts.
  bool Finish(TextWriter& index);

 private:
  const FileSystem& fs_;
  ListingParts parts_;
  std::int64_t front_;
  TextWriter writer_;
  std::int64_t sent_ = 0;
};

}  // namespace trelk
