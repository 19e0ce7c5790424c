// The listing assembled when MakeAllFiles is "Y": the MasterListing
// (ALLFILES.TXT) for the "X" conferences, a ConferenceListing (<NAME>.TXT)
// of its own for each "Y" conference. Each is a body of pages and an index
// of the page each directory starts on, joined with a head and a tail.
#pragma once

#include <optional>
#include <string>

#include "base/config.h"
#include "directory/listing_pages.h"
#include "directory/output_sink.h"
#include "fsys/file_system.h"
#include "fsys/text_writer.h"

namespace trelk {

class ListingSink final : public OutputSink {
 public:
  ListingSink(const FileSystem& fs, const Configuration& config) : fs_(fs), config_(config) {}

  // The MasterListing's body and index start empty; at the end they are
  // joined into ALLFILES.TXT and deleted.
  void BeginRun() override;
  void EndRun() override;
  void BeginConference(const ConferenceStart& conference) override;
  void IndexDirectory(const DirectoryOutcome& so_far) override;
  // The directory's banner (not for the private uploads), then its pages.
  CopiedLines* BeginCopy(const DirectoryOutcome& so_far) override;
  // A "Y" conference's listing is joined and its parts deleted.
  void EndConference(const ConferenceStart& conference) override;

  // The page number the index line of the directory being indexed names
  // (read from IndexDirectory on, until its copy begins).
  float IndexedPage() const { return pages_.page_number + 1; }

 private:
  const FileSystem& fs_;
  const Configuration& config_;
  std::optional<TextWriter> listing_out_;
  std::optional<TextWriter> index_out_;
  ListingPages pages_;
  float master_page_number_ = 0;  // the MasterListing's between its conferences
};

}  // namespace trelk
