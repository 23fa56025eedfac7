#pragma once

#include <string>
#include <string_view>

#include "program/program.h"

namespace tillbok {

// The pattern of every record file operation outside the record screens:
// open the file (closing any other), read or write one record, close it.
// Failures end the program as RecordFile says.

// Record `number` of the file as stored: zero bytes past the end of the file.
std::string ReadRecordOf(Program& program, const RecordFormat& format, int number = kOnlyRecord);
// Writes `record` as record `number`. A record of another length than the
// format's is the caller's mistake: std::invalid_argument, with no file
// opened.
void WriteRecordOf(Program& program, const RecordFormat& format, std::string_view record,
                   int number = kOnlyRecord);

}  // namespace tillbok
