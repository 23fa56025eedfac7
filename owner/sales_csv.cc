#include "owner/sales_csv.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <semaphore>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "owner/amount_text.h"
#include "owner/byte_classes.h"
#include "owner/csv_text.h"
#include "owner/file_access.h"
#include "owner/masked_card.h"
#include "owner/sale_date.h"
#include "owner/sales_scan.h"
#include "program/sales_record.h"

namespace tillbok {

using namespace sales_fields;

namespace {

// The text handed on once this much has gathered.
constexpr std::size_t kPieceSize = 64 * 1024;
// The receipt shows the card number's last four characters.
constexpr int kCardCharactersShown = 4;

constexpr std::string_view kHeader =
    "Sale,Date,Name,Address,City,State,Zip,Phone,Payment,Card type,Card number,"
    "Item 1,Price 1,Item 2,Price 2,Item 3,Price 3,Item 4,Price 4,Item 5,Price 5,"
    "Item 6,Price 6,Item 7,Price 7,Subtotal,Tax,Total,Exempt\r\n";

// The most one sale adds to the text: every field as a text (the room of
// each, summed), the ten amounts at their longest, and 256 for the number,
// the payment, the commas and the line end.
constexpr std::size_t kMostSaleBytes =
    3 * kSalesRecordLength + kAll.size() * CsvTextRoom(0) + kSaleAmounts * kLongestAmountText + 256;

char* Put(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// The way the sale was paid, from the answers the form stored.
std::string_view Payment(const char* record) {
  if (std::memcmp(record + kCardFlag.offset, "YES", 3) == 0) return "card";
  if (std::memcmp(record + kCashFlag.offset, "YES", 3) == 0) return "cash";
  return "";
}
static_assert(kCardFlag.width == 3 && kCashFlag.width == 3);

}  // namespace

SalesCsv::SalesCsv(DateRange range, std::function<void(std::string_view)> sink, Header header)
    : bounded_(range.from || range.to),
      from_(range.from ? DayNumberOf(*range.from) : 0),
      to_(range.to ? DayNumberOf(*range.to) : ~DayNumber{0}),
      sink_(std::move(sink)),
      text_(std::make_unique_for_overwrite<char[]>(kPieceSize + kMostSaleBytes)),
      room_(kPieceSize + kMostSaleBytes) {
#ifdef TILLBOK_WIDE_BLOCKS
  wide_ = ProcessorHasAvx2();
#endif
  if (header == Header::kPut) {
    length_ = static_cast<std::size_t>(Put(text_.get(), kHeader) - text_.get());
  }
}

SalesCsv::SalesCsv(DateRange range, Header header) : SalesCsv(range, nullptr, header) {}

void SalesCsv::MakeRoom() {
  if (sink_) {
    sink_(std::string_view(text_.get(), length_));
    length_ = 0;
    return;
  }
  room_ *= 2;
  auto grown = std::make_unique_for_overwrite<char[]>(room_);
  std::memcpy(grown.get(), text_.get(), length_);
  text_ = std::move(grown);
}

SalesCsv::Text SalesCsv::TakeText() {
  Text text{std::move(text_), length_};
  length_ = 0;
  room_ = kPieceSize + kMostSaleBytes;
  text_ = std::make_unique_for_overwrite<char[]>(room_);
  return text;
}

template <typename Blocks>
[[gnu::always_inline]] inline void SalesCsv::AddRow(int number, std::string_view stored) {
  if (stored.size() != static_cast<std::size_t>(kSalesRecordLength) || IsFreeRecordBytes(stored)) {
    return;
  }
  // Whole: every field's blocks below lie inside it.
  const char* record = stored.data();
  const DayNumber day = StoredDayNumber(record + kSaleDate.offset);
  if (bounded_ && (day == 0 || day < from_ || day > to_)) return;

  const std::array<double, kSaleAmounts> amounts = DecodeAmounts(stored);
  bool finite = true;
  for (const double amount : amounts) finite &= std::isfinite(amount);
  if (!finite) NoteAmountsNotFinite(number, amounts);
  // The room for a whole sale is kept past the text, so nothing here
  // needs to test for it. Every field is named by a constant, so that each
  // text's blocks and each offset are worked out when this is compiled.
  char* out = text_.get() + length_;
  const auto put_amount = [&](double value) __attribute__((always_inline)) {
    *out++ = ',';
    if (std::isfinite(value)) out = PutAmount(out, value);
  };
  const auto put_texts = [&]<Field... kFields>() __attribute__((always_inline)) {
    ((*out++ = ',', out = PutCsvText<Blocks>(out, stored, kFields)), ...);
  };

  out = amount_text_detail::PutWhole(out, static_cast<std::uint64_t>(number));
  *out++ = ',';
  out = day != 0 ? PutIsoDateOfStored(out, record + kSaleDate.offset)
                 : PutCsvText<Blocks>(out, stored, kSaleDate);
  put_texts.template operator()<kCustomerName, kAddress, kCity, kState, kZip, kPhone>();
  *out++ = ',';
  out = Put(out, Payment(record));
  put_texts.template operator()<kCardType>();
  *out++ = ',';
  static_assert(kCardNumber.width <= kCardBlockBytes &&
                kCardNumber.offset + kCardBlockBytes <= kSalesRecordLength);
  std::array<char, kCardBlockBytes> masked;
  MaskCardBlock(record + kCardNumber.offset, kCardNumber.width, kCardCharactersShown,
                masked.data());
  out = PutCsvText<Blocks>(out, std::string_view(masked.data(), masked.size()),
                           {0, kCardNumber.width});
  const auto put_item_lines = [&]<std::size_t... kLines>(std::index_sequence<kLines...>)
      __attribute__((always_inline)) {
    ((put_texts.template operator()<kItemText[kLines]>(), put_amount(amounts[kLines])), ...);
  };
  put_item_lines(std::make_index_sequence<kItemLines>{});
  put_amount(amounts[kSubTotalAmount]);
  put_amount(amounts[kSalesTaxAmount]);
  put_amount(amounts[kGrandTotalAmount]);
  out = Put(out, amounts[kSalesTaxAmount] == 0 ? ",yes\r\n" : ",no\r\n");
  ++rows_;
  length_ = static_cast<std::size_t>(out - text_.get());
  if (room_ - length_ < kMostSaleBytes) MakeRoom();
}

void SalesCsv::Add(int number, std::string_view stored) {
#ifdef TILLBOK_WIDE_BLOCKS
  if (wide_) {
    AddWide(number, stored);
    return;
  }
#endif
  AddRow<Blocks16>(number, stored);
}

#ifdef TILLBOK_WIDE_BLOCKS
// Everything AddRow calls is built into this one function with AVX2, so
// nothing shared is built for a processor the program may not run on.
[[gnu::target("avx2"), gnu::flatten]] void SalesCsv::AddWide(int number, std::string_view stored) {
  AddRow<Blocks32>(number, stored);
}
#endif

void SalesCsv::NoteAmountsNotFinite(int number, const std::array<double, kSaleAmounts>& amounts) {
  for (int i = 0; i < kSaleAmounts; ++i) {
    if (std::isfinite(amounts[i])) continue;
    notes_.push_back("sale " + std::to_string(number) + ": " + std::string(kAmountNames[i]) +
                     " is not a finite number, left empty");
  }
}

void SalesCsv::Finish() {
  if (!sink_ || length_ == 0) return;
  sink_(std::string_view(text_.get(), length_));
  length_ = 0;
}

int ExportThreads() {
  constexpr unsigned kMostThreads = 8;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads));
}

namespace {

// Sales `first` to `last` into `csv`.
void ScanInto(SalesCsv& csv, int sales_file, int first, int last) {
  ScanSaleRange(sales_file, first, last,
                [&csv](int number, std::string_view record) { csv.Add(number, record); });
}

// The export of sales 1 to `records` by `workers` threads, each taking the
// next chunk of kSalesPerChunk sales as it is free, while this thread hands
// each chunk's text to `sink` as soon as it and those before it are done.
ExportDone ExportInChunks(int sales_file, int records, const DateRange& range,
                          const std::function<void(std::string_view)>& sink, int workers) {
  struct Chunk {
    SalesCsv::Text text;
    int rows = 0;
    std::vector<std::string> notes;
    std::exception_ptr failure;
    std::binary_semaphore done{0};
  };
  const int chunks = (records + kSalesPerChunk - 1) / kSalesPerChunk;
  const auto chunk_list = std::make_unique<Chunk[]>(static_cast<std::size_t>(chunks));
  std::atomic<int> next_chunk = 0;
  const auto work = [&](const std::stop_token& stop) {
    for (int k = 0; !stop.stop_requested() && (k = next_chunk.fetch_add(1)) < chunks;) {
      Chunk& chunk = chunk_list[static_cast<std::size_t>(k)];
      try {
        SalesCsv csv(range, k == 0 ? SalesCsv::Header::kPut : SalesCsv::Header::kLeftOut);
        const int first = 1 + k * kSalesPerChunk;
        ScanInto(csv, sales_file, first, std::min(first + kSalesPerChunk - 1, records));
        chunk.text = csv.TakeText();
        chunk.rows = csv.rows();
        chunk.notes = csv.notes();
      } catch (...) {
        chunk.failure = std::current_exception();
      }
      chunk.done.release();
    }
  };

  ExportDone done;
  // On a failure the threads are stopped after their chunks and joined
  // before anything they write to goes.
  std::vector<std::jthread> pool;
  for (int i = 0; i < workers; ++i) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system has no more threads to give: fewer will do
    }
  }
  if (pool.empty()) work(std::stop_token{});
  for (int k = 0; k < chunks; ++k) {
    Chunk& chunk = chunk_list[static_cast<std::size_t>(k)];
    chunk.done.acquire();
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    sink(std::string_view(chunk.text.bytes.get(), chunk.text.length));
    chunk.text = {};
    done.sales += chunk.rows;
    done.notes.insert(done.notes.end(), chunk.notes.begin(), chunk.notes.end());
  }
  return done;
}

}  // namespace

ExportDone ExportSales(int shop_folder, const DateRange& range,
                       const std::function<void(std::string_view)>& sink, int threads) {
  const FileHandle sales = OpenStoredFile(shop_folder, kSalesFile.name);
  const SalesFileEnd end = sales.get() >= 0 ? MeasureSales(sales.get()) : SalesFileEnd{};
  const int workers = std::min(threads, (end.records + kSalesPerChunk - 1) / kSalesPerChunk);
  ExportDone done;
  if (workers > 1) {
    done = ExportInChunks(sales.get(), end.records, range, sink, workers);
  } else {
    SalesCsv csv(range, sink);
    if (end.records > 0) ScanInto(csv, sales.get(), 1, end.records);
    csv.Finish();
    done = {csv.rows(), csv.notes()};
  }
  std::vector<std::string>& notes = done.notes;
  const std::string file(kSalesFile.name);
  if (end.torn_bytes != 0) {
    notes.push_back(file + ": the last record is torn (" + std::to_string(end.torn_bytes) +
                    " of its " + std::to_string(kSalesRecordLength) + " bytes), left out");
  }
  if (end.records_past_highest != 0) {
    notes.push_back(file + ": " + std::to_string(end.records_past_highest) + " records past sale " +
                    std::to_string(kHighestSale) + ", left out");
  }
  return done;
}

}  // namespace tillbok
