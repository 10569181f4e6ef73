/*
 * Lays out one application as plain text through a single template, WriteApplication, which asks
 * of its output object just Write and WriteLine. WriteApplicationFile hands it the machine's DOS
 * file and ApplicationText a string collector, so one sequence of calls gives both the same
 * layout. The order of those calls is the file format. Empty answers still take their line; the
 * definition block alone depends on the role.
 */
#include "questionnaire/application_file.h"

#include <span>
#include <string>

#include "machine/machine.h"

namespace zyr {
namespace {

// The questionnaire builds its own 78 dots for the screen, so a new width here does not reach it.
const std::string kSeparator(78, '.');

// The application's text goes to the file, or into a string where the file
// could not take it.
struct TextOut {
  std::string text;
  void Write(std::string_view part) { text += part; }
  // A std::string translates no line ends, so CR LF is spelled out to match the file.
  void WriteLine(std::string_view line) {
    text += line;
    text += "\r\n";
  }
};

// A label and its answer form one line; an empty answer leaves the label
// alone, trailing blank included.
template <typename Out>
void Labelled(Out& dos, std::string_view label, std::string_view answer) {
  dos.Write(label);
  dos.WriteLine(answer);
}

// Writes one line for each array element, blank ones included: a field of three answers takes
// three lines whatever was typed.
template <typename Out>
void Lines(Out& dos, std::span<const std::string> field) {
  for (const std::string& line : field) dos.WriteLine(line);
}

template <typename Out>
void WriteApplication(Out& dos, std::string_view date, std::string_view chosen_role,
                      const ApplicationAnswers& a) {
  dos.WriteLine("::::::::::::::::::::::: Z Y R  A P P L I C A T I O N :::::::::::::::::::::::::");
  Labelled(dos, "Current Date: ", date);
  dos.WriteLine("");
  Labelled(dos, "Handle: ", a.Handle);
  Labelled(dos, "Real First & Last Name: ", a.RealName);
  Labelled(dos, "Phone# AC/Voice/Data: ", a.Phone);
  Labelled(dos, "What Is Your INET Address, If Any: ", a.InetAddress);
  Labelled(dos, "When Would Be A Good Time To Call You: ", a.CallTime);
  Labelled(dos, "Time Spent Modeming: ", a.ModemingTime);
  Labelled(dos, "Current Occupation: ", a.Occupation);
  dos.WriteLine(kSeparator);
  Labelled(dos, "DOB: ", a.DateOfBirth);
  Labelled(dos, "Sex: ", a.Sex);
  dos.WriteLine(kSeparator);
  Labelled(dos, "Address: ", a.Address);
  Labelled(dos, "City: ", a.City);
  Labelled(dos, "State: ", a.State);
  Labelled(dos, "Zip: ", a.Zip);
  dos.WriteLine(kSeparator);
  Labelled(dos, "What Are You Applying For: ", chosen_role);
  // Compares the characters, case included, so "other" writes no definition. For "Other" the block
  // adds four lines: the heading and three answers.
  if (chosen_role == kOtherRole) {
    dos.WriteLine("Please define 'Other': ");
    Lines(dos, a.OtherDefinition);
  }
  dos.WriteLine(kSeparator);
  dos.WriteLine("******Use As Many Lines Necessary For The Rest Of The Questions Below.********");
  dos.WriteLine("-Modem Type & Speed:");
  Lines(dos, a.ModemTypeSpeed);
  dos.WriteLine("-Computer Type & Speed:");
  Lines(dos, a.ComputerTypeSpeed);
  dos.WriteLine("-Time Spent Computering:");
  Lines(dos, a.ComputeringTime);
  dos.WriteLine(kSeparator);
  dos.WriteLine("Boards You Are Currently On:");
  Lines(dos, a.Boards);
  dos.WriteLine("(Please List Atleast 3)");
  dos.WriteLine("Users You Know:");
  Lines(dos, a.UsersKnown);
  dos.WriteLine(kSeparator);
  dos.WriteLine("How Did You Here About ZYR:");
  Lines(dos, a.HeardAbout);
  dos.WriteLine("Why Should We Let You In ZYR:");
  Lines(dos, a.WhyAdmit);
  dos.WriteLine("What Do You Have To Offer ZYR:");
  Lines(dos, a.Offer);
  dos.WriteLine(kSeparator);
  dos.WriteLine("-What Are Your Interests:");
  Lines(dos, a.Interests);
  dos.WriteLine("-What Are Your Characteristics:");
  Lines(dos, a.Characteristics);
  dos.WriteLine(kSeparator);
  dos.WriteLine("If The Answer Is Yes, Please State Their Name.");
  dos.WriteLine("Do You Have Any Connections To A Software/Telecommunication/Federal Agency:");
  Lines(dos, a.Connections);
  dos.WriteLine(kSeparator);
  dos.WriteLine("-Miscellaneos Info You Would Like For Us To Know:  (5 Lines Max)");
  Lines(dos, a.Miscellaneous);
  dos.WriteLine(kSeparator);
  dos.WriteLine("");
}

}  // namespace

void WriteApplicationFile(Machine& m, std::string_view chosen_role, const ApplicationAnswers& a) {
  Dos& dos = m.dos();
  // Written beside an earlier application and renamed over it once it is
  // on disk, so a failed write never costs the applicant the old one.
  dos.Open(kApplicationFileName, OpenMode::kReplace);
  // The date is fetched once, before the first line is written.
  WriteApplication(dos, dos.Date(), chosen_role, a);
  // An exception from a write above leaves the function before this call, so Close runs here only
  // after the last line was handed over.
  dos.Close();
}

// Needs no Machine, so the text can still be had when the file could not be written. It equals the
// file only if `date` is what Dos::Date() gave.
std::string ApplicationText(std::string_view date, std::string_view chosen_role,
                            const ApplicationAnswers& answers) {
  TextOut out;
  WriteApplication(out, date, chosen_role, answers);
  return out.text;
}

}  // namespace zyr
