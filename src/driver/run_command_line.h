// The program: reads the command line, then the job list record by record,
// and handles each.
#pragma once

#include <string>
#include <vector>

namespace tileconv {

// The arguments after the program's name; returns the exit status.
int run_command_line(const std::vector<std::string>& arguments);

}  // namespace tileconv
