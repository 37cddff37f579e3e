// The child side of a race check: `brakkon-scored check-race`, which plays one uploaded
// race on the game's own code and the headless platform and says how it ended.
#pragma once

#include <string>
#include <vector>

#include "server/race_verdict.h"

namespace brakkon::server {

// Plays `recording` on the race data in the working directory (the folder holding Data/),
// within `limits`.
PlaybackFacts PlayRecording(const std::string& recording, const CheckLimits& limits);

// `check-race --data DIR --ticks N --cpu S`, the recording on standard input: enters DIR,
// plays it and prints the facts on one line. Returns the exit status.
int RunRaceCheck(const std::vector<std::string>& args);

}  // namespace brakkon::server
