#pragma once

#include <array>

#include "program/record_file.h"

namespace tillbok {

// The one-record files of the running figures. Reals are 8 IEEE-754 bytes and
// 4 blanks, counts 4-byte singles and a blank.

// DAYTOTAL.REC: every stored sale's GrandTotal and SalesTax summed, and the
// number of the newest sale.
inline constexpr int kDayTotalsLength = 29;
namespace day_totals_fields {
inline constexpr Field kDaySalesTotal{0, 12};
inline constexpr Field kDaySaleCount{12, 5};
inline constexpr Field kDayTaxTotal{17, 12};
inline constexpr std::array<Field, 3> kAll{kDaySalesTotal, kDaySaleCount, kDayTaxTotal};
static_assert(FieldsFillRecord(kAll, kDayTotalsLength));
}  // namespace day_totals_fields
inline constexpr RecordFormat kDayTotalsFile{"DAYTOTAL.REC", kDayTotalsLength,
                                             day_totals_fields::kAll};

// EXEMPT1.REC: the SubTotal of every stored sale without tax, summed.
inline constexpr int kExemptLength = 12;
namespace exempt_fields {
inline constexpr Field kExemptTotal{0, 12};
inline constexpr std::array<Field, 1> kAll{kExemptTotal};
static_assert(FieldsFillRecord(kAll, kExemptLength));
}  // namespace exempt_fields
inline constexpr RecordFormat kExemptFile{"EXEMPT1.REC", kExemptLength, exempt_fields::kAll};

// LASTDOLL.REC: the GrandTotal and number of the sale saved last.
inline constexpr int kLastSavedLength = 17;
namespace last_saved_fields {
inline constexpr Field kLastSavedAmount{0, 12};
inline constexpr Field kLastSavedSale{12, 5};
inline constexpr std::array<Field, 2> kAll{kLastSavedAmount, kLastSavedSale};
static_assert(FieldsFillRecord(kAll, kLastSavedLength));
}  // namespace last_saved_fields
inline constexpr RecordFormat kLastSavedFile{"LASTDOLL.REC", kLastSavedLength,
                                             last_saved_fields::kAll};

}  // namespace tillbok
