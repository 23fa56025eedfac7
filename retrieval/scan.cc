/*
 * Loads a sale into the shared buffer and tells the arrow keys apart; the sales file must be open
 * before a read.
 */
#include "retrieval/scan.h"

#include <string>

#include "program/sales_record.h"

namespace tillbok {

void ReadIntoBuffer(Program& program, int number) {
  if (number > kHighestSale) {
    program.state.SaleBuffer = DecodeSale(std::string(kSalesRecordLength, '\0'));
    return;
  }
  RecordFile& file = *program.record_file;
  file.ReadRecord(number);
  program.state.SaleBuffer = DecodeSale(file.buffer());
}

bool StepsBack(const Key& key) { return !key.empty() && key.back() == 'K'; }

// "M" alone is the main menu key, so only a longer key ending in it steps on.
bool StepsOn(const Key& key) { return !key.empty() && key.back() == 'M' && key != "M"; }

}  // namespace tillbok
