/*
 * Takes the board's fixed-width records apart by position, leaving the reading to RecordFile and
 * the trimming and word search to the text rules.
 */
#include "plan/records.h"

#include "base/text_rules.h"
#include "fsys/helpers.h"

namespace trelk {

std::string ConferenceRecord::name() const { return std::string(TrimRight(name_field())); }

char ReadConferenceFlag(RecordFile& selection_file, std::int64_t k) {
  return selection_file.Read(k)[0];
}

ConferenceRecord ReadConferenceRecord(RecordFile& conference_table, std::int64_t k) {
  return ConferenceRecord{conference_table.Read(k)};
}

DirListRecord ReadDirListRecord(RecordFile& dir_list_file, std::int64_t d) {
  return DirListRecord{dir_list_file.Read(d)};
}

std::int64_t DirectoryCount(const RecordFile& dir_list_file) {
  // Integer division drops a partial record: 200 bytes count as 2 records, and the last 8 bytes
  // are left over.
  return dir_list_file.FileLength() / static_cast<std::int64_t>(kDirListRecordSize);
}

// "Main Board" is cut to "Main Boa" and gives "Main"; a field whose first 8 characters are blank
// gives an empty name.
std::string ListingBaseName(std::string_view conference_name_field) {
  const std::string_view first8 = TrimRight(conference_name_field.substr(0, 8));
  const WordSpan word = FindWord(first8, " ", 1);
  if (word.length <= 0) return {};
  // word.start counts from 1, substr from 0.
  return std::string(first8.substr(static_cast<std::size_t>(word.start - 1),
                                   static_cast<std::size_t>(word.length)));
}

}  // namespace trelk
