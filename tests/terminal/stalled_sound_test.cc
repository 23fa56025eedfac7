// The built program with a sound device that never takes a sample: ALSA's
// file plugin writing into a named pipe that no one reads, whose open never
// returns. The register must end on time all the same.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"

namespace tillbok {
namespace {

// How long the program may take to end once the key that ends it is typed:
// a hang guard, not a measurement.
constexpr milliseconds kEndGuard{1000};

class StalledSoundTest : public testing::Test {
 protected:
  StalledSoundTest() {
    CopyFiles(TILLBOK_SCREENS_DIR, shop_.path());
    const std::filesystem::path pipe = sound_.path() / "speaker";
    mkfifo(pipe.c_str(), 0600);
    // ALSA reads this in place of its own configuration.
    WriteBytes(sound_.path() / "asound.conf",
               "pcm.!default { type file; slave.pcm { type null }; "
               "format raw; file \"" +
                   pipe.string() + "\" }\n");
  }

  PtySession& Start() {
    PtyOptions options;
    options.environment.push_back("ALSA_CONFIG_PATH=" + (sound_.path() / "asound.conf").string());
    session_.emplace(TILLBOK_PROGRAM, shop_.path(), options);
    return *session_;
  }

  TempDir shop_;
  TempDir sound_;
  std::optional<PtySession> session_;
};

TEST_F(StalledSoundTest, QuitEndsTheProgram) {
  PtySession& session = Start();
  ASSERT_TRUE(session.WaitUntil([&] { return session.alternate_screen(); }));
  session.Settle(milliseconds(300));
  // The main menu, whose "Q" (plain typing under Caps Lock) quits; each
  // chirps on the way.
  session.Type("1");
  session.Settle(milliseconds(300));
  session.Type("q");
  const std::optional<int> status = session.WaitForExit(kEndGuard);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

TEST_F(StalledSoundTest, FatalStopEndsTheProgramAndTellsItsReport) {
  std::filesystem::remove(shop_.path() / "INITIAL.000");
  PtySession& session = Start();
  ASSERT_TRUE(session.WaitUntil([&] { return session.ScreenContains("Hit any key"); }));
  session.Settle(milliseconds(600));  // past the closing delay
  session.Type("x");
  const std::optional<int> status = session.WaitForExit(kEndGuard);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << "status " << *status;
  EXPECT_NE(session.output().find("tillbok: File not found in line 0"), std::string::npos)
      << session.output();
}

}  // namespace
}  // namespace tillbok
