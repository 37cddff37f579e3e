// Everything a tick reads of the player's input, sampled once by the shell
// before the tick runs: no part of the game refreshes the devices itself, so a
// recording of these values plays a tick back exactly.
#pragma once

#include <cstdint>

#include "io/dx_input.h"

namespace brakkon::world {

struct TickInput {
  // Frames the timer is behind; the sprites move this many steps.
  std::int32_t lagCount = 1;
  // The input states held this tick, and those pressed and released since the last.
  io::TInputStates states;
  // A Ctrl key that fires is held (seen from the window's key events).
  bool ctrl = false;
};

}  // namespace brakkon::world
