/*
 * Turns the word after the program's name into one job in the shop folder and an exit status.
 * RunOwnerCommand answers help and version itself, looks other words up in kCommands and calls the
 * row's function with a Job. A wrong use is thrown as UsageError and other failures as other
 * exceptions; the catch clauses in RunOwnerCommand turn them into a message on the error stream
 * and status 2 or 1. Before a word other than restore starts, RefuseCutOffRestore looks for a
 * half-done restore, so that the word does not work on a mixed set of files.
 */
#include "owner/owner_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "owner/backup.h"
#include "owner/day_report.h"
#include "owner/day_words.h"
#include "owner/printer_word.h"
#include "owner/sales_csv.h"
#include "owner/shop_check.h"
#include "owner/shop_repair.h"
#include "owner/sync_word.h"
#include "owner/wrapped_line.h"
#include "platform/folder_lock.h"
#include "program/sales_record.h"
#include "records/sale_date.h"
#include "store/file_access.h"
#include "store/replacing_file.h"
#include "store/restore_marker.h"
#include "store/shop_files.h"

namespace tillbok {
namespace {

// A word used wrongly: its message, then status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Holds views and references only: the arguments point into the command line's strings, and the
// streams and folder belong to the caller, so a Job must not outlive the RunOwnerCommand call that
// builds it.
struct Job {
  std::vector<std::string_view> arguments;  // after the word
  std::ostream& out;
  std::ostream& err;
  const std::filesystem::path& shop;
};

// The one argument of backup.
std::string_view OnlyArgument(const Job& job, std::string_view what) {
  // A leading dash is taken for an option, so a folder named "-old" has to be given as "./-old".
  if (job.arguments.size() != 1 || job.arguments[0].starts_with("-")) {
    throw UsageError("needs " + std::string(what) + " and nothing else");
  }
  return job.arguments[0];
}

// `option` serves the message alone. A text in another order, such as 12-23-2026, and a day the
// calendar lacks, such as 2026-02-30, both end as a UsageError and so as status 2.
std::chrono::year_month_day DateArgument(std::string_view option, std::string_view text) {
  const auto date = ParseIsoDate(text);
  if (!date) {
    throw UsageError(std::string(option) + " needs a date as YYYY-MM-DD, not \"" +
                     std::string(text) + "\"");
  }
  return *date;
}

// True for "sales.csv" and "sales.CSV" alike.
bool EndsInCsv(std::string_view name) {
  // Without this, size() - 4 would wrap round for a short name and substr would throw.
  if (name.size() < 4) return false;
  std::string end(name.substr(name.size() - 4));
  // Folds A to Z by hand, so the result does not depend on the locale.
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".csv";
}

// The files the register opens in the folder it is started in besides its
// record files: its printer, and its screen images, which it takes from
// that folder once INITIAL.000 is there (as an export under that name
// would make it). Names compare byte for byte, as the file system does.
constexpr std::string_view kPrinterName = "LPT1";
// A new screen image needs its name added here: the test of the register's names goes through the
// screens folder and expects each one to be refused.
constexpr std::string_view kScreenImageNames[] = {
    "INITIAL.000", "SALES.001", "SALES.002", "TAX.000",  "COMPANY.000", "SALES.ENT", "SALES.ALT",
    "SALES.RET",   "SALES.NAM", "SALES.NM2", "DATE.000", "DATE.001",    "DATA.001",  "DATA.002",
    "DATA.003",    "DATA.004",  "DATA.005",  "DATA.006", "DATA.007",    "DATA.008",  "DATA.009",
    "DATA.010",    "DATA.011",  "DATA.012",  "DATA.013", "DATA.014",    "DATA.015",  "DATA.016",
    "DATA.017",    "DATA.018",  "DATA.019",  "DATA.020", "DATA.021",    "DATA.022",  "DATA.023",
};

// An export goes nowhere the register keeps its own files: never onto a
// record file's name, in the shop folder onto nothing but a new name or an
// earlier export (a .csv file), and, since the register may be started in
// any folder, nowhere onto the name of its printer or a screen image.
void RefuseRegisterFile(const ReplacingFile& file, int shop_folder, std::string_view shown) {
  // Throws, so the first rule that matches gives the message. The order shows: an LPT1 already in
  // the shop folder is "a file of the register's", one not there yet is "the name of the printer".
  const auto refuse = [&](std::string_view why) {
    throw ToolError(std::string(shown) + ": " + std::string(why));
  };
  // Holds in any folder, whether the file exists or not.
  if (IsRecordFileName(file.name())) refuse("the name of a record file; not written");
  // Compares the export's folder with the opened shop folder rather than the path as typed, since
  // the same folder can be written in several ways.
  if (file.replaces() && !EndsInCsv(file.name()) && SameFile(file.folder(), shop_folder)) {
    refuse("a file of the register's; not replaced");
  }
  if (file.name() == kPrinterName) refuse("the name of the printer; not written");
  // A file of that name would stop the register and every word as a
  // restore cut off.
  if (file.name() == kRestoreMarkerName) refuse("the name of a restore's note; not written");
  if (std::ranges::find(kScreenImageNames, file.name()) != std::end(kScreenImageNames)) {
    refuse("the name of a screen image; not written");
  }
}

// Goes to the error stream, so that an export sent to standard output holds nothing but CSV. Each
// note is wrapped by itself and carries the word's prefix.
void Note(const Job& job, std::string_view word, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) {
    job.err << WrappedLine("tillbok " + std::string(word) + ": " + note);
  }
}

// Reads the arguments in one pass, then has ExportSales hand its text piece by piece either to
// standard output or to a ReplacingFile. A bound that is not given stays empty and leaves that end
// of the range open.
int Export(const Job& job) {
  DateRange range;
  std::optional<std::string_view> file;
  for (std::size_t i = 0; i < job.arguments.size(); ++i) {
    const std::string_view argument = job.arguments[i];
    // Stays null unless the argument is --from or --to; that is how the branches below tell a date
    // option from a file name.
    std::optional<std::chrono::year_month_day>* bound = nullptr;
    std::string_view option;
    for (const auto& [name, field] : {std::pair{std::string_view("--from"), &range.from},
                                      std::pair{std::string_view("--to"), &range.to}}) {
      // Takes both "--to 2026-01-31" and "--to=2026-01-31". Comparing with the "=" included keeps
      // a word like "--total" from passing as --to.
      if (argument == name || argument.starts_with(std::string(name) + "=")) {
        option = name;
        bound = field;
      }
    }
    // An option given twice is no error: the later date replaces the earlier one.
    if (bound) {
      std::string_view value;
      // Longer than the name means the "=" form. For "--to=2026-02-14" the name has 4 characters,
      // so the date starts at index 5.
      if (argument.size() > option.size()) {
        value = argument.substr(option.size() + 1);
      } else if (i + 1 < job.arguments.size()) {
        // Steps the loop's own index, or the date would be read again as the file name. The next
        // argument is taken whatever it is, so "--from --to" tries "--to" as a date.
        value = job.arguments[++i];
      } else {
        throw UsageError(std::string(option) + " needs a date as YYYY-MM-DD");
      }
      *bound = DateArgument(option, value);
    } else if (argument.starts_with("-") && argument != "-") {
      // A lone "-" does not come here: it counts as the file and stands for standard output.
      throw UsageError("no option " + std::string(argument));
    } else if (file) {
      throw UsageError("writes one file, not two");
    } else {
      file = argument;
    }
  }
  // Equal dates pass and give a range of one day.
  if (range.from && range.to && *range.to < *range.from) {
    throw UsageError("--to is before --from");
  }

  // Opened only after the arguments have been judged, so a wrong use gives status 2 even in a
  // folder that is no shop.
  const FileHandle shop = OpenFolder(job.shop, true);
  RequireSalesFile(shop.get());
  if (!file || *file == "-") {
    const ExportDone done = ExportSales(shop.get(), range, [&](std::string_view text) {
      job.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    });
    // Flushed before the stream is tested: buffered text may fail only when it is written out, for
    // example on a full disk, and the export would otherwise end with status 0.
    job.out.flush();
    if (!job.out) throw ToolError("standard output: could not be written");
    Note(job, "export", done.notes);
    return 0;
  }
  const std::string shown(*file);
  ReplacingFile output{std::filesystem::path(shown)};
  // Needs the ReplacingFile for its name, its folder and whether it replaces something, but comes
  // before the sales are read or any text is written.
  RefuseRegisterFile(output, shop.get(), shown);
  const ExportDone done =
      ExportSales(shop.get(), range, [&](std::string_view text) { output.Write(text); });
  // Reached only when ExportSales has handed over the whole text; an exception on the way skips
  // it.
  output.Commit();
  Note(job, "export", done.notes);
  job.out << WrappedLine("wrote " + std::to_string(done.sales) +
                         (done.sales == 1 ? " sale" : " sales") + " to " + shown);
  return 0;
}

// Findings alone decide the status: with notes but no findings the output still says that the
// files agree, and the status is 0.
int Check(const Job& job) {
  if (!job.arguments.empty()) throw UsageError("takes nothing after it");
  const FileHandle shop = OpenFolder(job.shop, true);
  RequireSalesFile(shop.get());
  // A backup, restore or repair at work is writing its folders and copies
  // now: to name them as left over would tell the owner to delete them.
  const std::optional<FolderUse> holder = FolderLock::Holder(job.shop);
  // A running register does not count here, so left-over folders and copies are still named while
  // it is open.
  const bool word_at_work = holder && *holder != FolderUse::kRegister;
  ShopReview review = ReviewShop(shop.get(), !word_at_work);
  if (word_at_work) {
    review.notes.push_back("a " + std::string(FolderUseName(*holder)) +
                           " is at work in this folder, so what it is writing is not named; "
                           "run tillbok check again once it has ended");
  }
  if (review.findings.empty()) job.out << "all files agree\n";
  for (const std::string& line : review.findings) job.out << WrappedLine(line);
  for (const std::string& line : review.notes) job.out << WrappedLine(line);
  return review.findings.empty() ? 0 : 1;
}

// Status 0 covers both a repair made and nothing to repair; a repair that fails leaves by
// exception. What was left out is told in both cases, before the result.
int Repair(const Job& job) {
  if (!job.arguments.empty()) throw UsageError("takes nothing after it");
  const RepairDone done = RepairShop(job.shop, std::chrono::system_clock::now());
  for (const std::string& line : done.left_out) job.out << WrappedLine(line);
  if (done.changes.empty()) {
    job.out << "nothing to repair: the running totals agree with the stored sales\n";
    return 0;
  }
  for (const std::string& line : done.changes) job.out << WrappedLine(line);
  // Can be empty although there were changes; then there is no folder to tell of.
  if (!done.kept_folder.empty()) {
    job.out << WrappedLine("the files as they were are in " + done.kept_folder.string());
  }
  return 0;
}

// Joins with a comma and a blank: two names give "A, B", an empty list gives an empty text.
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

int Backup(const Job& job) {
  const std::string_view into = OnlyArgument(job, "the folder to put the backup in");
  const BackupDone done = BackUp(job.shop, into, std::chrono::system_clock::now());
  job.out << WrappedLine("backed up " + Listed(done.files) + " to " + done.folder.string());
  return 0;
}

// A restore cut off in the shop folder leaves part of each set there, so
// every word but the restore that mends it refuses to start. A restore at
// work has its note there too, but holds the folder's lock.
void RefuseCutOffRestore(const std::filesystem::path& shop) {
  // With no note there is no need to ask for the lock's holder. With one, an empty holder compares
  // unequal to kRestore, so a note that nobody is working on counts as a restore cut off.
  const std::optional<std::string> notice = CutOffRestore(shop);
  if (!notice) return;
  if (FolderLock::Holder(shop) == FolderUse::kRestore) {
    throw ToolError("a restore is under way in this folder: try again once it has ended");
  }
  throw ToolError(*notice);
}

// --other-till may stand before or after the backup folder. Any other dash argument, or a second
// folder, is refused with the same message as no folder at all.
int RestoreBackup(const Job& job) {
  OtherTill other_till = OtherTill::kRefused;
  std::optional<std::string_view> backup;
  for (const std::string_view argument : job.arguments) {
    if (argument == "--other-till") {
      other_till = OtherTill::kTaken;
    } else if (argument.starts_with("-") || backup) {
      throw UsageError("needs the backup folder to restore and nothing else");
    } else {
      backup = argument;
    }
  }
  // The folder is required even when the run ends up undoing a cut-off restore.
  if (!backup) throw UsageError("needs the backup folder to restore and nothing else");
  const RestoreDone done =
      Restore(job.shop, *backup, std::chrono::system_clock::now(), {}, other_till);
  // A filled `undone` means that Restore took back an earlier, cut-off restore; it names the
  // backup that one came from, and the message tells of nothing else. `restored` may then be
  // empty, so its part of the line is optional.
  if (!done.undone.empty()) {
    std::string undone = "the restore from " + done.undone.string() + " is undone";
    if (!done.restored.empty()) undone += ": " + Listed(done.restored) + " are back in place";
    job.out << WrappedLine(undone);
    return 0;
  }
  job.out << WrappedLine("restored " + Listed(done.restored) + " from " + std::string(*backup));
  if (!done.kept.empty()) {
    job.out << WrappedLine("kept the shop's own " + Listed(done.kept) +
                           ", which the backup does not hold");
  }
  if (!done.replaced.empty()) {
    job.out << WrappedLine("the files they replaced, " + Listed(done.replaced) + ", are in " +
                           done.replaced_folder.string());
  }
  return 0;
}

// Without arguments shows the setting, with them stores one. ParsePrinterWords signals the first
// case by returning no value, and its own error type becomes a UsageError so that the usage and
// status 2 follow.
int Printer(const Job& job) {
  std::optional<PrinterSetting> wanted;
  try {
    wanted = ParsePrinterWords(job.arguments);
  } catch (const PrinterWordError& wrong) {
    throw UsageError(wrong.what());
  }
  const FileHandle shop = OpenFolder(job.shop, true);
  RequireSalesFile(shop.get());
  if (!wanted) {
    const StoredPrinterSetting stored = ReadStoredPrinterSetting(shop.get());
    // An unreadable setting is told on the error stream, but the word still shows the setting in
    // force and ends with 0.
    if (!stored.problem.empty()) {
      job.err << WrappedLine("tillbok printer: " + std::string(kPrinterFile.name) + ": " +
                             stored.problem +
                             "; the register prints as line until the printer is set again");
    }
    job.out << WrappedLine("printer: " + DescribePrinterSetting(stored.setting));
    return 0;
  }
  // Returns the setting that was stored before, so setting the same printer again prints no "it
  // was" line.
  const StoredPrinterSetting before = StorePrinterSetting(job.shop, *wanted);
  job.out << WrappedLine("printer: " + DescribePrinterSetting(*wanted));
  if (before.setting != *wanted) job.out << WrappedLine("it was: " + PrinterWords(before.setting));
  return 0;
}

// Today in the local time zone.
std::chrono::year_month_day LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: 126 and 0 stand for January 2026.
  return std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(local.tm_mday)));
}

// After a printer fault: someone at a terminal may mend the printer and
// send the rest; anywhere else the word ends.
bool SendAgainOnEnter(const Job& job, const std::string& fault) {
  // Keeps a script or a pipe from waiting for a key that nobody will press.
  if (::isatty(STDIN_FILENO) != 1) return false;
  job.err << WrappedLine("tillbok day: " + fault + "; press Enter to send the rest again");
  std::string line;
  // What is typed before Enter is ignored. End of input gives false, which gives up on the rest.
  return static_cast<bool>(std::getline(std::cin, line));
}

// Reads the report once and then either shows it or prints it. The status comes from the report in
// both cases, so a day with sales left out ends with 1 even though its text or paper came out.
int Day(const Job& job) {
  DayRequest request;
  try {
    request = ParseDayWords(job.arguments, LocalToday());
  } catch (const DayWordError& wrong) {
    throw UsageError(wrong.what());
  }
  const FileHandle shop = OpenFolder(job.shop, true);
  RequireSalesFile(shop.get());
  const DayReport report = ReadDayReport(shop.get(), request.from, request.to);
  // Told before the report goes anywhere, so the warnings appear for the screen and the printer
  // alike.
  Note(job, "day", DayReportWarnings(report));
  // A close that lacks sales is not done, so that a script sees it too.
  const int status = report.left_out.empty() ? 0 : 1;
  if (!request.print) {
    job.out << DayReportText(report);
    job.out.flush();
    if (!job.out) throw ToolError("standard output: could not be written");
    return status;
  }
  const StoredPrinterSetting stored = ReadStoredPrinterSetting(shop.get());
  if (!stored.problem.empty()) {
    job.err << WrappedLine("tillbok day: " + std::string(kPrinterFile.name) + ": " +
                           stored.problem + "; printed as on the line printer");
  }
  // The port is the LPT1 entry of the shop folder, taken up only once the report and the printer
  // setting have been read.
  PrinterPort port(job.shop / kPrinterName);
  SendToPrinter(port, DayReportPrint(report, stored.setting),
                [&](const std::string& fault) { return SendAgainOnEnter(job, fault); });
  job.out << WrappedLine("printed on " + std::string(kPrinterName) + " (" +
                         PrinterWords(stored.setting) + ")");
  return status;
}

// The arguments go on unexamined, and the result is used as the exit status as it is.
int Sync(const Job& job) { return RunSyncProgram(job.arguments, job.err); }

// One row for each word: RunOwnerCommand searches it, Help prints it, and a wrong use quotes its
// usage. Help writes "  tillbok " and the usage unwrapped, so a usage may have at most 70
// characters to stay within 80 columns.
constexpr struct {
  std::string_view word;
  std::string_view usage;
  std::string_view what;
  int (*run)(const Job&);
} kCommands[] = {
    {"export", "export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [FILE]",
     "every stored sale as CSV, to FILE or standard output", Export},
    {"check", "check", "compare the record files with each other; changes nothing", Check},
    {"day", "day [DATE | --from DATE [--to DATE]] [--print [--long-range]]",
     "the sales, tax, cash and card totals of a day (DATE as YYYY-MM-DD or MM-DD-YYYY, today "
     "without one), or of each day of a range and their sum; --print: on the shop's printer, "
     "a range of more than 366 days only with --long-range",
     Day},
    {"repair", "repair",
     "recompute the running totals files from the stored sales where check finds they disagree",
     Repair},
    {"backup", "backup DIR", "copy the record files into a new folder in DIR", Backup},
    {"restore", "restore [--other-till] BACKUP",
     "put a backup's record files in place of the present ones (--other-till: even when its "
     "TILL.REC is another till's)",
     RestoreBackup},
    {"sync", kSyncUsage,
     "send the till's new and changed sales to the head office's PostgreSQL database "
     "(DATABASE: a libpq connection string; the first sync names the till); --watch: "
     "as they are saved, until stopped",
     Sync},
    {"printer", "printer [line | escpos WIDTH [--drawer]]",
     "show or set the printer: the line printer, or an ESC/POS receipt printer of 32, 42 or 48 "
     "columns (--drawer: it opens the cash drawer)",
     Printer},
};

// `text` after an indent of six, wrapped at its blanks within 80 columns.
void WriteIndented(std::ostream& out, std::string_view text) {
  // `column` counts the characters already on the line, indent included; 0 means that the line has
  // not been begun.
  constexpr std::size_t kIndent = 6;
  constexpr std::size_t kColumns = 80;
  std::size_t column = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    // The 1 is the blank before the word: at column 70 a word of 9 characters still fits (80), one
    // of 10 goes to the next line. A word too long for any line is not cut and runs past the edge.
    if (column != 0 && column + 1 + word.size() > kColumns) {
      out << '\n';
      column = 0;
    }
    if (column == 0) {
      out << std::string(kIndent, ' ');
      column = kIndent;
    } else {
      out << ' ';
      ++column;
    }
    out << word;
    column += word.size();
  }
  out << '\n';
}

// The words come from kCommands; the closing lines on locks and exit statuses are kept by hand and
// must follow the code.
void Help(std::ostream& out) {
  out << "Usage: tillbok          the register, in the current folder\n"
         "       tillbok WORD ...  one job in the current folder, then the end\n"
         "\n"
         "Words:\n";
  for (const auto& command : kCommands) {
    out << "  tillbok " << command.usage << '\n';
    WriteIndented(out, command.what);
  }
  out << "  tillbok --help\n      this list\n"
         "  tillbok --version\n      the name and version\n"
         "\n"
         "backup, restore and repair refuse while a register, or another of them,\n"
         "runs in the folder.\n"
         "Exit status: 0 done, 2 a wrong word, 1 failed (check: the files disagree;\n"
         "day: sales left out of the figures).\n";
}

}  // namespace

// Any argument counts, known or not, so a mistyped word gets an error message instead of opening
// the register.
bool HasOwnerCommand(std::span<char* const> arguments) { return arguments.size() > 1; }

int RunOwnerCommand(std::span<char* const> arguments, std::ostream& out, std::ostream& err,
                    const std::filesystem::path& shop) {
  // Guards the reads of arguments[1] and begin() + 2 below.
  if (arguments.size() < 2) {
    err << "tillbok: no word given; tillbok --help lists them\n";
    return 2;
  }
  const std::string_view word = arguments[1];
  // Answered ahead of the search and its restore check, so help and version also work in a folder
  // with a restore cut off.
  if (word == "--help" || word == "-h" || word == "help") {
    Help(out);
    return 0;
  }
  if (word == "--version") {
    out << "tillbok " << TILLBOK_VERSION << '\n';
    return 0;
  }
  for (const auto& command : kCommands) {
    if (command.word != word) continue;
    // Skips the program's name and the word; with nothing after them the list is empty.
    Job job{{arguments.begin() + 2, arguments.end()}, out, err, shop};
    // A usage or failure line stays within the terminal, whichever word.
    const auto tell = [&](const std::string& line) { err << WrappedLine(line); };
    try {
      // The restore itself tells the one that mends a cut-off restore.
      if (command.run != RestoreBackup) RefuseCutOffRestore(shop);
      return command.run(job);
    } catch (const UsageError& wrong) {
      // This clause has to stand before the one for std::exception, from which UsageError derives;
      // the other way round a wrong use would end with 1 and without its usage.
      tell("tillbok " + std::string(word) + ": " + wrong.what() + " (usage: tillbok " +
           std::string(command.usage) + ")");
      return 2;
    } catch (const std::exception& failure) {
      tell("tillbok " + std::string(word) + ": " + failure.what());
      return 1;
    }
  }
  // Reached only when no row matched, since a matching row returns from inside the loop.
  err << WrappedLine("tillbok: no word \"" + std::string(word) + "\"; tillbok --help lists them");
  return 2;
}

}  // namespace tillbok
