#include "sync/sale_copy.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "records/sale_date.h"
#include "store/hex_text.h"

namespace tillbok {

const std::string_view kSentColumns =
    "till_id, sale_number, customer_name, address, city, state, zip, phone, sale_date, "
    "sale_date_text, cash, card, card_type, card_type_folded, card_number_masked, "
    "item1_text, item1_price, item1_cents, item2_text, item2_price, item2_cents, "
    "item3_text, item3_price, item3_cents, item4_text, item4_price, item4_cents, "
    "item5_text, item5_price, item5_cents, item6_text, item6_price, item6_cents, "
    "item7_text, item7_price, item7_cents, subtotal, subtotal_cents, sales_tax, "
    "sales_tax_cents, grand_total, grand_total_cents, tax_exempt, digest, counted";

namespace {

// A backslash and an N. A customer's text of the same two characters cannot be mistaken for it,
// since AddText doubles the backslash.
constexpr std::string_view kNull = "\\N";

void AddText(std::string& out, std::string_view text) {
  out += '\t';
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

void AddAmount(std::string& out, double amount) {
  out += '\t';
  if (std::isnan(amount)) {
    out += "NaN";
  } else if (std::isinf(amount)) {
    out += amount > 0 ? "Infinity" : "-Infinity";
  } else {
    // Room enough: the longest shortest form of a double has 24 characters, as in
    // -2.2250738585072014e-308. Nothing ends the text with a NUL, hence the append up to `end`.
    char digits[32];
    // The shortest text that reads back as the same double.
    const auto end = std::to_chars(digits, digits + sizeof digits, amount).ptr;
    out.append(digits, end);
  }
}

void AddCents(std::string& out, const std::optional<Cents>& cents) {
  out += '\t';
  if (cents) {
    out += std::to_string(*cents);
  } else {
    out += kNull;
  }
}

void AddFlag(std::string& out, bool flag) { out += flag ? "\tt" : "\tf"; }

}  // namespace

void AppendSaleCopyLine(std::string& out, std::string_view till_id, const SaleRow& row) {
  out += till_id;
  out += '\t';
  out += std::to_string(row.number);
  for (const std::string* text :
       {&row.customer_name, &row.address, &row.city, &row.state, &row.zip, &row.phone}) {
    AddText(out, *text);
  }
  out += '\t';
  // The database's dates begin at year 1; a stored year 0 keeps its text only.
  if (row.sale_date && row.sale_date->year() >= std::chrono::year(1)) {
    out += IsoDateText(*row.sale_date);
  } else {
    out += kNull;
  }
  AddText(out, row.sale_date_text);
  AddFlag(out, row.cash);
  AddFlag(out, row.card);
  AddText(out, row.card_type);
  AddText(out, row.card_type_folded);
  AddText(out, row.card_number_masked);
  for (int line = 0; line < kItemLines; ++line) {
    AddText(out, row.item_text[static_cast<std::size_t>(line)]);
    AddAmount(out, row.amounts[static_cast<std::size_t>(line)]);
    AddCents(out, row.cents[static_cast<std::size_t>(line)]);
  }
  for (const int amount : {kSubTotalAmount, kSalesTaxAmount, kGrandTotalAmount}) {
    AddAmount(out, row.amounts[static_cast<std::size_t>(amount)]);
    AddCents(out, row.cents[static_cast<std::size_t>(amount)]);
  }
  AddFlag(out, row.tax_exempt);
  out += "\t\\\\x";
  out += HexText(row.digest);
  AddFlag(out, row.counted);
  out += '\n';
}

}  // namespace tillbok
