/*
 * Turns errno values into short messages for the user, and joins a file's name, its folder and a
 * message into one line. Several errno values share a message, and one not listed gives "Disk not
 * ready".
 */
#include "console/file_errors.h"

#include <cerrno>
#include <system_error>

namespace tillbok {

// Returns views of string literals, so the result stays valid for the whole run.
std::string_view FileErrorMessage(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case EISDIR:
      return "Path/File access error";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    default:
      return "Disk not ready";
  }
}

std::string FileCause(const std::filesystem::path& file, std::string_view what) {
  // A bare name such as "SALES.REC" has no parent path, so "." makes the current folder the one
  // reported.
  const std::filesystem::path given = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(given, error);
  if (error) folder = given;
  // Works on the text alone: "." and ".." are folded without following links on disk.
  folder = folder.lexically_normal();
  // "/home/shop/." normalises to "/home/shop/"; the user knows it without
  // the separator.
  if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
  return file.filename().string() + " in " + folder.string() + ": " + std::string(what);
}

}  // namespace tillbok
