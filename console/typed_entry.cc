#include "console/typed_entry.h"

#include <vector>

#include "console/typed_number.h"

namespace tillbok {

namespace {

// Where a typed character was echoed, so Backspace can blank it even after
// the line wrapped or the window scrolled under it.
struct EchoPlace {
  int row;
  int column;
  std::uint64_t scrolls;
};

class LineEditor {
 public:
  explicit LineEditor(Console& console) : console_(console), screen_(console.screen()) {}

  // Collects keys until Enter, then does the line end after it.
  std::string Collect() {
    for (;;) {
      const Key key = console_.WaitKey();
      if (key == UnknownKey) {
        console_.Beep();  // a character it cannot store
        continue;
      }
      if (key.size() != 1) continue;  // extended keys do not edit the line
      if (key == EnterKey) {
        screen_.WriteLineEnd();
        return line_;
      }
      if (key == BreakKey) console_.Break();
      if (key == BackspaceKey) {
        Erase();
      } else if (key == TabKey) {
        do {
          if (!Append(' ')) break;
        } while (line_.size() % 8 != 0);
      } else if (static_cast<unsigned char>(key[0]) >= 32) {
        Append(key[0]);
      }
    }
  }

 private:
  bool Append(char c) {
    if (line_.size() >= kTypedLineLimit) {
      console_.Beep();
      return false;
    }
    line_.push_back(c);
    console_.WriteText(std::string_view(&c, 1));
    places_.push_back({screen_.row(), screen_.column() - 1, screen_.scroll_count()});
    return true;
  }

  void Erase() {
    if (line_.empty()) return;
    line_.pop_back();
    const EchoPlace place = places_.back();
    places_.pop_back();
    // Rows 1 to 24 move up with every scroll; row 25 stays where it is.
    const auto scrolled = static_cast<int>(screen_.scroll_count() - place.scrolls);
    const int row = place.row == kRows ? kRows : place.row - scrolled;
    if (row < 1) return;  // scrolled off the top: nothing left to blank
    screen_.MoveCursor(row, place.column);
    screen_.WriteText(" ");
    screen_.MoveCursor(row, place.column);
  }

  Console& console_;
  TextScreen& screen_;
  std::string line_;
  std::vector<EchoPlace> places_;
};

}  // namespace

double AskNumber(Console& console) {
  for (;;) {
    console.WriteText("? ");
    const TypedNumber number = ParseTypedNumber(LineEditor(console).Collect());
    if (number.kind == TypedNumberKind::kNumber) return number.value;
    console.WriteLineEnd();
    if (number.kind == TypedNumberKind::kOverflow) {
      console.WriteText("Overflow");
      console.WriteLineEnd();
    }
    console.WriteText("Redo from start");
    console.WriteLineEnd();
  }
}

std::string AskLine(Console& console) { return LineEditor(console).Collect(); }

std::string AskLineAtMark(Console& console, int row, int column, int mark_colour,
                          LineEnd mark_end) {
  console.SetColour(mark_colour, 1);
  console.PrintAt(row, column, "?", mark_end);
  console.SetColour(15, 1);
  console.PrintAt(row, column, "");
  std::string line = AskLine(console);
  console.Chirp();
  return line;
}

}  // namespace tillbok
