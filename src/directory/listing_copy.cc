#include "directory/listing_copy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/names.h"
#include "base/text_rules.h"
#include "directory/header_placement.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"
#include "fsys/text_reader.h"
#include "fsys/text_writer.h"
#include "report/listing_line.h"

namespace trelk {

namespace {

// The buffer of a listing's rewrite: the smallest doubling of the plain
// buffer that holds the listing, up to 256 KiB. A bulk-sized buffer for every
// listing, made and given back each time, was either mapped and unmapped for
// each (a page fault for every page it fills) or, once the C library had
// raised its threshold for mappings, left holes in the heap that kept their
// pages: over 50,000 listings, a fifth of the run's memory. Blocks of this
// size stay in the heap (see fsys/heap_settings.h) and are reused.
constexpr std::size_t kRewriteBufferMax = 256 * 1024;
std::size_t RewriteBufferFor(std::int64_t listing_size) {
  std::size_t size = TextWriter::kBufferSize;
  while (size < kRewriteBufferMax && static_cast<std::int64_t>(size) <= listing_size) {
    size *= 2;
  }
  return size;
}

using Mark = StatusScreen::Mark;

// The failure code for a BackupListing that did not copy.
int BackupFailureCode(CopyStatus copy) {
  switch (copy) {
    case CopyStatus::kSourceNotFound:
      return kFileNotFound;
    case CopyStatus::kSourcePathNotFound:
      return kPathNotFound;
    case CopyStatus::kNoHandleLeft:
      return kTooManyFiles;
    case CopyStatus::kSourceAccessDenied:
      return kPermissionDenied;
    case CopyStatus::kCopied:
    case CopyStatus::kNotWritten:
      break;
  }
  return kPathFileAccessError;
}

std::int64_t FileSize(const FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (FileExists(fs, path, &info) != Presence::kPresent) return -1;
  return info.size;
}

// Makes the BackupFile and proves it a complete copy of the listing; any
// shortfall stops the run before the listing is touched, since the rewrite
// reads the listing's lines back from the BackupFile. A second name of the
// listing is the listing itself and needs no proof. *made is the BackupFile
// as made.
// The listing is read through listing, still open: where its name still
// leads to that file, the link needs no open of its own. *backup_host is the
// BackupFile's host path where it became a second name of that file (else
// empty).
std::string BackUpBeforeRewrite(PassContext& ctx, const std::string& listing_path,
                                const TextReader& listing, const FoundPath& found, FileInfo* made,
                                std::string* backup_host) {
  const FileInfo& listing_file = listing.opened();
  bool linked = false;
  const HeldSource held{listing.host_path(), listing_file};
  const CopyStatus result = BackupListing(ctx, listing_path, &linked, &held, &found, backup_host);
  const std::string backup = BackupFilePath(listing_path);
  if (result != CopyStatus::kCopied) {
    const bool source_failed = result != CopyStatus::kNotWritten;
    const std::string& path = source_failed ? listing_path : backup;
    throw Failure(BackupFailureCode(result),
                  source_failed ? "back up the listing (it cannot be opened)"
                                : "back up the listing (the backup cannot be made or written)",
                  path, ctx.fs.HostPath(path));
  }
  if (linked) {
    *made = listing_file;
    return backup;
  }
  const std::int64_t listing_size = FileSize(ctx.fs, listing_path);
  if (listing_size < 0 || FileExists(ctx.fs, backup, made) != Presence::kPresent ||
      made->size != listing_size) {
    throw Failure(kDeviceIoError, "back up the listing (the copy is incomplete)", backup,
                  ctx.fs.HostPath(backup));
  }
  return backup;
}

// Whether the listing's BackupFile would replace one that this run made for
// another listing (whose name the backup's meets in other letters): that
// backup is kept, and the listing is not rewritten.
// *found is the lookup of the backup's name.
bool BackupWouldReplaceOurs(PassContext& ctx, const std::string& listing_path,
                            const std::string& listing_host, FoundPath* found) {
  found->host_path = ctx.fs.FindHostPath(BackupFilePath(listing_path), &found->missing);
  const std::optional<std::string>& host = found->host_path;
  if (!host || found->missing) return false;
  const FileInfo existing = ctx.fs.Stat(*host);
  return existing.exists && ctx.rewritten.MadeBackupForAnother(existing, listing_host);
}

// A listing left as it was keeps a BackupFile of its own: as a second name
// of the listing, the backup would follow every later change made to the
// listing in place.
void KeepBackupApart(PassContext& ctx, const std::string& listing_path, const std::string& backup,
                     const std::string& listing_host) {
  if (!SameFile(ctx.fs, listing_path, backup)) return;
  DeleteFile(ctx.fs, backup);
  if (CopyFile(ctx.fs, listing_path, backup) != CopyStatus::kCopied) {
    ctx.screen.WriteMessageLine("File Not found");
    return;
  }
  FileInfo copy;
  if (FileExists(ctx.fs, backup, &copy) == Presence::kPresent)
    ctx.rewritten.RememberBackup(copy, listing_host);
}

// Reads past the listing's own heading, up to and including its first file
// line (left in line): the HeaderFile stands in the heading's place. False
// when the listing has no file line.
bool SkipHeading(StatusScreen& screen, TextReader& input, std::string& line) {
  while (!input.AtTextEnd()) {
    screen.MarkStep(Mark::kBlank, Mark::kMark, Mark::kUnchanged);
    input.ReadTextLine(line);
    if (IsFirstFileLine(line)) return true;
  }
  return false;
}

static_assert(kPageBufferLines <= LineRun::kMaxLines);

// The lines after the first file line, in blocks: one block is read whole,
// then written whole, so that at most kPageBufferLines lines are held
// whatever the listing's length. The counters number the lines after the
// first file line. Returns how many there were.
//
// A block that is one run of plain lines (LineRun), up to the text's end or
// kPageBufferLines long, is passed on from the reader's own block: the same
// bytes, written in the same order relative to the reads, as line by line.
// Any other block is read line by line (the run's lines copied first).
std::int64_t PassBlocks(PassContext& ctx, TextReader& input, CopiedLines* lines,
                        TextWriter* rewrite) {
  std::vector<std::string>& buffer = ctx.page_buffer;
  if (buffer.size() < kPageBufferLines) buffer.resize(kPageBufferLines);
  LineRun run;
  std::int64_t lines_before = 0;
  do {
    ctx.screen.MarkStep(Mark::kUnchanged, Mark::kMark, Mark::kBlank);
    std::size_t held = 0;
    if (ctx.copy_line_runs) {
      input.ReadLineRun(run, kPageBufferLines);
      const auto count = static_cast<std::int64_t>(run.count);
      const bool whole = run.count == kPageBufferLines || (run.count > 0 && run.ends_text);
      for (std::int64_t k = 1; k <= count; ++k) {
        ctx.screen.ShowReadCount(static_cast<float>(lines_before + k));
      }
      if (whole) {
        ctx.screen.MarkStep(Mark::kUnchanged, Mark::kBlank, Mark::kMark);
        if (lines != nullptr) lines->Lines(run);
        if (rewrite != nullptr) rewrite->Write(run.Bytes(0, run.count));
        for (std::int64_t k = 1; k <= count; ++k) {
          ctx.screen.ShowWriteCount(static_cast<float>(lines_before + k));
        }
        lines_before += count;
        continue;
      }
      for (; held < run.count; ++held) buffer[held].assign(run.Line(held));
    }
    while (held < kPageBufferLines && !input.AtTextEnd()) {
      ++held;
      ctx.screen.ShowReadCount(static_cast<float>(lines_before + static_cast<std::int64_t>(held)));
      input.ReadTextLine(buffer[held - 1]);
    }
    ctx.screen.MarkStep(Mark::kUnchanged, Mark::kBlank, Mark::kMark);
    for (std::size_t i = 0; i < held; ++i) {
      if (lines != nullptr) lines->Line(buffer[i]);
      if (rewrite != nullptr) rewrite->WriteLine(buffer[i]);
      ctx.screen.ShowWriteCount(
          static_cast<float>(lines_before + static_cast<std::int64_t>(i) + 1));
    }
    for (std::size_t i = 0; i < held; ++i) buffer[i].clear();
    lines_before += static_cast<std::int64_t>(held);
  } while (!input.AtTextEnd());
  return lines_before;
}

}  // namespace

CopyStatus BackupListing(PassContext& ctx, std::string_view listing_path, bool* linked,
                         const HeldSource* held, const FoundPath* backup_found,
                         std::string* backup_host) {
  ctx.trail.backup_path = BackupFilePath(listing_path);
  const CopyStatus result =
      DeleteThenLinkOrCopyHeld(ctx.fs, TrimRight(listing_path), held, ctx.trail.backup_path, linked,
                               backup_host, backup_found);
  if (result != CopyStatus::kCopied) ctx.screen.WriteMessageLine("File Not found");
  return result;
}

CopyResult CopyListing(PassContext& ctx, CopiedLines* lines, std::string_view listing_path,
                       std::string_view header_path) {
  TextReader listing(ctx.fs, TrimRight(listing_path), kListingBlockSize);
  return CopyListing(ctx, lines, listing, listing_path, header_path);
}

CopyResult CopyListing(PassContext& ctx, CopiedLines* lines, TextReader& listing,
                       std::string_view listing_path, std::string_view header_path) {
  const std::string path(TrimRight(listing_path));
  const std::string include_line = "%" + std::string(TrimRight(header_path));
  CopyResult result;

  listing.Rewind();
  TextReader* input = &listing;
  std::optional<TextReader> backup;
  std::string line;
  input->ReadTextLine(line);

  // A rewrite goes to a temporary beside the listing and replaces it only at
  // the end; until then the listing is untouched, and any failure (or a
  // listing with nothing to keep) leaves it as it was.
  std::optional<TextWriter> rewrite;
  const FileInfo listing_file = listing.opened();
  const std::string listing_host = listing.host_path();
  FoundPath backup_found;
  // A listing this run rewrote already, under another spelling of its name,
  // carries its include line: it is copied as such a listing is.
  if (line == include_line || ctx.rewritten.Rewritten(listing_file) ||
      BackupWouldReplaceOurs(ctx, path, listing_host, &backup_found)) {
    result.state = DirectoryState::kIncludePresent;
  } else {
    result.state = DirectoryState::kProcessed;
    FileInfo made;
    std::string backup_host;
    try {
      result.backup_path =
          BackUpBeforeRewrite(ctx, path, listing, backup_found, &made, &backup_host);
    } catch (...) {
      listing.Close();
      throw;
    }
    listing.Close();
    ctx.rewritten.RememberBackup(made, listing_host);
    if (listing.HoldsWholeFile() && listing.BytesHeld() == made.size) {
      // The bytes the count read are the backup's: the copy takes them again
      // from the block instead of reading the backup.
      listing.Rewind();
      result.backup_file = HostFile{
          backup_host.empty() ? ctx.fs.HostPath(result.backup_path) : backup_host, made.size};
    } else {
      input = &backup.emplace(ctx.fs, result.backup_path, TextReader::kBulkBlockSize);
      result.backup_file = HostFile{input->host_path(), made.size};
    }
    if (!backup_host.empty()) {
      // The backup's look found the listing read at its host path: the
      // rewrite goes on from that look.
      rewrite.emplace(ctx.fs, path, listing_host, listing_file,
                      RewriteBufferFor(listing_file.size));
    } else {
      rewrite.emplace(ctx.fs, path, TextWriter::Mode::kReplace,
                      RewriteBufferFor(listing_file.size));
    }
  }
  if (!rewrite && lines == nullptr) return result;

  if (!SkipHeading(ctx.screen, *input, line)) {
    if (rewrite) {
      rewrite->Abandon();
      KeepBackupApart(ctx, path, result.backup_path, listing_host);
    }
    return result;
  }

  if (lines != nullptr) lines->FirstLine(line);
  if (rewrite) {
    rewrite->WriteLine(include_line);
    rewrite->WriteLine(line);
  }
  const std::int64_t passed = PassBlocks(ctx, *input, lines, rewrite ? &*rewrite : nullptr);
  result.lines_copied = passed + 1;

  // Every directory closes its last page, the private uploads too (whose
  // lines stay out of the listing).
  if (lines != nullptr) lines->EndOfLines();
  ctx.screen.ClearCounts(static_cast<float>(passed));
  input->Close();
  if (rewrite) {
    rewrite->Commit();
    ctx.rewritten.RememberListing(listing_file, rewrite->committed());
    result.rewritten = true;
    result.rewritten_size = rewrite->committed().size;
  }
  return result;
}

}  // namespace trelk
