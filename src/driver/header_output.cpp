#include "driver/header_output.h"

#include "driver/report.h"
#include "driver/run.h"
#include "output/c_header.h"

namespace tileconv {

void write_header(RunState& state) {
  if (state.options.header.empty()) return;
  const std::string text = c_header(state.paths.header, state.carried.header_records);
  if (!replaces_an_output(state, state.paths.header) && write_whole_file(state.paths.header, text, state.outputs.inputs)) {
    add_output(state, state.paths.header);
  } else {
    say(state, {Failure::CannotCreate, state.paths.header}, About::Run);
    state.status = kStatusFailed;
  }
}

}  // namespace tileconv
