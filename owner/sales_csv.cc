#include "owner/sales_csv.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "console/cp437.h"
#include "owner/amount_text.h"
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

// Every byte's glyph as UTF-8, worked out once: an export converts every
// character of up to 9,999 sales.
struct Utf8Glyph {
  std::array<char, 4> bytes;
  std::size_t length;
};
const std::array<Utf8Glyph, 256>& Glyphs() {
  static const std::array<Utf8Glyph, 256> glyphs = [] {
    std::array<Utf8Glyph, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
      const std::string text = Cp437Utf8(static_cast<std::uint8_t>(byte));
      table[byte].length = text.size();
      text.copy(table[byte].bytes.data(), text.size());
    }
    return table;
  }();
  return glyphs;
}

// A stored text without the blanks that pad it to its field: most item
// lines are blanks alone, so eight at a time.
std::string_view Unpadded(std::string_view text) {
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020;
  std::size_t end = text.size();
  for (std::uint64_t eight; end >= 8; end -= 8) {
    std::memcpy(&eight, text.data() + end - 8, 8);
    if (eight != kEightBlanks) break;
  }
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  return text.substr(0, end);
}

// The bytes that go into a CSV field as they are: printable ASCII but the
// comma and the quote.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x7F; ++byte) plain[byte] = byte != ',' && byte != '"';
  return plain;
}();

// A stored text as one CSV field: its code page 437 characters in UTF-8,
// quoted when it holds a comma or a quote. The glyphs of the control codes
// are drawn characters, so no line end can come out of a stored text.
void AppendText(std::string& out, std::string_view stored) {
  const std::string_view text = Unpadded(stored);
  bool plain = true;
  for (const char c : text) plain &= kPlainBytes[static_cast<unsigned char>(c)];
  if (plain) {
    out += text;
    return;
  }
  const bool quoted = text.find_first_of(",\"") != std::string_view::npos;
  if (quoted) out += '"';
  const auto& glyphs = Glyphs();
  // Runs of plain bytes (commas are plain inside quotes) go out whole.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t run = i;
    while (run < text.size() &&
           (kPlainBytes[static_cast<unsigned char>(text[run])] || text[run] == ',')) {
      ++run;
    }
    out.append(text.data() + i, run - i);
    if (run == text.size()) break;
    if (text[run] == '"') out += '"';
    const Utf8Glyph& glyph = glyphs[static_cast<unsigned char>(text[run])];
    out.append(glyph.bytes.data(), glyph.length);
    i = run + 1;
  }
  if (quoted) out += '"';
}

void AppendNumber(std::string& out, int number) {
  std::array<char, 12> digits;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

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
    : range_(range), sink_(std::move(sink)) {
  text_.reserve(kPieceSize + 4096);
  text_ += kHeader;
}

void SalesCsv::Add(int number, std::string_view record) {
  if (IsFreeSaleRecord(record)) return;
  const std::string_view stored_date = FieldOf(record, kSaleDate);
  const std::optional<std::chrono::year_month_day> date = ParseSaleDate(stored_date);
  if (!InRange(date, range_)) return;

  const std::array<double, kSaleAmounts> amounts = DecodeAmounts(record);
  for (int i = 0; i < kSaleAmounts; ++i) {
    if (std::isfinite(amounts[i])) continue;
    notes_.push_back("sale " + std::to_string(number) + ": " + std::string(kAmountNames[i]) +
                     " is not a finite number, left empty");
  }
  const auto append_amount = [&](double value) {
    text_ += ',';
    if (std::isfinite(value)) AppendAmount(text_, value);
  };

  AppendNumber(text_, number);
  text_ += ',';
  if (date) {
    text_ += IsoDateText(*date);
  } else {
    AppendText(text_, stored_date);
  }
  for (const Field field : kCustomerFields) {
    text_ += ',';
    AppendText(text_, FieldOf(record, field));
  }
  text_ += ',';
  text_ += Payment(record);
  text_ += ',';
  AppendText(text_, FieldOf(record, kCardType));
  text_ += ',';
  AppendText(text_, MaskedCardText(FieldOf(record, kCardNumber), kCardCharactersShown));
  for (int line = 0; line < kItemLines; ++line) {
    text_ += ',';
    AppendText(text_, FieldOf(record, kItemText[line]));
    append_amount(amounts[line]);
  }
  append_amount(amounts[kSubTotalAmount]);
  append_amount(amounts[kSalesTaxAmount]);
  append_amount(amounts[kGrandTotalAmount]);
  text_ += amounts[kSalesTaxAmount] == 0 ? ",yes\r\n" : ",no\r\n";
  ++rows_;
  if (text_.size() >= kPieceSize) {
    sink_(text_);
    text_.clear();
  }
}

void SalesCsv::Finish() {
  if (!text_.empty()) sink_(text_);
  text_.clear();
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
