#include "owner/shop_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include <sys/stat.h>

#include "owner/control_codes.h"
#include "owner/shop_leftovers.h"
#include "program/sales_record.h"
#include "records/amount_text.h"
#include "records/running_totals.h"
#include "records/sale_date.h"
#include "records/setting_files.h"
#include "records/stored_sale.h"
#include "store/file_access.h"
#include "store/printer_setting.h"
#include "store/sales_scan.h"
#include "store/shop_files.h"
#include "store/till_identity.h"

namespace tillbok {
namespace {

using namespace sales_fields;

constexpr std::string_view kMends = "; tillbok repair mends this";

// An amount as the register would show it, or what keeps it from showing.
std::string Shown(double value) {
  if (const std::string_view none = NotAnAmount(value); !none.empty()) return std::string(none);
  return AmountText(value);
}

bool SameToTheCent(double a, double b) { return Shown(a) == Shown(b); }

// Runs of sale numbers, each said once: a large file may hold thousands.
struct SaleRun {
  int first;
  int last;
};

void AddToRuns(std::vector<SaleRun>& runs, int number) {
  if (!runs.empty() && runs.back().last == number - 1) {
    runs.back().last = number;
  } else {
    runs.push_back({number, number});
  }
}

// "sale 5 is" or "sales 5 to 9 are", with `one` and `many` for the verb.
std::string RunText(const SaleRun& run, std::string_view one, std::string_view many) {
  if (run.first == run.last) return "sale " + std::to_string(run.first) + " " + std::string(one);
  return "sales " + std::to_string(run.first) + " to " + std::to_string(run.last) + " " +
         std::string(many);
}

std::string CodesText(const std::vector<int>& codes) {
  std::string text;
  for (const int code : codes) text += (text.empty() ? "" : ", ") + std::to_string(code);
  return text;
}

bool IsTotalsFile(const RecordFormat& format) {
  return &format == &kDayTotalsFile || &format == &kExemptFile || &format == &kLastSavedFile;
}

// Record 1 of a file as the register reads it.
struct StoredRecord {
  bool readable = false;  // absent counts: it reads as zeros
  std::uint64_t size = 0;
  bool whole = true;   // its size is no problem
  std::string record;  // bytes past the end of the file as zeros
  FileHandle handle;   // open while the check runs; empty when absent
};

// What the stored sales add up to. Long doubles, so that 9,999 sales lose
// nothing a cent could show.
struct SalesSums {
  int last_stored = 0;  // the highest sale that is not blank
  long double grand_total = 0;
  long double sales_tax = 0;
  long double exempt_sub_total = 0;
  // The GrandTotal of the sale LASTDOLL.REC names; empty when that sale is
  // blank or not in the file.
  std::optional<double> named_grand_total;
  // The highest stored sale whose GrandTotal decodes, and that total.
  int last_with_total = 0;
  double last_total = 0;
};

class ShopCheck {
 public:
  ShopCheck(int shop_folder, bool name_leftovers)
      : folder_(shop_folder), name_leftovers_(name_leftovers) {}

  ShopReview Run() {
    for (std::size_t i = 0; i < kShopFiles.size(); ++i) ReadRecordOne(kShopFiles[i], stored_[i]);
    CheckSales();
    CheckDayTotals();
    CheckExemptTotal();
    CheckLastSaved();
    CheckTaxRate();
    CheckCompanyName();
    CheckPrinterSetting();
    CheckTillIdentity();
    if (name_leftovers_) CheckLeftovers();
    return std::move(review_);
  }

 private:
  void Report(std::string_view file, const std::string& what) {
    review_.findings.push_back(std::string(file) + ": " + what);
  }

  const StoredRecord& Stored(const RecordFormat& format) const {
    std::size_t i = 0;
    while (kShopFiles[i].format != &format) ++i;
    return stored_[i];
  }

  // The file's size, and record 1 of a one-record file; never more than
  // that record is read, whatever the size.
  void ReadRecordOne(const ShopFile& file, StoredRecord& stored) {
    const RecordFormat& format = *file.format;
    const auto length = static_cast<std::size_t>(format.length);
    try {
      stored.handle = OpenStoredFile(folder_, format.name);
      stored.record.assign(length, '\0');
      if (const int fd = stored.handle.get(); fd >= 0) {
        struct stat status;
        if (::fstat(fd, &status) != 0) ThrowError(format.name, errno);
        stored.size = static_cast<std::uint64_t>(status.st_size);
        if (file.most_records == 1) ReadAt(fd, stored.record.data(), length, 0, format.name);
        if (const auto problem = SizeProblem(file, stored.size)) {
          stored.whole = false;
          Report(format.name, *problem + std::string(IsTotalsFile(format) ? kMends : ""));
        }
      }
      stored.readable = true;
    } catch (const ToolError& failure) {
      review_.findings.push_back(failure.what());
      // Totals computed without the sales would be wrong.
      if (IsTotalsFile(format) || &format == &kSalesFile) {
        review_.unmendable.push_back(failure.what());
      }
    }
  }

  void CheckSales() {
    const std::optional<int> named = NamedSale();
    std::vector<SaleRun> blank;
    // By why no day is theirs: "no real day", "in year 0".
    std::map<std::string_view, std::vector<SaleRun>> undated;
    const StoredRecord& sales = Stored(kSalesFile);
    if (sales.handle.get() < 0) return;  // absent, or said why
    try {
      const SalesFileEnd end =
          ScanSales(sales.handle.get(), [&](int number, std::string_view record) {
            if (IsFreeRecordBytes(record)) {
              AddToRuns(blank, number);
              return;
            }
            const StoredSale sale = ReadStoredSale(record);
            if (!sale.date.day) AddToRuns(undated[sale.date.why_none], number);
            if (const std::string doubt =
                    PaymentDoubt(FieldOf(record, kCashFlag), FieldOf(record, kCardFlag));
                !doubt.empty()) {
              Report(kSalesFile.name, "sale " + std::to_string(number) + " " + doubt +
                                          "; alter the sale and answer CASH? again");
            }
            if (const std::string fields = SaleFieldsWithControlCodes(record); !fields.empty()) {
              Report(kSalesFile.name, "sale " + std::to_string(number) +
                                          " holds control codes, which a receipt printer takes "
                                          "as commands, in " +
                                          fields + "; alter the sale and type them again");
            }
            const std::array<double, kSaleAmounts> amounts = DecodeAmounts(record);
            sums_.last_stored = number;
            if (number == named) sums_.named_grand_total = amounts[kGrandTotalAmount];
            AddSale(number, amounts);
          });
      if (end.torn_bytes != 0 && end.records < kHighestSale) {
        review_.left_out.push_back(std::string(kSalesFile.name) + ": record " +
                                   std::to_string(end.records + 1) +
                                   " is torn and is left out of the totals");
      }
    } catch (const ToolError& failure) {
      review_.findings.push_back(failure.what());
      review_.unmendable.push_back(failure.what());
    }
    for (const SaleRun& run : blank) {
      Report(kSalesFile.name, RunText(run, "is", "are") + " blank (never written) inside the file");
    }
    // The day report leaves them out; nothing disagrees for that.
    for (const auto& [why, runs] : undated) {
      for (const SaleRun& run : runs) {
        review_.notes.push_back(std::string(kSalesFile.name) + ": " +
                                RunText(run, "has a date that is", "have dates that are") + " " +
                                std::string(why) + ", so no day's report counts " +
                                (run.first == run.last ? "it" : "them"));
      }
    }
  }

  void AddSale(int number, const std::array<double, kSaleAmounts>& amounts) {
    const bool exempt = amounts[kSalesTaxAmount] == 0;
    std::string broken;
    std::string summed;  // those of them that a sum would take
    int summed_count = 0;
    for (int i = 0; i < kSaleAmounts; ++i) {
      if (std::isfinite(amounts[i])) continue;
      const std::string name(kAmountNames[i]);
      broken += (broken.empty() ? "" : ", ") + name;
      if (i == kGrandTotalAmount || i == kSalesTaxAmount || (i == kSubTotalAmount && exempt)) {
        summed += (summed.empty() ? "" : ", ") + name;
        ++summed_count;
      }
    }
    if (!broken.empty()) {
      Report(kSalesFile.name, "sale " + std::to_string(number) + " does not decode: " + broken +
                                  " not a finite number");
    }
    if (summed_count != 0) {
      review_.left_out.push_back(std::string(kSalesFile.name) + ": sale " + std::to_string(number) +
                                 "'s " + summed +
                                 (summed_count == 1 ? " is not a finite number and is"
                                                    : " are not finite numbers and are") +
                                 " left out of the totals");
    }
    // An amount that does not decode is left out of its sum, which it would
    // make unreadable.
    const auto add = [](long double& sum, double value) {
      if (std::isfinite(value)) sum += value;
    };
    add(sums_.grand_total, amounts[kGrandTotalAmount]);
    add(sums_.sales_tax, amounts[kSalesTaxAmount]);
    if (exempt) add(sums_.exempt_sub_total, amounts[kSubTotalAmount]);
    if (std::isfinite(amounts[kGrandTotalAmount])) {
      sums_.last_with_total = number;
      sums_.last_total = amounts[kGrandTotalAmount];
    }
  }

  // `field` of the fix's record set to `bytes`, and the change said.
  static void Replace(TotalsFix& fix, Field field, std::string_view bytes, std::string change) {
    SetField(fix.record, field, bytes);
    fix.changes.push_back(std::move(change));
  }

  // The fix of `format`, kept when anything changes; a file of the wrong size
  // becomes one whole record.
  void Keep(TotalsFix fix, const RecordFormat& format) {
    const StoredRecord& stored = Stored(format);
    if (!stored.whole) {
      fix.changes.insert(fix.changes.begin(), "was " + std::to_string(stored.size) +
                                                  " bytes, now one record of " +
                                                  std::to_string(format.length));
    }
    if (!fix.changes.empty()) review_.fixes.push_back(std::move(fix));
  }

  void CompareAmount(TotalsFix& fix, Field field, const std::string& what,
                     std::string_view sum_what, long double sum) {
    const double stored = DecodeReal(FieldOf(fix.record, field));
    const double value = static_cast<double>(sum);
    const bool mendable = std::isfinite(value);
    const std::string_view mends = mendable ? kMends : "";
    if (!std::isfinite(stored)) {
      Report(fix.file, what + " does not decode: " + Shown(stored) + std::string(mends));
    } else if (!SameToTheCent(stored, value)) {
      Report(fix.file, what + " is " + Shown(stored) + ", but " + std::string(sum_what) +
                           " add up to " + Shown(value) + std::string(mends));
    } else {
      return;
    }
    if (!mendable) {
      review_.unmendable.push_back(std::string(fix.file) + ": " + std::string(sum_what) +
                                   " add up to more than a record holds");
      return;
    }
    Replace(fix, field, EncodeReal(value),
            what + " was " + Shown(stored) + ", now " + Shown(value));
  }

  void CheckDayTotals() {
    using namespace day_totals_fields;
    const StoredRecord& stored = Stored(kDayTotalsFile);
    if (!stored.readable) return;
    TotalsFix fix{kDayTotalsFile.name, stored.record, {}};
    CompareAmount(fix, kDaySalesTotal, "the sales total", "the stored sales' totals",
                  sums_.grand_total);
    const std::optional<int> count = CountAsRead(FieldOf(fix.record, kDaySaleCount));
    if (count != sums_.last_stored) {
      const std::string last = std::to_string(sums_.last_stored);
      if (!count) {
        Report(fix.file, "the sale count does not decode (the register stops with Overflow)" +
                             std::string(kMends));
      } else {
        Report(fix.file, "the sale count is " + std::to_string(*count) +
                             ", but the last stored sale is " + last + std::string(kMends));
      }
      Replace(fix, kDaySaleCount, EncodeSingle(sums_.last_stored),
              "the sale count " + (count ? "was " + std::to_string(*count) : "did not decode") +
                  ", now " + last);
    }
    CompareAmount(fix, kDayTaxTotal, "the tax total", "the stored sales' taxes", sums_.sales_tax);
    Keep(std::move(fix), kDayTotalsFile);
  }

  void CheckExemptTotal() {
    const StoredRecord& stored = Stored(kExemptFile);
    if (!stored.readable) return;
    TotalsFix fix{kExemptFile.name, stored.record, {}};
    CompareAmount(fix, exempt_fields::kExemptTotal, "the exempt total",
                  "the subtotals of the sales without tax", sums_.exempt_sub_total);
    Keep(std::move(fix), kExemptFile);
  }

  // The sale LASTDOLL.REC names, empty when it cannot be read or decoded.
  std::optional<int> NamedSale() const {
    const StoredRecord& stored = Stored(kLastSavedFile);
    if (!stored.readable) return std::nullopt;
    return CountAsRead(FieldOf(stored.record, last_saved_fields::kLastSavedSale));
  }

  // What LASTDOLL.REC says that does not agree with the sales, one line each.
  std::vector<std::string> LastSavedFindings(double amount) const {
    std::vector<std::string> found;
    const std::optional<int> sale = NamedSale();
    if (!std::isfinite(amount))
      found.push_back("the last saved total does not decode: " + Shown(amount));
    if (!sale) {
      found.push_back("the last saved sale does not decode (the register stops with Overflow)");
    } else if (*sale == 0 && sums_.last_stored == 0) {
      // Before the first save it names sale 0 with a total of 0.
      if (std::isfinite(amount) && !SameToTheCent(amount, 0)) {
        found.push_back("the last saved total is " + Shown(amount) + ", but no sale is stored");
      }
    } else if (!sums_.named_grand_total) {
      found.push_back("names sale " + std::to_string(*sale) + ", which is not stored");
    } else if (std::isfinite(amount) && !SameToTheCent(amount, *sums_.named_grand_total)) {
      found.push_back("the last saved total is " + Shown(amount) + ", but sale " +
                      std::to_string(*sale) + "'s total is " + Shown(*sums_.named_grand_total));
    }
    return found;
  }

  void CheckLastSaved() {
    using namespace last_saved_fields;
    const StoredRecord& stored = Stored(kLastSavedFile);
    if (!stored.readable) return;
    TotalsFix fix{kLastSavedFile.name, stored.record, {}};
    const double amount = DecodeReal(FieldOf(fix.record, kLastSavedAmount));
    const std::vector<std::string> found = LastSavedFindings(amount);
    if (found.empty()) {
      Keep(std::move(fix), kLastSavedFile);
      return;
    }

    // The sale saved last cannot be told from the sales: the one named, when
    // it is stored with a total, or else the highest stored.
    const std::optional<int> sale = NamedSale();
    const bool named_whole =
        sale && sums_.named_grand_total && std::isfinite(*sums_.named_grand_total);
    int target = sale.value_or(0);
    double target_total = named_whole ? *sums_.named_grand_total : 0;
    std::string chosen;
    if (sums_.last_stored == 0) {
      target = 0;
      target_total = 0;
      chosen = ": no sale is stored";
    } else if (!named_whole) {
      target = sums_.last_with_total;
      target_total = sums_.last_total;
      chosen = sums_.last_with_total == sums_.last_stored
                   ? ", the highest stored sale"
                   : ", the highest stored sale whose total decodes";
    }
    const bool mendable = target != 0 || sums_.last_stored == 0;
    for (const std::string& line : found) {
      Report(fix.file, line + std::string(mendable ? kMends : ""));
    }
    if (!mendable) {
      review_.unmendable.push_back(std::string(fix.file) +
                                   ": no stored sale's total decodes, so none can be named");
      return;
    }
    if (sale != target) {
      std::string was = "did not decode,";
      if (sale) {
        was = "was " + std::to_string(*sale);
        if (!sums_.named_grand_total) {
          was += ", which is not stored,";
        } else if (!std::isfinite(*sums_.named_grand_total)) {
          was += ", whose total does not decode,";
        }
      }
      Replace(fix, kLastSavedSale, EncodeSingle(target),
              "the last saved sale " + was + " now " + std::to_string(target) + chosen);
    }
    if (!std::isfinite(amount) || !SameToTheCent(amount, target_total)) {
      Replace(fix, kLastSavedAmount, EncodeReal(target_total),
              "the last saved total was " + Shown(amount) + ", now " + Shown(target_total));
    }
    Keep(std::move(fix), kLastSavedFile);
  }

  void CheckTaxRate() {
    const StoredRecord& stored = Stored(kTaxFile);
    if (!stored.readable) return;
    const double rate = DecodeReal(FieldOf(stored.record, kTaxRateField));
    if (!std::isfinite(rate)) Report(kTaxFile.name, "the tax rate does not decode: " + Shown(rate));
  }

  // The receipts print it; only what was stored counts, not the zeros past
  // the end of a short file.
  void CheckCompanyName() {
    const StoredRecord& stored = Stored(kCompanyNameFile);
    if (!stored.readable) return;
    const std::size_t held = std::min<std::uint64_t>(stored.size, stored.record.size());
    const std::vector<int> codes = ControlCodes(std::string_view(stored.record).substr(0, held));
    if (!codes.empty()) {
      Report(kCompanyNameFile.name, "the company name holds control codes (" + CodesText(codes) +
                                        "), which a receipt printer takes as commands; type it "
                                        "again on the company name screen");
    }
  }

  // The sync refuses a TILL.REC that is not exactly what it wrote.
  void CheckTillIdentity() {
    const StoredRecord& stored = Stored(kTillFile);
    if (!stored.readable || stored.handle.get() < 0) return;
    if (stored.size == static_cast<std::uint64_t>(kTillFile.length) &&
        DecodeTillIdentity(stored.record)) {
      return;
    }
    Report(kTillFile.name,
           "holds no till identity, so tillbok sync refuses it; put it back from a backup of "
           "this folder");
  }

  void CheckLeftovers() {
    std::vector<std::string_view> disagreeing;
    for (const TotalsFix& fix : review_.fixes) disagreeing.push_back(fix.file);
    try {
      for (std::string& line : FindLeftovers(folder_, disagreeing)) {
        review_.findings.push_back(std::move(line));
      }
    } catch (const ToolError& failure) {
      review_.findings.push_back(failure.what());
    }
  }

  // Its size is checked with every file's; a whole record that is no
  // setting leaves the register on the line printer.
  void CheckPrinterSetting() {
    const StoredRecord& stored = Stored(kPrinterFile);
    if (!stored.readable || stored.size == 0 || !stored.whole) return;
    if (!DecodePrinterSetting(stored.record)) {
      Report(kPrinterFile.name,
             "holds no printer setting, so the register prints as line; tillbok printer sets it");
    }
  }

  int folder_;
  bool name_leftovers_;
  // Each record file's record 1, in the order of kShopFiles, read before the
  // sales so that the scan keeps only the total of the sale LASTDOLL.REC
  // names.
  std::array<StoredRecord, kShopFiles.size()> stored_;
  SalesSums sums_;
  ShopReview review_;
};

}  // namespace

ShopReview ReviewShop(int shop_folder, bool name_leftovers) {
  return ShopCheck(shop_folder, name_leftovers).Run();
}

std::vector<std::string> CheckShop(int shop_folder) { return ReviewShop(shop_folder).findings; }

}  // namespace tillbok
