#include "records/narrow_print.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "console/picture.h"

namespace tillbok {

namespace {

constexpr std::string_view kAmountPicture = "$#,###,###.##";
constexpr std::string_view kTaxPicture = "###,###.##";

// Blanks pad a stored text; zero bytes are a text never written (a company
// name before it is set reads as 74 of them), which a receipt printer would
// feed as empty lines.
constexpr std::string_view kPadding{" \0", 2};

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kPadding);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kPadding) - first + 1);
}

std::size_t CheckedWidth(int width) {
  if (width < 1) throw std::out_of_range("print width " + std::to_string(width) + " below 1");
  return static_cast<std::size_t>(width);
}

// `text` (no leading or trailing blank) in lines of at most `width`, broken
// at blanks, the blanks within a line kept. A word wider than the line is
// broken at the width, and fills the line it starts on first, since it must
// be broken anyway.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;  // the current line is [start, end); empty while end == start
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t word_end = std::min(text.find(' ', i), text.size());
    if (end > start) {
      if (word_end - start <= width) {
        end = word_end;
        i = word_end;
        continue;
      }
      if (word_end - i > width && i - start < width) {
        lines.emplace_back(text.substr(start, width));
        i = start + width;
        start = end = i;
        continue;
      }
      lines.emplace_back(text.substr(start, end - start));
    }
    if (word_end - i <= width) {
      start = i;
      end = word_end;
    } else {
      lines.emplace_back(text.substr(i, width));
      start = end = i + width;
    }
    i = end;
  }
  if (end > start) lines.emplace_back(text.substr(start, end - start));
  return lines;
}

std::string RightAligned(std::string_view text, std::size_t width) {
  return std::string(width - text.size(), ' ') + std::string(text);
}

// Fields that the line printer's layout joins on one line with ", ": here
// they share a line while they fit, each wrapped on lines of its own where
// it does not.
void AddJoined(std::vector<std::string>& lines, std::initializer_list<std::string> fields,
               std::size_t width) {
  std::string line;
  for (const std::string& field : fields) {
    const std::string_view text = Trimmed(field);
    if (!line.empty() && line.size() + 2 + text.size() <= width) {
      line.append(", ").append(text);
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    std::vector<std::string> wrapped = Wrapped(text, width);
    line = wrapped.back();
    wrapped.pop_back();
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
  }
  lines.push_back(line);
}

// The tax in its own picture with the label's "$" before it, padded as wide
// as the amount picture, so its "$" stands where the other amounts' do.
std::string TaxAmount(double tax) {
  const std::string text = FormatUsing(kTaxPicture, tax);
  const std::size_t field = kAmountPicture.size() - 1;
  return "$" + std::string(field - std::min(field, text.size()), ' ') + text;
}

void AddLabelAndValue(std::vector<std::string>& lines, std::string_view label,
                      std::string_view value, int width) {
  const std::vector<std::string> added = LabelAndValue(label, value, width);
  lines.insert(lines.end(), added.begin(), added.end());
}

}  // namespace

std::vector<std::string> LabelAndValue(std::string_view label, std::string_view value, int width) {
  const std::size_t columns = CheckedWidth(width);
  std::vector<std::string> lines = Wrapped(Trimmed(label), columns);
  value = Trimmed(value);
  if (value.empty()) return lines;
  if (!lines.empty() && lines.back().size() + 1 + value.size() <= columns) {
    lines.back() += RightAligned(value, columns - lines.back().size());
    return lines;
  }
  for (const std::string& piece : Wrapped(value, columns)) {
    lines.push_back(RightAligned(piece, columns));
  }
  return lines;
}

std::vector<std::string> NarrowSaleLines(const SalesRecord& sale, int number,
                                         std::string_view company_name, SaleCopy copy, int width) {
  const std::size_t columns = CheckedWidth(width);
  const bool receipt = copy == SaleCopy::kReceipt;
  const auto [card_number, card_expiry, licence] = CardDetailsAsPrinted(sale, copy);

  std::vector<std::string> lines;
  for (const std::string& line : Wrapped(Trimmed(company_name), columns)) {
    lines.push_back(std::string((columns - line.size()) / 2, ' ') + line);
  }
  lines.emplace_back(Trimmed("SALE #" + IntegerText(static_cast<std::int16_t>(number))));
  AddJoined(lines, {"NAME - " + sale.CustomerName, "ADDRESS - " + sale.Address}, columns);
  AddJoined(lines, {"CITY - " + sale.City, "STATE - " + sale.State, "ZIP - " + sale.Zip}, columns);
  AddJoined(lines,
            {"DATE - " + sale.SaleDate, "CASH? - " + sale.CashFlag, "CR CARD? - " + sale.CardFlag,
             "PH - " + sale.Phone},
            columns);
  AddJoined(lines, {"CARD TYPE - " + sale.CardType, "CARD NUMBER - " + card_number}, columns);
  AddJoined(lines, {"EXP. DATE - " + card_expiry, "DRIVERS LIC # - " + licence}, columns);
  for (int line = 0; line < kItemLines; ++line) {
    AddLabelAndValue(lines, "ITEM #" + std::to_string(line + 1) + " - " + sale.ItemText[line],
                     FormatUsing(kAmountPicture, sale.ItemPrice[line]), width);
  }
  if (receipt) lines.emplace_back();
  AddLabelAndValue(lines, "SUB TOTAL", FormatUsing(kAmountPicture, sale.SubTotal), width);
  AddLabelAndValue(lines, "SALES TAX", TaxAmount(sale.SalesTax), width);
  AddLabelAndValue(lines, "THE TOTAL", FormatUsing(kAmountPicture, sale.GrandTotal), width);
  lines.emplace_back();
  lines.emplace_back(columns, 'x');
  return lines;
}

std::vector<std::string> NarrowTotalsLines(double taxable, double exempt, double tax,
                                           double grand_total, int width) {
  std::vector<std::string> lines;
  AddLabelAndValue(lines, "TOTAL TAXABLE SALES:", FormatUsing(kAmountPicture, taxable), width);
  AddLabelAndValue(lines, "TOTAL TAX EXEMPT SALES", FormatUsing(kAmountPicture, exempt), width);
  AddLabelAndValue(lines, "TOTAL SALES TAX:", FormatUsing(kAmountPicture, tax), width);
  AddLabelAndValue(
      lines, "GRAND TOTAL OF SALES PLUS TAX:", FormatUsing(kAmountPicture, grand_total), width);
  return lines;
}

}  // namespace tillbok
