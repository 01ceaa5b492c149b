#include "records/job_list.h"

#include <limits>

#include "encoding.h"

namespace tileconv {
namespace {

constexpr int kEndOfFile = 0x1A;

bool is_whitespace(int byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }

int raw_byte(JobListStream& stream) {
  if (stream.pushed_back_count > 0) return stream.pushed_back[--stream.pushed_back_count];
  if (stream.ended) return EOF;
  int byte = EOF;
  if (stream.text != nullptr) {
    if (stream.text_at < stream.text->size()) byte = static_cast<unsigned char>((*stream.text)[stream.text_at++]);
  } else {
    byte = std::getc(stream.file);
    if (byte != EOF && stream.read != nullptr) stream.read->push_back(static_cast<char>(byte));
  }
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

// The most of a field's word that a message quotes.
constexpr std::size_t kQuotedLength = 32;

// Adds a byte of a field to the word a message quotes: printable ASCII as it
// is, anything else as \xNN, so that a message never carries a control byte.
void quote_byte(std::string& word, int byte) {
  if (word.size() >= kQuotedLength) {
    if (word.size() == kQuotedLength) word += "...";
    return;
  }
  if (byte >= 0x20 && byte < 0x7F) {
    word += static_cast<char>(byte);
  } else {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    word += "\\x";
    word += kDigits[(byte >> 4) & 15];
    word += kDigits[byte & 15];
  }
}

enum class NumberRead { Stored, End, NotANumber, OutOfRange, TooLong };

// An optional sign and one or more digits, from `byte` on, each further byte
// from `next`; `stop` gets the byte after the digits. Fails without digits
// or outside the signed 32-bit range; the word that failed goes to `word`.
template <typename NextByte>
NumberRead read_number(int byte, NextByte next, std::int32_t& field, std::string& word, int& stop) {
  bool negative = byte == '-';
  word.clear();
  stop = EOF;
  if (byte == '-' || byte == '+') {
    quote_byte(word, byte);
    byte = next();
  }
  if (!is_digit(byte)) {
    // The word as far as it goes, for the message; the list ends here anyway.
    for (; byte != EOF && !is_whitespace(byte) && word.size() <= kQuotedLength; byte = next()) quote_byte(word, byte);
    return NumberRead::NotANumber;
  }
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  bool in_range = true;
  for (std::size_t digits = 0; is_digit(byte); byte = next()) {
    if (++digits > kMaxFieldLength) return NumberRead::TooLong;
    quote_byte(word, byte);
    magnitude = magnitude * 10 + (byte - '0');
    if (magnitude > limit) {
      in_range = false;
      magnitude = limit;  // keeps the value bounded while the digits are consumed
    }
  }
  stop = byte;
  if (!in_range) return NumberRead::OutOfRange;
  field = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return NumberRead::Stored;
}

// A number field of the job list; the first byte after its digits stays
// unread.
NumberRead read_number_field(JobListStream& stream, std::int32_t& field, std::string& word) {
  const int first = skip_whitespace(stream);
  if (first == EOF) return NumberRead::End;
  int stop = EOF;
  const NumberRead read = read_number(first, [&] { return next_job_byte(stream); }, field, word, stop);
  if (stop != EOF) unread_job_byte(stream, stop);
  return read;
}

// A number field given whole, as on the command line: nothing may follow
// the digits.
NumberRead number_of_text(const std::string& text, std::int32_t& field, std::string& word) {
  std::size_t at = 0;
  const auto next = [&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF; };
  int stop = EOF;
  const NumberRead read = read_number(next(), next, field, word, stop);
  if (read != NumberRead::Stored || stop == EOF) return read;
  word.clear();
  for (const char c : text) quote_byte(word, static_cast<unsigned char>(c));
  return NumberRead::NotANumber;
}

// Why a record stopped with `stored` fields, at field `field`, for its
// message; returns `stored`.
int incomplete(FailureDetail* why, int stored, IncompleteBy reason, int field, const std::string& word = {}) {
  if (why != nullptr) {
    why->incomplete = reason;
    why->field = field;
    why->text = word;
  }
  return stored;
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

int read_job_record(JobListStream& stream, JobRecord& record, FailureDetail* why) {
  const FieldRead source = read_text_field(stream, record.source_path);
  if (source == FieldRead::End) return -1;
  if (source == FieldRead::TooLong) return incomplete(why, 0, IncompleteBy::TooLong, 1);
  int mode = skip_whitespace(stream);
  if (mode == EOF) return incomplete(why, 1, IncompleteBy::ListEnds, 1);
  record.mode_letter = static_cast<unsigned char>(mode);
  std::int32_t* numbers[] = {&record.x, &record.y, &record.width, &record.height};
  int stored = 2;
  std::string word, previous;
  bool joined = false;  // the number before ended at a byte that is not whitespace
  for (std::int32_t* number : numbers) {
    switch (read_number_field(stream, *number, word)) {
      case NumberRead::Stored: break;
      case NumberRead::End: return incomplete(why, stored, IncompleteBy::ListEnds, stored);
      case NumberRead::NotANumber:
        // "16abc" is read as 16 and then "abc": the message quotes it whole.
        if (joined) return incomplete(why, stored, IncompleteBy::NotANumber, stored, previous + word);
        return incomplete(why, stored, IncompleteBy::NotANumber, stored + 1, word);
      case NumberRead::OutOfRange: return incomplete(why, stored, IncompleteBy::OutOfRange, stored + 1, word);
      case NumberRead::TooLong: return incomplete(why, stored, IncompleteBy::TooLong, stored + 1);
    }
    const int next = next_job_byte(stream);
    joined = next != EOF && !is_whitespace(next);
    if (next != EOF) unread_job_byte(stream, next);
    previous = word;
    ++stored;
  }
  switch (read_text_field(stream, record.target)) {
    case FieldRead::Stored: return 7;
    case FieldRead::End: return incomplete(why, 6, IncompleteBy::ListEnds, 6);
    case FieldRead::TooLong: return incomplete(why, 6, IncompleteBy::TooLong, 7);
  }
  return 6;
}

int record_of_fields(const std::vector<std::string>& fields, JobRecord& record, FailureDetail* why) {
  record.source_path = fields.at(0);
  record.mode_letter = static_cast<unsigned char>(fields.at(1).empty() ? 0 : fields[1][0]);
  std::int32_t* numbers[] = {&record.x, &record.y, &record.width, &record.height};
  std::string word;
  for (int i = 0; i < 4; ++i) {
    switch (number_of_text(fields.at(static_cast<std::size_t>(2 + i)), *numbers[i], word)) {
      case NumberRead::Stored: break;
      case NumberRead::End:
      case NumberRead::NotANumber: return incomplete(why, 2 + i, IncompleteBy::NotANumber, 3 + i, word);
      case NumberRead::OutOfRange: return incomplete(why, 2 + i, IncompleteBy::OutOfRange, 3 + i, word);
      case NumberRead::TooLong: return incomplete(why, 2 + i, IncompleteBy::TooLong, 3 + i);
    }
  }
  record.target = fields.at(6);
  return 7;
}

namespace {

// The most of a UTF-16 job list that is read: all of it must be converted
// before its first field.
constexpr std::size_t kMaxUtf16JobList = std::size_t{64} << 20;

// A job list that begins with a UTF-16 byte-order mark, read whole (up to the
// limit) and converted to UTF-8 into `text`; false, with its first bytes
// given back, for any other.
bool read_utf16(JobListStream& stream, std::string& text) {
  const int first = std::getc(stream.file);
  const int second = first == 0xFF || first == 0xFE ? std::getc(stream.file) : EOF;
  if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
    std::string bytes;
    char block[1 << 16];
    for (std::size_t got; bytes.size() < kMaxUtf16JobList && (got = std::fread(block, 1, sizeof block, stream.file)) > 0;) {
      bytes.append(block, got);
    }
    text = utf8_of_utf16(bytes, first == 0xFE);
    return true;
  }
  // Not UTF-16: the bytes given back as raw_byte would have read them, the
  // first one first; a Ctrl-Z among them ends the list there.
  int kept[2];
  int count = 0;
  for (const int byte : {first, second}) {
    if (byte == EOF || stream.ended) break;
    if (byte == kEndOfFile) {
      stream.ended = true;
      break;
    }
    kept[count++] = byte;
    if (stream.read != nullptr) stream.read->push_back(static_cast<char>(byte));
  }
  while (count > 0) unread_job_byte(stream, kept[--count]);
  return false;
}

// What the bytes read of a job list that is not UTF-16 say of its text.
JobListText text_of(const std::string& read) {
  JobListText text;
  text.utf8_mark = read.size() >= 3 && read.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const bool utf8 = is_utf8(read);
  text.utf8 = utf8 && has_bytes_above_ascii(read);
  text.shift_jis = !utf8 && is_shift_jis(read);
  return text;
}

}  // namespace

bool read_job_list(const std::string& path, JobList& list) {
  list = JobList{};
  const bool from_input = path == "-";
  std::FILE* file = from_input ? platform::standard_input() : platform::open_any_for_reading(path);
  if (file == nullptr) return false;
  list.identity_known = platform::identity_of(file, list.identity);
  JobListStream stream;
  stream.file = file;
  std::string read, converted;
  stream.read = &read;
  list.text.utf16 = read_utf16(stream, converted);
  if (list.text.utf16) {
    stream.text = &converted;
  } else {
    skip_byte_order_mark(stream);
  }
  for (JobRecord record;;) {
    const int fields = read_job_record(stream, record, &list.incomplete_detail);
    if (fields == -1) break;
    if (fields != 7) {
      list.incomplete = true;
      break;
    }
    list.records.push_back(record);
  }
  if (!list.text.utf16) list.text = text_of(read);
  // Standard input stays open: it is not the run's to close.
  list.closed = from_input ? std::ferror(file) == 0 : std::fclose(file) == 0;
  return true;
}

}  // namespace tileconv
