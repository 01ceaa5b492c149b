// --depfile: the run's make rule, written when the run ends.
#pragma once

#include "driver/run_state.h"

namespace tileconv {

// Every output the run wrote or removed depending on every input; none at
// all where a path would be read otherwise, so that the depfile never names
// what the run did not mean (a depfile of an earlier run then goes).
void write_depfile(RunState& state);

}  // namespace tileconv
