#include "driver/outputs.h"

#include <algorithm>

namespace tileconv {
namespace {

using platform::PathKind;

bool is_source(const platform::FileIdentity& identity, const Inputs& inputs) {
  return std::find(inputs.sources.begin(), inputs.sources.end(), identity) != inputs.sources.end();
}

bool clashes_with_inputs(const platform::FileIdentity& identity, const platform::PathInfo& source,
                         const Inputs& inputs) {
  if (inputs.job_list_known && identity == inputs.job_list) return true;
  if (inputs.listing_known && identity == inputs.listing) return true;
  if (inputs.palette_known && identity == inputs.palette) return true;
  return source.kind == PathKind::Regular && identity == source.identity;
}

// The new empty file that replaces the target now; false, with nothing
// touched, when it cannot be made or put in place.
bool empty_target(const FrOutput& output, const std::string& directory) {
  std::string empty_path;
  std::FILE* empty = platform::create_temporary(directory, empty_path);
  if (empty == nullptr) return false;
  const bool closed = std::fclose(empty) == 0;
  if (closed && platform::replace_file(empty_path, output.final_path, output.target_info)) {
    platform::forget_temporary(empty_path);
    return true;
  }
  platform::remove_file(empty_path);
  platform::forget_temporary(empty_path);
  return false;
}

void drop_temporary(FrOutput& output) {
  platform::remove_file(output.temporary_path);
  platform::forget_temporary(output.temporary_path);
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
    const bool is_palette = inputs.palette_known && identity == inputs.palette;
    if (inputs.listing_known &&
        ((inputs.job_list_known && identity == inputs.job_list) || is_source(identity, inputs) || is_palette)) {
      inputs.listing_known = false;
      std::fclose(file);
      return false;
    }
    // Where the file system has no locks the run goes on without one.
    platform::lock_file(file);
    if (!platform::truncate_file(file, 0)) {
      std::fclose(file);
      return false;
    }
  }
  attach_out_stream(stream, file, kListingBufferSize);
  stream.discards = kind == PathKind::NullDevice;
  return true;
}

void look_at_fr_target(const std::string& target, FrOutput& output) {
  output.target = target;
  output.temporary_path.clear();
  output.target_info = platform::path_info(target);
}

bool open_fr_output(const platform::PathInfo& source, const Inputs& inputs, FrOutput& output) {
  const std::string& target = output.target;
  const platform::PathInfo& info = output.target_info;
  output.in_place = info.kind == PathKind::NullDevice;
  if (output.in_place) return open_out_stream(output.stream, target, kFrBufferSize);
  if (info.kind == PathKind::Other) return false;
  if (info.kind == PathKind::Regular &&
      (clashes_with_inputs(info.identity, source, inputs) || !platform::is_writable(target))) {
    return false;
  }
  output.final_path = platform::resolved_target(target, info);
  const std::string directory = platform::directory_part(output.final_path);
  // The data's temporary file first: where none can be made, the target
  // keeps what it holds.
  std::FILE* temporary = platform::create_temporary(directory, output.temporary_path);
  if (temporary == nullptr) return false;
  if (!empty_target(output, directory)) {
    std::fclose(temporary);
    drop_temporary(output);
    return false;
  }
  attach_out_stream(output.stream, temporary, kFrBufferSize);
  return true;
}

bool is_open(const FrOutput& output) { return is_open(output.stream); }

bool write_whole_file(const std::string& path, const std::string& bytes, const Inputs& inputs) {
  const platform::PathInfo info = platform::path_info(path);
  if (info.kind == PathKind::Other) return false;
  const bool input = (inputs.job_list_known && info.identity == inputs.job_list) ||
                     (inputs.listing_known && info.identity == inputs.listing) ||
                     (inputs.palette_known && info.identity == inputs.palette) || is_source(info.identity, inputs);
  if (info.kind == PathKind::Regular && (input || !platform::is_writable(path))) return false;
  std::string temporary;
  std::FILE* file = nullptr;
  std::string final_path = path;
  if (info.kind == PathKind::NullDevice) {
    file = platform::open_for_writing(path);
  } else {
    final_path = platform::resolved_target(path, info);
    file = platform::create_temporary(platform::directory_part(final_path), temporary);
  }
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  bool ok = std::fclose(file) == 0 && written;
  if (temporary.empty()) return ok;
  ok = ok && platform::replace_file(temporary, final_path, info);
  if (!ok) platform::remove_file(temporary);
  platform::forget_temporary(temporary);
  return ok;
}

bool finish_fr_output(FrOutput& output) {
  if (!is_open(output)) return true;
  bool ok = close_out_stream(output.stream);
  if (!output.in_place) {
    ok = ok && platform::replace_file(output.temporary_path, output.final_path, output.target_info);
    if (ok) {
      platform::forget_temporary(output.temporary_path);
    } else {
      drop_temporary(output);
    }
  }
  return ok;
}

void abandon_fr_output(FrOutput& output) {
  if (!is_open(output)) return;
  close_out_stream(output.stream);
  if (!output.in_place) drop_temporary(output);
}

}  // namespace tileconv
