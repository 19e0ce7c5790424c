#include "conference/listing_sink.h"

#include "base/names.h"
#include "base/version.h"
#include "conference/listing_join.h"
#include "fsys/helpers.h"
#include "report/listing_heads.h"

namespace trelk {

void ListingSink::BeginRun() {
  if (!config_.MakeAllFiles()) return;
  // The parts go to temporaries of their own (thrown away however the run
  // ends); the parts an older run left under their names are no use.
  DeleteFile(fs_, names::kMasterBody);
  DeleteFile(fs_, names::kMasterIndex);
  master_index_.emplace(fs_, names::kMasterIndex, TextWriter::Mode::kScratch);
  if (direct_) {
    if (const std::optional<std::int64_t> front = DirectListing::LastFront(fs_, MasterParts())) {
      master_.emplace(fs_, MasterParts(), *front);
    }
  }
  if (!master_) {
    master_body_.emplace(fs_, names::kMasterBody, TextWriter::Mode::kScratch,
                         TextWriter::kBulkBufferSize);
  }
}

ListingParts ListingSink::MasterParts() {
  return {std::string(names::kMasterHead), std::string(names::kMasterIndex),
          std::string(names::kMasterBody), std::string(names::kMasterTail),
          std::string(names::kMasterListing)};
}

ListingParts ListingSink::OwnParts(const std::string& base) {
  return {base + names::kOwnHeadExtension, base + names::kOwnIndexExtension, base,
          base + names::kOwnTailExtension, base + names::kOwnListingExtension};
}

void ListingSink::EndRun() {
  if (!config_.MakeAllFiles()) return;
  // ALLFILES.TXT is replaced by a rename, never deleted first: a caller
  // downloading it meanwhile gets the old or the new listing, whole.
  if (master_) {
    master_direct_ = master_->Finish(*master_index_);
    master_.reset();
  } else {
    JoinListing(fs_,
                {std::string(names::kMasterHead), *master_index_, *master_body_,
                 std::string(names::kMasterTail)},
                names::kMasterListing);
  }
  fs_.BeginWaitingSyncs();  // the master listing's sync while its parts are thrown away
  master_index_.reset();
  master_body_.reset();
}

void ListingSink::BeginConference(const ConferenceStart& conference) {
  if (!config_.MakeAllFiles()) return;
  if (conference.flag == 'X') {
    if (master_) {
      body_ = &master_->body();
    } else {
      // Each "X" conference goes on where the body stands, as if it were
      // opened anew for appending.
      body_ = &*master_body_;
      body_->ResumeAppend();
    }
    pages_.page_number = master_page_number_;
    index_ = &*master_index_;
    index_->ResumeAppend();
    if (conference.number == 1) {
      WriteMasterIndexHead(*index_);
    } else {
      WriteIndexConferenceLine(*index_, conference.name_field);
    }
  } else {
    DeleteFile(fs_, conference.listing_base);  // as for the MasterListing's parts
    DeleteFile(fs_, conference.listing_base + names::kOwnIndexExtension);
    const ListingParts parts = OwnParts(conference.listing_base);
    if (const std::optional<std::int64_t> front =
            direct_ ? DirectListing::LastFront(fs_, parts) : std::nullopt) {
      body_ = &own_.emplace(fs_, parts, *front).body();
    } else {
      body_ = &listing_out_.emplace(fs_, conference.listing_base, TextWriter::Mode::kScratch,
                                    TextWriter::kBulkBufferSize);
    }
    index_ = &index_out_.emplace(fs_, parts.index, TextWriter::Mode::kScratch);
    WriteConferenceIndexHead(*index_);
  }
}

std::optional<float> ListingSink::IndexDirectory(const DirectoryOutcome& so_far) {
  WriteIndexLine(index_, so_far.description, pages_.page_number, config_.MakeAllFiles());
  if (!config_.MakeAllFiles()) return std::nullopt;
  return IndexedPage();
}

CopiedLines* ListingSink::BeginCopy(const DirectoryOutcome& so_far) {
  if (!config_.MakeAllFiles()) return nullptr;
  const bool listed = RulesFor(so_far.kind).lines_listed;
  if (listed) {
    WriteListingBanner(*body_, so_far.listing_description, so_far.tallies, kVersionText,
                       pages_.page_line_count, config_.boxes);
  }
  pages_.page_rule = static_cast<char>(config_.boxes.horizontal);
  pages_.Direct(body_, listed);
  return &pages_;
}

void ListingSink::EndDirectory(const DirectoryOutcome& /*outcome*/) {
  if (own_) {
    own_->Pace();
  } else if (master_) {
    master_->Pace();
  }
}

void ListingSink::EndConference(const ConferenceStart& conference) {
  if (conference.flag == 'X') master_page_number_ = pages_.page_number;
  // The master body waits for the next "X" conference without its buffer.
  if (conference.flag == 'X' && master_body_) master_body_->Park();
  pages_.page_number = 0;
  body_ = nullptr;
  index_ = nullptr;
  if (conference.flag == 'Y' && config_.MakeAllFiles()) {
    const ListingParts parts = OwnParts(conference.listing_base);
    if (own_) {
      if (own_->Finish(*index_out_)) ++own_direct_;
      own_.reset();
    } else {
      JoinListing(fs_, {parts.head, *index_out_, *listing_out_, parts.tail}, parts.target);
    }
  }
  listing_out_.reset();
  index_out_.reset();
}

}  // namespace trelk
