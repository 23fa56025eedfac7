#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tillbok {

// A screen source that cannot be turned into an image. The message names the
// file and the line: "screens/TAX.000.txt:14: row has 79 cells, needs 80".
class ScreenSourceError : public std::runtime_error {
 public:
  ScreenSourceError(std::string_view file_name, int line, std::string_view what);
  int line() const { return line_; }

 private:
  int line_;
};

// The screen image file (7-byte header, then the cells from the start offset
// on) for the text of a screen source, as screens/README.md describes it.
// `file_name` only names the source in error messages. Throws
// ScreenSourceError at the first fault.
std::string ImageFromSource(std::string_view source, std::string_view file_name);

}  // namespace tillbok
