// The framed heads of the Bulletin and of each DirectoryListFile, and the
// title block of a conference in the Bulletin.
#pragma once

#include <string>
#include <string_view>

#include "base/config.h"
#include "fsys/clock.h"
#include "fsys/file_system.h"
#include "fsys/text_writer.h"

namespace trelk {

// A conference's name (trailing blanks removed) and " Conference", except
// for the "Main Board".
std::string ConferenceTitle(std::string_view name);

void WriteBulletinHead(TextWriter& bulletin_out, Clock& clock, const Configuration& config);
void WriteBulletinConferenceTitle(TextWriter& bulletin_out, std::string_view conference_name_field);
// The DIRHEAD include line (when DisplayPath + "DIRHEAD" exists) and the ten lines.
void WriteDirListHead(TextWriter& dir_list_out, const FileSystem& fs, Clock& clock,
                      const Configuration& config, std::string_view conference_name_field);

}  // namespace trelk
