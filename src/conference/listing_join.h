// Joining a listing from its parts (head file, index, body, end file) into
// its .TXT, done directly rather than through a command interpreter: the
// parts' names come from board data, which must never reach a shell.
//
// Each part contributes its bytes up to its first Ctrl-Z (the board's text
// ends there, so an operator's head file saved with a Ctrl-Z would otherwise
// hide everything after it); a missing part contributes nothing; no Ctrl-Z is
// added. The result is written beside the target under a temporary name and
// renamed over it, so a caller downloading the listing during the run never
// gets half a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fsys/file_system.h"
#include "fsys/text_writer.h"

namespace trelk {

void JoinListing(const FileSystem& fs, const std::vector<std::string>& parts,
                 std::string_view target);

// One part, by the same rules, appended to out: for a listing written
// straight into its replacement.
void AppendListingPart(const FileSystem& fs, const std::string& part, TextWriter& out);

// What the part contributes to a join (its bytes up to its first Ctrl-Z;
// nothing when it is missing) into *text, when that is at most limit bytes;
// false when it is longer (*text then holds its first limit + 1 bytes).
bool ReadPartText(const FileSystem& fs, const std::string& part, std::size_t limit,
                  std::string* text);

}  // namespace trelk
