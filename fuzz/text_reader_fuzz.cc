// The text line reader on any bytes: the lines it gives must be those of a
// plain model of the board's line rules (ModelTextLines, fuzz_support.h), a
// line over 32,766 characters must fail with code 5 where it stands, and a
// read after the end with code 62.
//
// Input: one control byte, then the file's bytes. When the control byte's
// top five bits are set the bytes are repeated until the file passes 70,000
// bytes, so that lines cross the reader's 64 KiB blocks and can pass the
// length limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/text_reader.h"
#include "fuzz_support.h"

namespace trelk::fuzz {
namespace {

void RunOne(std::string_view input) {
  if (input.empty()) return;
  const auto control = static_cast<unsigned char>(input[0]);
  const std::string_view body = input.substr(1);
  std::string file(body);
  if ((control & 0xF8) == 0xF8 && !body.empty()) {
    while (file.size() <= 70000) file += file;
  }

  const ScratchDir& scratch = ScratchDir::Get();
  scratch.Clear();
  scratch.Write("LIST.TXT", file);
  SandboxDisk disk(scratch.path(), scratch.path());
  const FileSystem fs(disk, DriveMap{}, scratch.path());

  const std::vector<std::string> expected = ModelTextLines(file);
  TextReader reader(fs, "LIST.TXT");
  Check(reader.FileSize() == static_cast<std::int64_t>(file.size()), "FileSize is the file's size");
  std::string line;
  // The control byte's low bit: reuse one line buffer, or take a new string each time.
  const bool reuse = (control & 1) != 0;
  for (const std::string& want : expected) {
    Check(!reader.AtTextEnd(), "AtTextEnd before the last line");
    try {
      if (reuse) {
        reader.ReadTextLine(line);
      } else {
        line = reader.ReadTextLine();
      }
    } catch (const Failure& failure) {
      Check(failure.code() == kIllegalFunctionCall, "a failed read is the long-line failure");
      Check(want.size() > TextReader::kMaxLine, "only a line over the limit fails");
      return;
    }
    Check(want.size() <= TextReader::kMaxLine, "a line over the limit is refused");
    Check(line == want, "the line read is the model's line");
  }
  Check(reader.AtTextEnd(), "AtTextEnd after the last line");
  Check(reader.AtTextEnd(), "AtTextEnd stays true");
  try {
    reader.ReadTextLine(line);
    Broken("a read past the end must fail");
  } catch (const Failure& failure) {
    Check(failure.code() == kInputPastEnd, "a read past the end fails with code 62");
  }
}

}  // namespace
}  // namespace trelk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelk::fuzz::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
