#include "directory/listing_copy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "directory/header_placement.h"
#include "directory/listing_line.h"
#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"
#include "fsys/text_reader.h"
#include "report/text_rules.h"
#include "run/config.h"

namespace trelk {

namespace {

using Mark = StatusScreen::Mark;

constexpr int kSeparatorWidth = 78;
constexpr int kFooterGap = 35;
constexpr int kIndexDotsEnd = 60;
// Directories up to the recent uploads (1000) copy their lines into
// ListingOut; the private uploads (1001) do not.
constexpr int kLastCopiedDirectory = 1000;

std::string SeparatorLine() { return RepeatChar(kSeparatorWidth, box::kHorizontal); }

std::string FormFeedLine() { return std::string(1, static_cast<char>(box::kFormFeed)); }

// The failure code for a BackupListing result other than 0. Positive results
// are the DOS codes of opening the listing; -1 means the BackupFile could not
// be created or written in full.
int BackupFailureCode(int copy_result) {
  switch (copy_result) {
    case 2:
      return kFileNotFound;
    case 3:
      return kPathNotFound;
    case 4:
      return kTooManyFiles;
    case 5:
      return kPermissionDenied;
    default:
      return kPathFileAccessError;
  }
}

std::int64_t HostFileSize(const FileSystem& fs, const std::string& host_path) {
  FileInfo info;
  if (fs.disk().Stat(host_path, &info) != 0 || !info.exists) return -1;
  return info.size;
}

// Makes the BackupFile and proves it a complete copy of the listing; any
// shortfall stops the run before the listing is touched, since the rewrite
// reads the listing's lines back from the BackupFile. A second name of the
// listing is the listing itself and needs no proof.
void BackUpBeforeRewrite(RunContext& ctx, const std::string& listing_path) {
  bool linked = false;
  const int result = BackupListing(ctx, listing_path, &linked);
  if (result != 0) {
    const bool source_failed = result > 0;
    const std::string& path = source_failed ? listing_path : ctx.backup_name;
    throw Failure(BackupFailureCode(result), "back up the listing", path, ctx.fs.HostPath(path));
  }
  if (linked) return;
  const std::string listing_host = ctx.fs.HostPath(listing_path);
  const std::string backup_host = ctx.fs.HostPath(ctx.backup_name);
  const std::int64_t listing_size = HostFileSize(ctx.fs, listing_host);
  if (listing_size < 0 || HostFileSize(ctx.fs, backup_host) != listing_size) {
    throw Failure(kDeviceIoError, "back up the listing (the copy is incomplete)", ctx.backup_name,
                  backup_host);
  }
}

// A listing left as it was keeps a BackupFile of its own: as a second name
// of the listing, the backup would follow every later change made to the
// listing in place.
void KeepBackupApart(RunContext& ctx, const std::string& listing_path) {
  if (!SameFile(ctx.fs, listing_path, ctx.backup_name)) return;
  DeleteFile(ctx.fs, ctx.backup_name);
  if (CopyFile(ctx.fs, listing_path, ctx.backup_name) != 0) {
    ctx.screen.WriteMessageLine("File Not found");
  }
}

// ListingOut's page state, and the lines that break and close its pages.
class PagedOut {
 public:
  PagedOut(RunContext& ctx, TextWriter& out) : ctx_(ctx), out_(out) {}

  // A line of the directory's section after its first file line.
  void Line(std::string_view line) {
    if (ctx_.page_line_count < static_cast<float>(kLinesPerPage)) {
      out_.WriteLine(line);
      ctx_.page_line_count += 1;
      return;
    }
    ctx_.page_line_count = 1;
    ctx_.page_number += 1;
    out_.WriteLine(SeparatorLine());
    out_.WriteLine(FooterLine(kVersionText, ctx_.page_number));
    out_.WriteLine(FormFeedLine());
    out_.WriteLine(line);
  }

  // Fills the page being filled up to its 57 counted lines and closes it;
  // the line count stays (the next banner sets it anew).
  void ClosePage() {
    for (float n = ctx_.page_line_count; n < static_cast<float>(kLinesPerPage); n += 1) {
      out_.WriteLine(" ");
    }
    out_.WriteLine(" ");
    ctx_.page_number += 1;
    out_.WriteLine(SeparatorLine());
    out_.WriteLine(FooterLine(kVersionText, ctx_.page_number));
  }

 private:
  RunContext& ctx_;
  TextWriter& out_;
};

}  // namespace

std::string BackupFilePath(std::string_view listing_path) {
  return std::string(TrimRight(listing_path)) + ".BAK";
}

int BackupListing(RunContext& ctx, std::string_view listing_path, bool* linked) {
  ctx.backup_name = BackupFilePath(listing_path);
  const int result = DeleteThenLinkOrCopy(ctx.fs, TrimRight(listing_path), ctx.backup_name, linked);
  if (result != 0) ctx.screen.WriteMessageLine("File Not found");
  return result;
}

std::string IndexLine(std::string_view description, float page_number) {
  const std::string_view name = TrimRight(description);
  std::string line(name);
  line += RepeatChar(kIndexDotsEnd - static_cast<int>(name.size()), '.');
  line += NumberString(page_number + 1);
  return line;
}

void WriteIndexLine(TextWriter* index_out, std::string_view description, float page_number,
                    bool make_all_files) {
  if (!make_all_files) return;
  if (index_out == nullptr) throw Failure(kBadFileNameOrNumber, "write the index line");
  index_out->WriteLine(IndexLine(description, page_number));
}

std::string FooterLine(std::string_view version_text, float page_number) {
  std::string line(TrimLeft(version_text));
  line += " Allfiles listing.";
  line.append(kFooterGap, ' ');
  line += " Page :";
  line += NumberText(page_number);
  return line;
}

void CopyListing(RunContext& ctx, TextWriter* listing_out, std::string_view listing_path,
                 int& directory_state, int directory_number, std::string_view header_path) {
  TextReader listing(ctx.fs, TrimRight(listing_path), TextReader::kBulkBlockSize);
  CopyListing(ctx, listing_out, listing, listing_path, directory_state, directory_number,
              header_path);
}

void CopyListing(RunContext& ctx, TextWriter* listing_out, TextReader& listing,
                 std::string_view listing_path, int& directory_state, int directory_number,
                 std::string_view header_path) {
  const std::string path(TrimRight(listing_path));
  const std::string include_line = "%" + std::string(TrimRight(header_path));
  const bool make_all_files = ctx.config.MakeAllFiles();
  const bool copy_lines = make_all_files && directory_number <= kLastCopiedDirectory;
  if (make_all_files && listing_out == nullptr) {
    throw Failure(kBadFileNameOrNumber, "copy the listing (no listing open)", path);
  }

  listing.Rewind();
  TextReader* input = &listing;
  std::optional<TextReader> backup;
  std::string line;
  input->ReadTextLine(line);

  // A rewrite goes to a temporary beside the listing and replaces it only at
  // the end; until then the listing is untouched, and any failure (or a
  // listing with nothing to keep) leaves it as it was.
  std::optional<TextWriter> rewrite;
  if (line == include_line) {
    directory_state = kStateIncludePresent;
  } else {
    listing.Close();
    directory_state = kStateProcess;
    BackUpBeforeRewrite(ctx, path);
    input = &backup.emplace(ctx.fs, ctx.backup_name, TextReader::kBulkBlockSize);
    rewrite.emplace(ctx.fs, path, TextWriter::Mode::kReplace, TextWriter::kBulkBufferSize);
  }
  const bool rewriting = rewrite.has_value();
  if (!rewriting && !make_all_files) return;

  // The listing's own heading, up to its first file line, is dropped: the
  // HeaderFile stands in its place.
  bool found = false;
  while (!input->AtTextEnd()) {
    ctx.screen.MarkStep(Mark::kBlank, Mark::kMark, Mark::kUnchanged);
    input->ReadTextLine(line);
    if (IsFirstFileLine(line)) {
      found = true;
      break;
    }
  }
  if (!found) {
    if (rewriting) {
      rewrite->Abandon();
      KeepBackupApart(ctx, path);
    }
    return;
  }

  std::optional<PagedOut> paged;
  if (make_all_files) paged.emplace(ctx, *listing_out);
  if (copy_lines) listing_out->WriteLine(line);  // not counted on the page
  if (rewriting) {
    rewrite->WriteLine(include_line);
    rewrite->WriteLine(line);
  }

  // The lines pass in blocks: one block is read whole, then written whole,
  // so that at most kPageBufferLines lines are held whatever the listing's
  // length. The counters number the lines after the first file line.
  std::vector<std::string>& buffer = ctx.page_buffer;
  if (buffer.size() < kPageBufferLines) buffer.resize(kPageBufferLines);
  std::int64_t lines_before = 0;
  do {
    ctx.screen.MarkStep(Mark::kUnchanged, Mark::kMark, Mark::kBlank);
    std::size_t held = 0;
    while (held < kPageBufferLines && !input->AtTextEnd()) {
      ++held;
      ctx.screen.ShowReadCount(static_cast<float>(lines_before + static_cast<std::int64_t>(held)));
      input->ReadTextLine(buffer[held - 1]);
    }
    ctx.screen.MarkStep(Mark::kUnchanged, Mark::kBlank, Mark::kMark);
    for (std::size_t i = 0; i < held; ++i) {
      if (copy_lines) paged->Line(buffer[i]);
      if (rewriting) rewrite->WriteLine(buffer[i]);
      ctx.screen.ShowWriteCount(
          static_cast<float>(lines_before + static_cast<std::int64_t>(i) + 1));
    }
    for (std::size_t i = 0; i < held; ++i) buffer[i].clear();
    lines_before += static_cast<std::int64_t>(held);
  } while (!input->AtTextEnd());

  // Every directory closes its last page, the private uploads too (whose
  // lines stay out of ListingOut).
  if (make_all_files) paged->ClosePage();
  ctx.screen.ClearCounts(static_cast<float>(lines_before));
  input->Close();
  if (rewriting) rewrite->Commit();
}

}  // namespace trelk
