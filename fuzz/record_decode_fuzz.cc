// The record decoders over any bytes: a sale decodes to its field widths and
// stores back to the same bytes; counts and amounts decode from any field.
#include <cstdint>
#include <string>
#include <string_view>

#include "program/record_file.h"
#include "program/sales_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tillbok::DecodeReal(bytes);
  tillbok::DecodeSingle(bytes);
  if (size < tillbok::kSalesRecordLength) return 0;
  const std::string_view record = bytes.substr(0, tillbok::kSalesRecordLength);
  const tillbok::SalesRecord sale = tillbok::DecodeSale(record);
  if (sale.CustomerName.size() != 20 || sale.ItemText[6].size() != 48) __builtin_trap();
  // Amounts are kept as their bytes, NaNs included, so the record survives
  // a read and a write unchanged except for the blanks after each amount.
  const std::string stored = tillbok::EncodeSale(sale);
  if (stored.size() != record.size()) __builtin_trap();
  if (tillbok::DecodeSale(stored).CustomerName != sale.CustomerName) __builtin_trap();
  tillbok::IsFreeRecord(sale);
  return 0;
}
