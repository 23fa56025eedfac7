#include "records/running_totals.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "console/picture.h"
#include "records/sales_record.h"

namespace tillbok {

namespace {

constexpr std::string_view kAlteration = "C";

// A count stored as a single, rounded to the nearest whole number.
std::int16_t DecodeCount(Console& console, std::string_view field) {
  const double value = DecodeSingle(field);
  if (!(value > -32768.5 && value < 32767.5)) console.FatalStop("Overflow");
  return static_cast<std::int16_t>(std::lround(value));
}

void WriteExemptTotal(Program& program) {
  RecordFile& file = program.record_file.emplace(program.console, kExemptFile);
  file.SetField(exempt_fields::kExemptTotal, EncodeReal(program.state.ExemptTotal));
  file.WriteRecord(kOnlyRecord);
  program.record_file.reset();
  ReadExemptTotal(program);
}

}  // namespace

void ReadDayTotals(Program& program) {
  using namespace day_totals_fields;
  RecordFile& file = program.record_file.emplace(program.console, kDayTotalsFile);
  file.ReadRecord(kOnlyRecord);
  State& state = program.state;
  state.DaySalesTotal = DecodeReal(file.GetField(kDaySalesTotal));
  state.DaySaleCount = DecodeCount(program.console, file.GetField(kDaySaleCount));
  state.DayTaxTotal = DecodeReal(file.GetField(kDayTaxTotal));
  program.record_file.reset();
}

void UpdateDayTotals(Program& program, double grand_total, double sales_tax) {
  using namespace day_totals_fields;
  State& state = program.state;
  state.DaySalesTotal += grand_total;
  state.WorkTaxTotal += sales_tax;
  RecordFile& file = program.record_file.emplace(program.console, kDayTotalsFile);
  file.SetField(kDaySalesTotal, EncodeReal(state.DaySalesTotal));
  file.SetField(kDaySaleCount, EncodeSingle(state.NewSaleNumber));
  file.SetField(kDayTaxTotal, EncodeReal(state.WorkTaxTotal));
  file.WriteRecord(kOnlyRecord);
  program.record_file.reset();
}

void ReadExemptTotal(Program& program) {
  RecordFile& file = program.record_file.emplace(program.console, kExemptFile);
  file.ReadRecord(kOnlyRecord);
  program.state.ExemptTotal = DecodeReal(file.GetField(exempt_fields::kExemptTotal));
  program.record_file.reset();
}

void UpdateExemptTotal(Program& program, double sub_total, double sales_tax) {
  State& state = program.state;
  // What ExemptTotal gains; nothing when the file is not to be touched.
  std::optional<double> change;
  if (state.EntryMode != kAlteration) {
    if (sales_tax == 0) change = sub_total;
  } else {
    const SalesRecord old = ReadSale(program, state.CurrentSale);
    if (old.SalesTax != 0) {
      if (sales_tax == 0) change = sub_total;
    } else if (sales_tax != 0) {
      change = -old.SubTotal;
    } else if (sub_total != old.SubTotal) {
      change = sub_total - old.SubTotal;
    }
  }
  if (!change) return;
  state.ExemptTotal += *change;
  WriteExemptTotal(program);
}

void WriteLastSaved(Program& program) {
  using namespace last_saved_fields;
  const State& state = program.state;
  const int sale = state.EntryMode == kAlteration ? state.CurrentSale : state.NewSaleNumber;
  RecordFile& file = program.record_file.emplace(program.console, kLastSavedFile);
  file.SetField(kLastSavedAmount, EncodeReal(state.LastSavedAmount));
  file.SetField(kLastSavedSale, EncodeSingle(sale));
  file.WriteRecord(kOnlyRecord);
  program.record_file.reset();
  ReadLastSaved(program);
}

void ReadLastSaved(Program& program) {
  using namespace last_saved_fields;
  RecordFile& file = program.record_file.emplace(program.console, kLastSavedFile);
  file.ReadRecord(kOnlyRecord);
  program.state.LastSavedAmount = DecodeReal(file.GetField(kLastSavedAmount));
  program.state.LastSavedSale = DecodeCount(program.console, file.GetField(kLastSavedSale));
  program.record_file.reset();
}

void ShowLastSaved(Program& program) {
  Console& console = program.console;
  console.SetColour(14, 1);
  console.PrintAt(10, 42, " Last Saved: Sale #");
  console.SetColour(15, 1);
  console.PrintAt(10, 61, IntegerText(static_cast<std::int16_t>(program.state.LastSavedSale)));
  console.PrintNumberAt(10, 66, FormatUsing("$#,###,###.##", program.state.LastSavedAmount));
}

}  // namespace tillbok
