// How the listing's arrays are declared: chosen on the command line of both
// programs, written by the listing writer and the header, read by tileview.
#pragma once

namespace tileconv {

// "short NAME[]={", the original program's text, or "const unsigned short
// NAME[N] = {", which C and C++ compile alike (the words above 0x7FFF fit an
// unsigned short).
enum class ListingStyle { Short, Const };

}  // namespace tileconv
