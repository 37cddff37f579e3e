// The playback: the game's own tick on a script's input, paced by the window's timer.
#include "shell/playback.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "screens/car_select_screen.h"
#include "shell/application.h"
#include "shell/form.h"

namespace brakkon::shell {
namespace {

constexpr int kFastFactor = 4;
constexpr int kFirstCarSlot = 7;  // the car selection's slots 7..10 are cars 1..4

bool IsAddress(std::string_view source) {
  return source.starts_with("http://") || source.starts_with("https://");
}

// Drives the form from the script and takes the viewer's keys for itself.
class Playback {
 public:
  Playback(TMForm& form, const replay::ReplayScript& script)
      : form_(form), script_(script), end_(script.end.value_or(-1)) {
    auto tick = form_.World().MDXTimer.OnTimer;
    form_.World().MDXTimer.OnTimer = [this, tick](int lagCount) { Tick(tick, lagCount); };
    form_.World().MDXInput.OnRefresh = [this](io::TInputStates devices) {
      return Refreshed(devices);
    };
  }

  void Dispatch(const platform::Event& event) {
    using platform::EventType;
    switch (event.type) {
      case EventType::kQuit:
        form_.EndWithoutSaving();
        break;
      case EventType::kKeyDown:
        if (event.key == 'P') paused_ = !paused_;
        if (event.key == platform::vk::kRight) fast_ = true;
        if (event.key == platform::vk::kEscape) form_.EndWithoutSaving();
        break;
      case EventType::kKeyUp:
        if (event.key == platform::vk::kRight) fast_ = false;
        break;
      case EventType::kActivate:
      case EventType::kDeactivate:
        // The timer follows the focus as in a game; the pause it would press is
        // the script's to give, and the script's states replace it.
        form_.DispatchEvent(event);
        break;
      default:
        break;  // the pointer and the other keys are the viewer's, not the race's
    }
  }

 private:
  void Tick(const std::function<void(int)>& tick, int lagCount) {
    if (!opened_) {
      // The menu slides in as it did before the race was clicked.
      tick(lagCount);
      if (form_.World().Screens.MenuPhase == 0 &&
          form_.World().Screens.GameState == world::TGameState::MainMenu) {
        form_.Guarded([this] { OpenScriptedRace(form_, script_); });
        opened_ = true;
        if (!world::RaceOpen(form_.World().Screens.GameState)) form_.EndWithoutSaving();
      }
      return;
    }
    if (paused_) return;  // the last frame stays on the screen
    for (int step = 0; step < (fast_ ? kFastFactor : 1); ++step) {
      if (!world::RaceOpen(form_.World().Screens.GameState) || (end_ >= 0 && raceTick_ >= end_)) {
        form_.EndWithoutSaving();
        return;
      }
      HoldControl(script_.Recorded() ? script_.ControlAt(raceTick_)
                                     : script_.KeysAt(raceTick_).Has(replay::ReplayKey::kCtrl));
      refresh_ = 0;
      // The recorded lag, not the window's: the race moves by it.
      tick(script_.LagAt(raceTick_));
      ++raceTick_;
      if (form_.Terminated()) return;
    }
  }

  io::TInputStates Refreshed(io::TInputStates /*devices*/) {
    if (!opened_) return {};
    if (script_.Recorded()) {
      return io::TInputStates::FromBits(script_.StatesAt(raceTick_, refresh_++));
    }
    // A key script's keys read as the keyboard's would.
    std::array<std::uint8_t, 256> keys{};
    const replay::KeySet held = script_.KeysAt(raceTick_);
    for (const replay::KeyName& entry : replay::kKeyNames) {
      if (held.Has(entry.key)) keys[static_cast<std::size_t>(replay::VirtualKeyOf(entry.key))] = 1;
    }
    return form_.World().MDXInput.Keyboard.StatesFromKeys(keys);
  }

  // Ctrl reaches the race as key events, which the form keeps as its Ctrl.
  void HoldControl(bool held) {
    if (form_.CtrlHeld() == held) return;
    platform::Event event;
    event.type = held ? platform::EventType::kKeyDown : platform::EventType::kKeyUp;
    event.key = platform::vk::kControl;
    event.ctrl = held;
    form_.DispatchEvent(event);
  }

  TMForm& form_;
  const replay::ReplayScript& script_;
  const std::int64_t end_;  // -1: until the race ends
  bool opened_ = false;
  bool paused_ = false;
  bool fast_ = false;
  std::int64_t raceTick_ = 0;
  std::size_t refresh_ = 0;
};

}  // namespace

std::string FetchRecording(platform::IPlatform& platform, const std::string& source) {
  std::string text;
  if (IsAddress(source)) {
    try {
      platform.Http().Get(source, text);
    } catch (const platform::EHttpError& error) {
      throw EPlaybackError(fmt::format("Cannot fetch '{}': {}", source, error.what()));
    }
    return text;
  }
  std::optional<std::string> read = platform.Files().ReadFile(source);
  if (!read) throw EPlaybackError(fmt::format("Cannot read '{}'", source));
  return std::move(*read);
}

replay::ReplayScript ReadRecording(const std::string& text, const std::string& source) {
  try {
    return replay::ParseReplayScript(text, source);
  } catch (const replay::ReplayScriptError& error) {
    throw EPlaybackError(fmt::format("'{}' is not a race recording: {}", source, error.what()));
  }
}

void OpenScriptedRace(TMForm& form, const replay::ReplayScript& script) {
  form.World().Random.Seed(script.seed);
  screens::OpenCarSelect(form.World());
  form.World().Screens.ActiveButton = kFirstCarSlot - 1 + script.car;
  form.MDXDrawClick(0, 0);
}

int RunPlayback(platform::IPlatform& platform, const replay::ReplayScript& script,
                std::optional<bool> fullScreen) {
  TMForm form(platform);
  form.SetDisplayOverride(fullScreen);
  try {
    form.FormCreate();
  } catch (const std::exception& error) {
    form.ShowError(error);
    form.EndWithoutSaving();
    return 1;
  }
  Playback playback(form, script);
  form.World().MDXTimer.MakeDue();
  // Every event goes to the playback: one the form saw would be the viewer's key in the race.
  const auto dispatch = [&playback](const platform::Event& event) { playback.Dispatch(event); };
  while (!form.Terminated()) RunLoopOnce(form, platform, dispatch);
  return 0;
}

}  // namespace brakkon::shell
