// Showing a recorded race in the window as it was played: `brakkon --play`.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "records/replay_script.h"

namespace brakkon::shell {

class TMForm;

// A playback that cannot start: the source cannot be read or is no recording.
class EPlaybackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of a recording: an http:// or https:// address is fetched with the
// platform's HTTP client, anything else is a file. Raises EPlaybackError naming
// the source.
std::string FetchRecording(platform::IPlatform& platform, const std::string& source);

// Reads `text` fetched from `source`; raises EPlaybackError "'SOURCE' is not a
// race recording: REASON".
replay::ReplayScript ReadRecording(const std::string& text, const std::string& source);

// Opens the race `script` describes as the car selection does when its car is
// clicked: the generator at the script's seed, the car highlighted, a click.
void OpenScriptedRace(TMForm& form, const replay::ReplayScript& script);

// Runs the game on `platform` showing `script`: the menu comes to rest, the race
// opens and runs on the script's input at the real speed (P pauses, Right held
// plays four times as fast, Esc or the close button ends). The player's keys,
// pad and pointer do not reach the game, and nothing is saved. Returns 0 when
// the race or the script has ended, 1 when start-up failed (its message was shown).
int RunPlayback(platform::IPlatform& platform, const replay::ReplayScript& script,
                std::optional<bool> fullScreen = std::nullopt);

}  // namespace brakkon::shell
