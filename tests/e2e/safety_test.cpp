// Hostile and unlucky situations: outputs that are inputs, files that are
// not regular, endless input, huge declared pictures, killed runs, full
// disks, two runs at once, closed standard streams, damaged headers.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include "background_sheet.h"
#include "expected.h"
#include "large_pictures.h"
#include "png_builder.h"
#include "run_tool.h"

namespace fs = std::filesystem;

namespace tileconv::test {
namespace {

TEST(OutputsThatAreInputs, FrTargetThatIsTheSourceOrTheJobListIsNotCreated) {
  struct Case {
    std::string name;
    std::string record;
    std::string target;
    std::function<void(const TempDir&)> prepare;
  };
  const std::vector<Case> cases = {
      {"the source by name", "pic.fr B 0 0 16 8 pic.fr", "pic.fr", [](const TempDir&) {}},
      {"the source through ..", "pic.fr B 0 0 16 8 sub/../pic.fr", "sub/../pic.fr",
       [](const TempDir& dir) { fs::create_directory(dir.path() / "sub"); }},
      {"the source through a link", "pic.fr B 0 0 16 8 link.fr", "link.fr",
       [](const TempDir& dir) { fs::create_symlink("pic.fr", dir.path() / "link.fr"); }},
      {"the job list through a link", "pic.fr B 0 0 16 8 list.fr", "list.fr",
       [](const TempDir& dir) { fs::create_symlink("format.txt", dir.path() / "list.fr"); }},
      {"the listing through a link", "pic.fr B 0 0 16 8 out.fr", "out.fr",
       [](const TempDir& dir) { fs::create_symlink("output.txt", dir.path() / "out.fr"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name.find("link") != std::string::npos && runs_behind_runner()) continue;
    TempDir dir;
    dir.write("pic.fr", example_bmp());  // a BMP under an FR name
    dir.write("chr.bmp", example_bmp());
    c.prepare(dir);
    const std::string job_list = c.record + "\nchr.bmp A 0 0 16 8 chr\n";
    dir.write("format.txt", job_list);
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.console, message(c.target, kCannotCreate));
    EXPECT_EQ(dir.read("pic.fr"), example_bmp()) << "the source is untouched";
    EXPECT_EQ(to_string(dir.read("format.txt")), job_list) << "the job list is untouched";
    EXPECT_EQ(to_string(dir.read("output.txt")), example_listing()) << "later records still run";
  }
}

TEST(OutputsThatAreInputs, ListingThatIsTheJobListIsNotCreated) {
  SKIP_BEHIND_RUNNER("symbolic links");
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  const std::string job_list = "chr.bmp A 0 0 16 8 chr\nchr.bmp B 0 0 16 8 chr.fr\n";
  dir.write("format.txt", job_list);
  fs::create_symlink("format.txt", dir.path() / "output.txt");
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, message("output.txt", kCannotCreate));
  EXPECT_EQ(to_string(dir.read("format.txt")), job_list);
  EXPECT_EQ(dir.read("chr.fr"), example_fr(7)) << "FR records go on";
}

TEST(OutputsThatAreInputs, TheNullDeviceNeverClashes) {
  SKIP_BEHIND_RUNNER("symbolic links to /dev/null");
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 chr\nchr.bmp B 0 0 16 8 null.fr\n"));
  fs::create_symlink("/dev/null", dir.path() / "output.txt");
  fs::create_symlink("/dev/null", dir.path() / "null.fr");
  const RunResult result = run_tileconv(dir, {"-f", "/dev/stdin"});
  EXPECT_EQ(result.status, 0) << "an empty job list from the null device";
  const RunResult real = run_tileconv(dir);
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.console, "");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "null.fr"));
  EXPECT_TRUE(temporary_files(dir.path()).empty());
}

// A listing record of 3200 tiles, some 420 KB of text, more than the
// listing's buffer holds, whose picture is found damaged (IEND's checksum)
// only after its text has reached the file.
Bytes picture_damaged_past_the_buffer() {
  PngRecipe recipe;
  recipe.width = 640;
  recipe.height = 320;
  recipe.palette = example_colours();
  recipe.pixel = [](int k, int r) { return static_cast<std::uint8_t>((k * 7 + r * 3 + k * r) % 16); };
  Bytes png = build_png(recipe);
  png.back() ^= 0x01;
  return png;
}

// On the null device a rolled-back record cuts nothing and is no failure:
// the run says and ends as the same run into a regular file, later listing
// records included.
TEST(NullDevice, ARecordRolledBackPastTheBufferIsNoFailure) {
  static_assert(std::size_t{131} * 3200 > kListingBufferSize);
  const std::string null_device = runs_behind_runner() ? "NUL" : "/dev/null";
  const std::string job_list =
      "sheet.png A 0 0 640 320 big\n"
      "chr.bmp A 0 0 16 8 chr\n"
      "chr.bmp B 0 0 16 8 chr.fr\n"
      "sheet2.png A 0 0 640 320 again\n"
      "chr.bmp A 0 0 16 8 last\n";
  struct Form {
    std::string name;
    std::vector<std::string> options;
    RunLimits limits;
  };
  const std::vector<Form> forms = {{"Shift_JIS", {}, {}}, {"English, --verbose", {"--verbose"}, in_locale("C")}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    const auto prepared = [&](const TempDir& dir) {
      // Each named once: a source named again is decoded whole before its
      // first record, and its damage found before anything is written.
      dir.write("sheet.png", picture_damaged_past_the_buffer());
      dir.write("sheet2.png", picture_damaged_past_the_buffer());
      dir.write("chr.bmp", example_bmp());
      dir.write("format.txt", job_list);
    };
    const auto with_listing = [&](const std::string& listing) {
      std::vector<std::string> arguments = form.options;
      arguments.insert(arguments.end(), {"-o", listing});
      return arguments;
    };
    TempDir regular_dir;
    prepared(regular_dir);
    const RunResult regular = run_tileconv(regular_dir, with_listing("listing.txt"), form.limits);
    EXPECT_EQ(regular.status, 0);
    const std::string listing = to_string(regular_dir.read("listing.txt"));
    EXPECT_EQ(listing.rfind(example_listing(), 0), 0u) << "the damaged record left nothing before chr";
    EXPECT_EQ(listing.find("big"), std::string::npos);
    EXPECT_EQ(listing.find("again"), std::string::npos);
    EXPECT_NE(listing.find("short last[]={"), std::string::npos);
    if (form.options.empty()) {
      EXPECT_EQ(regular.console, message("sheet.png", kCompressedDataDamaged) + message("sheet2.png", kCompressedDataDamaged));
    }

    std::vector<std::pair<std::string, std::function<std::vector<std::string>(const TempDir&)>>> null_runs = {
        {"-o " + null_device, [&](const TempDir&) { return with_listing(null_device); }}};
    if (!runs_behind_runner()) {
      null_runs.push_back({"output.txt a link to /dev/null", [&](const TempDir& dir) {
                             fs::create_symlink("/dev/null", dir.path() / "output.txt");
                             return with_listing("output.txt");
                           }});
    }
    for (const auto& [how, arguments_in] : null_runs) {
      SCOPED_TRACE(how);
      TempDir dir;
      prepared(dir);
      const RunResult result = run_tileconv(dir, arguments_in(dir), form.limits);
      EXPECT_EQ(result.status, regular.status);
      EXPECT_EQ(result.console, regular.console);
      // The verbose lines name the listing nowhere: they are the same.
      EXPECT_EQ(result.errors, regular.errors);
      EXPECT_EQ(dir.read("chr.fr"), regular_dir.read("chr.fr"));
      EXPECT_TRUE(temporary_files(dir.path()).empty());
    }
  }
}

TEST(NotRegularFiles, FifosAndDevicesAreNeverWaitedForOrReadWithoutEnd) {
  SKIP_BEHIND_RUNNER("FIFOs and devices");
  struct Case {
    std::string name;
    std::string job_list;
    std::function<void(const TempDir&)> prepare;
    int status;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"a FIFO as source", "fifo.bmp A 0 0 8 8 t\n",
       [](const TempDir& dir) { ::mkfifo((dir.path() / "fifo.bmp").c_str(), 0644); }, 255, "fifo.bmp" + kNotFound},
      {"a device as source", "zero.bmp A 0 0 8 8 t\n",
       [](const TempDir& dir) { fs::create_symlink("/dev/zero", dir.path() / "zero.bmp"); }, 255,
       "zero.bmp" + kNotFound},
      {"a FIFO as FR target", "chr.bmp A 0 0 8 8 fifo.fr\nchr.bmp A 0 0 16 8 chr\n",
       [](const TempDir& dir) { ::mkfifo((dir.path() / "fifo.fr").c_str(), 0644); }, 255, message("fifo.fr", kCannotCreate)},
      {"a device as FR target", "chr.bmp A 0 0 8 8 full.fr\nchr.bmp A 0 0 16 8 chr\n",
       [](const TempDir& dir) { fs::create_symlink("/dev/full", dir.path() / "full.fr"); }, 255,
       message("full.fr", kCannotCreate)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt", c.job_list);
    c.prepare(dir);
    RunLimits limits;
    limits.timeout_seconds = 20;
    const RunResult result = run_tileconv(dir, {}, limits);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, c.console);
    if (c.job_list.find("chr\n") != std::string::npos) {
      EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
    }
  }
}

TEST(NotRegularFiles, ListingThatIsAFifoIsNotCreated) {
  SKIP_BEHIND_RUNNER("FIFOs");
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 chr\nchr.bmp B 0 0 16 8 chr.fr\n"));
  ::mkfifo((dir.path() / "output.txt").c_str(), 0644);
  RunLimits limits;
  limits.timeout_seconds = 20;
  const RunResult result = run_tileconv(dir, {}, limits);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, message("output.txt", kCannotCreate));
  EXPECT_EQ(dir.read("chr.fr"), example_fr(7));
}

TEST(EndlessInput, JobListWithoutWhitespaceMakesAnIncompleteRecord) {
  SKIP_BEHIND_RUNNER("/dev/zero");
  TempDir dir;
  fs::create_symlink("/dev/zero", dir.path() / "format.txt");
  RunLimits limits;
  limits.timeout_seconds = 20;
  const RunResult result = run_tileconv(dir, {}, limits);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, to_string(from_hex("66 6F 72 6D 61 74 2E 74 78 74 82 CC 31 94 D4 96 DA 82 CC 83 66 81 5B "
                                               "83 5E 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 0D 0A")));
  EXPECT_LT(result.peak_kib, 64 * 1024);
}

TEST(EndlessInput, FieldsUpTo32KiBAreReadAndLongerOnesAreNot) {
  for (const std::size_t length : {std::size_t{32 * 1024}, std::size_t{32 * 1024 + 1}}) {
    TempDir dir;
    dir.write("format.txt", std::string(length, 'p') + " A 0 0 8 8 t\n");
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 255);
    const std::string incomplete = to_string(from_hex("66 6F 72 6D 61 74 2E 74 78 74 82 CC 31 94 D4 96 DA 82 CC"));
    EXPECT_EQ(result.console.rfind(length > 32 * 1024 ? incomplete : std::string(length, 'p'), 0), 0u);
  }
}

// An RLE8 picture of 65,528 x 65,528 pixels in a file of 1,080 bytes and a
// few more: a run of 8 on the bottom row, then the end of the bitmap.
Bytes huge_rle8_picture() {
  BmpRecipe recipe;
  recipe.compression = 1;
  recipe.rle_data = {8, 3, 0, 1};
  Bytes file = build_bmp(recipe);
  put_u32(file, 18, 65528);
  put_u32(file, 22, 65528);
  return file;
}

TEST(BoundedMemory, HugeDeclaredRlePictureCostsNoMoreThanItsOutput) {
  SKIP_BEHIND_RUNNER("the peak memory of a Windows process");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory";
#endif
  TempDir dir;
  dir.write("p.bmp", huge_rle8_picture());
  // The FR buffer is 32 MiB; the region itself would be 64 MiB.
  dir.write("format.txt", std::string("p.bmp B 0 64504 65528 1024 t.fr\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "");
  const Bytes fr = dir.read("t.fr");
  ASSERT_EQ(fr.size(), 4u * 1024 * 8192 + 80);
  EXPECT_EQ(fr[48 + 127 * 8191 * 32 + 27], 0) << "the row above";
  EXPECT_EQ(fr[48 + 127 * 8191 * 32 + 28], 0x33) << "the bottom row of the first tile of the last band";
  EXPECT_LT(result.peak_kib, (32 + 8 + 8) * 1024) << "file + FR buffer + 8 MiB, and the process itself";
}

// The program under test in English, its address space limited to `bytes`.
RunLimits with_memory(std::uint64_t bytes) {
  RunLimits limits = in_locale("");
  limits.address_space = bytes;
  return limits;
}

// A record whose memory cannot be had is turned away with the message, its
// FR target, map and palettes emptied as a turned-away record's are, and
// the run goes on; none of its temporary files is left. The record asks
// for a map of 16M cells; the limit leaves the run a tenth of that.
TEST(BoundedMemory, MemoryARecordCannotHaveTurnsItAway) {
  SKIP_BEHIND_RUNNER("an address-space limit");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit";
#endif
  TempDir dir;
  dir.write("big.png", one_colour_png(32768));
  for (const std::string name : {"big.fr", "big.fr.map", "big.fr.pal"}) dir.write(name, std::string("old"));
  const std::string small = "big.png A 0 0 64 64 small.fr palettes=2\n";
  dir.write("format.txt", kMark + "big.png A 0 0 32768 32768 big.fr palettes=2 tiles=unique-hv\n" + small);
  const RunResult result = run_tileconv(dir, {}, with_memory(std::uint64_t{128} << 20));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, system_lines("format.txt:2: big.png -> big.fr: not enough memory for big.png\n"));
  for (const std::string name : {"big.fr", "big.fr.map", "big.fr.pal"}) EXPECT_EQ(dir.read(name), Bytes{}) << name;
  EXPECT_EQ(temporary_files(dir.path()), std::vector<std::string>{});
  TempDir alone;
  alone.write("big.png", one_colour_png(64));
  alone.write("format.txt", kMark + small);
  ASSERT_EQ(run_tileconv(alone).status, 0);
  for (const std::string name : {"small.fr", "small.fr.map", "small.fr.pal"}) {
    EXPECT_EQ(dir.read(name), alone.read(name)) << name;
  }
}

// Whatever the memory a run may have, it ends in its message: a record
// whose memory cannot be had is turned away, memory that cannot be had
// outside a record's conversion ends the run with status -1; never an
// abort, and never a temporary file left. The limits go up from where the
// program first ends in one of its statuses (below it the system cannot
// load it, or the C++ runtime cannot throw at all) to where the whole job
// runs.
TEST(BoundedMemory, AtEveryLimitMemoryThatCannotBeHadEndsInItsMessage) {
  SKIP_BEHIND_RUNNER("an address-space limit");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit";
#endif
  const Bytes picture = two_palette_png(512);
  const std::string job_list = kMark +
                               "pic.png A 0 0 512 512 every.fr palettes=2\n"
                               "pic.png A 0 0 512 512 once.fr palettes=2 tiles=unique-hv\n"
                               "pic.png A 0 0 512 512 listing palettes=2 tiles=unique blank=first\n"
                               "pic.png A 0 0 256 256 shared palettes=4 tiles=unique tileset=ts\n"
                               "pic.png B 0 0 8 64 plain.fr\n";
  const std::vector<std::string> arguments = {"--header=h.h", "--depfile=d.d", "--cache-size=1"};
  const std::string ended = "tileconv: not enough memory for format.txt";
  bool started = false, turned_away = false, run_ended = false, whole = false;
  const std::uint64_t most = std::uint64_t{256} << 20;
  for (std::uint64_t limit = std::uint64_t{6} << 20; !whole && limit < most; limit += 16 << 10) {
    SCOPED_TRACE("address space " + std::to_string(limit));
    TempDir dir;
    dir.write("pic.png", picture);
    dir.write("format.txt", job_list);
    const RunResult result = run_tileconv(dir, arguments, with_memory(limit));
    started = started || result.status == 0 || result.status == 255;
    if (!started) continue;
    ASSERT_TRUE(result.status == 0 || result.status == 255) << result.status << "\n" << result.errors;
    EXPECT_EQ(temporary_files(dir.path()), std::vector<std::string>{});
    std::istringstream lines(result.errors);
    for (std::string line; std::getline(lines, line);) {
      const bool record = line.ends_with(": not enough memory for pic.png");
      EXPECT_TRUE(record || line == ended) << line;
      turned_away = turned_away || record;
    }
    if (result.status == 255) {
      EXPECT_TRUE(result.errors.ends_with(ended + "\n")) << result.errors;
      run_ended = true;
    }
    whole = result.status == 0 && result.errors.empty();
  }
  EXPECT_TRUE(turned_away) << "no limit turned a record away";
  EXPECT_TRUE(run_ended) << "no limit ended the run";
  EXPECT_TRUE(whole) << "no limit let the whole job run";
}

// tileview alike, drawing one FR file and a whole job: wherever memory
// runs out it says so (status 1) and leaves no temporary file.
TEST(BoundedMemory, TileviewAtEveryLimitSaysWhenMemoryRunsOut) {
  SKIP_BEHIND_RUNNER("an address-space limit");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit";
#endif
  TempDir dir;
  dir.write("pic.png", two_palette_png(256));
  dir.write("format.txt", kMark +
                              "pic.png A 0 0 256 256 every.fr palettes=2\n"
                              "pic.png A 0 0 256 256 once palettes=2 tiles=unique-hv\n");
  ASSERT_EQ(run_tileconv(dir).status, 0);
  const std::vector<std::string> said_for_memory = {
      "", "tileview: not enough memory\n", "tileview: not enough memory for a PNG encoder\n",
      "tileview: not enough memory for the records of format.txt\n"};
  const std::vector<std::vector<std::string>> runs = {{"--scale", "4", "every.fr", "out.png"}, {"--jobs", "out"}};
  for (const std::vector<std::string>& arguments : runs) {
    bool started = false, whole = false;
    const std::uint64_t most = std::uint64_t{256} << 20;
    for (std::uint64_t limit = std::uint64_t{6} << 20; !whole && limit < most; limit += 32 << 10) {
      SCOPED_TRACE(arguments[0] + ", address space " + std::to_string(limit));
      const RunResult result = run_tileview(dir, arguments, with_memory(limit));
      started = started || result.status == 0 || result.status == 1;
      if (!started) continue;
      ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status << "\n" << result.errors;
      EXPECT_NE(std::find(said_for_memory.begin(), said_for_memory.end(), result.errors), said_for_memory.end())
          << result.errors;
      EXPECT_EQ(temporary_files(dir.path()), std::vector<std::string>{});
      whole = result.status == 0;
    }
    EXPECT_TRUE(whole) << "no limit let tileview draw";
  }
}

// A large job: FR and listing records in turn, each of a `side` x `side`
// region of a 1024 x 1024 picture.
struct LargeJob {
  std::string job_list;
  std::vector<std::string> fr_names;
};

LargeJob large_job(int records, int side = 1024) {
  LargeJob job;
  for (int i = 0; i < records; ++i) {
    const std::string target = i % 2 == 0 ? "f" + std::to_string(i) + ".fr" : "t" + std::to_string(i);
    if (i % 2 == 0) job.fr_names.push_back(target);
    job.job_list += "big.bmp B 0 0 " + std::to_string(side) + " " + std::to_string(side) + " " + target + "\n";
  }
  return job;
}

Bytes big_picture() {
  BmpRecipe recipe;
  recipe.width = 1024;
  recipe.height = 1024;
  recipe.colours = example_colours();
  recipe.pixel = [](int k, int r) { return static_cast<std::uint8_t>((k * 3 + r * 5) % 16); };
  return build_bmp(recipe);
}

// Polls until `done` holds, for at most a minute however loaded the machine.
bool wait_until(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(KilledRuns, EveryFileIsEmptyOrCompleteAndTheListingHoldsEveryFinishedRecord) {
  SKIP_BEHIND_RUNNER("POSIX signals");
  // Listing records of 256 x 256 pixels: several fit the listing's buffer.
  const LargeJob job = large_job(400, 256);
  TempDir whole;
  whole.write("big.bmp", big_picture());
  whole.write("format.txt", job.job_list);
  ASSERT_EQ(run_tileconv(whole).status, 0);
  const std::string listing = to_string(whole.read("output.txt"));
  std::size_t three_records = 0;  // the text of records 1, 3 and 5: up to the fourth palette array
  for (int i = 0; i < 3; ++i) three_records = listing.find("short pal_", three_records + 1);
  const std::uintmax_t fr_size = whole.read("f6.fr").size();
  for (const int signal_number : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    // A loaded machine may let a run finish before the signal: then again.
    std::unique_ptr<TempDir> killed;
    for (int attempt = 0; attempt < 5 && killed == nullptr; ++attempt) {
      auto dir = std::make_unique<TempDir>();
      dir->write("big.bmp", big_picture());
      dir->write("format.txt", job.job_list);
      BackgroundRun run(*dir);
      // Records 1 to 6 have finished once record 7 (f6.fr) is complete; a run
      // that ends first is tried again.
      ASSERT_TRUE(wait_until([&] {
        std::error_code ignored;
        return (fs::file_size(dir->path() / "f6.fr", ignored) == fr_size && !ignored) || !run.running();
      })) << "the run neither got to record 7 nor ended";
      run.send(signal_number);
      if (run.wait().status == 1000 + signal_number) killed = std::move(dir);
    }
    ASSERT_NE(killed, nullptr) << "every run ended before the signal; make the job larger";
    const TempDir& dir = *killed;
    const std::string part = to_string(dir.read("output.txt"));
    EXPECT_GE(part.size(), three_records) << "records 1, 3 and 5";
    EXPECT_EQ(part, listing.substr(0, part.size())) << "whole records, perhaps followed by part of one";
    for (const std::string& name : job.fr_names) {
      if (!dir.exists(name)) continue;
      const Bytes fr = dir.read(name);
      EXPECT_TRUE(fr.empty() || fr == whole.read(name)) << name << " is cut short";
    }
    if (signal_number != SIGKILL) {
      EXPECT_TRUE(temporary_files(dir.path()).empty());
    }
  }
}

TEST(KilledRuns, AnFrTargetBeingWrittenKeepsItsOldFileWhole) {
  SKIP_BEHIND_RUNNER("POSIX signals");
  // FR records of the whole 1024 x 1024 picture, each over a file of its
  // own old contents: a run killed while one is written leaves each target
  // its old file or its new one, never an empty or a cut one.
  constexpr int kRecords = 60;
  std::string job_list;
  for (int i = 0; i < kRecords; ++i) job_list += "big.bmp B 0 0 1024 1024 f" + std::to_string(i) + ".fr\n";
  const auto old_contents = [](int i) { return "old contents of f" + std::to_string(i); };
  TempDir whole;
  whole.write("big.bmp", big_picture());
  whole.write("format.txt", std::string("big.bmp B 0 0 1024 1024 f0.fr\n"));
  ASSERT_EQ(run_tileconv(whole).status, 0);
  const Bytes new_fr = whole.read("f0.fr");
  for (const int signal_number : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    // SIGKILL leaves the temporary file of the record it stopped: a kill
    // that fell between two records is tried again.
    std::unique_ptr<TempDir> killed;
    for (int attempt = 0; attempt < 10 && killed == nullptr; ++attempt) {
      auto dir = std::make_unique<TempDir>();
      dir->write("big.bmp", big_picture());
      dir->write("format.txt", job_list);
      for (int i = 0; i < kRecords; ++i) dir->write("f" + std::to_string(i) + ".fr", old_contents(i));
      BackgroundRun run(*dir);
      ASSERT_TRUE(wait_until([&] { return dir->read("f3.fr") == new_fr || !run.running(); }));
      run.send(signal_number);
      const bool stopped = run.wait().status == 1000 + signal_number;
      if (stopped && (signal_number != SIGKILL || !temporary_files(dir->path()).empty())) killed = std::move(dir);
    }
    ASSERT_NE(killed, nullptr) << "no run was stopped in the middle of a record; make the job larger";
    int old_files = 0;
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = "f" + std::to_string(i) + ".fr";
      const Bytes fr = killed->read(name);
      if (to_string(fr) == old_contents(i)) {
        ++old_files;
      } else {
        EXPECT_EQ(fr, new_fr) << name << " is neither its old file nor its new one";
      }
    }
    EXPECT_GT(old_files, 0) << "the records after the kill keep their old files";
    if (signal_number != SIGKILL) {
      EXPECT_TRUE(temporary_files(killed->path()).empty());
    }
  }
}

TEST(FullDisk, FailedWritesLeaveEmptyFilesAndNoTemporaries) {
  SKIP_BEHIND_RUNNER("a file-size limit on Wine's own files");
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("big.bmp", big_picture());
  dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 small.fr\nbig.bmp B 0 0 1024 1024 big.fr\n"
                                      "big.bmp A 0 0 1024 1024 listing\nchr.bmp B 0 0 16 8 after.fr\n"));
  RunLimits limits;
  limits.file_size = 200 * 1024;
  const RunResult result = run_tileconv(dir, {}, limits);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, message("big.fr", kCannotWrite) + message("output.txt", kCannotWrite));
  EXPECT_EQ(dir.read("small.fr"), example_fr(7));
  EXPECT_EQ(dir.read("big.fr").size(), 0u);
  EXPECT_EQ(dir.read("after.fr"), example_fr(7));
  EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST(TwoRuns, TheSecondWaitsForTheLockOnTheListing) {
  SKIP_BEHIND_RUNNER("flock against Windows locks");
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 chr\nchr.bmp B 0 0 16 8 chr.fr\n"));
  dir.write("output.txt", std::string("held"));
  // Not inherited by the run, which would then hold the lock it waits for.
  const int held = ::open((dir.path() / "output.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  BackgroundRun run(dir);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(run.running());
  EXPECT_EQ(to_string(dir.read("output.txt")), "held") << "nothing emptied while the lock is held";
  EXPECT_FALSE(dir.exists("chr.fr")) << "no FR file before the lock";
  ::close(held);
  const RunResult result = run.wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
}

TEST(TwoRuns, StartedTogetherTheyNeverInterleave) {
  // Two job lists of listing records that give listings of different sizes.
  const std::string first_jobs = large_job(8).job_list;
  const std::string second_jobs = large_job(5, 512).job_list;
  std::string expected[2];
  for (int i = 0; i < 2; ++i) {
    TempDir alone;
    alone.write("big.bmp", big_picture());
    alone.write("format.txt", i == 0 ? first_jobs : second_jobs);
    ASSERT_EQ(run_tileconv(alone).status, 0);
    expected[i] = to_string(alone.read("output.txt"));
  }
  TempDir dir;
  dir.write("big.bmp", big_picture());
  dir.write("first.txt", first_jobs);
  dir.write("second.txt", second_jobs);
  BackgroundRun first(dir, {"-f", "first.txt"});
  BackgroundRun second(dir, {"-f", "second.txt"});
  EXPECT_EQ(first.wait().status, 0);
  EXPECT_EQ(second.wait().status, 0);
  const std::string listing = to_string(dir.read("output.txt"));
  EXPECT_TRUE(listing == expected[0] || listing == expected[1])
      << "one whole listing, not a mixture: " << listing.size() << " bytes";
}

TEST(ClosedStreams, MessagesNeverLandInAnOutputFile) {
  SKIP_BEHIND_RUNNER("POSIX descriptors");
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("text.bmp", std::string("not a picture"));
  dir.write("format.txt", std::string("text.bmp A 0 0 8 8 t\nchr.bmp A 0 0 16 8 chr\n"));
  RunLimits limits;
  limits.close_standard_streams = true;  // the job list then gets descriptor 0, output.txt 1
  const RunResult result = run_tileconv(dir, {}, limits);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
}

TEST(DamagedHeaders, PixelDataInsideTheHeadersAreTurnedAway) {
  struct Case {
    std::uint16_t depth;
    std::uint32_t offset;
    std::string console;
  };
  const Case cases[] = {{8, 0, message("p.bmp", kHeaderDamaged)},  {8, 53, message("p.bmp", kHeaderDamaged)},
                        {4, 20, message("p.bmp", kHeaderDamaged)}, {8, 54, ""},
                        {1, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits, pixels at " + std::to_string(c.offset));
    BmpRecipe recipe;
    recipe.depth = c.depth;
    recipe.table_entries = c.depth == 1 ? 2 : 16;
    Bytes file = build_bmp(recipe);
    put_u32(file, 10, c.offset);
    TempDir dir;
    dir.write("p.bmp", file);
    dir.write("format.txt", std::string("p.bmp A 0 0 16 8 t\np.bmp B 0 0 16 8 t.fr\n"));
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, c.console + c.console);
    EXPECT_EQ(dir.read("output.txt").empty(), !c.console.empty());
  }
}

TEST(OneBitSource, NegativeRegionSizeIsOutsideThePicture) {
  BmpRecipe recipe;
  recipe.depth = 1;
  recipe.table_entries = 2;
  TempDir dir;
  dir.write("p.bmp", build_bmp(recipe));
  dir.write("format.txt", std::string("p.bmp A 0 0 8 -8 t\np.bmp A 0 0 -8 8 u\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, message("p.bmp", kRegionOutside) + message("p.bmp", kRegionOutside));
}

TEST(Rle8, DataWithoutEndOfBitmapAreAccepted) {
  BmpRecipe recipe;
  recipe.width = 16;
  recipe.height = 16;
  recipe.colours = example_colours();
  recipe.compression = 1;
  recipe.rle_data = encode_rle8(16, 16, recipe.pixel);
  BmpRecipe without = recipe;
  without.rle_data.resize(without.rle_data.size() - 2);
  const std::string job_list = "p.bmp A 0 0 16 16 all\np.bmp B 8 8 8 8 part.fr\n";
  TempDir with_end, no_end;
  for (TempDir* dir : {&with_end, &no_end}) {
    dir->write("p.bmp", build_bmp(dir == &with_end ? recipe : without));
    dir->write("format.txt", job_list);
    EXPECT_EQ(run_tileconv(*dir).console, "");
  }
  EXPECT_EQ(no_end.read("output.txt"), with_end.read("output.txt"));
  EXPECT_EQ(no_end.read("part.fr"), with_end.read("part.fr"));
}

}  // namespace
}  // namespace tileconv::test
