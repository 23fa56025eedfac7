#include "owner/sales_csv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "owner/amount_text.h"
#include "owner/byte_classes.h"
#include "owner/csv_text.h"
#include "owner/file_access.h"
#include "owner/sale_date.h"
#include "owner/sales_scan.h"
#include "program/sales_record.h"
#include "records/sale_print.h"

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

constexpr std::array<Field, 6> kCustomerFields{kCustomerName, kAddress, kCity,
                                               kState,        kZip,     kPhone};

// The most one sale adds to the text: every field as a text (the room of
// each, summed), the ten amounts at their longest, and 256 for the number,
// the payment, the commas and the line end.
constexpr std::size_t kMostSaleBytes =
    3 * kSalesRecordLength + kAll.size() * CsvTextRoom(0) + kSaleAmounts * kLongestAmountText + 256;

char* PutNumber(char* out, int number) { return std::to_chars(out, out + 12, number).ptr; }

char* Put(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// The way the sale was paid, from the answers the form stored.
std::string_view Payment(std::string_view record) {
  if (Unpadded(FieldOf(record, kCardFlag)) == "YES") return "card";
  if (Unpadded(FieldOf(record, kCashFlag)) == "YES") return "cash";
  return "";
}

bool InRange(const std::optional<std::chrono::year_month_day>& date, const DateRange& range) {
  if (!range.from && !range.to) return true;
  if (!date) return false;
  return (!range.from || *range.from <= *date) && (!range.to || *date <= *range.to);
}

}  // namespace

SalesCsv::SalesCsv(DateRange range, std::function<void(std::string_view)> sink)
    : range_(range), sink_(std::move(sink)), text_(kPieceSize + kMostSaleBytes, '\0') {
  length_ = static_cast<std::size_t>(Put(text_.data(), kHeader) - text_.data());
}

void SalesCsv::Add(int number, std::string_view record) {
  if (IsFreeRecordBytes(record)) return;
  const std::string_view stored_date = FieldOf(record, kSaleDate);
  const std::optional<std::chrono::year_month_day> date = ParseSaleDate(stored_date);
  if (!InRange(date, range_)) return;

  const std::array<double, kSaleAmounts> amounts = DecodeAmounts(record);
  for (int i = 0; i < kSaleAmounts; ++i) {
    if (std::isfinite(amounts[i])) continue;
    notes_.push_back("sale " + std::to_string(number) + ": " + std::string(kAmountNames[i]) +
                     " is not a finite number, left empty");
  }
  // The room for a whole sale is kept past the text, so nothing here
  // needs to test for it.
  char* out = text_.data() + length_;
  const auto put_amount = [&](double value) {
    *out++ = ',';
    if (std::isfinite(value)) out = PutAmount(out, value);
  };

  out = PutNumber(out, number);
  *out++ = ',';
  out = date ? PutIsoDate(out, *date) : PutCsvText(out, record, kSaleDate);
  for (const Field field : kCustomerFields) {
    *out++ = ',';
    out = PutCsvText(out, record, field);
  }
  *out++ = ',';
  out = Put(out, Payment(record));
  *out++ = ',';
  out = PutCsvText(out, record, kCardType);
  *out++ = ',';
  // Masked with room for PutCsvText's whole blocks.
  std::array<char, 2 * kClassifiedBytes> masked{};
  PutMaskedCardText(masked.data(), FieldOf(record, kCardNumber), kCardCharactersShown);
  out = PutCsvText(out, std::string_view(masked.data(), masked.size()), {0, kCardNumber.width});
  for (int line = 0; line < kItemLines; ++line) {
    *out++ = ',';
    out = PutCsvText(out, record, kItemText[line]);
    put_amount(amounts[line]);
  }
  put_amount(amounts[kSubTotalAmount]);
  put_amount(amounts[kSalesTaxAmount]);
  put_amount(amounts[kGrandTotalAmount]);
  out = Put(out, amounts[kSalesTaxAmount] == 0 ? ",yes\r\n" : ",no\r\n");
  ++rows_;
  length_ = static_cast<std::size_t>(out - text_.data());
  if (length_ >= kPieceSize) {
    sink_(std::string_view(text_.data(), length_));
    length_ = 0;
  }
}

void SalesCsv::Finish() {
  if (length_ != 0) sink_(std::string_view(text_.data(), length_));
  length_ = 0;
}

ExportDone ExportSales(int shop_folder, const DateRange& range,
                       const std::function<void(std::string_view)>& sink) {
  SalesCsv csv(range, sink);
  const FileHandle sales = OpenStoredFile(shop_folder, kSalesFile.name);
  SalesFileEnd end;
  if (sales.get() >= 0) {
    end = ScanSales(sales.get(),
                    [&](int number, std::string_view record) { csv.Add(number, record); });
  }
  csv.Finish();
  ExportDone done{csv.rows(), csv.notes()};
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
