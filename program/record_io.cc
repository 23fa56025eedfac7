#include "program/record_io.h"

namespace tillbok {

std::string ReadRecordOf(Program& program, const RecordFormat& format, int number) {
  RecordFile& file = program.record_file.emplace(program.console, format);
  file.ReadRecord(number);
  std::string record(file.buffer());
  program.record_file.reset();
  return record;
}

void WriteRecordOf(Program& program, const RecordFormat& format, std::string_view record,
                   int number) {
  RecordFile& file = program.record_file.emplace(program.console, format);
  file.SetBuffer(record);
  file.WriteRecord(number);
  program.record_file.reset();
}

}  // namespace tillbok
