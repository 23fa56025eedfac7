#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

struct VTerm;
struct VTermScreen;

namespace tillbok {

using std::chrono::milliseconds;

// How long a test waits for the program to show something it should show.
inline constexpr milliseconds kPatience{10'000};

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  // False: the pseudo-terminal reports a size of 0 x 0 (its emulator keeps
  // the rows and columns above).
  bool reports_size = true;
  // The program's whole environment.
  std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  // Signals the program starts out ignoring (as under nohup).
  std::vector<int> ignored_signals;
  // A program to run it under, with its arguments (strace -o FILE): pid() is
  // then that program's.
  std::vector<std::string> wrapper;
};

// One cell as the emulated terminal shows it. Colours are the terminal's
// palette numbers, -1 for its default colour.
struct ShownCell {
  char32_t character;  // 0 for a cell never written or erased
  int foreground;
  int background;
  bool bold;
  bool blink;
  bool reverse;
};

// A program running on a pseudo-terminal whose output is read by a terminal
// emulator (libvterm): keys go in as a user types them, the screen is read
// back cell by cell.
class PtySession {
 public:
  // Starts `program` in the folder `dir`. Throws std::runtime_error when the
  // pseudo-terminal cannot be made.
  PtySession(const std::filesystem::path& program, const std::filesystem::path& dir,
             const PtyOptions& options = {});
  // Kills the program if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }

  // Throws std::runtime_error when the program takes none of the bytes for
  // kPatience.
  void Type(std::string_view bytes);
  // Changes the terminal's size as a window manager would (the program gets
  // SIGWINCH).
  void Resize(int rows, int columns);
  // Closes the terminal under the program, as closing its window does.
  void HangUp();
  // Sets the terminal's line editing, echo and signal keys, as a shell does
  // when it takes the terminal back from a stopped program.
  void CookTerminal();

  // Reads what the program writes for up to `wait`; false once it has closed
  // the terminal.
  bool Read(milliseconds wait);
  // Reads until `condition` holds (true) or `timeout` passes (false).
  bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout = kPatience);
  // Reads until the program has written nothing for `quiet`.
  void Settle(milliseconds quiet = milliseconds(500), milliseconds timeout = kPatience);
  bool WaitForText(int row, int column, std::string_view utf8, milliseconds timeout = kPatience);

  // Row 1-25, column 1-80, as the terminal shows them.
  ShownCell CellAt(int row, int column) const;
  // The row's characters from `column` on as UTF-8, never-written cells as
  // blanks.
  std::string TextFrom(int row, int column = 1) const;
  bool ScreenContains(std::string_view utf8) const;

  // Everything the program has written to the terminal.
  const std::string& output() const { return output_; }
  int bells() const { return bells_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_screen_; }
  // True when the terminal's colours and attributes for new text are its
  // defaults (nothing left coloured, bold or blinking).
  bool PenIsDefault() const;
  // The terminal's line settings (ECHO, ICANON, ...) as the program left them.
  unsigned local_modes() const;

  bool Running();
  // Waits for the program to end, reading its last output; its wait status,
  // or nothing when it still runs after `timeout`.
  std::optional<int> WaitForExit(milliseconds timeout = kPatience);

 private:
  friend struct VtermHooks;

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int rows_;
  int columns_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  int bells_ = 0;
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
};

// Copies every file of `from` (the built screen images) into `to`.
void CopyFiles(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tillbok
