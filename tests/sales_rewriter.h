#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace tillbok {

// Sales 7 and 13 each lie across a 4096-byte page boundary (214 and 428
// bytes in), where a read and an unlocked write meet half way.
inline constexpr int kRewrittenSales[] = {7, 13};

// A register at work on SALES.REC of `shop`: a child process rewrites the
// rewritten sales through the register's own write (RecordFile::WriteRecord,
// which holds its exclusive lock on the record while it writes), all
// `second` then all `first` (each a whole record), until this goes. For
// proving that a reader never sees a record half written.
class SalesRewriter {
 public:
  SalesRewriter(const std::filesystem::path& shop, std::string first, std::string second);
  ~SalesRewriter();
  SalesRewriter(const SalesRewriter&) = delete;
  SalesRewriter& operator=(const SalesRewriter&) = delete;

  // True while the child is still writing: it ends only when killed, so
  // false means it failed and the reads tested nothing.
  bool Writing() const;

 private:
  pid_t child_;
};

// Writes SALES.REC of `shop` as 20 sales `first` and runs `read` over and
// over while a SalesRewriter changes the rewritten sales between `first`
// and `second`, until what `read` returns (anything that tells the two
// apart) has changed `changes` times: each change is a chance for a read
// to meet a write half way. Returns the reads made; 0 when the writer
// ended early, so nothing was tested.
int ReadWhileRewriting(const std::filesystem::path& shop, const std::string& first,
                       const std::string& second, int changes,
                       const std::function<std::string()>& read);

}  // namespace tillbok
