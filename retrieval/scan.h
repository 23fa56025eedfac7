#pragma once

#include "console/keys.h"
#include "program/program.h"

namespace tillbok {

// Reads sale `number` of the open SALES.REC into the record buffer
// (SaleBuffer). A number past the last there can be (9999) reads as a
// record never written, so a scan stops there as at the end of the sales.
void ReadIntoBuffer(Program& program, int number);

// The arrows, told by their last character: the letter K steps back too,
// while the single letter M is the main menu.
bool StepsBack(const Key& key);
bool StepsOn(const Key& key);

}  // namespace tillbok
