#pragma once

namespace tillbok {

// Where in the source a call was made: `CodeSite::Here()` as a default
// argument names the caller's file and line. (std::source_location does the
// same, but not every compiler the fuzz targets build with has it.)
struct CodeSite {
  const char* file;
  unsigned line;

  static constexpr CodeSite Here(const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

}  // namespace tillbok
