#include "records/source_cache.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "records/readings.h"

namespace tileconv {
namespace {

bool keeps_open_file(const CachedSource& entry) { return entry.file.handle != nullptr; }

// The bytes an entry holds: its decoded picture, or the whole file while it
// is not decoded.
std::int64_t bytes_of(const CachedSource& entry) {
  std::int64_t bytes = (entry.decoded ? entry.decoded->bytes() : 0) + bytes_of(entry.kept);
  if (entry.file.handle == nullptr) bytes += entry.file.length;
  return bytes;
}

}  // namespace

namespace {

// What a record's source is, for counting its uses: a file by its identity,
// or anything else by its path.
struct SourceKey {
  platform::FileIdentity identity;
  bool file = false;
};

// The source of each path that names a file as written, by its key, for
// the records after the first that name it: a sheet's records name one path
// again and again, and are looked at and counted once. Bounded, so that a
// list of as many paths as records costs no more memory than their keys.
struct PathLooks {
  static constexpr std::size_t kMostPaths = 4096;
  std::unordered_map<std::string_view, std::uint32_t> seen;
};

// The record's source in the directory of --sources-from, where the path
// as written names a file there.
void place_under(RecordStore& records, std::size_t index, const std::string& sources_from) {
  const std::string written(records.opened_source(index));
  const std::string placed = path_under(sources_from, written);
  if (placed != written) records.set_found(index, Reading::AsWritten, placed, std::string(records.opened_target(index)));
}

// Finds the record's source, in the directory of --sources-from where there
// is one, and by a reading where it names no file as written; what it then
// names, and whether that is the path as written.
platform::PathInfo find_source(RecordStore& records, std::size_t index, const JobListText& text,
                               const std::string& sources_from, bool& as_written) {
  JobRecord record = records[index];
  const platform::PathInfo info = platform::path_info(path_under(sources_from, record.source_path));
  const bool named = info.kind != platform::PathKind::Missing;
  find_record_files(record, text, named, sources_from);
  as_written = named;
  if (!record.found) {
    place_under(records, index, sources_from);
    return info;
  }
  records.set_found(index, record.reading, record.found_source, record.found_target);
  return platform::path_info(record.found_source);
}

// Each record's source as a key: records that name one path share theirs.
struct SourceKeys {
  std::vector<SourceKey> keys;
  std::vector<std::uint32_t> key_of;  // by record
  const SourceKey& of(std::size_t record) const { return keys[key_of[record]]; }
};

SourceKeys key_sources(RecordStore& records, const JobListText& text, const std::string& sources_from) {
  SourceKeys found;
  found.key_of.resize(records.size());
  PathLooks looks;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Before it is found the path opened is the one written.
    const std::string_view written = records.opened_source(i);
    if (const auto seen = looks.seen.find(written); seen != looks.seen.end()) {
      found.key_of[i] = seen->second;
      place_under(records, i, sources_from);
      continue;
    }
    bool as_written = false;
    const platform::PathInfo info = find_source(records, i, text, sources_from, as_written);
    found.key_of[i] = static_cast<std::uint32_t>(found.keys.size());
    found.keys.push_back({info.identity, info.kind == platform::PathKind::Regular});
    if (as_written && looks.seen.size() < PathLooks::kMostPaths) looks.seen.emplace(written, found.key_of[i]);
  }
  return found;
}

}  // namespace

SourceUses find_sources(RecordStore& records, const JobListText& text, const std::string& sources_from) {
  if (paths_are_utf8(text)) platform::use_utf8_paths();
  SourceUses uses;
  uses.first_missing = records.size();
  const SourceKeys keys = key_sources(records, text, sources_from);
  for (std::size_t i = 0; i < records.size() && uses.first_missing == records.size(); ++i) {
    if (!keys.of(i).file) uses.first_missing = i;
  }
  // The records in the order of their sources, so that the uses of each
  // are counted in one pass, whatever the number of records.
  const auto before = [&](std::uint32_t a, std::uint32_t b) {
    const SourceKey &first = keys.of(a), &second = keys.of(b);
    if (first.file != second.file) return first.file;
    if (first.file) {
      const platform::FileIdentity &x = first.identity, &y = second.identity;
      return x.volume != y.volume ? x.volume < y.volume : x.index < y.index;
    }
    return records.opened_source(a) < records.opened_source(b);
  };
  const auto same = [&](std::uint32_t a, std::uint32_t b) { return !before(a, b) && !before(b, a); };
  std::vector<std::uint32_t> order(records.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), before);
  uses.named_again.assign(records.size(), false);
  uses.next_use.assign(records.size(), SourceUses::kNoLaterUse);
  for (std::size_t at = 0; at < order.size();) {
    std::size_t end = at + 1;
    while (end < order.size() && same(order[at], order[end])) ++end;
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(at), order.begin() + static_cast<std::ptrdiff_t>(end));
    for (std::size_t k = at; k + 1 < end; ++k) uses.next_use[order[k]] = order[k + 1];
    if (keys.of(order[at]).file) uses.identities.push_back(keys.of(order[at]).identity);
    for (std::size_t k = at; end - at > 1 && k < end; ++k) uses.named_again[order[k]] = true;
    at = end;
  }
  return uses;
}

bool is_source(const SourceUses& uses, const platform::FileIdentity& identity) {
  return std::binary_search(uses.identities.begin(), uses.identities.end(), identity,
                            [](const platform::FileIdentity& x, const platform::FileIdentity& y) {
                              return x.volume != y.volume ? x.volume < y.volume : x.index < y.index;
                            });
}

std::int64_t SourceCache::held_bytes() const {
  std::int64_t held = 0;
  for (const CachedSource& entry : entries_) held += bytes_of(entry);
  return held;
}

void SourceCache::make_room(std::int64_t bytes, const CachedSource* keep) {
  while (held_bytes() + bytes > budget_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (&*it != keep && bytes_of(*it) > 0 && (oldest == entries_.end() || it->last_use < oldest->last_use)) oldest = it;
    }
    if (oldest == entries_.end()) return;
    entries_.erase(oldest);
  }
}

CachedSource* SourceCache::find(const std::string& path, const platform::PathInfo& info, SourceFile& file,
                                LoadResult& loaded) {
  if (info.kind != platform::PathKind::Regular) {
    // Not a file that can be kept (missing, a device, a pipe): opened for
    // this record alone, as it always was.
    loaded = open_source_file(path, file);
    return nullptr;
  }
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!(it->identity == info.identity)) continue;
    if (it->size == info.size && it->modified == info.modified) {
      it->last_use = ++uses_;
      loaded = LoadResult::Loaded;
      return &*it;
    }
    entries_.erase(it);  // the file has changed since: read afresh
    break;
  }
  SourceFile fresh;
  platform::FileIdentity opened_identity;
  loaded = open_source_file(path, fresh, &opened_identity);
  if (loaded != LoadResult::Loaded) return nullptr;
  if (!(opened_identity == info.identity) || fresh.file_length != info.size) {
    file = std::move(fresh);  // replaced since the stat: read for this record alone
    return nullptr;
  }
  CachedSource entry;
  entry.identity = info.identity;
  entry.size = info.size;
  entry.modified = info.modified;
  entry.last_use = ++uses_;
  Source opened;
  entry.open_failure = open_source(fresh, opened);
  entry.open_detail = opened.detail;
  if (!entry.open_failure) {
    entry.facts = opened.picture;
    entry.layout = layout_failure(opened);
    if (reads_rows_in_place(opened)) {
      entry.in_place = true;
      entry.decodable = false;
    }
  }
  // More than the cache may hold, or a failure that may not last (memory,
  // reading): read for this record alone.
  const bool lasting = entry.open_failure != Failure::OutOfMemory && entry.open_failure != Failure::CannotRead;
  if ((!entry.in_place && fresh.file_length > budget_) || !lasting) {
    file = std::move(fresh);
    return nullptr;
  }
  // A file that is no source the program reads needs nothing more.
  if (!entry.open_failure) entry.file = std::move(fresh);
  if (keeps_open_file(entry)) close_least_used_file();
  entries_.push_back(std::move(entry));
  CachedSource& kept = entries_.back();
  make_room(0, &kept);
  return &kept;
}

void SourceCache::close_least_used_file() {
  if (std::count_if(entries_.begin(), entries_.end(), keeps_open_file) < static_cast<long>(kMostOpenSources)) return;
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (keeps_open_file(*it) && (oldest == entries_.end() || it->last_use < oldest->last_use)) oldest = it;
  }
  entries_.erase(oldest);
}

bool SourceCache::decode(CachedSource& entry) {
  if (entry.decoded) return true;
  if (!entry.decodable || entry.open_failure) return false;
  entry.decodable = false;  // unless it works out below
  Source opened;
  if (open_source(entry.file, opened)) return false;
  const std::int64_t estimate = entry.facts.width > 0 && entry.facts.height > 0 &&
                                        entry.facts.width <= budget_ / entry.facts.height
                                    ? entry.facts.width * entry.facts.height
                                    : budget_ + 1;
  if (estimate > budget_) return false;
  make_room(estimate, &entry);
  auto picture = std::make_shared<DecodedPicture>();
  if (!decode_picture(opened, entry.file, budget_, *picture)) return false;
  entry.decoded = std::move(picture);
  entry.decodable = true;
  entry.file = SourceFile{};  // the decoded picture is all that is needed now
  make_room(0, &entry);
  return true;
}

void SourceCache::forget(const platform::FileIdentity& identity) {
  entries_.remove_if([&](const CachedSource& entry) { return entry.identity == identity; });
}

void SourceCache::clear() { entries_.clear(); }

}  // namespace tileconv
