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
#include <utility>
#include <vector>

#include "fsys/file_system.h"
#include "fsys/text_writer.h"

namespace trelk {

// A part of a join: a file by its name, or one the run has written and
// holds open (a scratch TextWriter: a listing's body or index).
struct JoinPart {
  JoinPart(std::string part_name) : name(std::move(part_name)) {}        // NOLINT: a name is a part
  JoinPart(TextWriter& part) : name(part.dos_path()), written(&part) {}  // NOLINT
  JoinPart(const char* part_name) : name(part_name) {}                   // NOLINT
  std::string name;
  TextWriter* written = nullptr;
};
void JoinListing(const FileSystem& fs, const std::vector<JoinPart>& parts, std::string_view target);

// One part, by the same rules, appended to out: for a listing written
// straight into its replacement.
void AppendListingPart(const FileSystem& fs, const std::string& part, TextWriter& out);

// What the part contributes to a join (its bytes up to its first Ctrl-Z;
// nothing when it is missing) into *text, when that is at most limit bytes;
// false when it is longer (*text then holds its first limit + 1 bytes).
bool ReadPartText(const FileSystem& fs, const std::string& part, std::size_t limit,
                  std::string* text);
bool ReadPartText(TextWriter& part, std::size_t limit, std::string* text);

}  // namespace trelk
