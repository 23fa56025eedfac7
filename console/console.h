#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/code_site.h"
#include "console/device.h"
#include "console/keys.h"
#include "console/text_screen.h"

namespace tillbok {

// Whether a write ends with a line end (WriteLineEnd: column 1 of the next
// row, or the window scrolled).
enum class LineEnd { kNo, kYes };

// Where ShowScreen puts an image: at the offset its header names, or from the
// top-left cell whatever the header says ("placement 0").
enum class Placement { kFromHeader, kTopLeft };

// The console and printer operations every screen uses, over the cell model
// and a Device. Record files are named relative to `data_dir`, screen images
// relative to `images_dir` (the same folder unless the images are installed
// elsewhere).
class Console {
 public:
  Console(Device& device, std::filesystem::path data_dir, std::filesystem::path images_dir = {});

  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

  // Copies the image file onto the screen; cursor and colours unchanged.
  // FatalStop "File not found" when it is missing, "Bad file mode" when it is
  // not a regular file (a folder, a named pipe, a device: never read, so a
  // terminal's keys stay the clerk's) or is shorter than its header says
  // (what was read is then left on screen).
  void ShowScreen(std::string_view image_name, Placement placement = Placement::kFromHeader);
  void ClearScreen();
  void SetColour(int foreground, int background);
  // Needs row 1-25 and column 1-80.
  void PrintAt(int row, int column, std::string_view text, LineEnd line_end = LineEnd::kNo);
  void WriteText(std::string_view text, LineEnd line_end = LineEnd::kNo);
  // Writes a FormatUsing result: no move to the next row when it does not fit.
  void WriteNumber(std::string_view formatted, LineEnd line_end = LineEnd::kNo);
  // PrintAt for a FormatUsing result.
  void PrintNumberAt(int row, int column, std::string_view formatted,
                     LineEnd line_end = LineEnd::kNo);
  void WriteLineEnd() { screen_.WriteLineEnd(); }

  // Empty when no key is waiting. Once the keyboard has gone for good (the
  // terminal hung up) this, WaitKey, WaitKeyOnScreen and Pause stop the program
  // as FatalStop does, and its closing sequence waits for no key.
  Key PollKey();
  Key WaitKey();
  // Shows the image again before every poll, so a vanished image stops the
  // program even while it waits: the wait ends when the file changes.
  Key WaitKeyOnScreen(std::string_view image_name, Placement placement = Placement::kFromHeader);
  // Waits `seconds` in ticks of the PC clock, or until a key is waiting,
  // which stays for the next read.
  void Pause(int seconds);

  void Beep();
  void Chirp();

  // Writes a line to the printer by the 80-column rules, CR LF as line end.
  // False on a printer fault: what the printer took of the line stays
  // printed, and the next call with the same line sends only the rest, so
  // nothing is printed twice.
  [[nodiscard]] bool PrinterLine(std::string_view text, LineEnd line_end = LineEnd::kYes);
  // Sends bytes to the printer as they are (a receipt printer's commands and
  // lines), by the same rule: false on a printer fault, and the next call
  // with the same bytes sends only those the printer did not take.
  [[nodiscard]] bool PrinterRaw(std::string_view bytes);
  // The last printer fault of this run, to tell the user once the register
  // has ended ("LPT1 -> /dev/usb/lp0: Permission denied"); empty when none.
  const std::string& printer_fault() const { return printer_fault_; }

  // Today's date as "MM-DD-YYYY".
  std::string Today();
  void CapsLockOn();

  // Colours 7 on 0, a cleared screen, exit status 0.
  [[noreturn]] void QuitProgram();
  // The one-line failure report, then the closing sequence; ends the program
  // with a non-zero status. The address names the calling site. `cause`
  // (the file and the system's error, "SALES.REC in /home/shop: Permission
  // denied") is not shown: it is for the user once the terminal is back.
  [[noreturn]] void FatalStop(std::string_view message, std::string_view cause = {},
                              CodeSite site = CodeSite::Here());
  // Ctrl+C in typed entry: "*Break*", then the closing sequence.
  [[noreturn]] void Break();

  // Shows the screen as it is now (done before every wait).
  void Present() { device_.Present(screen_); }

 private:
  void MoveCursor(int row, int column);
  void StopIfDisconnected();
  // True when the screen is as WaitKeyOnScreen last left it with this image.
  bool StillShows(const std::filesystem::path& path, Placement placement) const;
  [[noreturn]] void CloseAndEnd(std::string report, std::string cause);
  // A printer line on its way: the bytes the printer has not yet taken, and
  // the column after the whole line. Raw bytes are no line: they leave the
  // column alone.
  struct HeldLine {
    std::string text;
    LineEnd line_end;
    std::string rest;
    int column_after;
    bool raw = false;
  };
  // Sends the rest of the held line; true once the printer took all of it.
  bool SendHeld();
  // A printer line's bytes when it starts in `column`.
  static HeldLine PrinterBytes(std::string_view text, LineEnd line_end, int column);
  // FatalStop for an image file, naming it in the cause.
  [[noreturn]] void ImageStop(std::string_view message, const std::filesystem::path& path,
                              std::string_view what, CodeSite site = CodeSite::Here());

  Device& device_;
  std::filesystem::path data_dir_;
  std::filesystem::path images_dir_;
  TextScreen screen_;
  // Where the printer's head stands, after the bytes it took.
  int printer_column_ = 1;
  // The line the printer refused last, while it has not taken all of it.
  std::optional<HeldLine> held_line_;
  std::string printer_fault_;
  struct ShownImage {
    std::filesystem::path path;
    Placement placement;
    std::array<std::uint8_t, kScreenBytes> screen;
  };
  std::optional<ShownImage> last_image_;
};

// The tones of Chirp, and how long Chirp holds the program (the last two
// tones may still sound when it returns).
std::span<const Tone> ChirpTones();
Duration ChirpHold();

// Pause's length: 18 ticks a second plus n / 5 rounded, at 18.2 ticks a second.
int PauseTicks(int seconds);
Duration PauseLength(int seconds);

// The address FatalStop writes for a site: "XXXX:XXXX", the same for the same
// source file and line in every build.
std::string SiteAddress(const CodeSite& site);

}  // namespace tillbok
