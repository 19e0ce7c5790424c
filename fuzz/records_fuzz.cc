// The record readers on any file and any record numbers, in any order.
//
// Properties beyond "no crash, no sanitizer report":
//  - record n is the file's bytes at (n - 1) * size, zero bytes where the
//    file has none, always size bytes long, whatever was read before;
//  - n < 1, or n so large that its offset passes the 64-bit range, fails
//    with code 63; a read after Close fails with code 52;
//  - the fields of the conference and directory list records are the fixed
//    slices of their record; DirectoryCount counts whole records only.
//
// Input: kind byte (low 2 bits: selection, conference table, directory list,
// other size; bits 2 to 4 all set: repeat the body past 70,000 bytes), record size byte
// (for the other size), count byte, count record numbers of 2 bytes each,
// then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_rules.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/record_file.h"
#include "fuzz_support.h"
#include "plan/records.h"

namespace trelk::fuzz {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// kMax / size + step, without passing kMax.
std::int64_t PastQuotient(std::int64_t size, std::int64_t step) {
  const std::int64_t q = kMax / size;
  return q > kMax - step ? kMax : q + step;
}

// A 16-bit number from the input, with the edges of the 64-bit range at its
// own edges.
std::int64_t RecordNumber(std::uint16_t raw, std::int64_t size) {
  const auto n = static_cast<std::int16_t>(raw);
  switch (n) {
    case 32767:
      return kMax;
    case -32768:
      return std::numeric_limits<std::int64_t>::min();
    case 32766:
      return PastQuotient(size, 2);  // first number whose offset overflows
    case 32765:
      return PastQuotient(size, 1);  // last number whose offset fits
    default:
      return n;
  }
}

std::string Expected(const std::string& file, std::int64_t n, std::size_t size) {
  std::string record(size, '\0');
  const auto offset = static_cast<std::uint64_t>(n - 1) * size;
  if (offset < file.size()) {
    const std::string part = file.substr(static_cast<std::size_t>(offset), size);
    record.replace(0, part.size(), part);
  }
  return record;
}

void CheckRecordFields(int kind, const std::string& record, RecordFile& file, std::int64_t n) {
  if (kind == 0) {
    Check(ReadConferenceFlag(file, n) == record[0], "the flag is the record's byte");
  } else if (kind == 1) {
    const ConferenceRecord conference = ReadConferenceRecord(file, n);
    Check(conference.bytes == record, "ReadConferenceRecord is the record");
    const std::string_view all = conference.bytes;
    Check(conference.name_field() == all.substr(0, 13) &&
              conference.upload_listing_path() == all.substr(13, 28) &&
              conference.private_listing_path() == all.substr(41, 28) &&
              conference.dir_list_out_path() == all.substr(69, 28) &&
              conference.dir_list_file_path() == all.substr(97, 32),
          "conference fields are their slices");
    Check(conference.name() == TrimRight(all.substr(0, 13)), "the name is trimmed");
  } else if (kind == 2) {
    const DirListRecord dir = ReadDirListRecord(file, n);
    Check(dir.bytes == record, "ReadDirListRecord is the record");
    Check(dir.listing_path() == std::string_view(record).substr(0, 30) &&
              dir.description() == std::string_view(record).substr(60, 34),
          "directory list fields are their slices");
  }
}

void RunOne(std::string_view input) {
  if (input.size() < 3) return;
  const auto kind_byte = static_cast<unsigned char>(input[0]);
  const int kind = kind_byte & 3;
  const std::size_t size = kind == 0   ? 1
                           : kind == 1 ? kConferenceRecordSize
                           : kind == 2 ? kDirListRecordSize
                                       : 1 + static_cast<unsigned char>(input[1]);
  const std::size_t count = static_cast<unsigned char>(input[2]) % 33;
  input.remove_prefix(3);
  std::vector<std::int64_t> numbers;
  for (std::size_t i = 0; i < count && input.size() >= 2; ++i) {
    const auto raw = static_cast<std::uint16_t>(static_cast<unsigned char>(input[0]) |
                                                static_cast<unsigned char>(input[1]) << 8);
    numbers.push_back(RecordNumber(raw, static_cast<std::int64_t>(size)));
    input.remove_prefix(2);
  }
  std::string file(input);
  if ((kind_byte & 0x1C) == 0x1C && !input.empty()) {
    while (file.size() <= 70000) file += file;
  }

  const ScratchDir& scratch = ScratchDir::Get();
  scratch.Clear();
  scratch.Write("RECORDS.TKL", file);
  SandboxDisk disk(scratch.path(), scratch.path());
  const FileSystem fs(disk, DriveMap{}, scratch.path());
  RecordFile records(fs, "RECORDS.TKL", size, false);
  Check(records.FileLength() == static_cast<std::int64_t>(file.size()), "FileLength");
  Check(records.WholeRecords() == static_cast<std::int64_t>(file.size() / size), "WholeRecords");
  if (kind == 2) {
    Check(DirectoryCount(records) == static_cast<std::int64_t>(file.size() / kDirListRecordSize),
          "DirectoryCount counts whole records");
  }

  const std::int64_t last_fitting = PastQuotient(static_cast<std::int64_t>(size), 1);
  for (const std::int64_t n : numbers) {
    const bool valid = n >= 1 && n <= last_fitting;
    try {
      const std::string record = records.Read(n);
      Check(valid, "a bad record number must fail");
      Check(record == Expected(file, n, size), "record n is the file's bytes there");
      CheckRecordFields(kind, record, records, n);
    } catch (const Failure& failure) {
      Check(!valid && failure.code() == kBadRecordNumber, "only a bad number fails, code 63");
    }
  }
  records.Close();
  try {
    (void)records.Read(1);
    Broken("a read after Close must fail");
  } catch (const Failure& failure) {
    Check(failure.code() == kBadFileNameOrNumber, "a read after Close fails with code 52");
  }
}

}  // namespace
}  // namespace trelk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelk::fuzz::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
