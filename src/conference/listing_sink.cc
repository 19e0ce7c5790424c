#include "conference/listing_sink.h"

#include "base/names.h"
#include "base/version.h"
#include "conference/listing_join.h"
#include "fsys/helpers.h"
#include "report/listing_heads.h"

namespace trelk {

void ListingSink::BeginRun() {
  if (!config_.MakeAllFiles()) return;
  // The parts a stopped run left would otherwise stand, cut off, at the
  // front of this one's.
  TextWriter(fs_, names::kMasterBody, TextWriter::Mode::kCreate).Close();
  TextWriter(fs_, names::kMasterIndex, TextWriter::Mode::kCreate).Close();
  if (!direct_master_) return;
  if (const std::optional<std::int64_t> front = DirectListing::LastFront(fs_, MasterParts())) {
    master_.emplace(fs_, MasterParts(), *front);
  }
}

ListingParts ListingSink::MasterParts() {
  return {std::string(names::kMasterHead), std::string(names::kMasterIndex),
          std::string(names::kMasterBody), std::string(names::kMasterTail),
          std::string(names::kMasterListing)};
}

void ListingSink::EndRun() {
  if (!config_.MakeAllFiles()) return;
  TextWriter(fs_, names::kMasterBody, TextWriter::Mode::kAppend).Close();
  // ALLFILES.TXT is replaced by a rename, never deleted first: a caller
  // downloading it meanwhile gets the old or the new listing, whole.
  if (master_) {
    master_direct_ = master_->Finish();
    master_.reset();
  } else {
    JoinListing(fs_,
                {std::string(names::kMasterHead), std::string(names::kMasterIndex),
                 std::string(names::kMasterBody), std::string(names::kMasterTail)},
                names::kMasterListing);
  }
  fs_.BeginWaitingSyncs();  // the master listing's sync while its parts are deleted
  DeleteFile(fs_, names::kMasterIndex);
  DeleteFile(fs_, names::kMasterBody);
}

void ListingSink::BeginConference(const ConferenceStart& conference) {
  if (!config_.MakeAllFiles()) return;
  if (conference.flag == 'X') {
    if (master_) {
      body_ = &master_->body();
    } else {
      body_ = &listing_out_.emplace(fs_, names::kMasterBody, TextWriter::Mode::kAppend,
                                    TextWriter::kBulkBufferSize);
    }
    pages_.page_number = master_page_number_;
    index_out_.emplace(fs_, names::kMasterIndex, TextWriter::Mode::kAppend);
    if (conference.number == 1) {
      WriteMasterIndexHead(*index_out_);
    } else {
      WriteIndexConferenceLine(*index_out_, conference.name_field);
    }
  } else {
    body_ = &listing_out_.emplace(fs_, conference.listing_base, TextWriter::Mode::kCreate,
                                  TextWriter::kBulkBufferSize);
    index_out_.emplace(fs_, conference.listing_base + names::kOwnIndexExtension,
                       TextWriter::Mode::kCreate);
    WriteConferenceIndexHead(*index_out_);
  }
}

std::optional<float> ListingSink::IndexDirectory(const DirectoryOutcome& so_far) {
  WriteIndexLine(index_out_ ? &*index_out_ : nullptr, so_far.description, pages_.page_number,
                 config_.MakeAllFiles());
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
  if (master_) master_->Pace();
}

void ListingSink::EndConference(const ConferenceStart& conference) {
  if (conference.flag == 'X') master_page_number_ = pages_.page_number;
  pages_.page_number = 0;
  if (listing_out_) listing_out_->Close();
  if (index_out_) index_out_->Close();
  listing_out_.reset();
  index_out_.reset();
  body_ = nullptr;
  if (conference.flag != 'Y' || !config_.MakeAllFiles()) return;
  const std::string& base = conference.listing_base;
  JoinListing(fs_,
              {base + names::kOwnHeadExtension, base + names::kOwnIndexExtension, base,
               base + names::kOwnTailExtension},
              base + names::kOwnListingExtension);
  DeleteFile(fs_, base);
  DeleteFile(fs_, base + names::kOwnIndexExtension);
}

}  // namespace trelk
