/*
 * Resolves one DOS path to a host path and records what stands there, turning a thrown Failure
 * into part of the result.
 */
#include "plan/planned_file.h"

#include <utility>

#include "fsys/dos_text.h"

namespace trelk {

PlannedFile PlanFile(const FileSystem& fs, std::string_view dos_path, bool diagnose) {
  PlannedFile file;
  file.dos_path = std::string(TrimField(dos_path));
  if (file.blank()) return file;
  try {
    if (diagnose) {
      PathDiagnosis found = fs.Diagnose(file.dos_path);
      file.host_path = std::move(found.host_path);
      file.missing = found.missing;
      file.ambiguous = std::move(found.ambiguous);
      if (!file.missing) file.info = fs.Examine(file.host_path, file.dos_path);
    } else {
      file.host_path = fs.HostPath(file.dos_path, &file.missing, &file.info);
    }
  } catch (const Failure& failure) {
    file.failure = std::make_shared<const Failure>(failure);
    // The lookup may have filled this in before it failed; clearing it keeps a failed file from
    // carrying an identity.
    file.info = FileInfo{};
  }
  return file;
}

}  // namespace trelk
