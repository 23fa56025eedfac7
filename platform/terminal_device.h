#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/device.h"
#include "platform/file_watch.h"
#include "platform/printer_port.h"
#include "platform/screen_painter.h"
#include "platform/speaker.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_restore.h"
#include "platform/terminal_strings.h"

namespace tillbok {

// The register on the user's terminal, driven by its terminfo entry: the
// cell model drawn with its code page 437 glyphs and PC colours, each frame
// in one write, the terminal's bytes read here and decoded to PC key values, the terminal's bell,
// tones on the sound card, the printer `LPT1` and the local date. Made by OpenTerminalDevice; the
// terminal is restored when it goes, and on signals and crashes before that.
class TerminalDevice : public Device {
 public:
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // Draws only the cells that changed since the last call, in one write, and
  // writes nothing when none did. While the terminal is smaller than 80 x 25 it shows a
  // request to enlarge it instead and waits here until it is, or throws
  // ProgramEnd when asked there to end: a quit for Q or q, a break for Ctrl+C.
  void Present(const TextScreen& screen) override;
  Key TakeKey() override;
  bool KeyWaiting() override;
  void DiscardKeys() override;
  bool Disconnected() override { return gone_; }
  void SetCapsLock(bool on) override { decoder_.SetCapsLock(on); }
  // The waits sleep on the terminal, its size changes and the watched file,
  // with no timeout of their own: a waiting screen makes no system call.
  void WaitForInput(std::optional<Duration> timeout) override;
  bool FileMayHaveChanged(const std::filesystem::path& path) override;
  void WaitForInputOrChange(const std::filesystem::path& path) override;
  void Delay(Duration length) override;
  Duration Now() override;
  // Bells ring at least 200 ms apart, so terminals do not merge them. With no
  // further key waiting the program waits out that gap; with keys waiting it
  // goes on to them and the bell rings on its time meanwhile, at most two
  // being owed, so a burst of refused keys is answered as fast as it comes.
  void Bell() override;
  void PlayTones(std::span<const Tone> tones) override { speaker_.Play(tones); }
  PrinterSend SendToPrinter(std::string_view bytes) override { return printer_.Send(bytes); }
  CalendarDate Today() override;

 private:
  friend std::unique_ptr<TerminalDevice> OpenTerminalDevice(const std::filesystem::path&);
  explicit TerminalDevice(const std::filesystem::path& data_dir);

  // Reads everything the terminal has sent into the key decoder, and gives up
  // what it holds once HoldDelay has passed.
  void Pump();
  // Bytes of the terminal in the locale's encoding.
  void Decode(std::string_view bytes);
  enum class Wake { kTerminal, kFile, kTimeout };
  // Until the terminal sends something or reports a new size (which is then
  // taken), the watched file may have changed when `watch` is on, or
  // `timeout` passes; never times out without one.
  Wake SleepOnTerminal(std::optional<Duration> timeout, bool watch = false);
  // `timeout`, or less when an owed bell or a held key sequence is due first.
  std::optional<Duration> DueBy(std::optional<Duration> timeout);
  // How long after the last input what the decoder holds is given up.
  Duration HoldDelay() const;
  // Takes the size changes, stops and continues the waits have seen.
  void TakeTerminalSignals();
  // Puts the terminal in the register's modes and on its screen, to be
  // painted anew.
  void TakeTerminal();
  // Gives the terminal back and stops, as Ctrl+Z in a shell would; then
  // takes it again.
  void Stop();
  void Continued();
  void Resized();
  // Writes all of `bytes` to the terminal.
  void Send(std::string_view bytes);
  bool TooSmall() const;
  void ShowEnlargeRequest();
  // Drops the keys typed at the request, which the user cannot see the
  // register take, but for the ways out it names.
  void TakeEnlargeRequestKeys();
  // The bytes that set the terminal up, once, to go out with what is sent
  // next; from then on the undo bytes give the user's Alt setting back.
  std::string TakeSetup();
  void Draw();
  void UpdateUndoBytes();
  // One owed bell, if the last rang long enough ago to be heard apart.
  void RingOwedBell();

  TerminalRestore restore_;  // first: armed before the terminal is changed
  TerminalStrings strings_;
  std::optional<ScreenPainter> painter_;
  int rows_ = kRows;
  int columns_ = kColumns;
  PrinterPort printer_;
  Speaker speaker_;
  KeyDecoder decoder_;
  // The state of a character whose bytes are still coming.
  std::mbstate_t shift_{};
  bool in_character_ = false;
  // Hung up or closed: nothing more is read, drawn or rung.
  bool gone_ = false;
  // Readable when the terminal's size has changed, or the program is to stop
  // or has been continued (SIGWINCH, SIGTSTP, SIGCONT, held back from
  // delivery while the device lives).
  int terminal_signals_ = -1;
  sigset_t mask_before_{};
  FileWatch watch_;
  bool utf8_ = false;
  // A locale of 7-bit ASCII: input is read as bytes, the meta bit as Alt.
  bool bytes_only_ = false;

  // The screen as last presented; the painter knows what the terminal shows
  // of it.
  std::array<std::uint8_t, kScreenBytes> model_{};
  int model_row_ = 1;
  int model_column_ = 1;
  bool has_model_ = false;
  bool enlarge_request_shown_ = false;
  // The bytes of the frame being drawn, and those that set the terminal up,
  // which go out with the next frame.
  std::string frame_;
  std::string setup_;
  // The terminal holds the user's Alt setting, saved by the setup sent, to be
  // given back.
  bool alt_escape_saved_ = false;

  Duration last_bell_{-std::chrono::hours(1)};
  // Bells asked for and not yet rung.
  int owed_bells_ = 0;
  // When the terminal last sent something.
  Duration last_input_{0};
};

// Opens the terminal on standard input and output for the register, with the
// printer `LPT1` in `data_dir`. Throws std::runtime_error, before anything is
// sent to the terminal, when standard input or output is not a terminal or
// it cannot be driven (a type terminfo does not know, or one that cannot move
// its cursor).
std::unique_ptr<TerminalDevice> OpenTerminalDevice(const std::filesystem::path& data_dir);

}  // namespace tillbok
