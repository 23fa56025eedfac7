#pragma once

#include <functional>
#include <string_view>

#include "console/keys.h"
#include "program/program.h"

namespace tillbok {

// Reads sale `number` of the open SALES.REC into the record buffer
// (SaleBuffer). A number past the last there can be (9999) reads as a
// record never written, so a scan stops there as at the end of the sales.
void ReadIntoBuffer(Program& program, int number);

// From sale `from` on, one by one in the direction of `step` (+1 or -1),
// the first sale of the open SALES.REC whose stored bytes satisfy `stop`;
// 10000 when a forward scan passes 9999 (as if a free record stood there),
// 0 when a backward scan passes sale 1. The sales passed over are read in
// large blocks and not decoded: a scan of the whole file costs little more
// than one read of it.
int SkipTo(Program& program, int from, int step, const std::function<bool(std::string_view)>& stop);

// The arrows, told by their last character: the letter K steps back too,
// while the single letter M is the main menu.
bool StepsBack(const Key& key);
bool StepsOn(const Key& key);

}  // namespace tillbok
