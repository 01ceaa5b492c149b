#include "driver/outputs.h"

namespace tileconv {
namespace {

using platform::PathKind;

bool clashes_with_inputs(const platform::FileIdentity& identity, const std::string& source_path,
                         const Inputs& inputs) {
  if (inputs.job_list_known && identity == inputs.job_list) return true;
  if (inputs.listing_known && identity == inputs.listing) return true;
  const platform::PathInfo source = platform::path_info(source_path);
  return source.kind == PathKind::Regular && identity == source.identity;
}

}  // namespace

bool open_listing(const std::string& path, Inputs& inputs, OutStream& stream) {
  const PathKind kind = platform::path_info(path).kind;
  if (kind == PathKind::Other) return false;
  std::FILE* file = platform::open_for_writing_unemptied(path);
  if (file == nullptr) return false;
  if (kind != PathKind::NullDevice) {
    platform::FileIdentity identity;
    inputs.listing_known = platform::identity_of(file, identity);
    inputs.listing = identity;
    if (inputs.listing_known && inputs.job_list_known && identity == inputs.job_list) {
      inputs.listing_known = false;
      std::fclose(file);
      return false;
    }
    // Where the file system has no locks the run goes on without one.
    platform::lock_file(file);
    if (!platform::empty_file(file)) {
      std::fclose(file);
      return false;
    }
  }
  attach_out_stream(stream, file, kListingBufferSize);
  return true;
}

bool open_fr_output(const std::string& target, const std::string& source_path, const Inputs& inputs,
                    FrOutput& output) {
  output.target = target;
  output.replacement = {};
  output.target_info = platform::path_info(target);
  const platform::PathInfo& info = output.target_info;
  output.in_place = info.kind == PathKind::NullDevice;
  if (output.in_place) return open_out_stream(output.stream, target, kFrBufferSize);
  if (info.kind == PathKind::Other) return false;
  if (info.kind == PathKind::Regular && clashes_with_inputs(info.identity, source_path, inputs)) return false;
  std::FILE* emptied = platform::open_for_writing(target);
  if (emptied == nullptr) return false;
  std::fclose(emptied);
  output.replacement = platform::replacement_for(target, info);
  std::FILE* temporary = platform::create_pending_temporary(output.replacement.temporary_path);
  if (temporary == nullptr) return false;
  attach_out_stream(output.stream, temporary, kFrBufferSize);
  return true;
}

bool is_open(const FrOutput& output) { return is_open(output.stream); }

bool finish_fr_output(FrOutput& output) {
  if (!is_open(output)) return true;
  bool ok = close_out_stream(output.stream);
  if (!output.in_place) {
    ok = ok && platform::replace_file(output.replacement.temporary_path, output.replacement.final_path,
                                      output.target_info);
    if (!ok) platform::remove_file(output.replacement.temporary_path);
    platform::forget_pending_temporary();
  }
  return ok;
}

void abandon_fr_output(FrOutput& output) {
  if (!is_open(output)) return;
  close_out_stream(output.stream);
  if (!output.in_place) {
    platform::remove_file(output.replacement.temporary_path);
    platform::forget_pending_temporary();
  }
}

}  // namespace tileconv
