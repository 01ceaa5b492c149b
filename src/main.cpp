// tileconv: converts regions of 8-bit BMP pictures into 4-bit tiles and a
// 12-bit palette, as listed in format.txt. It takes no arguments.
#include "driver/run.h"

int main() { return tileconv::run(); }
