#include "directory/header_file.h"

#include <optional>
#include <string>

#include "base/text_rules.h"
#include "fsys/helpers.h"
#include "fsys/text_writer.h"

namespace trelk {

FileInfo WriteHeaderFile(const HeaderFileTools& tools, std::string_view header_path,
                         const HeaderFileContent& content, HostFile* written,
                         const PlannedFile* include, const HostFileSeen* seen) {
  // Put in place whole: a HeaderFile is its last run's text or this one's.
  std::optional<TextWriter> writer;
  if (seen != nullptr && seen->info.exists) {
    writer.emplace(tools.fs, header_path, seen->host_path, seen->info);
  } else {
    writer.emplace(tools.fs, header_path, TextWriter::Mode::kReplace);
  }
  TextWriter& out = *writer;
  tools.screen.MarkStep(StatusScreen::Mark::kUnchanged, StatusScreen::Mark::kMark,
                        StatusScreen::Mark::kUnchanged);

  // The include lines, the only lines that may precede the box; the
  // directory's own only where its file is there.
  if (tools.config.TitleInclude()) out.WriteLine("%" + TitleIncludePath(tools.config));
  const std::string numbered =
      NumberedIncludePath(tools.config, content.conference_number, content.directory_number);
  FileInfo info;
  const Presence there = include != nullptr && include->resolved() && !include->missing
                             ? FileExistsAt(tools.fs, include->host_path, &info)
                             : FileExists(tools.fs, numbered);
  if (there != Presence::kMissing) out.WriteLine("%" + numbered);

  // The date and the time are two readings of the clock.
  const std::string date = DateText(tools.clock.Now());
  const std::string time = TimeText(tools.clock.Now());
  WriteHeaderBox(out, tools.config, content, date, time);
  out.Commit();
  if (written != nullptr) *written = HostFile{out.host_path(), out.bytes_written()};
  return out.opened();
}

}  // namespace trelk
