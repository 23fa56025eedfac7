#pragma once

#include <array>

#include "program/record_file.h"

namespace tillbok {

// TEMP.REC: the name of the last search, 20 characters blank-padded, in
// record 1. Written at every scan start and never read back, so not flushed
// to disk: losing it loses nothing, and the flush cost every search more
// than its scan.
inline constexpr int kSearchNameLength = 20;
inline constexpr Field kSearchNameField{0, kSearchNameLength};
inline constexpr std::array<Field, 1> kSearchNameFields{kSearchNameField};
static_assert(FieldsFillRecord(kSearchNameFields, kSearchNameLength));
inline constexpr RecordFormat kSearchNameFile{"TEMP.REC", kSearchNameLength, kSearchNameFields,
                                              false};

}  // namespace tillbok
