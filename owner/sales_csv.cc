/*
 * Turns the stored sales into CSV text. ExportSales scans SALES.REC and gives each record to Add,
 * which appends a row to the one buffer that already holds the header; a row that brings the
 * buffer to kPieceSize sends it to the sink. Finish sends what remains, so it has to run after the
 * last Add. Notes gather apart from the text and come back with the row count.
 */
#include "owner/sales_csv.h"

#include <cmath>
#include <utility>

#include "program/sales_record.h"
#include "records/amount_text.h"
#include "records/sale_date.h"
#include "records/sale_print.h"
#include "records/stored_sale.h"
#include "store/csv_text.h"
#include "store/file_access.h"

namespace tillbok {

using namespace sales_fields;

namespace {

// The text handed on once this much has gathered.
constexpr std::size_t kPieceSize = 64 * 1024;
// The receipt shows the card number's last four characters.
constexpr int kCardCharactersShown = 4;

// The columns stand in the order Add appends them, so a column added or moved here needs the same
// change there.
constexpr std::string_view kHeader =
    "Sale,Date,Name,Address,City,State,Zip,Phone,Payment,Card type,Card number,"
    "Item 1,Price 1,Item 2,Price 2,Item 3,Price 3,Item 4,Price 4,Item 5,Price 5,"
    "Item 6,Price 6,Item 7,Price 7,Subtotal,Tax,Total,Exempt\r\n";

// The way the sale was paid, by PaymentOf; none for a sale that answers
// neither.
std::string_view PaymentText(std::string_view record) {
  switch (PaymentOf(FieldOf(record, kCashFlag), FieldOf(record, kCardFlag))) {
    case Payment::kCash:
      return "cash";
    case Payment::kCard:
      return "card";
    case Payment::kUnanswered:
      break;
  }
  return "";
}

// A text field of the record as the next CSV field.
void AddText(std::string& out, std::string_view text) {
  out += ',';
  AppendCsvText(out, text);
}

// An amount as the next CSV field: empty when it is not a finite number.
void AddAmount(std::string& out, double amount) {
  out += ',';
  // The comma is already written, so an empty amount keeps the later columns in place.
  if (std::isfinite(amount)) out += AmountText(amount);
}

}  // namespace

SalesCsv::SalesCsv(DateRange range, std::function<void(std::string_view)> sink)
    : range_(range), sink_(std::move(sink)), text_(kHeader) {
  text_.reserve(kPieceSize + kHeader.size());
}

bool SalesCsv::InRange(const std::optional<std::chrono::year_month_day>& date) const {
  // Tested before the date, so that an export without a range also takes sales whose date is no
  // real day.
  if (!range_.from && !range_.to) return true;
  return date && (!range_.from || *date >= *range_.from) && (!range_.to || *date <= *range_.to);
}

void SalesCsv::Add(int number, std::string_view record) {
  if (record.size() != static_cast<std::size_t>(kSalesRecordLength) || IsFreeRecordBytes(record)) {
    return;
  }
  const std::optional<std::chrono::year_month_day> date = ParseSaleDate(FieldOf(record, kSaleDate));
  // Comes before the amounts are looked at, so a sale outside the range leaves no note either.
  if (!InRange(date)) return;
  const std::array<double, kSaleAmounts> amounts = DecodeAmounts(record);
  NoteAmountsNotFinite(number, amounts);

  text_ += std::to_string(number);
  // A date that is no real day is kept as it was stored.
  if (date) {
    text_ += ',';
    text_ += IsoDateText(*date);
  } else {
    // Goes through AddText because these bytes may be anything, a comma or quote included.
    AddText(text_, FieldOf(record, kSaleDate));
  }
  for (const Field field : {kCustomerName, kAddress, kCity, kState, kZip, kPhone}) {
    AddText(text_, FieldOf(record, field));
  }
  text_ += ',';
  text_ += PaymentText(record);
  AddText(text_, FieldOf(record, kCardType));
  AddText(text_, MaskedCardText(FieldOf(record, kCardNumber), kCardCharactersShown));
  for (int line = 0; line < kItemLines; ++line) {
    AddText(text_, FieldOf(record, kItemText[line]));
    AddAmount(text_, amounts[line]);
  }
  AddAmount(text_, amounts[kSubTotalAmount]);
  AddAmount(text_, amounts[kSalesTaxAmount]);
  AddAmount(text_, amounts[kGrandTotalAmount]);
  text_ += amounts[kSalesTaxAmount] == 0 ? ",yes\r\n" : ",no\r\n";
  ++rows_;
  // Tested only after a whole row, so each piece ends at a row's end.
  if (text_.size() >= kPieceSize) Finish();
}

void SalesCsv::NoteAmountsNotFinite(int number, const std::array<double, kSaleAmounts>& amounts) {
  for (int i = 0; i < kSaleAmounts; ++i) {
    if (std::isfinite(amounts[i])) continue;
    notes_.push_back("sale " + std::to_string(number) + ": " + std::string(kAmountNames[i]) +
                     " is not a finite number, left empty");
  }
}

void SalesCsv::Finish() {
  // Nothing is gathered when the last row has just filled a piece, and the sink then gets no empty
  // one.
  if (text_.empty()) return;
  // The sink sees a view of text_, which is cleared next, so it has to copy what it keeps.
  sink_(text_);
  text_.clear();
}

ExportDone ExportSales(int shop_folder, const DateRange& range,
                       const std::function<void(std::string_view)>& sink) {
  const FileHandle sales = OpenStoredFile(shop_folder, kSalesFile.name);
  SalesCsv csv(range, sink);
  SalesFileEnd end;
  // Without the file, `end` keeps its defaults and the CSV is the header alone.
  if (sales.get() >= 0) {
    end = ScanSales(sales.get(),
                    [&csv](int number, std::string_view record) { csv.Add(number, record); });
  }
  csv.Finish();
  ExportDone done{csv.rows(), csv.notes()};
  for (std::string& note : SalesEndNotes(end)) done.notes.push_back(std::move(note));
  return done;
}

}  // namespace tillbok
