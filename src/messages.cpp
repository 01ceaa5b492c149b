#include "messages.h"

namespace tileconv::messages {
namespace {

// Common endings, in Shift_JIS.
constexpr const char* kNotFound = "\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
constexpr const char* kNo = " \x82\xCC";  // " の"
constexpr const char* kIsShort = "\x83\x66\x81\x5B\x83\x5E\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";

}  // namespace

std::string job_list_missing() { return std::string("format.txt") + kNotFound; }

std::string source_missing(const std::string& source_path) { return source_path + kNotFound; }

std::string record_incomplete(long record_number) {
  return "format.txt\x82\xCC" + std::to_string(record_number) + "\x94\xD4\x96\xDA\x82\xCC" + kIsShort;
}

std::string not_a_bmp(const std::string& source_path) {
  return source_path +
         " \x82\xCD \x42\x4D\x50 \x66\x69\x6C\x65\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
}

std::string not_256_colours() {
  return "\x82\x51\x82\x54\x82\x55\x90\x46\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
}

std::string not_multiple_of_8() {
  return "\x89\xE6\x91\x9C\x82\xAA\x82\x57\x82\xCC\x94\x7B\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC"
         "\x82\xB9\x82\xF1\n";
}

std::string region_outside(const std::string& source_path) {
  return source_path + kNo +
         "\x94\xCD\x88\xCD\x82\xAA\x89\xE6\x91\x9C\x82\xA9\x82\xE7\x82\xCD\x82\xDD\x8F\x6F\x82\xB5\x82\xC4\x82\xA2"
         "\x82\xDC\x82\xB7\n";
}

std::string data_short(const std::string& source_path) { return source_path + kNo + kIsShort; }

std::string compressed_data_damaged(const std::string& source_path) {
  return source_path + kNo +
         "\x88\xB3\x8F\x6B\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\n";
}

std::string compression_unsupported(const std::string& source_path) {
  return source_path + kNo +
         "\x88\xB3\x8F\x6B\x8C\x60\x8E\xAE\x82\xC9\x82\xCD\x91\xCE\x89\x9E\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
         "\x82\xF1\n";
}

std::string output_too_large(const std::string& source_path) {
  return source_path + kNo + "\x8F\x6F\x97\xCD\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7\n";
}

std::string cannot_read(const std::string& source_path) {
  return source_path + " \x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
}

std::string out_of_memory(const std::string& source_path) {
  return source_path + kNo + "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
}

std::string cannot_create(const std::string& path) {
  return path + "\x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n";
}

std::string cannot_write(const std::string& path) {
  return path + "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
}

}  // namespace tileconv::messages
