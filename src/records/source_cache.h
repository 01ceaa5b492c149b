// The sources of a run, kept from one record to the next: a source that
// several records name is opened, recognised and parsed once, and a picture
// that must be decoded (RLE, PNG, GIF, true colour) is decoded once, as long
// as the pictures held stay within a budget. What is kept is the parsed and
// decoded source, not a verdict: every record still makes its own checks, in
// their order. A source is found by its file's identity, size and last
// change, with one stat per record, so that a file replaced during the run
// is read afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "failure.h"
#include "platform.h"
#include "records/cache_budget.h"
#include "records/job_list.h"
#include "source/decoded.h"
#include "source/source.h"
#include "source/source_file.h"

namespace tileconv {

// At most this many source files stay open from one record to the next:
// uncompressed BMPs, whose rows are read where they lie, and files not yet
// read whole.
constexpr std::size_t kMostOpenSources = 16;

struct CachedSource {
  platform::FileIdentity identity;
  std::int64_t size = 0;
  std::int64_t modified = 0;
  SourceFile file;  // its first bytes and its open file, or the whole file until decoded
  std::optional<Failure> open_failure;
  FailureDetail open_detail;
  std::optional<Failure> layout;
  PictureFacts facts;
  bool in_place = false;  // its reader reads the rows where they lie, in `file`'s open file
  std::shared_ptr<const DecodedPicture> decoded;
  bool decodable = true;  // false: decoded per record, from the bytes kept
  // Of a true-colour picture read per record: its own palette, which the
  // first record's pass over all of it made and found the file whole in, so
  // that later records neither collect its colours nor look for damage past
  // their region.
  std::optional<OwnPalette> own;
  KeptRows kept;  // and the rows of it that later records want, where they fit
  std::uint64_t last_use = 0;
};

// The sources of a job list's records: the identity of each file among them
// (once), and for each record whether another record names its source
// too (the same file, or the same path where there is none). Only those are
// kept from one record to the next: a source read by one record alone is
// read as it lies, or decoded in one pass, however large.
struct SourceUses {
  std::vector<platform::FileIdentity> identities;  // sorted
  std::vector<bool> named_again;  // by record
  // By record, the next record that names its source; kNoLaterUse for none.
  std::vector<std::uint32_t> next_use;
  static constexpr std::uint32_t kNoLaterUse = 0xFFFFFFFF;
  // The first record whose source is no file, where the run ends (the
  // number of records where there is none): what it names may be made by
  // an output before that record reads it.
  std::size_t first_missing = 0;
};

// Finds every record's source as the job list's text allows (a source that
// names no file as written is read otherwise: records/readings.h), in the
// directory `sources_from` where it is not empty (--sources-from, in the job
// list's encoding), its paths from now on opened in the job list's
// encoding, and counts the uses of each source.
SourceUses find_sources(RecordStore& records, const JobListText& text, const std::string& sources_from = {});

// One of the files the sources name.
bool is_source(const SourceUses& uses, const platform::FileIdentity& identity);

class SourceCache {
 public:
  explicit SourceCache(std::int64_t budget = kDefaultCacheBytes) : budget_(budget) {}

  // The source at `path`, which path_info described as `info`, from the
  // cache or loaded now; null for a source the cache does not keep, which is
  // loaded into `file` instead, with `loaded` saying how that went.
  CachedSource* find(const std::string& path, const platform::PathInfo& info, SourceFile& file,
                     LoadResult& loaded);

  // Decodes the entry's picture if it is one that is decoded and fits the
  // budget; false when it is not, and the record reads it as it is.
  bool decode(CachedSource& entry);

  // The source of this identity closed and given back, if it is kept.
  void forget(const platform::FileIdentity& identity);

  // Every source closed, every picture given back.
  void clear();

  // What may still be kept within the budget.
  std::int64_t room_left() const { return budget_ - held_bytes(); }

  // The regions of the later records that name the current record's
  // source, which the run sets for each record; unset, none are known.
  std::function<std::vector<Region>()> later_regions;

 private:
  void make_room(std::int64_t bytes, const CachedSource* keep);
  void close_least_used_file();
  std::int64_t held_bytes() const;

  std::int64_t budget_;
  std::list<CachedSource> entries_;
  std::uint64_t uses_ = 0;
};

}  // namespace tileconv
