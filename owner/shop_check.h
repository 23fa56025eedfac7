#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tillbok {

// A running totals file (DAYTOTAL.REC, EXEMPT1.REC, LASTDOLL.REC) that
// disagrees with the stored sales, and the one record that agrees with them:
// each figure that disagrees recomputed, each that agrees to the cent kept
// byte for byte.
struct TotalsFix {
  std::string_view file;
  std::string record;
  // What changes, one line each ("the sale count was 2, now 3").
  std::vector<std::string> changes;
};

struct ShopReview {
  // One line per disagreement ("DAYTOTAL.REC: ..."), in the order check
  // prints them; each that a fix mends says so.
  std::vector<std::string> findings;
  std::vector<TotalsFix> fixes;
  // Why a running totals file cannot be mended (it cannot be read, it is a
  // link, no figure to put in it): while there is one, nothing is.
  std::vector<std::string> unmendable;
  // Stored records that the sums leave out (a torn last record, an amount
  // that is not a finite number), one line each.
  std::vector<std::string> left_out;
  // What check tells beside the findings without counting it as one: the
  // sales whose date is no real day, which no day's report counts.
  std::vector<std::string> notes;
};

// Reads every record file of the open shop folder and compares them: each
// file's size against its record length, the sales that do not decode (an
// amount that is not a finite number, blank records among stored ones),
// DAYTOTAL.REC's totals and count against the stored sales, EXEMPT1.REC
// against the exempt sales' subtotals, LASTDOLL.REC against the sale it
// names, TILL.REC against what the sync takes, the stored texts (a sale's,
// the company name) for control codes, and what words cut off left in the
// folder (FindLeftovers, unless `name_leftovers` is false: while a word is
// at work there, what it is writing is no leftover). Sums are taken in sale
// order in extended precision, leaving out each amount that does not
// decode; amounts agree when they show the same to the cent. A file that is
// absent reads as zeros, as the register reads it. Reads in blocks, never a
// whole file. Changes nothing.
ShopReview ReviewShop(int shop_folder, bool name_leftovers = true);

// ReviewShop's findings alone: none when all agree.
std::vector<std::string> CheckShop(int shop_folder);

}  // namespace tillbok
