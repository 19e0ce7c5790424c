#include "site/site_sources.h"

#include <unordered_set>

#include "base/config.h"
#include "base/cp437.h"
#include "base/names.h"
#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/raw_file.h"
#include "plan/board_plan.h"
#include "report/include_resolver.h"

namespace trelk {

namespace {

// The last component of a DOS path.
std::string_view DosFileName(std::string_view dos_path) {
  dos_path = TrimField(dos_path);
  const std::size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
}

class Collector {
 public:
  explicit Collector(const FileSystem& fs) : fs_(fs) {}

  // Adds the file at dos_path when it is there, as a regular file, and not
  // yet added.
  void Add(SiteSourceKind kind, std::string_view dos_path, std::string label) {
    if (TrimField(dos_path).empty()) return;
    std::optional<std::string> host;
    try {
      host = fs_.FindHostPath(dos_path);
    } catch (const Failure&) {
      return;  // an unmapped drive: not part of this site
    }
    if (!host) return;
    const FileInfo info = fs_.Stat(*host);
    if (!info.exists || !info.is_regular) return;
    if (!seen_.insert(FileIdentity(fs_.disk(), *host)).second) return;
    SiteSource source;
    source.kind = kind;
    source.name = Cp437Text(DosFileName(dos_path));
    source.label = std::move(label);
    source.host_path = *host;
    source.mtime_seconds = info.mtime_seconds;
    source.size = info.size;
    sources_.push_back(std::move(source));
  }

  std::vector<SiteSource> Take() { return std::move(sources_); }

 private:
  const FileSystem& fs_;
  std::unordered_set<std::string> seen_;
  std::vector<SiteSource> sources_;
};

}  // namespace

std::string Cp437Text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) text += Cp437Glyph(static_cast<unsigned char>(c));
  return text;
}

BoardSources FindBoardSources(const FileSystem& fs) {
  const std::optional<std::string> config_path = fs.FindHostPath(names::kConfigFile);
  if (!config_path || !HostPathExists(fs.disk(), *config_path)) {
    throw Failure(kFileNotFound, "read the configuration", std::string(names::kConfigFile),
                  config_path.value_or(""));
  }
  const Configuration config = DecodeConfigRecord(ReadWholeFile(fs.disk(), *config_path));
  BoardSources board;
  board.board_title = Cp437Text(config.board_title);

  PlanInputs inputs;
  inputs.config_file_name = names::kConfigFile;
  inputs.selection_file_name = names::kSelectionFile;
  inputs.conferences_only = true;
  const BoardPlan plan = ReadBoardPlan(fs, config, std::move(inputs));
  const auto selected = [&](auto take) {
    for (const ConferencePlan& conference : plan.conferences) {
      if (conference.number > plan.selected) break;
      take(conference);
    }
  };

  Collector found(fs);
  found.Add(SiteSourceKind::kMasterListing, names::kMasterListing, "All files");
  selected([&](const ConferencePlan& conference) {
    if (conference.number == 1 || conference.selected != 'Y') return;
    if (conference.listing_base.empty()) return;
    found.Add(SiteSourceKind::kConferenceListing,
              conference.listing_base + names::kOwnListingExtension,
              Cp437Text(conference.name) + " conference");
  });
  found.Add(SiteSourceKind::kBulletin, config.bulletin_path, "Bulletin");
  selected([&](const ConferencePlan& conference) {
    if (conference.selected != 'X' && conference.selected != 'Y') return;
    found.Add(SiteSourceKind::kDirectoryList, conference.record.dir_list_out_path(),
              Cp437Text(conference.name) + " directories");
  });
  found.Add(SiteSourceKind::kNewFiles, names::kNewFilesList, "New files");
  board.sources = found.Take();
  return board;
}

}  // namespace trelk
