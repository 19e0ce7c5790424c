/*
 * Reads single records from the board's files and wraps their bytes in the types whose accessors
 * cut out the fields.
 */
#include "conference/records.h"

#include "base/text_rules.h"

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
  // The division drops a partial record: 200 bytes give 2, with 8 bytes left over.
  return dir_list_file.FileLength() / static_cast<std::int64_t>(kDirListRecordSize);
}

}  // namespace trelk
