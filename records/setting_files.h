#pragma once

#include <array>
#include <string>
#include <string_view>

#include "program/program.h"
#include "program/record_file.h"
#include "store/setting_files.h"

namespace tillbok {

// Each opens its file (closing any other) and closes it again. A file
// without record 1 reads as zero bytes: rate 0, a name of 74 NUL characters.
double ReadTaxRate(Program& program);
void StoreTaxRate(Program& program, double rate);
std::string ReadCompanyName(Program& program);
// Stores the first 74 characters of `name`, blank-padded.
void StoreCompanyName(Program& program, std::string_view name);

}  // namespace tillbok
