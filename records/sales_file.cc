#include "records/sales_file.h"

#include "program/record_io.h"

namespace tillbok {

SalesRecord ReadSale(Program& program, int number) {
  return DecodeSale(ReadRecordOf(program, kSalesFile, number));
}

void WriteSale(Program& program, int number, const SalesRecord& sale) {
  WriteRecordOf(program, kSalesFile, EncodeSale(sale), number);
}

}  // namespace tillbok
