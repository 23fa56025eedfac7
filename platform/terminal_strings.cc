#include "platform/terminal_strings.h"

#include <term.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tillbok {

namespace {

std::string* padded_sink = nullptr;

int PutPadded(int byte) {
  padded_sink->push_back(static_cast<char>(byte));
  return byte;
}

// `string` as the terminal is to get it: terminfo's padding ($<5>) is for
// tputs, which leaves it out where the terminal needs no delays (one with
// flow control, or no padding rate), as every terminal the register runs on.
std::string Padded(const std::string& string) {
  std::string out;
  padded_sink = &out;
  tputs(string.c_str(), 1, PutPadded);
  padded_sink = nullptr;
  return out;
}

// A terminfo string capability as it is written, empty when the terminal
// has none: a format for tiparm, or a table such as acsc.
std::string RawCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::string();
  return value;
}

// A terminfo string to be sent as it is, ready for the terminal.
std::string Capability(const char* name) { return Padded(RawCapability(name)); }

bool Flag(const char* name) { return tigetflag(name) > 0; }

// The VT100 line-drawing character of each line glyph, by which terminfo's
// acsc names the terminal's own. Only the VT100's own: GNU screen and tmux
// send a character of the set to a terminal that may lack it, which then
// shows the character itself (the block's 0).
constexpr std::array<std::pair<LineGlyph, char>, 20> kVt100Characters{{
    {LineGlyph::kHorizontal, 'q'}, {LineGlyph::kVertical, 'x'},  {LineGlyph::kUpperLeft, 'l'},
    {LineGlyph::kUpperRight, 'k'}, {LineGlyph::kLowerLeft, 'm'}, {LineGlyph::kLowerRight, 'j'},
    {LineGlyph::kTeeRight, 't'},   {LineGlyph::kTeeLeft, 'u'},   {LineGlyph::kTeeDown, 'w'},
    {LineGlyph::kTeeUp, 'v'},      {LineGlyph::kCross, 'n'},     {LineGlyph::kCheckerboard, 'a'},
    {LineGlyph::kBullet, '~'},     {LineGlyph::kDiamond, '`'},   {LineGlyph::kDegree, 'f'},
    {LineGlyph::kPlusMinus, 'g'},  {LineGlyph::kLessEqual, 'y'}, {LineGlyph::kGreaterEqual, 'z'},
    {LineGlyph::kPi, '{'},         {LineGlyph::kSterling, '}'},
}};

// The colour number a setf/setb terminal takes for a terminal colour (blue
// first, as on the PC, where setaf counts red first).
int OldStyleColour(int colour) {
  constexpr std::array<int, 8> kSwapped = {0, 4, 2, 6, 1, 5, 3, 7};
  return kSwapped[colour & 7] + (colour & 8);
}

void LoadColours(TerminalStrings& strings) {
  std::string foreground = RawCapability("setaf");
  std::string background = RawCapability("setab");
  bool old_style = false;
  if (foreground.empty() || background.empty()) {
    foreground = RawCapability("setf");
    background = RawCapability("setb");
    old_style = true;
  }
  if (foreground.empty() || background.empty()) return;
  strings.depth = DepthFor(tigetnum("colors"), tigetnum("pairs"));
  const int colours = strings.depth == ColourDepth::kSixteen ? 16
                      : strings.depth == ColourDepth::kEight ? 8
                                                             : 0;
  for (int colour = 0; colour < colours; ++colour) {
    const int number = old_style ? OldStyleColour(colour) : colour;
    strings.foreground[colour] = Padded(tiparm(foreground.c_str(), number));
    if (colour < 8) strings.background[colour] = Padded(tiparm(background.c_str(), number));
  }
}

}  // namespace

std::string TerminalStrings::MoveTo(int row, int column) const {
  return Padded(tiparm(move.c_str(), row - 1, column - 1));
}

std::string TerminalStrings::ToColumn(int to) const {
  return Padded(tiparm(column.c_str(), to - 1));
}

std::string TerminalStrings::EraseCharacters(int count) const {
  return Padded(tiparm(erase_characters.c_str(), count));
}

std::string TerminalStrings::WholeScrollRegion(int rows) const {
  if (scroll_region.empty()) return std::string();
  return Padded(tiparm(scroll_region.c_str(), 0, rows - 1));
}

TerminalStrings SetUpTerminal(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != 0) {
    const char* const term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
      throw std::runtime_error("cannot drive this terminal (is TERM set?)");
    }
    throw std::runtime_error("cannot drive this terminal: TERM=" + std::string(term) +
                             " is not known here");
  }
  TerminalStrings strings;
  strings.enter = Capability("smcup");
  strings.leave = Capability("rmcup");
  strings.clear = Capability("clear");
  strings.plain = Capability("sgr0");
  strings.bold = Capability("bold");
  strings.blink = Capability("blink");
  strings.reverse = Capability("rev");
  strings.show_cursor = Capability("cnorm");
  strings.scroll_region = RawCapability("csr");
  strings.insert_off = Capability("rmir");
  strings.ring = Capability("bel");
  if (strings.ring.empty()) strings.ring = Capability("flash");
  strings.move = RawCapability("cup");
  strings.column = RawCapability("hpa");
  if (Flag("bce")) strings.erase_characters = RawCapability("ech");
  strings.margins_off = Capability("rmam");
  strings.margins_on = Capability("smam");
  strings.wraps_at_once = Flag("am") && !Flag("xenl");
  strings.line_set_on = Capability("smacs");
  strings.line_set_off = Capability("rmacs");
  strings.line_set_enable = Capability("enacs");
  if (!strings.line_set_on.empty()) {
    const std::string pairs = RawCapability("acsc");
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      for (const auto& [line, vt100] : kVt100Characters) {
        if (pairs[i] == vt100) strings.line_characters[static_cast<int>(line)] = pairs[i + 1];
      }
    }
  }
  LoadColours(strings);
  // A terminal addressed with ECMA-48 sequences ignores a private mode it
  // does not know, so only xterm and its kin act on these.
  if (strings.move.starts_with("\x1b[")) {
    strings.alt_escape_save = "\x1b[?1036s";
    strings.alt_escape_on = "\x1b[?1036h";
    strings.alt_escape_restore = "\x1b[?1036r";
  }
  if (strings.move.empty()) {
    ForgetTerminal();
    const char* const term = std::getenv("TERM");
    throw std::runtime_error("this terminal (TERM=" + std::string(term != nullptr ? term : "") +
                             ") cannot move its cursor; the register needs one that can");
  }
  return strings;
}

void ForgetTerminal() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

int TerminfoNumber(const char* name) { return tigetnum(name); }

}  // namespace tillbok
