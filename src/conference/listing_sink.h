// The listing assembled when MakeAllFiles is "Y": the MasterListing
// (ALLFILES.TXT) for the "X" conferences, a ConferenceListing (<NAME>.TXT)
// of its own for each "Y" conference. Each is a body of pages and an index
// of the page each directory starts on, joined with a head and a tail.
#pragma once

#include <optional>
#include <string>

#include "base/config.h"
#include "conference/direct_listing.h"
#include "directory/listing_pages.h"
#include "directory/output_sink.h"
#include "fsys/file_system.h"
#include "fsys/text_writer.h"

namespace trelk {

class ListingSink final : public OutputSink {
 public:
  // direct: the body of the MasterListing, and of each "Y" conference's
  // listing, is written straight into the temporary of the listing where
  // the last one tells the room its head and index take (DirectListing);
  // off, always from the parts.
  ListingSink(const FileSystem& fs, const Configuration& config, bool direct = true)
      : fs_(fs), config_(config), direct_(direct) {}

  // The MasterListing's body and index start empty, as parts of the run's
  // own that no other run sees; at the end they are joined into
  // ALLFILES.TXT and thrown away.
  void BeginRun() override;
  void EndRun() override;
  void BeginConference(const ConferenceStart& conference) override;
  // The page the directory's index line names, with MakeAllFiles.
  std::optional<float> IndexDirectory(const DirectoryOutcome& so_far) override;
  // The directory's banner (not for the private uploads), then its pages.
  CopiedLines* BeginCopy(const DirectoryOutcome& so_far) override;
  void EndDirectory(const DirectoryOutcome& outcome) override;
  // A "Y" conference's listing is joined and its parts thrown away.
  void EndConference(const ConferenceStart& conference) override;

  // The page number the index line of the directory being indexed names
  // (read from IndexDirectory on, until its copy begins).
  float IndexedPage() const { return pages_.page_number + 1; }
  // After EndRun: whether the MasterListing was written in one pass.
  bool master_written_directly() const { return master_direct_; }
  // How many "Y" conferences' listings were written in one pass.
  int own_written_directly() const { return own_direct_; }

 private:
  static ListingParts MasterParts();
  static ListingParts OwnParts(const std::string& base);

  const FileSystem& fs_;
  const Configuration& config_;
  bool direct_;
  std::optional<DirectListing> master_;  // the MasterListing written in one pass
  bool master_direct_ = false;
  std::optional<TextWriter> master_body_;   // the MasterListing's body, where not written so
  std::optional<TextWriter> master_index_;  // and its index
  std::optional<DirectListing> own_;        // a "Y" conference's listing written in one pass
  int own_direct_ = 0;
  std::optional<TextWriter> listing_out_;  // a "Y" conference's body, where not written so
  TextWriter* body_ = nullptr;             // the body of the conference's listing
  TextWriter* index_ = nullptr;            // and its index
  std::optional<TextWriter> index_out_;    // a "Y" conference's index
  ListingPages pages_;
  float master_page_number_ = 0;  // the MasterListing's between its conferences
};

}  // namespace trelk
