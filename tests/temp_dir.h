#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tillbok {

// A fresh folder under the system's temporary folder, removed with its
// contents when the owner goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whole-file helpers for fixtures; ReadBytes is empty for a missing file.
std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tillbok
