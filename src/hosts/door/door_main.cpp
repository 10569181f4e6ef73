#include "hosts/door/door_main.h"

#include <iostream>

#include "hosts/door/door_options.h"

namespace zyr {

int RunDoorMain(const std::vector<std::string>& args) {
  std::string error;
  const auto options = ParseDoorOptions(args, error);
  if (!options) {
    std::cerr << "zyrapp: " << error << "\nTry 'zyrapp --door --help' for more information.\n";
    return 2;
  }
  if (options->help) {
    std::cout << DoorHelpText();
    return 0;
  }
  return 2;
}

}  // namespace zyr
