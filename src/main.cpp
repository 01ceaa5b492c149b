// tileconv: converts regions of indexed pictures into 4-bit tiles and a
// 12-bit palette, as the job list format.txt names them.
#include <string>
#include <vector>

#include "driver/run_command_line.h"

int main(int argc, char** argv) { return tileconv::run_command_line(std::vector<std::string>(argv + 1, argv + argc)); }
