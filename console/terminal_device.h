#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "console/device.h"
#include "console/printer_port.h"
#include "console/speaker.h"
#include "console/terminal_colours.h"
#include "console/terminal_keys.h"
#include "console/terminal_restore.h"

struct screen;  // curses' SCREEN

namespace tillbok {

// The register on the user's terminal through curses: the cell model drawn
// with its code page 437 glyphs and PC colours, keys decoded to PC key
// values, the terminal's bell, tones on the sound card, the printer `LPT1`
// and the local date. Made by OpenTerminalDevice; the terminal is restored
// when it goes, and on signals and crashes before that.
class TerminalDevice : public Device {
 public:
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // Draws only the cells that changed since the last call and writes nothing
  // when none did. While the terminal is smaller than 80 x 25 it shows a
  // request to enlarge it instead and waits here until it is.
  void Present(const TextScreen& screen) override;
  Key TakeKey() override;
  bool KeyWaiting() override;
  void DiscardKeys() override;
  void SetCapsLock(bool on) override { decoder_.SetCapsLock(on); }
  void WaitForInput(Duration timeout) override;
  void Delay(Duration length) override;
  Duration Now() override;
  void Bell() override;
  void PlayTones(std::span<const Tone> tones) override { speaker_.Play(tones); }
  bool SendToPrinter(std::string_view bytes) override { return printer_.Send(bytes); }
  CalendarDate Today() override;

 private:
  friend std::unique_ptr<TerminalDevice> OpenTerminalDevice(const std::filesystem::path&);
  explicit TerminalDevice(const std::filesystem::path& data_dir);

  // Reads everything the terminal has sent into the key decoder.
  void Pump();
  void Resized();
  bool TooSmall() const;
  void ShowEnlargeRequest();
  void Draw();
  void DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  void UpdateUndoBytes();

  TerminalRestore restore_;  // first: armed before curses changes anything
  struct screen* curses_ = nullptr;
  PrinterPort printer_;
  Speaker speaker_;
  KeyDecoder decoder_;
  bool utf8_ = false;
  // A locale of 7-bit ASCII: input is read as bytes, the meta bit as Alt.
  bool bytes_only_ = false;
  ColourDepth depth_ = ColourDepth::kNone;

  // The screen as last presented, and what the terminal shows of it.
  std::array<std::uint8_t, kScreenBytes> model_{};
  int model_row_ = 1;
  int model_column_ = 1;
  bool has_model_ = false;
  std::array<std::uint8_t, kScreenBytes> shown_{};
  int shown_row_ = 0;
  int shown_column_ = 0;
  bool shown_valid_ = false;
  bool enlarge_request_shown_ = false;

  Duration last_bell_{-std::chrono::hours(1)};
  // When the terminal last sent something.
  Duration last_input_{0};
};

// Opens the terminal on standard input and output for the register, with the
// printer `LPT1` in `data_dir`. Throws std::runtime_error when standard input
// or output is not a terminal or curses cannot drive it.
std::unique_ptr<TerminalDevice> OpenTerminalDevice(const std::filesystem::path& data_dir);

}  // namespace tillbok
