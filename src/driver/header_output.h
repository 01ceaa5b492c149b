// --header: the C header of the listing's arrays, written when the run ends.
#pragma once

#include "driver/run_state.h"

namespace tileconv {

// Writes it beside the listing, through a temporary file, never over
// another output or an input of the run; a failure is said and fails the run.
void write_header(RunState& state);

}  // namespace tileconv
