// The built register killed outright (SIGKILL) at random moments while it
// saves sales: every stored record stays whole, no finished save is lost, and
// the next start works.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "program/record_file.h"
#include "program/sales_record.h"
#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"

namespace tillbok {
namespace {

namespace fs = std::filesystem;

// Types a cash sale of one item at 10 up to its options line, as quickly as
// the register takes it; false when the line did not come. (The register's
// Caps Lock is on: lower case typed arrives as capitals.)
bool TypeSale(PtySession& session, int number) {
  const std::string name = "customer " + std::to_string(number);
  for (const std::string& answer :
       {name, std::string("address"), std::string("city"), std::string("st"), std::string("12345"),
        std::string("555"), std::string("y"), std::string("item"), std::string("10"),
        std::string()}) {
    session.Type(answer + "\r");
  }
  const bool shown = session.WaitForText(1, 4, " OPTIONS:");
  if (!shown) {
    for (int row = 1; row <= 25; ++row) std::fprintf(stderr, "%s\n", session.TextFrom(row).c_str());
  }
  return shown;
}

TEST(CrashTest, KilledWhileSavingLosesNoFinishedSaleAndTearsNoRecord) {
  TempDir shop;
  CopyFiles(TILLBOK_SCREENS_DIR, shop.path());
  WriteBytes(shop.path() / "TAX.REC", EncodeReal(0.08) + std::string(8, ' '));
  std::mt19937 random(20261223);
  int finished = 0;  // saves whose next screen the clerk saw
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    PtySession session(TILLBOK_PROGRAM, shop.path());
    ASSERT_TRUE(session.WaitForText(1, 1, "╔")) << "the register starts after every kill";
    session.Type("1");
    ASSERT_TRUE(session.WaitForText(2, 69, "Main Menu"));
    session.Type("1");
    ASSERT_TRUE(session.WaitForText(4, 28, "     ENTER SCREEN     "));
    // One save that finishes: the next sale's number shows on the next screen.
    ASSERT_TRUE(TypeSale(session, finished + 1));
    session.Type("s");
    const std::string next = " " + std::to_string(finished + 2) + " ";
    ASSERT_TRUE(session.WaitForText(6, 16, next)) << session.TextFrom(6);
    ++finished;
    // Then one killed at a random moment from its "S" on.
    ASSERT_TRUE(TypeSale(session, finished + 1));
    session.Type("s");
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
    ::kill(session.pid(), SIGKILL);
    ASSERT_TRUE(session.WaitForExit().has_value());

    const std::string sales = ReadBytes(shop.path() / "SALES.REC");
    ASSERT_EQ(sales.size() % kSalesRecordLength, 0u) << "a record torn";
    const int stored = static_cast<int>(sales.size() / kSalesRecordLength);
    ASSERT_GE(stored, finished) << "a finished save lost";
    for (int number = 1; number <= stored; ++number) {
      const SalesRecord sale = DecodeSale(
          std::string_view(sales).substr((number - 1) * kSalesRecordLength, kSalesRecordLength));
      EXPECT_FALSE(IsFreeRecord(sale)) << "sale " << number;
      EXPECT_TRUE(sale.CustomerName.starts_with("CUSTOMER ")) << "sale " << number;
      EXPECT_EQ(sale.GrandTotal, 10 + 0.08 * 10) << "sale " << number;
    }
    // The killed save counts as finished if it got its record in.
    finished = stored;
  }
}

}  // namespace
}  // namespace tillbok
