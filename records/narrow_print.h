#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program/sales_record.h"
#include "records/sale_print.h"

namespace tillbok {

// The prints of a receipt printer `width` columns wide (at least 1; else
// std::out_of_range). Every line is at most `width` bytes (code page 437, one
// byte a column), has no trailing blank and no line end.

// SaleLines' information in its order and words, without its padding: stored
// texts without their trailing blanks, a label and its text on one line where
// they fit and wrapped at a blank where they do not (a word wider than the
// line broken at the width), each amount right-aligned at a line's end (the
// tax with its label's "$", in the column of the other amounts' "$"), the
// card details masked on the receipt as SaleLines masks them. The company
// name is centred; the line printer's two empty lines at the top are left out.
std::vector<std::string> NarrowSaleLines(const SalesRecord& sale, int number,
                                         std::string_view company_name, SaleCopy copy, int width);

// The totals report's four captions, each with its amount (in the report's
// picture) right-aligned after it or, where both do not fit, on the line below.
std::vector<std::string> NarrowTotalsLines(double taxable, double exempt, double tax,
                                           double grand_total, int width);

// `label` wrapped at its blanks, and `value` right-aligned at the end of its
// last line where one blank and the value fit after it, else on a line of its
// own (itself broken at the width if wider). Both lose their leading and
// trailing blanks; an empty value adds nothing.
std::vector<std::string> LabelAndValue(std::string_view label, std::string_view value, int width);

}  // namespace tillbok
