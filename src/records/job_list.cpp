#include "records/job_list.h"

#include <limits>

namespace tileconv {
namespace {

constexpr int kEndOfFile = 0x1A;

bool is_whitespace(int byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }

int raw_byte(JobListStream& stream) {
  if (stream.pushed_back_count > 0) return stream.pushed_back[--stream.pushed_back_count];
  if (stream.ended) return EOF;
  int byte = std::getc(stream.file);
  if (byte == EOF || byte == kEndOfFile) {
    stream.ended = true;
    return EOF;
  }
  return byte;
}

// First byte that is not whitespace, or EOF.
int skip_whitespace(JobListStream& stream) {
  int byte = next_job_byte(stream);
  while (is_whitespace(byte)) byte = next_job_byte(stream);
  return byte;
}

enum class FieldRead { Stored, End, TooLong };

FieldRead read_text_field(JobListStream& stream, std::string& field) {
  int byte = skip_whitespace(stream);
  if (byte == EOF) return FieldRead::End;
  field.clear();
  while (byte != EOF && !is_whitespace(byte)) {
    if (field.size() == kMaxFieldLength) return FieldRead::TooLong;
    field += static_cast<char>(byte);
    byte = next_job_byte(stream);
  }
  if (byte != EOF) unread_job_byte(stream, byte);
  return FieldRead::Stored;
}

// An optional sign and one or more digits; the first byte after them stays
// unread. Fails without digits or outside the signed 32-bit range.
bool read_number_field(JobListStream& stream, std::int32_t& field) {
  int byte = skip_whitespace(stream);
  bool negative = byte == '-';
  if (byte == '-' || byte == '+') byte = next_job_byte(stream);
  if (!is_digit(byte)) return false;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  bool in_range = true;
  for (std::size_t digits = 0; is_digit(byte); byte = next_job_byte(stream)) {
    if (++digits > kMaxFieldLength) return false;
    magnitude = magnitude * 10 + (byte - '0');
    if (magnitude > limit) {
      in_range = false;
      magnitude = limit;  // keeps the value bounded while the digits are consumed
    }
  }
  if (byte != EOF) unread_job_byte(stream, byte);
  if (!in_range) return false;
  field = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

int next_job_byte(JobListStream& stream) {
  int byte = raw_byte(stream);
  if (byte != '\r') return byte;
  int following = raw_byte(stream);
  if (following == '\n') return '\n';
  if (following != EOF) unread_job_byte(stream, following);
  return byte;
}

void unread_job_byte(JobListStream& stream, int byte) {
  stream.pushed_back[stream.pushed_back_count++] = byte;
}

void skip_byte_order_mark(JobListStream& stream) {
  constexpr int kMark[] = {0xEF, 0xBB, 0xBF};
  int seen[3] = {};
  int count = 0;
  while (count < 3) {
    seen[count] = raw_byte(stream);
    if (seen[count] != kMark[count]) break;
    ++count;
  }
  if (count == 3) return;
  // Not a mark: give back what was read, last byte first.
  for (int i = seen[count] == EOF ? count - 1 : count; i >= 0; --i) unread_job_byte(stream, seen[i]);
}

int read_job_record(JobListStream& stream, JobRecord& record) {
  const FieldRead source = read_text_field(stream, record.source_path);
  if (source == FieldRead::End) return -1;
  if (source == FieldRead::TooLong) return 0;
  int mode = skip_whitespace(stream);
  if (mode == EOF) return 1;
  record.mode_letter = static_cast<unsigned char>(mode);
  std::int32_t* numbers[] = {&record.x, &record.y, &record.width, &record.height};
  int stored = 2;
  for (std::int32_t* number : numbers) {
    if (!read_number_field(stream, *number)) return stored;
    ++stored;
  }
  if (read_text_field(stream, record.target) != FieldRead::Stored) return stored;
  return 7;
}

bool read_job_list(const std::string& path, JobList& list) {
  list = JobList{};
  std::FILE* file = platform::open_any_for_reading(path);
  if (file == nullptr) return false;
  list.identity_known = platform::identity_of(file, list.identity);
  JobListStream stream;
  stream.file = file;
  skip_byte_order_mark(stream);
  for (JobRecord record;;) {
    const int fields = read_job_record(stream, record);
    if (fields == -1) break;
    if (fields != 7) {
      list.incomplete = true;
      break;
    }
    list.records.push_back(record);
  }
  list.closed = std::fclose(file) == 0;
  return true;
}

}  // namespace tileconv
