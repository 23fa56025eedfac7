// screengen SOURCE OUTPUT: writes the screen image file drawn in SOURCE.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/screen_source.h"

// Exits with 2 for a wrong argument count, 1 when opening, converting or writing fails, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: screengen SOURCE OUTPUT\n";
    return 2;
  }
  const std::string source_name = argv[1];
  const std::string output_name = argv[2];

  std::ifstream in(source_name, std::ios::binary);
  if (!in) {
    std::cerr << source_name << ": cannot read: " << std::strerror(errno) << '\n';
    return 1;
  }
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::string image;
  try {
    // Converted before the output is opened, so a faulty source leaves an existing output file as
    // it was.
    image = tillbok::ImageFromSource(source, source_name);
  } catch (const tillbok::ScreenSourceError& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }

  std::ofstream out(output_name, std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  // Closing flushes the buffer, so the test below also sees errors that show up only then, as well
  // as a failed open.
  out.close();
  if (!out) {
    std::cerr << output_name << ": cannot write: " << std::strerror(errno) << '\n';
    std::remove(output_name.c_str());
    return 1;
  }
  return 0;
}
