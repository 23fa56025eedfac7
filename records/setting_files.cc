/*
 * Keeps the tax rate and the company name in one-record files, converting between each value and
 * its blank-padded field.
 */
#include "records/setting_files.h"

#include "program/record_io.h"

namespace tillbok {

double ReadTaxRate(Program& program) {
  return DecodeReal(GetField(ReadRecordOf(program, kTaxFile), kTaxRateField));
}

void StoreTaxRate(Program& program, double rate) {
  std::string record(kTaxLength, ' ');
  SetField(record, kTaxRateField, EncodeReal(rate));
  WriteRecordOf(program, kTaxFile, record);
}

std::string ReadCompanyName(Program& program) {
  // The name comes back at its full 74 characters, padding included.
  return GetField(ReadRecordOf(program, kCompanyNameFile), kCompanyNameField);
}

void StoreCompanyName(Program& program, std::string_view name) {
  std::string record(kCompanyNameLength, ' ');
  SetField(record, kCompanyNameField, name);
  WriteRecordOf(program, kCompanyNameFile, record);
}

}  // namespace tillbok
