/*
 * Builds the script with the one late key, and turns blank-separated hexadecimal pairs into bytes:
 * "00 29 40" gives three.
 */
#include "tests/program_fixture.h"

#include <cstdlib>
#include <sstream>
#include <utility>

namespace tillbok {

Script OneLateKey() { return std::move(Script().KeyAfterTheReport()); }

std::string Bytes(std::string_view hex) {
  std::string bytes;
  std::istringstream in{std::string(hex)};
  std::string pair;
  while (in >> pair) bytes += static_cast<char>(std::strtol(pair.c_str(), nullptr, 16));
  return bytes;
}

}  // namespace tillbok
