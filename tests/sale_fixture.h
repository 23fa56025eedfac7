#pragma once

#include <string>

#include "program/sales_record.h"

namespace tillbok {

// A card sale with every text field filled, one name and one item text
// longer than their fields, and item lines 3 to 6 empty.
SalesRecord SampleSale();
// SampleSale as its 647 stored bytes.
std::string SampleSaleBytes();

}  // namespace tillbok
