// The record of every answer line of one application.
#pragma once

#include <array>
#include <string>

namespace zyr {

// One text of 0 to 255 characters per answer line, in the order asked. The
// multi-line fields keep their lines apart, line 1 first.
struct ApplicationAnswers {
  std::string Handle;
  std::string RealName;
  std::string Phone;
  std::string InetAddress;
  std::string CallTime;
  std::string ModemingTime;
  std::string Occupation;
  std::string DateOfBirth;
  std::string Sex;
  std::string Address;
  std::string City;
  std::string State;
  std::string Zip;
  std::array<std::string, 3> OtherDefinition;  // only for the role "Other"
  std::array<std::string, 3> ModemTypeSpeed;
  std::array<std::string, 3> ComputerTypeSpeed;
  std::array<std::string, 3> ComputeringTime;
  std::array<std::string, 3> Boards;
  std::array<std::string, 3> UsersKnown;
  std::array<std::string, 3> HeardAbout;
  std::array<std::string, 3> WhyAdmit;
  std::array<std::string, 3> Offer;
  std::array<std::string, 3> Interests;
  std::array<std::string, 3> Characteristics;
  std::array<std::string, 4> Connections;
  std::array<std::string, 5> Miscellaneous;

  bool operator==(const ApplicationAnswers&) const = default;
};

// The role that asks for its own definition.
inline constexpr const char* kOtherRole = "Other";

}  // namespace zyr
