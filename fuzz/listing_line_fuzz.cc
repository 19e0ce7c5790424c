// FieldValue and the two file-line tests on any line.
//
// Properties beyond "no crash, no sanitizer report":
//  - FieldValue never gives NaN, and blanks, tabs, CR and LF inserted
//    anywhere in a field do not change its reading;
//  - a field that holds only a sign, digits and a point (blanks aside) reads
//    as the C library reads that number (zero below the normal range);
//  - the tally's test gives 0 to 3, 0 for a line whose first code is outside
//    48..121, and the status words win in their order;
//  - the two tests agree wherever their first-character rules and the "@X"
//    rule agree (they share the status test).
//
// Input: one control byte (where to insert skipped characters), then the line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "report/listing_line.h"

namespace trelk::fuzz {
namespace {

bool SameReading(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The field without blanks, tabs, CR and LF when that is a plain decimal
// number ("-12.5", "007", "+.5"), else "".
std::string PlainNumber(std::string_view field) {
  std::string text;
  for (const char c : field) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text += c;
  }
  std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return {};
    }
  }
  return digits ? text : std::string();
}

void CheckFieldValue(std::string_view field, unsigned control) {
  const double value = FieldValue(field);
  Check(!std::isnan(value), "FieldValue is never NaN");
  if (const std::string plain = PlainNumber(field); !plain.empty()) {
    // Numbers below the normal range read as zero ("too small").
    const double expected = std::strtod(plain.c_str(), nullptr);
    Check(value == expected || (std::fpclassify(expected) == FP_SUBNORMAL && value == 0),
          "a plain number reads as strtod reads it");
  }

  // The same field with a skipped character put in at every step-th place.
  static constexpr char kSkipped[] = {' ', '\t', '\r', '\n'};
  const std::size_t step = 1 + (control % 5);
  std::string spread;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (i % step == 0) spread += kSkipped[((control >> 3) & 3) ^ (i & 3)];
    spread += field[i];
  }
  if (control & 0x80) spread += ' ';
  Check(SameReading(FieldValue(spread), value), "skipped characters do not change FieldValue");
}

void CheckLineTests(std::string_view line) {
  const FileStatus status = FileLineStatus(line);
  const int first = line.empty() ? -1 : static_cast<unsigned char>(line[0]);
  if (first < 48 || first > 121) {
    Check(status == FileStatus::kNotAFile, "the first code decides a non-file line");
  }
  if (status != FileStatus::kNotAFile) {
    const bool deleted = LineColumns(line, 24, 7) == "DELETED";
    const bool off_line = LineColumns(line, 24, 8) == "OFF-LINE";
    Check((status == FileStatus::kDeleted) == deleted, "DELETED gives the deleted entry");
    Check((status == FileStatus::kOffLine) == (!deleted && off_line),
          "OFF-LINE gives the off-line entry");
  }

  const bool first_file_line = IsFirstFileLine(line);
  if (first_file_line) Check(first > 33 && first < 122 && first != '%', "first code test");
  if (line.substr(0, 2) == "@X") Check(!first_file_line, "an \"@X\" line is no first file line");
  const bool both_rules_pass = first >= 48 && first <= 121 && line.substr(0, 2) != "@X";
  if (both_rules_pass) {
    Check(first_file_line == (status != FileStatus::kNotAFile), "the tests share the status test");
  }

  // Columns past the end of the line are empty or cut short.
  for (const int column : {1, 15, 24}) {
    const std::string_view field = LineColumns(line, column, 8);
    Check(field.size() <= 8, "a column field is at most its width");
    if (static_cast<std::size_t>(column) > line.size()) Check(field.empty(), "past the end");
  }
}

}  // namespace
}  // namespace trelk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const unsigned control = static_cast<unsigned char>(input[0]);
  const std::string_view line = input.substr(1);
  trelk::fuzz::CheckFieldValue(line, control);
  trelk::fuzz::CheckFieldValue(trelk::LineColumns(line, 15, 7), control);
  trelk::fuzz::CheckLineTests(line);
  return 0;
}
