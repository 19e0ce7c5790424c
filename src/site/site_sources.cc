#include "site/site_sources.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/config.h"
#include "base/cp437.h"
#include "base/names.h"
#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/raw_file.h"
#include "plan/board_plan.h"
#include "site/task_pool.h"
#include "view/include_resolver.h"

namespace trelk {

namespace {

// The last component of a DOS path.
std::string_view DosFileName(std::string_view dos_path) {
  dos_path = TrimField(dos_path);
  // The colon counts as a separator too, so "D:GAMES.TXT" gives "GAMES.TXT".
  const std::size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
}

// The host path of the regular file at dos_path, if there is one.
std::optional<std::string> RegularFile(const FileSystem& fs, std::string_view dos_path) {
  if (TrimField(dos_path).empty()) return std::nullopt;
  std::optional<std::string> host;
  try {
    host = fs.FindHostPath(dos_path);
  } catch (const Failure&) {
    return std::nullopt;  // an unmapped drive: not part of this site
  }
  if (!host) return std::nullopt;
  const FileInfo info = fs.Stat(*host);
  if (!info.exists || !info.is_regular) return std::nullopt;
  return host;
}

class Collector {
 public:
  explicit Collector(const FileSystem& fs) : fs_(fs) {}

  // Adds the file at dos_path when it is there, as a regular file, and not
  // yet added.
  // Gives its place among the sources (that of the same file added before),
  // or -1 when it is not there.
  int Add(SiteSourceKind kind, std::string_view dos_path, std::string label) {
    const std::optional<std::string> host = RegularFile(fs_, dos_path);
    if (!host) return -1;
    const auto [at, added] =
        seen_.emplace(FileIdentity(fs_.disk(), *host), static_cast<int>(sources_.size()));
    if (!added) return at->second;
    const FileInfo info = fs_.Stat(*host);
    SiteSource source;
    source.kind = kind;
    source.name = Cp437Text(DosFileName(dos_path));
    source.label = std::move(label);
    source.host_path = *host;
    source.mtime_seconds = info.mtime_seconds;
    source.size = info.size;
    sources_.push_back(std::move(source));
    return at->second;
  }

  // Moves the list out, so it is the last call on a Collector.
  std::vector<SiteSource> Take() { return std::move(sources_); }

 private:
  const FileSystem& fs_;
  std::unordered_map<std::string, int> seen_;
  std::vector<SiteSource> sources_;
};

// Finds each directory's listing, keeping those that are there, in order.
// The look-ups go in parts on up to `threads` threads, each part in a file
// system of its own (a file system's look-ups are one thread's).
void FindListings(const FileSystem& fs, std::vector<SiteDirectory>& directories, int threads) {
  constexpr std::size_t kPartsPerThread = 4;
  const std::size_t parts = std::max<std::size_t>(
      1, std::min(directories.size(),
                  static_cast<std::size_t>(std::max(threads, 1)) * kPartsPerThread));
  std::vector<char> there(directories.size(), 0);
  RunTasks(parts, threads, [&](std::size_t p) {
    std::optional<FileSystem> own;
    if (parts > 1) own.emplace(fs.disk(), fs.drives(), fs.start_directory());
    const FileSystem& files = own ? *own : fs;
    for (std::size_t d = directories.size() * p / parts; d < directories.size() * (p + 1) / parts;
         ++d) {
      SiteDirectory& directory = directories[d];
      const std::optional<std::string> host = RegularFile(files, directory.listing_path);
      if (!host) continue;
      directory.host_path = *host;
      directory.size = files.Stat(*host).size;
      directory.label = Cp437Text(directory.description);
      directory.listing_name = Cp437Text(DosFileName(directory.listing_path));
      there[d] = 1;
    }
  });
  std::size_t kept = 0;
  for (std::size_t d = 0; d < directories.size(); ++d) {
    if (!there[d]) continue;
    if (kept != d) directories[kept] = std::move(directories[d]);
    ++kept;
  }
  directories.resize(kept);
}

// The conference's directories as its pass takes them: those of its
// directory list file, then the recent uploads.
void AddDirectories(const ConferencePlan& planned, const SiteConference& conference,
                    const Configuration& config, std::vector<SiteDirectory>& directories) {
  const ConferenceRecord record = planned.record();
  std::size_t count = 0;
  for (const DirectoryPlan& listed : planned.directories) {
    if (listed.kind != DirectoryKind::kListed) continue;
    ++count;
    SiteDirectory directory;
    directory.conference = conference.number;
    directory.number = listed.number;
    directory.summary_number = directory.number;
    directory.description = std::string(TrimRight(listed.description_field()));
    directory.listing_path = std::string(TrimField(listed.listing_field()));
    directories.push_back(std::move(directory));
  }
  if (!config.RecentUploads()) return;
  SiteDirectory uploads;
  uploads.conference = conference.number;
  uploads.number = kRecentUploadsNumber;
  uploads.recent_uploads = true;
  uploads.summary_number = static_cast<int>(count + 1);
  uploads.description = record.name() + " Recent Uploads";
  uploads.listing_path = std::string(TrimField(record.upload_listing_path()));
  directories.push_back(std::move(uploads));
}

}  // namespace

std::string Cp437Text(std::string_view bytes) {
  // Printable ASCII is its own UTF-8: most of a listing's text is.
  std::size_t plain = 0;
  while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7F) ++plain;
  std::string text(bytes.substr(0, plain));
  if (plain == bytes.size()) return text;
  text.reserve(bytes.size() + 16);
  for (char c : bytes.substr(plain)) text += Cp437Glyph(static_cast<unsigned char>(c));
  return text;
}

BoardSources FindBoardSources(const FileSystem& fs, int threads) {
  const std::optional<std::string> config_path = fs.FindHostPath(names::kConfigFile);
  if (!config_path || !HostPathExists(fs.disk(), *config_path)) {
    throw Failure(kFileNotFound, "read the configuration", std::string(names::kConfigFile),
                  config_path.value_or(""));
  }
  BoardSources board;
  board.config = DecodeConfigRecord(ReadWholeFile(fs.disk(), *config_path));
  const Configuration& config = board.config;
  board.board_title = Cp437Text(config.board_title);

  // The conferences, their names and base names, and their directories as
  // the run's plan reads them (the records alone: the site looks up only the
  // files it shows).
  PlanInputs inputs;
  inputs.config_file_name = names::kConfigFile;
  inputs.selection_file_name = names::kSelectionFile;
  inputs.records_only = true;
  const BoardPlan plan = ReadBoardPlan(fs, config, std::move(inputs));
  std::vector<const ConferencePlan*> selected;
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.number > plan.selected) break;
    selected.push_back(&conference);
  }

  Collector found(fs);
  const int master = found.Add(SiteSourceKind::kMasterListing, names::kMasterListing, "All files");
  std::vector<int> own_listing(selected.size(), -1);
  for (std::size_t k = 1; k < selected.size(); ++k) {
    if (selected[k]->selected != 'Y' || selected[k]->listing_base.empty()) continue;
    own_listing[k] = found.Add(SiteSourceKind::kConferenceListing,
                               selected[k]->listing_base + names::kOwnListingExtension,
                               Cp437Text(selected[k]->name) + " conference");
  }
  found.Add(SiteSourceKind::kBulletin, config.bulletin_path, "Bulletin");
  for (std::size_t k = 0; k < selected.size(); ++k) {
    const ConferencePlan& planned = *selected[k];
    if (!planned.passed()) continue;
    SiteConference conference;
    conference.number = planned.number;
    conference.flag = planned.flag;
    conference.name = Cp437Text(planned.name);
    conference.dir_list =
        found.Add(SiteSourceKind::kDirectoryList, planned.record().dir_list_out_path(),
                  conference.name + " directories");
    conference.listing = conference.flag == 'Y' ? own_listing[k] : master;
    board.conferences.push_back(std::move(conference));
    AddDirectories(planned, board.conferences.back(), config, board.directories);
  }
  found.Add(SiteSourceKind::kNewFiles, names::kNewFilesList, "New files");
  board.sources = found.Take();
  FindListings(fs, board.directories, threads);
  return board;
}

}  // namespace trelk
