#pragma once

#include <array>

#include "program/record_file.h"

namespace tillbok {

// TAX.REC: one 16-byte field, the rate's 8 IEEE-754 bytes and 8 blanks.
inline constexpr int kTaxLength = 16;
inline constexpr Field kTaxRateField{0, 16};
inline constexpr std::array<Field, 1> kTaxFields{kTaxRateField};
static_assert(FieldsFillRecord(kTaxFields, kTaxLength));
inline constexpr RecordFormat kTaxFile{"TAX.REC", kTaxLength, kTaxFields};

// CONAME.REC: one 74-byte text field, the name blank-padded.
inline constexpr int kCompanyNameLength = 74;
inline constexpr Field kCompanyNameField{0, 74};
inline constexpr std::array<Field, 1> kCompanyNameFields{kCompanyNameField};
static_assert(FieldsFillRecord(kCompanyNameFields, kCompanyNameLength));
inline constexpr RecordFormat kCompanyNameFile{"CONAME.REC", kCompanyNameLength,
                                               kCompanyNameFields};

}  // namespace tillbok
