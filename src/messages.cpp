#include "messages.h"

namespace tileconv {
namespace {

// Shift_JIS texts, after the subject where the message names one.
constexpr const char* kNotFound = "\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
constexpr const char* kNo = " \x82\xCC";  // " の"
constexpr const char* kIsShort = "\x83\x66\x81\x5B\x83\x5E\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
constexpr const char* kNotABmp =
    " \x82\xCD \x42\x4D\x50 \x66\x69\x6C\x65\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
constexpr const char* kNot256Colours =
    "\x82\x51\x82\x54\x82\x55\x90\x46\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
constexpr const char* kNotMultipleOf8 =
    "\x89\xE6\x91\x9C\x82\xAA\x82\x57\x82\xCC\x94\x7B\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9"
    "\x82\xF1";
constexpr const char* kRegionOutside =
    "\x94\xCD\x88\xCD\x82\xAA\x89\xE6\x91\x9C\x82\xA9\x82\xE7\x82\xCD\x82\xDD\x8F\x6F\x82\xB5\x82\xC4\x82\xA2"
    "\x82\xDC\x82\xB7";
constexpr const char* kCompressionUnsupported =
    "\x88\xB3\x8F\x6B\x8C\x60\x8E\xAE\x82\xC9\x82\xCD\x91\xCE\x89\x9E\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
    "\x82\xF1";
constexpr const char* kCompressedDataDamaged =
    "\x88\xB3\x8F\x6B\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
constexpr const char* kOutputTooLarge = "\x8F\x6F\x97\xCD\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7";
constexpr const char* kCannotRead = " \x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1";
constexpr const char* kOutOfMemory = "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
constexpr const char* kCannotCreate = "\x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
constexpr const char* kCannotWrite = "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1";

std::string text_of(const FailureReport& report) {
  const std::string& s = report.subject;
  switch (report.failure) {
    case Failure::JobListMissing:
    case Failure::SourceMissing:
      return s + kNotFound;
    case Failure::RecordIncomplete:
      return s + "\x82\xCC" + std::to_string(report.record_number) + "\x94\xD4\x96\xDA\x82\xCC" + kIsShort;
    case Failure::NotABmp:
      return s + kNotABmp;
    case Failure::Not256Colours:
      return kNot256Colours;
    case Failure::NotMultipleOf8:
      return kNotMultipleOf8;
    case Failure::RegionOutside:
      return s + kNo + kRegionOutside;
    case Failure::DataShort:
      return s + kNo + kIsShort;
    case Failure::CompressionUnsupported:
      return s + kNo + kCompressionUnsupported;
    case Failure::CompressedDataDamaged:
      return s + kNo + kCompressedDataDamaged;
    case Failure::OutputTooLarge:
      return s + kNo + kOutputTooLarge;
    case Failure::CannotRead:
      return s + kCannotRead;
    case Failure::OutOfMemory:
      return s + kNo + kOutOfMemory;
    case Failure::CannotCreate:
      return s + kCannotCreate;
    case Failure::CannotWrite:
      return s + kCannotWrite;
  }
  return s;
}

}  // namespace

std::string message_line(const FailureReport& report) { return text_of(report) + "\n"; }

}  // namespace tileconv
