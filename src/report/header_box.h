// What a directory's HeaderFile says: its include lines' paths and the framed,
// coloured box of thirteen lines with the board title, the description, the
// update date and time, the counts by status and the column heads.
#pragma once

#include <string>
#include <string_view>

#include "base/config.h"
#include "base/include_paths.h"
#include "base/tallies.h"
#include "fsys/text_writer.h"

namespace trelk {

// What one directory's HeaderFile shows besides the configuration's title
// and colours.
struct HeaderFileContent {
  std::string_view description;  // trailing blanks do not matter
  int conference_number = 0;
  int directory_number = 0;
  Tallies tallies;
};

// The box's thirteen lines, the update shown as date and time.
void WriteHeaderBox(TextWriter& out, const Configuration& config, const HeaderFileContent& content,
                    std::string_view date, std::string_view time);

}  // namespace trelk
