/*
 * Checks the whole text of CutOffNotice, with the backup path and the replaced folder's path each
 * quoted only where a shell would otherwise split or change it.
 */
#include "store/restore_marker.h"

#include <gtest/gtest.h>

#include <string>

namespace tillbok {
namespace {

// The notice names two commands to paste into a shell: each path one word.
TEST(RestoreMarkerTest, CutOffNoticeQuotesEachPathForTheShellWhereItMust) {
  // A blank, an apostrophe, and a tab with a dollar sign each force quotes. The two paths are
  // judged apart, so only the third case has both quoted.
  static const struct {
    const char* backup;
    const char* shop;
    const char* backup_word;
    const char* replaced_word;
  } kCases[] = {
      {"/media/usb/tillbok-2026-12-23-181500", "/srv/shop", "/media/usb/tillbok-2026-12-23-181500",
       "/srv/shop/replaced-1"},
      {"/media/usb stick/tillbok-2026-12-23-181500", "/srv/shop",
       "'/media/usb stick/tillbok-2026-12-23-181500'", "/srv/shop/replaced-1"},
      {"/media/bob's/tillbok-1", "/srv/my shop", "'/media/bob'\\''s/tillbok-1'",
       "'/srv/my shop/replaced-1'"},
      {"/media/a\tb/$HOME/tillbok-1", "/srv/shop", "'/media/a\tb/$HOME/tillbok-1'",
       "/srv/shop/replaced-1"},
  };
  for (const auto& c : kCases) {
    // The shop paths are absolute, so the expected text does not hang on the folder the test runs
    // in.
    const RestoreMarker marker{c.backup, "replaced-1", "restoring-1", {"SALES.REC"}, {"SALES.REC"}};
    EXPECT_EQ(CutOffNotice(marker, c.shop),
              std::string("a restore from ") + c.backup_word +
                  " was cut off: run `tillbok restore " + c.backup_word +
                  "` again to finish it, or `tillbok restore " + c.replaced_word + "` to go back")
        << c.backup;
  }
}

}  // namespace
}  // namespace tillbok
