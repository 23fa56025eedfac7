// tillbok-sync: what `tillbok sync` runs, in the shop folder it is started in.
#include <iostream>
#include <string_view>
#include <vector>

#include "sync/sync_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tillbok::RunSync(arguments, std::cout, std::cerr);
}
