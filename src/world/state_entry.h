// What one game state does: how it opens, ticks, and takes clicks, typed keys
// and pad presses. The shell keeps one entry per state and dispatches by it.
#pragma once

#include "io/dx_input.h"
#include "world/tick_input.h"

namespace brakkon::world {

class TWorld;

// What Esc does in a state whose typed keys click.
inline constexpr int kEscIgnored = -1;         // nothing
inline constexpr int kEscClicksHighlight = 0;  // clicks the highlighted button as it is
// Any other value: the slot highlighted before the click (the screen's way back).

struct StateEntry {
  // Opens the state from elsewhere; null where only the state's own layer opens it.
  void (*open)(TWorld& world) = nullptr;
  // One frame tick; null: ticks do nothing.
  void (*tick)(TWorld& world, const TickInput& input) = nullptr;
  // A click acts on the highlighted button; the press sound has been played.
  void (*click)(TWorld& world) = nullptr;
  // True: a typed key acts as a click first (Esc as `escSlot` says).
  bool keysClick = false;
  int escSlot = kEscClicksHighlight;
  // A typed key, after its click where keys click.
  void (*keyPress)(TWorld& world, char key) = nullptr;
  // The pad's buttons that went down this tick; null: A types Enter and B types Esc.
  void (*padPress)(TWorld& world, io::TInputStates pressed) = nullptr;
};

}  // namespace brakkon::world
