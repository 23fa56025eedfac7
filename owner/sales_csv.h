#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "owner/sale_date.h"
#include "owner/sales_scan.h"
#include "owner/wide_byte_classes.h"

namespace tillbok {

// The sales an export takes by their SaleDate, both ends included; a sale
// whose date is not a real day is outside every range that has an end.
struct DateRange {
  std::optional<std::chrono::year_month_day> from;
  std::optional<std::chrono::year_month_day> to;
};

// The CSV of the stored sales (RFC 4180, UTF-8, CRLF), one header row and a
// row per sale: number, ISO date, customer, payment, the card number masked
// as on the receipt, the seven item lines, the totals and whether the sale
// is tax-exempt. The card's expiry and the driver's licence stay out.
class SalesCsv {
 public:
  // Whether the text starts with the header row: a chunk of an export
  // after the first leaves it out.
  enum class Header { kPut, kLeftOut };

  // `sink` takes the text a piece at a time.
  SalesCsv(DateRange range, std::function<void(std::string_view)> sink,
           Header header = Header::kPut);
  // Without a sink the text is gathered whole, for TakeText.
  SalesCsv(DateRange range, Header header);

  // Adds stored record `number` when it is a sale in the range; an amount
  // that is not a finite number is left empty and noted.
  void Add(int number, std::string_view record);
  // Hands on the rest of the text.
  void Finish();

  // Text gathered in memory: its first `length` bytes.
  struct Text {
    std::unique_ptr<char[]> bytes;
    std::size_t length = 0;
  };
  // The text gathered without a sink, which is left empty.
  Text TakeText();

  // One line for each thing left out or left empty ("sale 7: SubTotal is not
  // a finite number, left empty").
  const std::vector<std::string>& notes() const { return notes_; }
  int rows() const { return rows_; }

 private:
  // Add's work, the texts classified by `Blocks`.
  template <typename Blocks>
  void AddRow(int number, std::string_view record);
#ifdef TILLBOK_WIDE_BLOCKS
  // The same 32 bytes at a time, for processors with AVX2.
  void AddWide(int number, std::string_view record);
#endif
  // A whole sale's room past the text, by handing it on or by growing.
  void MakeRoom();
  // Out of the way of the common case.
  [[gnu::noinline, gnu::cold]] void NoteAmountsNotFinite(
      int number, const std::array<double, kSaleAmounts>& amounts);

  // The range as day numbers, both ends included.
  bool bounded_;
  DayNumber from_;
  DayNumber to_;
  std::function<void(std::string_view)> sink_;
  // The text not yet handed on is the first length_ of the room_ bytes.
  std::unique_ptr<char[]> text_;
  std::size_t room_;
  std::size_t length_ = 0;
  // Whether Add takes AddWide, asked of the processor once.
  bool wide_ = false;
  std::vector<std::string> notes_;
  int rows_ = 0;
};

// The processors, up to 8: a thread takes about 40 microseconds to start,
// a third of a chunk's work, so more would gain little.
int ExportThreads();

struct ExportDone {
  int sales = 0;
  // SalesCsv's notes, and one for a torn last record or for records past
  // sale 9999, which are left out.
  std::vector<std::string> notes;
};

// Reads SALES.REC of the open shop folder (none: no sales) and writes its
// CSV to `sink`. Throws ToolError when SALES.REC cannot be read.
// The formatting costs several times the read, so a file of more than
// kSalesPerChunk sales is formatted in chunks of that many by up to
// `threads` threads side by side, and the chunks handed to `sink` in order
// as they are done: the text is that of one pass.
ExportDone ExportSales(int shop_folder, const DateRange& range,
                       const std::function<void(std::string_view)>& sink,
                       int threads = ExportThreads());
inline constexpr int kSalesPerChunk = 512;

}  // namespace tillbok
