#pragma once

#include <string>
#include <string_view>

#include "program/sales_record.h"

namespace tillbok {

// A card sale with every text field filled, one name and one item text
// longer than their fields, and item lines 3 to 6 empty.
SalesRecord SampleSale();
// SampleSale as its 647 stored bytes.
std::string SampleSaleBytes();

// A stored card sale of one item at `price` on `date`, taxed at 0.08 or
// exempt, as the register reads it back (texts at their full widths).
SalesRecord StoredSale(std::string_view name, double price, std::string_view date = "12-23-2026",
                       bool exempt = false);

// `text` blank-padded (or cut) to `width`, as a text field holds it.
std::string Padded(std::string_view text, std::size_t width);
// An amount as the running totals files store it: 8 bytes and 4 blanks.
std::string Real(double value);
// A count as they store it: a 4-byte single and a blank.
std::string Count(double value);

}  // namespace tillbok
