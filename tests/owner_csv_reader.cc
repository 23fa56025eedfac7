/*
 * Splits CSV text into rows in one pass over its bytes, with a flag for being inside quotes;
 * commas and CR LF end a field only outside them.
 */
#include "tests/owner_csv_reader.h"

#include <stdexcept>

namespace tillbok {

std::vector<std::vector<std::string>> ReadCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        // A doubled quote stands for one, so "a""b" reads as a"b; the extra step skips the second.
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      ++i;
    } else if (c == '\r' || c == '\n' || c == '"') {
      throw std::invalid_argument("byte " + std::to_string(i) +
                                  ": a bare line end or a quote inside an unquoted field");
    } else {
      field += c;
    }
  }
  if (quoted) throw std::invalid_argument("a quote left open");
  // Each CR LF empties both, so anything left in either lacks its line end. Empty text gives no
  // rows.
  if (!row.empty() || !field.empty()) throw std::invalid_argument("the last row has no CR LF");
  return rows;
}

}  // namespace tillbok
