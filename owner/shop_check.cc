#include "owner/shop_check.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include <sys/stat.h>

#include "owner/amount_text.h"
#include "owner/file_access.h"
#include "owner/sales_scan.h"
#include "owner/shop_files.h"
#include "program/sales_record.h"
#include "records/running_totals.h"
#include "settings/setting_files.h"

namespace tillbok {
namespace {

using namespace sales_fields;

// An amount as the register would show it, or what keeps it from showing.
std::string Shown(double value) {
  if (std::isnan(value)) return "not a number";
  if (std::isinf(value)) return "infinite";
  return AmountText(value);
}

bool SameToTheCent(double a, double b) { return Shown(a) == Shown(b); }

// A count as the register reads it (a single, rounded), or empty where the
// register would stop with "Overflow".
std::optional<int> Count(std::string_view field) {
  const double value = DecodeSingle(field);
  if (!(value > -32768.5 && value < 32767.5)) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

// What the stored sales add up to.
struct SalesSums {
  int last_stored = 0;  // the highest sale that is not blank
  double grand_total = 0;
  double sales_tax = 0;
  double exempt_sub_total = 0;
  // The GrandTotal of the sale LASTDOLL.REC names; empty when that sale is
  // blank or not in the file.
  std::optional<double> named_grand_total;
};

class ShopCheck {
 public:
  explicit ShopCheck(int shop_folder) : folder_(shop_folder) {}

  std::vector<std::string> Run() {
    for (const ShopFile& file : kShopFiles) CheckSize(file);
    last_saved_ = RecordOne(kLastSavedFile);
    CheckSales();
    CheckDayTotals();
    CheckExemptTotal();
    CheckLastSaved();
    CheckTaxRate();
    return std::move(lines_);
  }

 private:
  void Report(std::string_view file, const std::string& what) {
    lines_.push_back(std::string(file) + ": " + what);
  }

  void CheckSize(const ShopFile& file) {
    try {
      const FileHandle handle = OpenStoredFile(folder_, file.format->name);
      if (handle.get() < 0) return;
      struct stat status;
      if (::fstat(handle.get(), &status) != 0) ThrowError(file.format->name, errno);
      const auto problem = SizeProblem(file, static_cast<std::uint64_t>(status.st_size));
      if (problem) Report(file.format->name, *problem);
    } catch (const ToolError& failure) {
      lines_.push_back(failure.what());
    }
  }

  // Record 1 of a one-record file as the register reads it: bytes past the
  // end of the file as zeros; empty when it cannot be read (reported then).
  std::optional<std::string> RecordOne(const RecordFormat& format) {
    try {
      const StoredFile stored = ReadStoredFile(folder_, format.name);
      std::string record = stored.bytes.substr(0, static_cast<std::size_t>(format.length));
      record.resize(static_cast<std::size_t>(format.length), '\0');
      return record;
    } catch (const ToolError&) {
      return std::nullopt;  // CheckSize has said why
    }
  }

  void CheckSales() {
    FileHandle sales;
    try {
      sales = OpenStoredFile(folder_, kSalesFile.name);
      if (sales.get() < 0) return;
      std::vector<int> blank;
      const std::optional<int> named = NamedSale();
      ScanSales(sales.get(), [&](int number, std::string_view record) {
        if (IsFreeRecordBytes(record)) {
          blank.push_back(number);
          return;
        }
        const std::array<double, kSaleAmounts> amounts = DecodeAmounts(record);
        sums_.last_stored = number;
        if (number == named) sums_.named_grand_total = amounts[kGrandTotalAmount];
        AddSale(number, amounts);
      });
      for (const int number : blank) {
        Report(kSalesFile.name,
               "sale " + std::to_string(number) + " is blank (never written) inside the file");
      }
    } catch (const ToolError& failure) {
      lines_.push_back(failure.what());
    }
  }

  void AddSale(int number, const std::array<double, kSaleAmounts>& amounts) {
    std::string broken;
    for (int i = 0; i < kSaleAmounts; ++i) {
      if (std::isfinite(amounts[i])) continue;
      if (!broken.empty()) broken += ", ";
      broken += kAmountNames[i];
    }
    if (!broken.empty()) {
      Report(kSalesFile.name, "sale " + std::to_string(number) + " does not decode: " + broken +
                                  " not a finite number");
    }
    // An amount that does not decode is left out of its sum, which it would
    // make unreadable; it is reported above.
    const auto add = [](double& sum, double value) {
      if (std::isfinite(value)) sum += value;
    };
    add(sums_.grand_total, amounts[kGrandTotalAmount]);
    add(sums_.sales_tax, amounts[kSalesTaxAmount]);
    if (amounts[kSalesTaxAmount] == 0) add(sums_.exempt_sub_total, amounts[kSubTotalAmount]);
  }

  void CompareAmount(std::string_view file, std::string_view what, double stored,
                     std::string_view sum_what, double sum) {
    if (!std::isfinite(stored)) {
      Report(file, std::string(what) + " does not decode: " + Shown(stored));
    } else if (!SameToTheCent(stored, sum)) {
      Report(file, std::string(what) + " is " + Shown(stored) + ", but " + std::string(sum_what) +
                       " add up to " + Shown(sum));
    }
  }

  void CheckDayTotals() {
    using namespace day_totals_fields;
    const std::optional<std::string> record = RecordOne(kDayTotalsFile);
    if (!record) return;
    const std::string_view file = kDayTotalsFile.name;
    CompareAmount(file, "the sales total", DecodeReal(FieldOf(*record, kDaySalesTotal)),
                  "the stored sales' totals", sums_.grand_total);
    const std::optional<int> count = Count(FieldOf(*record, kDaySaleCount));
    if (!count) {
      Report(file, "the sale count does not decode (the register stops with Overflow)");
    } else if (*count != sums_.last_stored) {
      Report(file, "the sale count is " + std::to_string(*count) +
                       ", but the last stored sale is " + std::to_string(sums_.last_stored));
    }
    CompareAmount(file, "the tax total", DecodeReal(FieldOf(*record, kDayTaxTotal)),
                  "the stored sales' taxes", sums_.sales_tax);
  }

  void CheckExemptTotal() {
    const std::optional<std::string> record = RecordOne(kExemptFile);
    if (!record) return;
    CompareAmount(kExemptFile.name, "the exempt total",
                  DecodeReal(FieldOf(*record, exempt_fields::kExemptTotal)),
                  "the subtotals of the sales without tax", sums_.exempt_sub_total);
  }

  // The sale LASTDOLL.REC names, empty when it cannot be read or decoded.
  std::optional<int> NamedSale() const {
    if (!last_saved_) return std::nullopt;
    return Count(FieldOf(*last_saved_, last_saved_fields::kLastSavedSale));
  }

  void CheckLastSaved() {
    using namespace last_saved_fields;
    const std::optional<std::string>& record = last_saved_;
    if (!record) return;
    const std::string_view file = kLastSavedFile.name;
    const double amount = DecodeReal(FieldOf(*record, kLastSavedAmount));
    const std::optional<int> sale = NamedSale();
    if (!std::isfinite(amount)) {
      Report(file, "the last saved total does not decode: " + Shown(amount));
    }
    if (!sale) {
      Report(file, "the last saved sale does not decode (the register stops with Overflow)");
      return;
    }
    // Before the first save it names sale 0 with a total of 0.
    if (*sale == 0 && sums_.last_stored == 0) {
      if (std::isfinite(amount) && !SameToTheCent(amount, 0)) {
        Report(file, "the last saved total is " + Shown(amount) + ", but no sale is stored");
      }
      return;
    }
    if (!sums_.named_grand_total) {
      Report(file, "names sale " + std::to_string(*sale) + ", which is not stored");
      return;
    }
    const double grand_total = *sums_.named_grand_total;
    if (std::isfinite(amount) && !SameToTheCent(amount, grand_total)) {
      Report(file, "the last saved total is " + Shown(amount) + ", but sale " +
                       std::to_string(*sale) + "'s total is " + Shown(grand_total));
    }
  }

  void CheckTaxRate() {
    const std::optional<std::string> record = RecordOne(kTaxFile);
    if (!record) return;
    const double rate = DecodeReal(FieldOf(*record, kTaxRateField));
    if (!std::isfinite(rate)) Report(kTaxFile.name, "the tax rate does not decode: " + Shown(rate));
  }

  int folder_;
  // LASTDOLL.REC's record, read before the sales so that the scan keeps only
  // the total of the sale it names.
  std::optional<std::string> last_saved_;
  SalesSums sums_;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> CheckShop(int shop_folder) { return ShopCheck(shop_folder).Run(); }

}  // namespace tillbok
