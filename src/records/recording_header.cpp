// The recording header: its fingerprint and its one-line text.
#include "records/recording_header.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace brakkon::records {
namespace {

constexpr std::string_view kPrefix = "# recorded by brakkon ";
constexpr std::string_view kDataPart = ", race data ";
constexpr std::size_t kFingerprintDigits = 16;

// A fingerprint is exactly 16 lower-case hex digits, the width RaceDataFingerprint formats with.
// Upper-case digits are refused.
bool IsFingerprint(std::string_view text) {
  return text.size() == kFingerprintDigits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Versions are dotted numbers and words; nothing that could run into the
// line's other parts.
bool IsVersion(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    // Spaces and control characters are refused as well, so a version can never contain ", race
    // data " and split the line in the wrong place.
    return c > ' ' && c < 127 && c != ',' && c != '#';
  });
}

}  // namespace

std::string RaceDataFingerprint(const std::filesystem::path& dataRoot) {
  std::ifstream in(dataRoot / kRaceDataFile, std::ios::binary);
  if (!in) return "";
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  char buffer[1 << 16];
  // Each byte is XORed into the hash, which is then multiplied, as FNV-1a does. Reading in 64 KiB
  // blocks keeps memory fixed for any file size, and the last short read still hashes its gcount()
  // bytes.
  while (in) {
    in.read(buffer, sizeof buffer);
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i) {
      hash ^= static_cast<unsigned char>(buffer[i]);
      hash *= 0x100000001b3ULL;
    }
  }
  // Reaching end of file sets only eof and fail. A real read error gives "" rather than a hash of
  // the bytes read so far.
  if (in.bad()) return "";
  return fmt::format("{:016x}", hash);
}

std::string RecordingHeaderLine(std::string_view version, std::string_view fingerprint) {
  if (fingerprint.empty()) return fmt::format("{}{}", kPrefix, version);
  return fmt::format("{}{}{}{}", kPrefix, version, kDataPart, fingerprint);
}

std::optional<RecordingHeader> ParseRecordingHeader(std::string_view firstLine) {
  // Drops a '\r' left by a CR LF file before matching, so the fingerprint part holds exactly its
  // 16 characters.
  if (!firstLine.empty() && firstLine.back() == '\r') firstLine.remove_suffix(1);
  if (!firstLine.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = firstLine.substr(kPrefix.size());
  RecordingHeader header;
  // The line is split at the first ", race data ". If the separator appears twice, the part after
  // the first one fails IsFingerprint. If it is absent, the whole rest must be a version and the
  // fingerprint stays empty.
  if (const std::size_t comma = rest.find(kDataPart); comma != std::string_view::npos) {
    const std::string_view fingerprint = rest.substr(comma + kDataPart.size());
    if (!IsFingerprint(fingerprint)) return std::nullopt;
    header.fingerprint = std::string(fingerprint);
    rest = rest.substr(0, comma);
  }
  if (!IsVersion(rest)) return std::nullopt;
  header.version = std::string(rest);
  return header;
}

}  // namespace brakkon::records
