// A scratch directory for tests, removed afterwards, with small helpers to
// write and read files byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace trelk::test_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path()/relative ("/" separated).
  std::string Path(std::string_view relative) const;
  // Writes bytes to path()/relative, making parent directories.
  void Write(std::string_view relative, std::string_view bytes) const;
  std::string Read(std::string_view relative) const;  // "" when missing
  bool Exists(std::string_view relative) const;
  void MakeDir(std::string_view relative) const;

 private:
  std::string path_;
};

// Reads a whole host file; "" when it cannot be read.
std::string ReadHostFile(const std::string& host_path);
void WriteHostFile(const std::string& host_path, std::string_view bytes);

// Shows bytes readably in failure messages: printable ASCII as is, others as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace trelk::test_support
