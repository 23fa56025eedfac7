/*
 * Reads and writes the tax rate and the company name, each kept in a single record of its own
 * file. Both files go through the one slot program.record_file, so opening either closes whatever
 * file the slot held before.
 */
#include "settings/setting_files.h"

namespace tillbok {

namespace {

RecordFile& OpenRecordOne(Program& program, const RecordFormat& format) {
  RecordFile& file = program.record_file.emplace(program.console, format);
  file.ReadRecord(kOnlyRecord);
  return file;
}

}  // namespace

double ReadTaxRate(Program& program) {
  const double rate = DecodeReal(OpenRecordOne(program, kTaxFile).GetField(kTaxRateField));
  // The rate is already decoded: the reset destroys the file that OpenRecordOne's reference points
  // to.
  program.record_file.reset();
  return rate;
}

void StoreTaxRate(Program& program, double rate) {
  RecordFile& file = program.record_file.emplace(program.console, kTaxFile);
  file.SetField(kTaxRateField, EncodeReal(rate));
  file.WriteRecord(kOnlyRecord);
  program.record_file.reset();
}

std::string ReadCompanyName(Program& program) {
  // Held as an own string, so it outlives the file.
  std::string name = OpenRecordOne(program, kCompanyNameFile).GetField(kCompanyNameField);
  program.record_file.reset();
  return name;
}

void StoreCompanyName(Program& program, std::string_view name) {
  RecordFile& file = program.record_file.emplace(program.console, kCompanyNameFile);
  file.SetField(kCompanyNameField, name);
  file.WriteRecord(kOnlyRecord);
}

}  // namespace tillbok
