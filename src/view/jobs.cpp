#include "view/jobs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "messages.h"
#include "output/fr_layout.h"
#include "platform.h"
#include "records/record.h"
#include "view/tile_data.h"

namespace tileconv::view {
namespace {

// What the page says of one record.
struct RecordView {
  long number = 0;
  JobRecord record;
  std::string status;   // why there is no drawing, or what else to know
  std::string drawing;  // file names in the output directory, or empty
  std::string source;
  std::int64_t drawn_width = 0;  // of the drawing and of the source picture, in pixels
  std::int64_t source_width = 0;
};

// A run's records as the job list gives them, and where the run ended.
struct JobListRecords {
  std::vector<RecordView> records;
  long incomplete_record = 0;  // 0: the list ends cleanly
};

bool read_job_list(const std::string& path, JobListRecords& list) {
  platform::File file(platform::open_any_for_reading(path));
  if (file == nullptr) return false;
  JobListStream stream;
  stream.file = file.get();
  skip_byte_order_mark(stream);
  for (long number = 1;; ++number) {
    RecordView view;
    view.number = number;
    const int fields = read_job_record(stream, view.record);
    if (fields == -1) break;
    if (fields != 7) {
      list.incomplete_record = number;
      break;
    }
    list.records.push_back(view);
  }
  return true;
}

std::string read_whole(const std::string& path, bool& exists) {
  platform::File file(platform::open_for_reading(path));
  exists = file != nullptr;
  if (!exists) return {};
  const std::int64_t length = file_length(file.get());
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)), '\0');
  if (length < 0 || !platform::read_at(file.get(), 0, bytes.data(), bytes.size())) bytes.clear();
  return bytes;
}

// A file name made of the record's number and target: anything but ASCII
// letters, digits, '.', '-' and '_' becomes '_'.
std::string picture_name(long number, const std::string& target, const std::string& suffix) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04ld-", number);
  std::string name = prefix;
  for (const char c : target) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    name += plain ? c : '_';
  }
  return name + suffix + ".png";
}

// The region of the source, in the source's own colours.
bool source_picture(Source& source, const Region& region, IndexedPicture& picture) {
  if (region.width <= 0 || region.height <= 0) return false;
  picture.width = region.width;
  picture.height = region.height;
  picture.pixels.assign(static_cast<std::size_t>(std::int64_t{region.width} * region.height), 0);
  // All 256 entries, so that every index the region holds has its colour.
  picture.colours.assign(source.picture.colours.begin(), source.picture.colours.end());
  Band band;
  std::int64_t row = 0, column = 0;
  while (next_band(source, band)) {
    for (int k = 0; k < 8; ++k) {
      std::copy(band.top_left + k * band.row_step, band.top_left + k * band.row_step + band.width,
                picture.pixels.begin() + static_cast<std::ptrdiff_t>((row + k) * region.width + column));
    }
    column += band.width;
    if (column >= region.width) {
      column = 0;
      row += 8;
    }
  }
  return true;
}

// `picture` with every pixel `scale` x `scale`.
IndexedPicture enlarged(const IndexedPicture& picture, int scale) {
  if (scale == 1) return picture;
  IndexedPicture big{picture.width * scale, picture.height * scale, {}, picture.colours};
  big.pixels.resize(static_cast<std::size_t>(big.width * big.height));
  for (std::int64_t y = 0; y < big.height; ++y) {
    for (std::int64_t x = 0; x < big.width; ++x) {
      big.pixels[static_cast<std::size_t>(y * big.width + x)] =
          picture.pixels[static_cast<std::size_t>(y / scale * picture.width + x / scale)];
    }
  }
  return big;
}

struct Drawer {
  std::string out_dir;
  int scale = 1;
  std::string error;

  // Writes the drawing of `data` for `view`, or says in its status why not.
  void draw(RecordView& view, const TileData& data, const std::string& suffix, std::string& file,
            std::int64_t& width) {
    const int across = view.record.width >= 8 ? view.record.width / 8 : 16;
    const DrawResult drawn = draw_tiles(data, across, scale);
    if (!drawn.ok) {
      view.status = drawn.error;
      return;
    }
    write(view, drawn.picture, suffix, file, width);
  }

  void write(const RecordView& view, const IndexedPicture& picture, const std::string& suffix, std::string& file,
             std::int64_t& width) {
    const std::string name = picture_name(view.number, view.record.target, suffix);
    std::string why;
    if (!write_picture((std::filesystem::path(out_dir) / name).string(), picture, why)) {
      if (error.empty()) error = why;
      return;
    }
    file = name;
    width = picture.width;
  }
};

// The next pair of arrays, pal_NAME and NAME, of the listing.
bool next_arrays(const std::vector<ListingArray>& arrays, std::size_t& next, const std::string& name,
                 ReadResult& data) {
  if (next + 1 >= arrays.size() || arrays[next].name != "pal_" + name || arrays[next + 1].name != name) return false;
  data = tile_data_of(arrays[next], arrays[next + 1]);
  next += 2;
  return data.ok;
}

// Runs the checks on every record as the run did, and draws what it wrote.
void draw_records(JobListRecords& list, Drawer& drawer) {
  bool exists = false;
  const std::string listing = read_whole(kListingName, exists);
  std::vector<ListingArray> arrays;
  std::string listing_error;
  if (exists) read_listing_arrays(listing, arrays, listing_error);
  std::size_t next_array = 0;
  std::map<std::string, long> last_writer;  // FR target -> the last record that wrote it
  bool run_ended = false;
  for (RecordView& view : list.records) {
    const JobRecord& record = view.record;
    if (run_ended) {
      view.status = "never run: the run had ended";
      continue;
    }
    const RecordPlan plan = plan_record(record);
    const OutputMode mode = plan.mode;
    SourceBitmap bitmap;
    RecordSource checked = check_record_source(record, plan, bitmap);
    if (checked.missing) {
      view.status = record.source_path + " not found: the run ended here";
      run_ended = true;
      continue;
    }
    const SourceCheck& check = checked.check;
    if (mode == OutputMode::FrFile) last_writer[record.target] = view.number;
    if (!check.accepted) {
      view.status = "turned away: " + message_text({check.failure, record.source_path}, MessageForm::English);
      continue;
    }
    if (!check.view.source.picture.converts) {
      view.status = "1-bit picture: no tiles";
      continue;
    }
    IndexedPicture source;
    if (source_picture(checked.check.view.source, plan.region, source)) {
      drawer.write(view, enlarged(source, drawer.scale), "-source", view.source, view.source_width);
    }
    if (mode == OutputMode::FrFile) continue;  // drawn once the last writer of each file is known
    ReadResult data;
    if (!exists) {
      view.status = "there is no " + kListingName;
    } else if (!listing_error.empty()) {
      view.status = kListingName + ": " + listing_error;
    } else if (!next_arrays(arrays, next_array, record.target, data)) {
      view.status = data.error.empty() ? "the listing holds no arrays for this record" : data.error;
    } else {
      drawer.draw(view, data.data, "", view.drawing, view.drawn_width);
    }
  }
  for (RecordView& view : list.records) {
    const JobRecord& record = view.record;
    if (output_mode_of(record.target) != OutputMode::FrFile || !view.status.empty()) continue;
    const long last = last_writer[record.target];
    if (last != view.number) {
      view.status = "overwritten by record " + std::to_string(last);
      continue;
    }
    const std::string bytes = read_whole(record.target, exists);
    const ReadResult data = read_fr_file(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!exists) {
      view.status = "no FR file " + record.target;
    } else if (bytes.empty()) {
      view.status = "the FR file is empty";
    } else if (!data.ok) {
      view.status = record.target + ": " + data.error;
    } else {
      drawer.draw(view, data.data, "", view.drawing, view.drawn_width);
    }
  }
}

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// An <img> of `file` enlarged to about 256 pixels across, without smoothing.
std::string image(const std::string& file, std::int64_t width, const std::string& alt) {
  if (file.empty()) return "";
  const std::int64_t scale = std::clamp<std::int64_t>(256 / std::max<std::int64_t>(width, 1), 1, 16);
  return "<img src=\"" + file + "\" width=\"" + std::to_string(width * scale) + "\" alt=\"" + escaped(alt) + "\">";
}

std::string page(const std::string& job_list, const JobListRecords& list) {
  // The job list's bytes are written as they are: Shift_JIS, like its paths.
  std::string html =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"Shift_JIS\">\n<title>tileview: " + escaped(job_list) +
      "</title>\n<style>\nbody { font-family: sans-serif; background: #f4f4f4; }\n"
      "table { border-collapse: collapse; }\ntd, th { border: 1px solid #ccc; padding: 6px; vertical-align: top; "
      "text-align: left; }\nimg { image-rendering: pixelated; image-rendering: crisp-edges; background: #fff; "
      "margin-right: 8px; }\ntd.pictures { white-space: nowrap; }\n</style>\n</head>\n<body>\n<h1>" +
      escaped(job_list) +
      "</h1>\n<table>\n<tr><th>record</th><th>source</th><th>region</th><th>target</th><th>drawn from the output, "
      "and the source's region</th></tr>\n";
  for (const RecordView& view : list.records) {
    const JobRecord& r = view.record;
    html += "<tr><td>" + std::to_string(view.number) + "</td><td>" + escaped(r.source_path) + "</td><td>" +
            std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
            std::to_string(r.height) + "</td><td>" + escaped(r.target) + "</td><td class=\"pictures\">" +
            image(view.drawing, view.drawn_width, "record " + std::to_string(view.number) + " drawn") +
            image(view.source, view.source_width, "record " + std::to_string(view.number) + " source") +
            (view.status.empty() ? "" : "<p>" + escaped(view.status) + "</p>") + "</td></tr>\n";
  }
  if (list.incomplete_record != 0) {
    html += "<tr><td>" + std::to_string(list.incomplete_record) +
            "</td><td colspan=\"4\">incomplete record: the run ended here, and nothing after it was read</td></tr>\n";
  }
  // Marks on the page whether every picture loaded, for anyone who checks.
  html += "</table>\n<script>\nwindow.addEventListener('load', function () {\n  var loaded = 0, broken = 0;\n"
          "  for (var i = 0; i < document.images.length; ++i) {\n"
          "    if (document.images[i].complete && document.images[i].naturalWidth > 0) ++loaded; else ++broken;\n"
          "  }\n  document.body.setAttribute('data-loaded', loaded);\n"
          "  document.body.setAttribute('data-broken', broken);\n});\n</script>\n</body>\n</html>\n";
  return html;
}

}  // namespace

bool draw_jobs(const std::string& job_list, const std::string& out_dir, int scale, std::string& error) {
  JobListRecords list;
  if (!read_job_list(job_list, list)) {
    error = "cannot read " + job_list;
    return false;
  }
  std::error_code made;
  std::filesystem::create_directories(out_dir, made);
  if (made || !std::filesystem::is_directory(out_dir)) {
    error = "cannot create the directory " + out_dir;
    return false;
  }
  Drawer drawer{out_dir, scale, {}};
  draw_records(list, drawer);
  if (!drawer.error.empty()) {
    error = drawer.error;
    return false;
  }
  const std::string html = page(job_list, list);
  const std::string index = (std::filesystem::path(out_dir) / "index.html").string();
  if (!write_file(index, html.data(), html.size())) {
    error = "cannot write " + index;
    return false;
  }
  return true;
}

}  // namespace tileconv::view
