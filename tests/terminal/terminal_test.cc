// The built program on a pseudo-terminal, read back through a terminal
// emulator: what reaches the user's terminal, and what keys do there.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <termios.h>

#include "console/cp437.h"
#include "console/screen_image.h"
#include "console/text_screen.h"
#include "tests/temp_dir.h"
#include "tests/terminal/pty_session.h"
#include "tests/terminal/terminal_restored.h"

namespace tillbok {
namespace {

// The terminal palette number of each PC colour number: the PC counts blue
// first, the terminal red first; brown is the terminal's dark yellow.
constexpr std::array<int, 16> kPaletteOfPcColour = {0, 4,  2,  6,  1, 5,  3,  7,
                                                    8, 12, 10, 14, 9, 13, 11, 15};

constexpr std::string_view kOpeningImage = "INITIAL.000";
constexpr std::string_view kMenuImage = "SALES.001";
constexpr std::string_view kInformationImage = "SALES.002";
constexpr std::string_view kTaxImage = "TAX.000";
constexpr std::string_view kWrongKeyNotice = " BAD ENTRY!  TRY AGAIN! ";

// The register in a terminal of the given terminfo type.
PtyOptions OnTerminal(std::string_view term) {
  PtyOptions options;
  options.environment = {"TERM=" + std::string(term), "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  return options;
}

// TAX.REC holding `rate`: the double's 8 bytes, least significant first,
// then 8 blanks.
std::string StoredRate(double rate) {
  const auto bits = std::bit_cast<std::uint64_t>(rate);
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i)));
  return bytes + std::string(8, ' ');
}

// A whole-screen image whose cells hold `codes` from the top-left cell on,
// grey on black, the rest blanks.
std::string ImageOf(std::string_view codes) {
  std::string image = EncodeImageHeader({kImageMarker, kImageSegment, 0, kScreenBytes});
  for (int cell = 0; cell < kRows * kColumns; ++cell) {
    image.push_back(cell < static_cast<int>(codes.size()) ? codes[cell] : ' ');
    image.push_back(static_cast<char>(Attribute(7, 0)));
  }
  return image;
}

// The offset after the escape sequence that starts at output[at] (an ESC).
std::size_t SkipSequence(std::string_view output, std::size_t at) {
  std::size_t i = at + 1;
  if (i >= output.size()) return i;
  const unsigned char kind = output[i++];
  if (kind == '[') {
    while (i < output.size() && output[i] >= 0x20 && output[i] <= 0x3F) ++i;
    return i < output.size() && output[i] >= 0x40 && output[i] <= 0x7E ? i + 1 : i;
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    // A string: ends with BEL (OSC only) or ESC backslash.
    while (i < output.size()) {
      if (kind == ']' && output[i] == '\a') return i + 1;
      if (output[i] == 0x1B && i + 1 < output.size() && output[i + 1] == '\\') return i + 2;
      ++i;
    }
    return i;
  }
  while (kind >= 0x20 && kind <= 0x2F && i < output.size() && output[i] >= 0x20 &&
         output[i] <= 0x2F) {
    ++i;
  }
  return kind >= 0x20 && kind <= 0x2F ? i + 1 : i;
}

enum class Shifts { kStray, kAllowed };

// Control characters that are neither part of an escape sequence nor CR, LF,
// BS or BEL (nor Shift Out and In, where allowed), and C1 controls or
// malformed UTF-8 outside the sequences.
std::string StrayControls(std::string_view output, Shifts shifts = Shifts::kStray) {
  std::string stray;
  std::size_t i = 0;
  while (i < output.size()) {
    const unsigned char byte = output[i];
    if (byte == 0x1B) {
      i = SkipSequence(output, i);
      continue;
    }
    if (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a' ||
        (byte >= 0x20 && byte < 0x7F) ||
        (shifts == Shifts::kAllowed && (byte == 0x0E || byte == 0x0F))) {
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      stray += "byte " + std::to_string(byte) + " at " + std::to_string(i) + "; ";
      ++i;
      continue;
    }
    // A UTF-8 sequence: lead byte and continuation bytes, not a C1 control.
    const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
    bool valid = length != 0 && i + length <= output.size();
    for (int k = 1; valid && k < length; ++k) valid = (output[i + k] & 0xC0) == 0x80;
    if (valid && length == 2 && byte == 0xC2 && static_cast<unsigned char>(output[i + 1]) < 0xA0) {
      valid = false;  // U+0080 to U+009F
    }
    if (!valid) {
      stray += "bad UTF-8 at " + std::to_string(i) + "; ";
      ++i;
      continue;
    }
    i += length;
  }
  return stray;
}

class TerminalTest : public testing::Test {
 protected:
  TerminalTest() { CopyFiles(TILLBOK_SCREENS_DIR, shop_.path()); }

  PtySession& Start(const PtyOptions& options = {}) {
    const auto& environment = options.environment;
    eight_colours_ =
        std::find(environment.begin(), environment.end(), "TERM=linux") != environment.end();
    session_.emplace(TILLBOK_PROGRAM, shop_.path(), options);
    return *session_;
  }

  // Whether the cell shows PC foreground colour `pc`: on a terminal of eight
  // colours the bright ones are the dark ones in bold.
  bool ShowsForeground(const ShownCell& cell, int pc) const {
    if (!eight_colours_) return cell.foreground == kPaletteOfPcColour[pc];
    return cell.foreground == kPaletteOfPcColour[pc & 7] && cell.bold == (pc >= 8);
  }

  // The first cell where the terminal differs from the image, or empty when
  // it shows the image: characters, colours and blinking.
  std::string Difference(std::string_view image_name) const {
    const std::string image = ReadBytes(shop_.path() / image_name);
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const std::size_t at = kImageHeaderBytes + CellOffset(row, column);
        const auto code = static_cast<std::uint8_t>(image[at]);
        const auto attribute = static_cast<std::uint8_t>(image[at + 1]);
        const ShownCell cell = session_->CellAt(row, column);
        const char32_t glyph = Cp437Glyph(code);
        const char32_t shown = cell.character == 0 ? U' ' : cell.character;
        const bool blank = glyph == U' ' || glyph == U'\u00A0';
        const std::string where =
            "row " + std::to_string(row) + " column " + std::to_string(column) + ": ";
        if (shown != glyph) {
          return where + "shows " + EncodeUtf8(shown) + ", image has " + EncodeUtf8(glyph);
        }
        if (cell.background != kPaletteOfPcColour[(attribute >> 4) & 7]) {
          return where + "background " + std::to_string(cell.background);
        }
        if (!blank && !ShowsForeground(cell, attribute & 15)) {
          return where + "foreground " + std::to_string(cell.foreground);
        }
        if (!blank && cell.blink != ((attribute & 0x80) != 0)) return where + "blinking";
      }
    }
    return std::string();
  }

  bool ShowsImage(std::string_view image_name, milliseconds timeout = kPatience) {
    return session_->WaitUntil([&] { return Difference(image_name).empty(); }, timeout);
  }

  // Starts the register on `term` and goes from the opening screen to the
  // main menu.
  void StartAtTheMainMenu(std::string_view term) {
    Start(OnTerminal(term));
    ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
    session_->Type("1");
    ASSERT_TRUE(ShowsImage(kMenuImage)) << Difference(kMenuImage);
  }

  bool ShowsWrongKeyNotice() {
    return session_->WaitForText(5, 29, kWrongKeyNotice) &&
           ShowsForeground(session_->CellAt(5, 30), 15) &&
           session_->CellAt(5, 30).background == kPaletteOfPcColour[4];
  }

  // Types the keys and waits until `bells` more bells have rung; true when
  // exactly that many rang and the program is still running.
  bool TypeExpectingBells(std::string_view keys, int bells) {
    const int expected = session_->bells() + bells;
    session_->Type(keys);
    session_->WaitUntil([&] { return session_->bells() >= expected; });
    session_->Settle(milliseconds(300));
    return session_->bells() == expected && session_->Running();
  }

  TempDir shop_;
  std::optional<PtySession> session_;
  bool eight_colours_ = false;
};

TEST_F(TerminalTest, OpeningScreenShowsTheImageWithItsGlyphsAndColours) {
  Start();
  EXPECT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  EXPECT_TRUE(session_->alternate_screen());
  EXPECT_EQ(StrayControls(session_->output()), "");
}

TEST_F(TerminalTest, UnchangedScreenIsNotWrittenAgain) {
  Start();
  ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  session_->Settle();
  // Nothing wakes the register meanwhile, and nothing is drawn again.
  const std::size_t written = session_->output().size();
  session_->Read(milliseconds(1500));
  EXPECT_EQ(session_->output().size(), written);
}

// The opening screen sleeps until its image changes, and then shows it again
// at once: a new drawing, or the stop for one that is gone or cut short.
TEST_F(TerminalTest, ChangedOpeningImageIsShownOrStopsTheProgramAtOnce) {
  const std::filesystem::path image = shop_.path() / kOpeningImage;
  const std::string new_image = ImageOf("A new opening screen");
  TempDir elsewhere;
  const std::filesystem::path linked = elsewhere.path() / "LINKED.IMG";
  const struct {
    const char* name;
    std::function<void()> before;  // before the start
    std::function<void()> change;
    std::string_view stop;  // empty: the new image is shown
  } kCases[] = {
      {"removed", nullptr, [&] { std::filesystem::remove(image); }, "File not found"},
      {"renamed away", nullptr,
       [&] { std::filesystem::rename(image, shop_.path() / "INITIAL.OLD"); }, "File not found"},
      {"cut short in place", nullptr,
       [&] { WriteBytes(image, new_image.substr(0, kImageHeaderBytes + 480)); }, "Bad file mode"},
      {"rewritten in place", nullptr, [&] { WriteBytes(image, new_image); }, ""},
      {"renamed over", nullptr,
       [&] {
         WriteBytes(shop_.path() / "NEW.TMP", new_image);
         std::filesystem::rename(shop_.path() / "NEW.TMP", image);
       },
       ""},
      {"rewritten in the folder a link leads to",
       [&] {
         std::filesystem::rename(image, linked);
         std::filesystem::create_symlink(linked, image);
       },
       [&] { WriteBytes(linked, new_image); }, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CopyFiles(TILLBOK_SCREENS_DIR, shop_.path());
    std::filesystem::remove(shop_.path() / "INITIAL.OLD");
    if (c.before) c.before();
    Start();
    ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
    session_->Settle(milliseconds(300));
    c.change();
    if (c.stop.empty()) {
      EXPECT_TRUE(ShowsImage(kOpeningImage, milliseconds(100))) << Difference(kOpeningImage);
    } else {
      EXPECT_TRUE(
          session_->WaitUntil([&] { return session_->ScreenContains(c.stop); }, milliseconds(100)))
          << "no stop within 0.1 s";
    }
    session_.reset();
    std::filesystem::remove(image);
  }
}

TEST_F(TerminalTest, OtherKeysOnTheOpeningScreenBeepTwiceAndTheRegisterWaitsOn) {
  static const struct {
    const char* name;
    std::string_view keys;
    int bells;
  } kCases[] = {
      {"Q", "Q", 2},
      {"q", "q", 2},
      {"left arrow, application mode", "\x1bOD", 2},
      {"left arrow, normal mode", "\x1b[D", 2},
      {"F12", "\x1b[24~", 2},
      {"lone Escape", "\x1b", 2},
      {"Enter", "\r", 2},
      {"Ctrl+C", "\x03", 2},
      // Not a stop: a clerk who typed it would find the till gone.
      {"Ctrl+Z", "\x1a", 2},
      {"e acute, a code page letter", "é", 2},
      {"euro sign, outside the code page", "€", 2},
      // A sequence the register does not know is one wrong key.
      {"unknown sequence", "\x1b[99~Q", 4},
      // Dropped whole: only the Q after it beeps.
      {"mouse report", "\x1b[<0;10;5MQ", 2},
      {"two keys in one read", "QQ", 4},
  };
  Start();
  ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  for (const auto& c : kCases) {
    EXPECT_TRUE(TypeExpectingBells(c.keys, c.bells))
        << c.name << ": " << session_->bells() << " bells in all";
  }
  EXPECT_TRUE(Difference(kOpeningImage).empty()) << Difference(kOpeningImage);
}

// Each refused key beeps twice, but a burst of them is answered as fast as
// it comes: once 200 ms of bells apart held the program for every key, so 50
// keys took 20 s and a paste hours. Hang guards, not measurements (those are
// in bench/key_burst_measure.cc).
TEST_F(TerminalTest, BurstOfWrongKeysOnTheOpeningScreenIsAnsweredAsItComes) {
  static const struct {
    const char* name;
    std::size_t keys;
    milliseconds guard;
  } kCases[] = {
      {"50 typed ahead", 50, milliseconds(2000)},
      {"a paste of 100,000 characters", 100'000, milliseconds(10'000)},
  };
  // Letters, blanks and punctuation: none of them a choice.
  constexpr std::string_view kText = "Paste of wrong keys, QqXx! ";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Start();
    ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
    std::string keys;
    while (keys.size() < c.keys) keys += kText;
    keys.resize(c.keys);
    const auto start = std::chrono::steady_clock::now();
    // In pieces a pseudo-terminal takes whole, the program reading meanwhile.
    for (std::size_t at = 0; at < keys.size(); at += 1024) {
      session_->Type(std::string_view(keys).substr(at, 1024));
    }
    session_->Type("1");
    const auto left = c.guard - std::chrono::duration_cast<milliseconds>(
                                    std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(ShowsImage(kMenuImage, std::max(left, milliseconds(0))))
        << "not at the main menu in " << c.guard.count() << " ms";
    EXPECT_GE(session_->bells(), 1) << "the burst was not heard";
  }
}

TEST_F(TerminalTest, ChoicesOnTheOpeningScreenLeadOnWithoutABeep) {
  for (std::string_view key : {"1", "2", "3"}) {
    SCOPED_TRACE(key);
    Start();
    ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
    session_->Type(key);
    // The next screen, or a clean end where this build has none yet.
    EXPECT_TRUE(session_->WaitUntil(
        [&] { return !session_->Running() || !Difference(kOpeningImage).empty(); }));
    if (const std::optional<int> status = session_->WaitForExit(milliseconds(0))) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
    EXPECT_EQ(session_->bells(), 0);
  }
}

// xterm as Debian ships it sets the eighth bit for Alt, so Alt+A typed á:
// it is asked to send an Escape first, the user's own setting saved before
// and given back on the way out (ExpectTerminalRestored).
TEST_F(TerminalTest, AltIsAskedToSendAnEscapeFirstWhileTheRegisterRuns) {
  Start();
  ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  EXPECT_EQ(AltModeSequences(session_->output()), "sh");
  session_->Type("1");
  ASSERT_TRUE(ShowsImage(kMenuImage)) << Difference(kMenuImage);
  session_->Type("q");
  const std::optional<int> status = session_->WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(AltModeSequences(session_->output()), "shr");
  ExpectTerminalRestored(*session_);
}

// The keypad's transmit mode (smkx) is never asked for: in it st and
// rxvt-unicode send their keypad's up arrow as xterm sends its 8.
TEST_F(TerminalTest, KeyboardModesAreLeftAsTheUserSetThem) {
  for (std::string_view term : {"xterm-256color", "st-256color", "rxvt-unicode-256color"}) {
    SCOPED_TRACE(term);
    Start(OnTerminal(term));
    ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
    // Application keypad and cursor keys, and Alt as the eighth bit.
    for (std::string_view mode : {"\x1b=", "\x1b[?1h", "\x1b[?1034h"}) {
      EXPECT_EQ(session_->output().find(mode), std::string::npos) << mode.substr(1);
    }
  }
}

// What the keypad sends for ".", "0", "8" and Enter, then the tax rate
// screen has stored 0.08: with the keypad in application mode or numeric
// mode, whatever the terminfo entry says of its keys.
TEST_F(TerminalTest, KeypadTypesTheTaxRate) {
  static const struct {
    const char* name;
    std::string_view term;
    std::string_view digits;
    std::string_view enter;
  } kCases[] = {
      {"xterm, application keypad", "xterm-256color", "\x1bOn\x1bOp\x1bOx", "\x1bOM"},
      {"xterm, numeric keypad", "xterm-256color", ".08", "\r"},
      {"tmux, application keypad", "tmux-256color", "\x1bOn\x1bOp\x1bOx", "\x1bOM"},
      {"linux console, numeric keypad", "linux", ".08", "\r"},
      {"linux console, application keypad", "linux", "\x1bOn\x1bOp\x1bOx", "\x1bOM"},
      // st's Insert, Delete and Ctrl+Delete, which typed entry passes over
      // (a key it took for none beeped).
      {"st, editing keys between the digits", "st-256color", "\x1b[4h.0\x1b[P\x1b[M8", "\r"},
  };
  const std::filesystem::path tax_file = shop_.path() / "TAX.REC";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(tax_file);
    Start(OnTerminal(c.term));
    ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
    session_->Type("2");
    ASSERT_TRUE(ShowsImage(kTaxImage)) << Difference(kTaxImage);
    session_->Type("2");
    session_->Type(c.digits);
    EXPECT_TRUE(session_->WaitForText(22, 39, "? .08 ")) << session_->TextFrom(22, 39);
    session_->Type(c.enter);
    EXPECT_TRUE(session_->WaitUntil([&] { return ReadBytes(tax_file) == StoredRate(0.08); }));
    EXPECT_EQ(session_->bells(), 0);
  }
}

// Alt+[ sends Escape and "[" on many terminals, the start of a key sequence
// that digits could go on: the digits typed after it are the clerk's all the
// same, and the line is refused as any line that is no number.
TEST_F(TerminalTest, DigitsAfterEscapeBracketAtTheRatePromptAreKept) {
  const std::filesystem::path tax_file = shop_.path() / "TAX.REC";
  Start();
  ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  session_->Type("2");
  ASSERT_TRUE(ShowsImage(kTaxImage)) << Difference(kTaxImage);
  session_->Type("2");
  session_->Type("\x1b[0.08\r");
  EXPECT_TRUE(session_->WaitUntil([&] { return session_->ScreenContains("Redo from start"); }));
  EXPECT_TRUE(session_->ScreenContains("? [0.08"));
  EXPECT_FALSE(std::filesystem::exists(tax_file)) << "a rate was stored";
  session_->Type("0.08\r");
  EXPECT_TRUE(session_->WaitUntil([&] { return ReadBytes(tax_file) == StoredRate(0.08); }));
}

TEST_F(TerminalTest, KeypadThreeOnTheMainMenuOpensTheInformationScreen) {
  static const struct {
    const char* name;
    std::string_view term;
    std::string_view keypad_three;
  } kCases[] = {
      // Once taken for PgDn: terminfo calls it the keypad's lower right key.
      {"xterm, application keypad", "xterm-256color", "\x1bOs"},
      {"xterm, numeric keypad", "xterm-256color", "3"},
      {"tmux, application keypad", "tmux-256color", "\x1bOs"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StartAtTheMainMenu(c.term);
    session_->Type(c.keypad_three);
    EXPECT_TRUE(ShowsImage(kInformationImage)) << Difference(kInformationImage);
    EXPECT_EQ(session_->bells(), 0);
  }
}

TEST_F(TerminalTest, ExtendedKeysAndForeignCharactersOnTheMainMenuAreWrongKeys) {
  static const struct {
    const char* name;
    std::string_view term;
    std::string_view keys;
  } kCases[] = {
      {"Alt+X", "xterm-256color", "\x1bx"},
      {"Ctrl+Left", "xterm-256color", "\x1b[1;5D"},
      {"Shift+F1", "xterm-256color", "\x1b[1;2P"},
      {"euro sign", "xterm-256color", "€"},
      {"keypad 5 without Num Lock, linux console", "linux", "\x1b[G"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StartAtTheMainMenu(c.term);
    EXPECT_TRUE(TypeExpectingBells(c.keys, 1)) << session_->bells() << " bells";
    EXPECT_TRUE(ShowsWrongKeyNotice()) << session_->TextFrom(5, 29);
  }
}

TEST_F(TerminalTest, AltAsTheMetaBitIsAWrongKeyInAnAsciiLocale) {
  PtyOptions ascii;
  ascii.environment = {"TERM=xterm-256color", "LANG=C", "LC_ALL=C"};
  Start(ascii);
  session_->Settle();
  session_->Type("1");
  session_->Settle();
  EXPECT_TRUE(TypeExpectingBells("\xf8", 1)) << session_->bells() << " bells";  // Alt+X
  EXPECT_TRUE(session_->WaitForText(5, 29, kWrongKeyNotice)) << session_->TextFrom(5, 29);
}

TEST_F(TerminalTest, AltKeyDuringTheWrongKeyNoticeEndsItAtOnce) {
  StartAtTheMainMenu("xterm-256color");
  session_->Type("5");
  ASSERT_TRUE(ShowsWrongKeyNotice()) << session_->TextFrom(5, 29);
  session_->Type("\x1bx");
  // The notice would stand for 2 s; the menu shows again while the key is
  // taken, before the key's own notice.
  EXPECT_TRUE(ShowsImage(kMenuImage, milliseconds(1000))) << Difference(kMenuImage);
  EXPECT_TRUE(ShowsWrongKeyNotice());
  EXPECT_TRUE(session_->WaitUntil([&] { return session_->bells() == 2; }));
}

// Over a slow link (ssh) one key's bytes may come apart: the rest of a begun
// sequence 60 ms on is still the one key, Delete, a wrong key here, rather
// than Escape, "[", "2", ..., whose "2" opened the retrieve menu.
TEST_F(TerminalTest, KeySequenceSplitOnASlowLinkIsStillOneKey) {
  StartAtTheMainMenu("xterm-256color");
  session_->Type("\x1b[2");
  std::this_thread::sleep_for(milliseconds(60));
  EXPECT_TRUE(TypeExpectingBells("3~", 1)) << session_->bells() << " bells";
  EXPECT_TRUE(ShowsWrongKeyNotice()) << session_->TextFrom(5, 29);
  EXPECT_TRUE(ShowsImage(kMenuImage)) << Difference(kMenuImage);
}

TEST_F(TerminalTest, TerminalIsRestoredWhenTheProgramEnds) {
  Start();
  ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  session_->Type("1");
  session_->WaitUntil([&] { return !session_->Running() || !Difference(kOpeningImage).empty(); });
  // The main menu quits on "Q", which plain typing gives under Caps Lock.
  if (session_->Running()) session_->Type("q");
  const std::optional<int> status = session_->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  ExpectTerminalRestored(*session_);
}

TEST_F(TerminalTest, TerminalIsRestoredWhenASignalEndsTheProgram) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
    SCOPED_TRACE(strsignal(signal));
    Start();
    ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
    kill(session_->pid(), signal);
    const std::optional<int> status = session_->WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "status " << *status;
    ExpectTerminalRestored(*session_);
  }
}

// Rather than finding input ready for ever and spinning, or answering the
// keys typed before the hang-up first: the end of a fatal stop, at once.
TEST_F(TerminalTest, ClosedTerminalEndsTheProgramEvenWhenItIgnoresTheHangup) {
  for (int queued : {0, 1000}) {
    SCOPED_TRACE(std::to_string(queued) + " keys queued");
    PtyOptions nohup;
    nohup.ignored_signals = {SIGHUP};
    Start(nohup);
    ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
    if (queued != 0) {
      session_->Type(std::string(queued, 'Q'));
      // The program has read them.
      ASSERT_TRUE(session_->WaitUntil([&] { return session_->bells() > 0; }));
    }
    session_->HangUp();
    const std::optional<int> status = session_->WaitForExit(milliseconds(1000));
    ASSERT_TRUE(status.has_value()) << "still running a second after the hang-up";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  }
}

TEST_F(TerminalTest, ControlCodesInCellsReachTheTerminalOnlyAsGlyphs) {
  std::string every_code;
  for (int code = 0; code < 256; ++code) every_code.push_back(static_cast<char>(code));
  WriteBytes(shop_.path() / kOpeningImage, ImageOf(every_code));
  Start();
  ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  EXPECT_EQ(StrayControls(session_->output()), "");
  EXPECT_TRUE(session_->WaitForText(1, 2, "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#"));
  EXPECT_EQ(session_->CellAt(2, 48).character, U'⌂');  // code 127
}

TEST_F(TerminalTest, SmallTerminalAsksToBeEnlargedAndTheRegisterGoesOnWhenItIs) {
  PtyOptions small;
  small.rows = 24;
  small.columns = 79;
  Start(small);
  EXPECT_TRUE(
      session_->WaitForText(1, 1, "Please make this window at least 80 columns by 25 rows."));
  // Keys typed at the request are not acted on: "1" would leave the screen.
  session_->Type("1");
  session_->Settle(milliseconds(300));
  session_->Resize(25, 80);
  EXPECT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  EXPECT_TRUE(TypeExpectingBells("Q", 2));
  session_->Resize(20, 100);
  EXPECT_TRUE(
      session_->WaitForText(1, 1, "Please make this window at least 80 columns by 25 rows."));
}

// The commonest window, 80 x 24, is too small: the request says how to
// leave, Q in either case quits from it and Ctrl+C breaks off, the terminal
// given back either way. A narrow window gets the words on lines of its
// width; a low one keeps the way out.
TEST_F(TerminalTest, SmallWindowRequestSaysHowToLeaveAndQOrCtrlCLeaves) {
  static const std::vector<std::string_view> kWholeRequest = {
      "Please make this window at least 80 columns by 25 rows.", "Press Q to quit the register."};
  static const std::vector<std::string_view> kInTwentyColumns = {
      "Please make this",    "window at least 80", "columns by 25 rows.",
      "Press Q to quit the", "register.",
  };
  static const std::vector<std::string_view> kInTwoRows = {"Press Q to quit the", "register."};
  static const struct {
    const char* name;
    int rows;
    int columns;
    bool shrunk;  // made small while the register waits, or small from the start
    const std::vector<std::string_view>& lines;
    std::string_view key;
    int status;
    std::string_view report;  // told once the terminal is back
  } kCases[] = {
      {"80 x 24, Q", 24, 80, false, kWholeRequest, "Q", 0, ""},
      {"80 x 24, Ctrl+C", 24, 80, false, kWholeRequest, "\x03", 1, "tillbok: *Break*"},
      {"shrunk to 80 x 24, Q", 24, 80, true, kWholeRequest, "Q", 0, ""},
      {"20 columns, q", 10, 20, false, kInTwentyColumns, "q", 0, ""},
      {"two rows", 2, 20, false, kInTwoRows, "Q", 0, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions small;
    if (!c.shrunk) {
      small.rows = c.rows;
      small.columns = c.columns;
    }
    Start(small);
    if (c.shrunk) {
      ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
      session_->Resize(c.rows, c.columns);
    }
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      const std::string shown =
          std::string(c.lines[i]) + std::string(c.columns - c.lines[i].size(), ' ');
      EXPECT_TRUE(session_->WaitUntil([&] { return session_->TextFrom(row) == shown; }))
          << "row " << row << ": " << session_->TextFrom(row);
    }
    session_->Type(c.key);
    const std::optional<int> status = session_->WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << "status " << *status;
    ExpectTerminalRestored(*session_);
    if (!c.report.empty()) {
      EXPECT_NE(session_->output().find(c.report), std::string::npos) << "not told";
    }
  }
}

// Leaving from the request while a fatal stop waits for its key is that key:
// the stop's status and report stand.
TEST_F(TerminalTest, QuitFromTheSmallWindowRequestDuringAFatalStopKeepsItsReport) {
  Start();
  ASSERT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  session_->Settle(milliseconds(300));
  std::filesystem::remove(shop_.path() / kOpeningImage);
  ASSERT_TRUE(session_->WaitUntil([&] {
    return session_->ScreenContains("Hit any key to return to system");
  })) << session_->TextFrom(1);
  session_->Resize(24, 80);
  ASSERT_TRUE(session_->WaitUntil([&] {
    return session_->TextFrom(2).starts_with("Press Q to quit the register.");
  })) << session_->TextFrom(1);
  session_->Type("Q");
  const std::optional<int> status = session_->WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  ExpectTerminalRestored(*session_);
  EXPECT_NE(session_->output().find("tillbok: File not found"), std::string::npos) << "not told";
}

TEST_F(TerminalTest, TerminalThatReportsNoSizeIsTakenForOneBigEnough) {
  PtyOptions no_size;
  no_size.reports_size = false;
  Start(no_size);
  EXPECT_TRUE(ShowsImage(kOpeningImage)) << Difference(kOpeningImage);
  EXPECT_TRUE(TypeExpectingBells("Q", 2));
}

TEST_F(TerminalTest, TerminalTheRegisterCannotDriveIsRefusedAndLeftAsItWas) {
  static const struct {
    const char* name;
    const char* term;  // nullptr: not set
    std::string_view message;
  } kCases[] = {
      {"no cursor addressing", "dumb",
       "tillbok: this terminal (TERM=dumb) cannot move its cursor; the register needs one that "
       "can"},
      {"unknown type", "no-such-terminal",
       "tillbok: cannot drive this terminal: TERM=no-such-terminal is not known here"},
      {"TERM empty", "", "tillbok: cannot drive this terminal (is TERM set?)"},
      {"TERM not set", nullptr, "tillbok: cannot drive this terminal (is TERM set?)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = OnTerminal(c.term != nullptr ? c.term : "");
    if (c.term == nullptr) options.environment.erase(options.environment.begin());
    Start(options);
    const std::optional<int> status = session_->WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
    EXPECT_NE(session_->output().find(c.message), std::string::npos) << session_->output();
    EXPECT_EQ(session_->output().find('\x1b'), std::string::npos) << "the terminal was set up";
    ExpectTerminalRestored(*session_);
  }
}

// GNU screen and tmux draw from their line set only once told to (enacs):
// without it the boxes were letters (lqqk). The block, which the VT100's set
// lacks, came out as 0 where they passed it on: it is a blank in reverse
// video; the arrows, lacking too, are their ASCII stand-ins.
TEST_F(TerminalTest, WithoutUtf8BoxDrawingUsesTheLineDrawingSetAndTextStaysAscii) {
  // ╔═╗ ║┼║ ╚═╝, é, ☺, some text, ►, ■ and █.
  WriteBytes(shop_.path() / kOpeningImage,
             ImageOf("\xC9\xCD\xBB \xBA\xC5\xBA \xC8\xCD\xBC \x82\x01 Sale \x10\xFE\xDB"));
  for (std::string_view term : {"xterm-256color", "screen", "tmux-256color"}) {
    SCOPED_TRACE(term);
    PtyOptions plain_locale;
    plain_locale.environment = {"TERM=" + std::string(term), "LANG=C", "LC_ALL=C"};
    Start(plain_locale);
    EXPECT_TRUE(session_->WaitForText(1, 1, "┌─┐ │┼│ └─┘ e@ Sale >· ")) << session_->TextFrom(1);
    EXPECT_FALSE(session_->CellAt(1, 22).reverse);
    EXPECT_TRUE(session_->CellAt(1, 23).reverse) << "the block";
    for (unsigned char byte : session_->output()) {
      ASSERT_LT(byte, 0x80) << "a byte outside ASCII reached the terminal";
    }
    // Shift Out and Shift In are how screen and tmux enter the line set.
    EXPECT_EQ(StrayControls(session_->output(), Shifts::kAllowed), "");
  }
}

// Their terminfo entries pad the VT100's strings with delays ($<5>), which
// are for tputs: sent raw, they were strewn over the screen.
TEST_F(TerminalTest, NoTerminfoPaddingReachesTheScreen) {
  for (std::string_view term : {"vt100", "vt220"}) {
    SCOPED_TRACE(term);
    Start(OnTerminal(term));
    ASSERT_TRUE(session_->WaitUntil(
        [&] { return session_->ScreenContains("S A L E S   R E G I S T E R"); }));
    session_->Type("1");
    ASSERT_TRUE(session_->WaitUntil(
        [&] { return !session_->ScreenContains("S A L E S   R E G I S T E R"); }));
    session_->Settle(milliseconds(300));
    EXPECT_FALSE(session_->ScreenContains("$<")) << "shown";
    session_->Type("q");
    const std::optional<int> status = session_->WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(session_->output().find("$<"), std::string::npos) << "sent";
    ExpectTerminalRestored(*session_);
  }
}

}  // namespace
}  // namespace tillbok
