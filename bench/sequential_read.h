#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

namespace tillbok {

// The reference the file benchmarks measure against: one sequential read of
// the whole file into memory, as fast as the system gives it.
inline void ReadWholeFile(const std::filesystem::path& file, std::vector<char>& bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  std::size_t got = 0;
  for (ssize_t n;
       got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(bytes.data());
}

}  // namespace tillbok
