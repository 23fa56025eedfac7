#include "program/record_io.h"

#include <stdexcept>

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
  // Refused before the file is opened, which would close another and might
  // create this one.
  if (record.size() != static_cast<std::size_t>(format.length)) {
    throw std::invalid_argument("record of the wrong length");
  }
  RecordFile& file = program.record_file.emplace(program.console, format);
  file.SetBuffer(record);
  file.WriteRecord(number);
  program.record_file.reset();
}

}  // namespace tillbok
