// The palette file of --palette: a GIMP palette (.gpl), a JASC palette
// (JASC-PAL), an Adobe colour table (.act, 768 or 772 bytes), a hex list
// (one RRGGBB a line), or the colour table of any picture tileconv reads as
// indexed.
#pragma once

#include <string>

#include "platform.h"
#include "source/colours.h"

namespace tileconv {

struct PaletteFile {
  TargetPalette palette;  // its entries, and its path as given
  bool identity_known = false;
  platform::FileIdentity identity;  // an input: no output may replace it
};

// Reads the palette file at `path`; false, with a one-line error that says
// what is wrong and where (the line, or the byte count), when it cannot be
// read or is none of the kinds above.
bool read_palette_file(const std::string& path, PaletteFile& file, std::string& error);

}  // namespace tileconv
