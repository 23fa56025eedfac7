/*
 * Keeps the running totals in step between program.state and three files of one record each: the
 * day totals, the exempt total and the last saved sale. The exempt and last-saved writers read
 * their file back, so memory then holds what was stored. RunningTotalsHold works out the sums of
 * UpdateDayTotals and UpdateExemptTotal without storing them, so it has to run before either has
 * added the sale. Under alteration ExemptChange compares with SaleBuffer, which must still hold
 * the old sale at that point.
 */
#include "records/running_totals.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "console/picture.h"
#include "program/record_io.h"
#include "program/sales_record.h"
#include "records/sale_view.h"
#include "records/stored_sale.h"

namespace tillbok {

namespace {

constexpr std::string_view kAlteration = "C";

// A count stored as a single, as CountAsRead reads it.
std::int16_t DecodeCount(Console& console, std::string_view field) {
  const std::optional<int> count = CountAsRead(field);
  // FatalStop ends the program, so the count read below is present.
  if (!count) console.FatalStop("Overflow");
  return static_cast<std::int16_t>(*count);
}

void WriteExemptTotal(Program& program) {
  std::string record(kExemptLength, ' ');
  SetField(record, exempt_fields::kExemptTotal, EncodeReal(program.state.ExemptTotal));
  WriteRecordOf(program, kExemptFile, record);
  ReadExemptTotal(program);
}

// What a save of these amounts adds to ExemptTotal; none when EXEMPT1.REC is
// not to be touched.
std::optional<double> ExemptChange(const State& state, double sub_total, double sales_tax) {
  if (state.EntryMode != kAlteration) {
    // A new sale counts as exempt only when its tax is exactly 0, and then adds its whole
    // subtotal.
    if (sales_tax == 0) return sub_total;
    return std::nullopt;
  }
  // The record buffer still holds the sale as stored. A NaN or infinite
  // tax is not 0: such a sale never went into the exempt total.
  const SalesRecord& old = state.SaleBuffer;
  // Take a stored exempt sale of 50. If tax is now charged the change is -50; if it stays exempt
  // at 80 the change is 30; at 50 again there is none and the file is left alone. A sale that had
  // tax and now has none adds its whole new subtotal. CountedAmount turns a damaged old subtotal
  // into 0, so subtracting it cannot spoil the total.
  const double old_sub_total = CountedAmount(old.SubTotal);
  if (old.SalesTax != 0) {
    if (sales_tax == 0) return sub_total;
  } else if (sales_tax != 0) {
    return -old_sub_total;
  } else if (sub_total != old_sub_total) {
    return sub_total - old_sub_total;
  }
  return std::nullopt;
}

// A total goes from `stored` to `next`: never from a finite number to one
// that is not.
bool StaysFinite(double stored, double next) {
  // A stored 1.7e308 plus 1e308 overflows to infinity and fails; a total already infinite or NaN
  // passes whatever comes next.
  return std::isfinite(next) || !std::isfinite(stored);
}

}  // namespace

double CountedAmount(double stored) { return std::isfinite(stored) ? stored : 0; }

void ReadDayTotals(Program& program) {
  using namespace day_totals_fields;
  const std::string record = ReadRecordOf(program, kDayTotalsFile);
  State& state = program.state;
  state.DaySalesTotal = DecodeReal(GetField(record, kDaySalesTotal));
  state.DaySaleCount = DecodeCount(program.console, GetField(record, kDaySaleCount));
  state.DayTaxTotal = DecodeReal(GetField(record, kDayTaxTotal));
}

void UpdateDayTotals(Program& program, double grand_total, double sales_tax) {
  using namespace day_totals_fields;
  State& state = program.state;
  state.DaySalesTotal += grand_total;
  state.WorkTaxTotal += sales_tax;
  std::string record(kDayTotalsLength, ' ');
  SetField(record, kDaySalesTotal, EncodeReal(state.DaySalesTotal));
  SetField(record, kDaySaleCount, EncodeSingle(state.NewSaleNumber));
  // The tax field is filled from WorkTaxTotal; DayTaxTotal in memory stays as it was until
  // ReadDayTotals runs.
  SetField(record, kDayTaxTotal, EncodeReal(state.WorkTaxTotal));
  WriteRecordOf(program, kDayTotalsFile, record);
}

void ReadExemptTotal(Program& program) {
  program.state.ExemptTotal =
      DecodeReal(GetField(ReadRecordOf(program, kExemptFile), exempt_fields::kExemptTotal));
}

void UpdateExemptTotal(Program& program, double sub_total, double sales_tax) {
  State& state = program.state;
  const std::optional<double> change = ExemptChange(state, sub_total, sales_tax);
  // An empty change differs from a change of 0: a new exempt sale with a subtotal of 0 still
  // writes the file.
  if (!change) return;
  state.ExemptTotal += *change;
  WriteExemptTotal(program);
}

bool RunningTotalsHold(Program& program, double sub_total, double grand_total, double sales_tax) {
  using namespace day_totals_fields;
  const State& state = program.state;
  // Under alteration the totals in memory leave the sale out: the file has
  // them as they stood before it.
  const std::string stored = ReadRecordOf(program, kDayTotalsFile);
  // The exempt total is judged from memory, since that is the value UpdateExemptTotal adds to,
  // while the day totals are judged against the file.
  const std::optional<double> exempt = ExemptChange(state, sub_total, sales_tax);
  return StaysFinite(DecodeReal(GetField(stored, kDaySalesTotal)),
                     state.DaySalesTotal + grand_total) &&
         StaysFinite(DecodeReal(GetField(stored, kDayTaxTotal)), state.WorkTaxTotal + sales_tax) &&
         (!exempt || StaysFinite(state.ExemptTotal, state.ExemptTotal + *exempt));
}

void WriteLastSaved(Program& program) {
  using namespace last_saved_fields;
  const State& state = program.state;
  const int sale = state.EntryMode == kAlteration ? state.CurrentSale : state.NewSaleNumber;
  std::string record(kLastSavedLength, ' ');
  SetField(record, kLastSavedAmount, EncodeReal(state.LastSavedAmount));
  SetField(record, kLastSavedSale, EncodeSingle(sale));
  WriteRecordOf(program, kLastSavedFile, record);
  ReadLastSaved(program);
}

void ReadLastSaved(Program& program) {
  using namespace last_saved_fields;
  const std::string record = ReadRecordOf(program, kLastSavedFile);
  program.state.LastSavedAmount = DecodeReal(GetField(record, kLastSavedAmount));
  program.state.LastSavedSale = DecodeCount(program.console, GetField(record, kLastSavedSale));
}

void ShowLastSaved(Program& program) {
  Console& console = program.console;
  console.SetColour(14, 1);
  console.PrintAt(10, 42, " Last Saved: Sale #");
  console.SetColour(15, 1);
  // The label's 19 characters start at column 42, so the number follows directly at 61.
  console.PrintAt(10, 61, IntegerText(static_cast<std::int16_t>(program.state.LastSavedSale)));
  PrintAmountWithinRow(console, 10, 66, "$#,###,###.##", program.state.LastSavedAmount);
}

}  // namespace tillbok
