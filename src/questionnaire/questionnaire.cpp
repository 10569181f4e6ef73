/*
 * Runs the questions on the machine's console and collects the typed answers in one record.
 * RunQuestionnaire prints each question as tagged markup through Ask or AskLines; these call
 * ReadAnswer, which reads lines until AnswerFromLine accepts one. Question and answer are joined
 * only by the cursor: markup ending in "@" puts the first answer on the next row, markup without
 * it keeps the answer on the question's row. The order of calls is therefore the order on the
 * screen.
 */
#include "questionnaire/questionnaire.h"

#include <initializer_list>
#include <span>

#include "machine/machine.h"
#include "tagtext/tagtext.h"

namespace zyr {
namespace {

// The one-line questions end at their last visible character, so this blank keeps the answer apart
// from them.
constexpr std::string_view kOneLineMark = " ";
// AskLines indexes this table without a bounds check, so a field may have at most five lines;
// Miscellaneous uses all five.
constexpr std::string_view kLineMarks[] = {"1>", "2>", "3>", "4>", "5>"};

// Each piece is parsed on its own: a tag or colour code must not be split between two pieces, and
// "*c" centres by the length of its own piece.
void Print(Machine& m, std::initializer_list<std::string_view> markups) {
  for (const std::string_view markup : markups) PrintTagged(m, markup);
}

void Separator(Machine& m) {
  m.screen().PrintText(std::string(78, '.'));
  m.screen().LineEnd();
}

// A one-line question: its answer follows the question on the same line.
void Ask(Machine& m, std::initializer_list<std::string_view> markups, std::string& field) {
  Print(m, markups);
  field = ReadAnswer(m, kOneLineMark);
}

// A question of several lines, each with a numbered mark of its own.
void AskLines(Machine& m, std::initializer_list<std::string_view> markups,
              std::span<std::string> field) {
  Print(m, markups);
  // An empty answer does not end the loop; the remaining lines are still asked for.
  for (size_t i = 0; i < field.size(); ++i) field[i] = ReadAnswer(m, kLineMarks[i]);
}

}  // namespace

std::optional<std::string> AnswerFromLine(std::string_view line) {
  const size_t start = line.find_first_not_of(' ');
  // An empty or all-blank line is accepted as an empty answer, not refused.
  if (start == std::string_view::npos) return std::string();
  line.remove_prefix(start);
  if (line.front() == '"') {
    line.remove_prefix(1);
    const size_t close = line.find('"');
    if (close == std::string_view::npos) return std::string(line);
    // A closing quote at the very end passes, as a search from past the end finds nothing. "a,b"
    // in quotes gives a,b, while "a" x is refused.
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(0, close));
  }
  // Quotes count only at the start of the text, so a comma inside later quotes refuses the line
  // too.
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  // The first character is not blank, so the search succeeds: for "ab" and two blanks it finds
  // index 1, giving length 2.
  return std::string(line.substr(0, line.find_last_not_of(' ') + 1));
}

// There is no limit on tries. The mark is shown again for each one, but the question is not.
std::string ReadAnswer(Machine& m, std::string_view prompt_mark) {
  for (;;) {
    const std::string line = m.ReadLine(prompt_mark);
    if (std::optional<std::string> answer = AnswerFromLine(line)) return *std::move(answer);
    // The refused line stays on the screen with an empty row under it.
    m.screen().LineEnd();
    m.screen().PrintText("Redo from start");
    m.screen().LineEnd();
  }
}

// Pass the same role to the application file's writer, which tests for "Other" by itself.
ApplicationAnswers RunQuestionnaire(Machine& m, std::string_view chosen_role) {
  // OtherDefinition stays three empty strings unless its question is asked.
  ApplicationAnswers a;
  m.screen().SetColors(15, 0);
  m.screen().Clear();
  // The leading "@" changes rows before "*c" sets the column. The first piece shows 40 characters,
  // so it starts at column 40 - 40 / 2 = 20.
  Print(m, {"@*c<grey>::: <gren>ZYR <gren>APP <gren>GEN <gren>Coded <gren>By: "
            "<fire>Kelmor.<fire>ZYR <grey>:::",
            "@*c<grey>::: <gren>Also <gren>coded <gren>by: <fire>Vell <fire>Orrin <grey>:::@@",
            "<grey>Current <grey>Date: "});
  // The run colours the date's first four characters and leaves dark grey for the rest; "@@" ends
  // the row and adds an empty one.
  PrintTagged(m, "<acid>" + m.dos().Date() + "@@");

  Ask(m, {"<cyan>Handle:"}, a.Handle);
  Ask(m, {"<cyan>Real <cyan>First & <cyan>Last <cyan>Name:"}, a.RealName);
  Ask(m, {"<cyan>Phone# <cyan>AC~/<cyan>Voice~/<cyan>Data:"}, a.Phone);
  Ask(m, {"<cyan>What `11I`03s <cyan>Your <cyan>INET <cyan>Address, ", "`11I`03f <cyan>Any:"},
      a.InetAddress);
  Ask(m,
      {"<cyan>When <cyan>Would `11B`03e `11A <cyan>Good <cyan>Time ",
       "`11T`03o <cyan>Call <cyan>You:"},
      a.CallTime);
  Ask(m, {"<cyan>Time <cyan>Spent <cyan>Modeming:"}, a.ModemingTime);
  Ask(m, {"<cyan>Current <cyan>Occupation:"}, a.Occupation);
  Separator(m);
  Ask(m, {"<cyan>DOB:"}, a.DateOfBirth);
  Ask(m, {"<cyan>Sex:"}, a.Sex);
  Separator(m);
  Ask(m, {"<cyan>Address:"}, a.Address);
  Ask(m, {"<cyan>City:"}, a.City);
  Ask(m, {"<cyan>State:"}, a.State);
  Ask(m, {"<cyan>Zip:"}, a.Zip);
  Separator(m);
  // A tilde makes the angle bracket after it literal. Without the first one, that bracket would
  // open a tag and swallow six characters.
  Print(m, {"<acid>You <acid>have `14u`13p `14t`13o `143 <acid>lines <acid>for ",
            "<acid>the <acid>following <acid>questions <acid>hit ~<<acid>ENTER~> ",
            "<acid>for <acid>blank <acid>lines..@"});
  // No line end after this question: its first mark follows on its line.
  if (chosen_role == kOtherRole) {
    AskLines(m, {"<cyan>Please <cyan>define '<cyan>Other':"}, a.OtherDefinition);
  }
  AskLines(m, {"-<cyan>Modem <cyan>Type & <cyan>Speed:@"}, a.ModemTypeSpeed);
  AskLines(m, {"-<cyan>Computer <cyan>Type & <cyan>Speed:@"}, a.ComputerTypeSpeed);
  AskLines(m, {"-<cyan>Time <cyan>Spent <cyan>Computering:@"}, a.ComputeringTime);
  Separator(m);
  AskLines(m, {"<cyan>Boards <cyan>You <cyan>Are <cyan>Currently <cyan>On:@"}, a.Boards);
  Print(m, {"(<cyan>Please <cyan>List `11A`03t <cyan>least 3)@"});
  AskLines(m, {"<cyan>Users <cyan>You <cyan>Know:@"}, a.UsersKnown);
  Separator(m);
  AskLines(m, {"<cyan>How <cyan>Did <cyan>You <cyan>Here <cyan>About <cyan>ZYR:@"}, a.HeardAbout);
  AskLines(m, {"<cyan>Why <cyan>Should `11W`03e <cyan>Let <cyan>You <cyan>In <cyan>ZYR:@"},
           a.WhyAdmit);
  AskLines(m, {"<cyan>What `11D`03o <cyan>You <cyan>Have `11T`03o <cyan>Offer <cyan>ZYR:@"},
           a.Offer);
  Separator(m);
  AskLines(m, {"-<cyan>What <cyan>Are <cyan>Your <cyan>Interests:@"}, a.Interests);
  AskLines(m, {"-<cyan>What <cyan>Are <cyan>Your <cyan>Characteristics:@"}, a.Characteristics);
  Separator(m);
  AskLines(m,
           {"`11I`03f <cyan>The <cyan>Answer `11I`03s <cyan>Yes, <cyan>Please ",
            "<cyan>State <cyan>Their <cyan>Name.@",
            "`11D`03o <cyan>You <cyan>Have <cyan>Any <cyan>Connections `11T`03o ",
            "`11A <cyan>Software / <cyan>Telecommunication / ", "<cyan>Federal <cyan>Agency:@"},
           a.Connections);
  Separator(m);
  AskLines(m,
           {"-<cyan>Miscellaneos <cyan>Info <cyan>You <cyan>Would <cyan>Like",
            " <cyan>For `11U`03s `11T`03o <cyan>Know:  (`115 <cyan>Lines ", "<cyan>Max)@"},
           a.Miscellaneous);
  Separator(m);
  m.screen().LineEnd();  // the closing empty line
  return a;
}

}  // namespace zyr
