#pragma once

#include <string>
#include <string_view>

#include "sync/sale_row.h"

namespace tillbok {

// The columns of tillbok.sales that a sync sends, in the order SaleCopyLine
// writes them.
extern const std::string_view kSentColumns;

// Row `row` of till `till_id` as one line of COPY's text format: fields
// between tabs, \N for NULL, backslashes, tabs and line ends escaped, each
// amount as the number stored (17 significant digits, NaN, Infinity), the
// digest as bytea's hex.
void AppendSaleCopyLine(std::string& out, std::string_view till_id, const SaleRow& row);

}  // namespace tillbok
