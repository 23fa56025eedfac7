#include <string>

#include "console/typed_entry.h"
#include "entry/entry_screens.h"
#include "entry/form_pass.h"

namespace tillbok {

namespace {

// A text field of the form: where it is asked, how many blanks stand for an
// empty answer, and how many columns are cleared before the answer is shown.
struct TextField {
  std::string SalesRecord::*answer;
  int row;
  int column;
  int fill_width;
  int erase_width;
  // "x", "q" and "m" count as "X", "Q" and "M".
  bool any_case = false;
};

using R = SalesRecord;
constexpr TextField kCustomerName{&R::CustomerName, 11, 19, 20, 20};
constexpr TextField kAddress{&R::Address, 11, 55, 24, 24};
constexpr TextField kCity{&R::City, 12, 10, 15, 15};
constexpr TextField kState{&R::State, 12, 32, 12, 12};
constexpr TextField kZip{&R::Zip, 12, 49, 5, 5};
constexpr TextField kPhone{&R::Phone, 12, 61, 18, 19};
constexpr TextField kCardBlock[] = {
    {&R::CardType, 14, 22, 15, 15, true},
    {&R::CardNumber, 14, 56, 23, 23},
    {&R::CardExpiry, 15, 15, 10, 10},
    {&R::DriversLicence, 15, 43, 36, 36},
};

constexpr std::string_view kSkipMark = "2";

// Shows the final answer: the field's place cleared, then the answer in full.
void ShowAnswer(Console& console, const TextField& field, const std::string& answer) {
  console.SetColour(1, 1);
  console.PrintAt(field.row, field.column, std::string(field.erase_width, ' '));
  console.SetColour(15, 1);
  console.PrintAt(field.row, field.column, answer);
}

// A field that is not asked: blank, shown as blanks.
void BlankField(Program& program, const TextField& field) {
  std::string& answer = program.state.EntryForm.*field.answer;
  answer = std::string(field.fill_width, ' ');
  ShowAnswer(program.console, field, answer);
}

// How a text field was answered: "X" (the field is then blank), or a step
// when "Q" or "M" leaves the form.
struct Asked {
  std::optional<Step> leave;
  bool crossed_out = false;
};

Asked AskField(Program& program, const TextField& field) {
  Console& console = program.console;
  State& state = program.state;
  std::string answer = AskLineAtMark(console, field.row, field.column, 28);
  Asked asked;
  if (answer == "X" || (field.any_case && answer == "x")) {
    answer.clear();
    asked.crossed_out = true;
  } else {
    if ((asked.leave = LeaveKey(answer, field.any_case))) return asked;
    const SalesRecord* defaults = EmptyAnswerSource(state);
    if (answer.empty() && defaults != nullptr) answer = defaults->*field.answer;
  }
  if (answer.empty()) answer = std::string(field.fill_width, ' ');
  state.EntryForm.*field.answer = answer;
  ShowAnswer(console, field, answer);
  return asked;
}

// City, State and Zip: "X" at City or State blanks the rest of them unasked.
std::optional<Step> AskPlace(Program& program) {
  State& state = program.state;
  const Asked city = AskField(program, kCity);
  if (city.leave) return city.leave;
  if (city.crossed_out) state.CitySkipMark = kSkipMark;
  if (state.CitySkipMark == kSkipMark) {
    program.console.Chirp();
    BlankField(program, kState);
  } else {
    const Asked asked_state = AskField(program, kState);
    if (asked_state.leave) return asked_state.leave;
    if (asked_state.crossed_out) state.CitySkipMark = kSkipMark;
  }
  if (state.CitySkipMark == kSkipMark) {
    state.CitySkipMark.clear();
    BlankField(program, kZip);
    return std::nullopt;
  }
  return AskField(program, kZip).leave;
}

struct CashAnswer {
  const char* cash;
  const char* card;
};

// What a typed answer to CASH? stands for; nothing for one that is refused.
std::optional<CashAnswer> ReadCashAnswer(const std::string& typed) {
  static constexpr struct {
    std::string_view typed;
    CashAnswer answer;
  } kAnswers[] = {
      {"Y", {"YES", "NO"}},   {"y", {"YES", "NO"}},   {"YES", {"YES", "NO"}},
      {"yes", {"YES", "NO"}}, {"N", {"NO", "YES"}},   {"n", {"NO", "YES"}},
      {"NO", {"NO", "YES"}},  {"NO ", {"NO", "YES"}}, {"no", {"no", "YES"}},
  };
  for (const auto& entry : kAnswers) {
    if (typed == entry.typed) return entry.answer;
  }
  return std::nullopt;
}

// CASH?, asked until an answer is taken; CR CARD? follows from it.
std::optional<Step> AskCash(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  for (;;) {
    std::string typed = AskLineAtMark(console, 13, 52, 28);
    if (const auto leave = LeaveKey(typed, true)) return leave;
    if (typed.empty()) {
      switch (CurrentPass(state)) {
        case Pass::kAlteration:
          // Only a stored "YES" or "NO " is kept; anything else must be answered.
          typed = state.SaleBuffer.CashFlag == "NO " ? "NO" : state.SaleBuffer.CashFlag;
          if (typed != "YES" && typed != "NO") typed = "refused";
          break;
        case Pass::kRedo:
          typed = state.RedoAnswer.CashFlag;
          break;
        case Pass::kFirst:
          typed = "YES";
          break;
      }
    }
    const std::optional<CashAnswer> answer = ReadCashAnswer(typed);
    if (!answer) {
      console.Beep();
      continue;
    }
    state.EntryForm.CashFlag = answer->cash;
    state.EntryForm.CardFlag = answer->card;
    console.SetColour(1, 1);
    console.PrintAt(13, 51, "    ");
    console.SetColour(15, 1);
    console.PrintAt(13, 52, state.EntryForm.CashFlag);
    console.SetColour(1, 1);
    console.PrintAt(13, 71, "    ");
    console.SetColour(15, 1);
    console.PrintAt(13, 72, state.EntryForm.CardFlag);
    return std::nullopt;
  }
}

}  // namespace

Step EntryFormPass(Program& program) {
  Console& console = program.console;
  State& state = program.state;
  SalesRecord& form = state.EntryForm;
  for (const TextField* field : {&kCustomerName, &kAddress}) {
    if (const auto leave = AskField(program, *field).leave) return *leave;
  }
  if (const auto leave = AskPlace(program)) return *leave;
  if (const auto leave = AskField(program, kPhone).leave) return *leave;

  // The date is never asked: a new sale's is today, an altered sale keeps its own.
  form.SaleDate =
      CurrentPass(state) == Pass::kAlteration ? state.SaleBuffer.SaleDate : console.Today();
  console.SetColour(15, 1);
  console.PrintAt(13, 18, form.SaleDate);

  if (const auto leave = AskCash(program)) return *leave;
  for (const TextField& field : kCardBlock) {
    if (form.CardFlag == "YES") {
      if (const auto leave = AskField(program, field).leave) return *leave;
    } else {
      // A cash sale is stored with blank card details.
      form.*field.answer = "";
    }
  }
  return ItemLines(program);
}

}  // namespace tillbok
