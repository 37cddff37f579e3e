// The first line of every recording the game writes: names the game's version
// and the race data, so that a checker with other data can say so rather than
// give a wrong verdict. The line is a comment to the script reader, so a
// recording with it plays exactly as one without.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brakkon::records {

// The race's own picture archive: object and car sizes come from it, so other
// pictures make another race.
inline constexpr const char* kRaceDataFile = "Data/Res/Res3.dxg";

// 16 lower-case hex digits: FNV-1a 64 over the bytes of the race data under
// `dataRoot` (the folder holding Data/); "" when the file cannot be read.
std::string RaceDataFingerprint(const std::filesystem::path& dataRoot);

// "# recorded by brakkon 1.2.3, race data 0123456789abcdef", no newline; an
// empty fingerprint leaves the race data part out.
std::string RecordingHeaderLine(std::string_view version, std::string_view fingerprint);

struct RecordingHeader {
  std::string version;
  std::string fingerprint;  // "" when the recording's game had no race data to name
  bool operator==(const RecordingHeader&) const = default;
};

// Reads a line RecordingHeaderLine wrote (a trailing '\r' is allowed); none
// for any other line.
std::optional<RecordingHeader> ParseRecordingHeader(std::string_view firstLine);

}  // namespace brakkon::records
