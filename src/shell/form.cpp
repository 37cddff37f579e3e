// The main window's start-up, frame cycle, tick dispatch, error handler and shut-down.
#include "shell/form.h"

#include "records/web_links.h"
#include "screens/main_menu.h"
#include "screens/widgets.h"
#include "shell/state_table.h"
#include "world/scroll_background.h"

namespace brakkon::shell {

TMForm::TMForm(platform::IPlatform& platform) : platform_(platform), world_(platform, *this) {
  auto& MDXDraw = world_.MDXDraw;
  auto& MDXSound = world_.MDXSound;
  auto& MDXTimer = world_.MDXTimer;
  MDXDraw.SetOptions(engine::doAllowReboot | engine::doWaitVBlank | engine::doCenter |
                     engine::doFlip | engine::doDirectX7Mode | engine::doHardware |
                     engine::doSelectDriver);
  MDXDraw.OnInitialize = [this] { MDXDrawInitialize(); };
  MDXDraw.OnFinalize = [this] { MDXDrawFinalize(); };
  // The sound device starts with the form, before FormCreate loads the sounds.
  try {
    MDXSound.Initialize();
  } catch (const io::EDirectSoundError&) {
    // No sound output: the game runs silent, by design without a message.
  }

  MDXTimer.SetEnabled(false);
  MDXTimer.SetActiveOnly(true);
  MDXTimer.SetInterval(kTickIntervalMs);
  MDXTimer.OnTimer = [this](int lagCount) { MDXTimerTimer(lagCount); };
}

TMForm::~TMForm() {
  FormDestroy();
  // Sprites go before the image lists whose pictures they point at.
  world_.MDXSpriteEngine.Engine().Clear();
  platform_.Video().CloseWindow();
}

void TMForm::LoadArchives() {
  struct Archive {
    engine::TPictureCollection& collection;
    const char* path;
  };
  const Archive archives[] = {{world_.MDXImageList.Items(), "Data/Res/Res1.dxg"},
                              {world_.MDXImageList3.Items(), "Data/Res/Res3.dxg"}};
  for (const Archive& archive : archives) {
    if (auto file = platform_.MapFile(archive.path)) {
      archive.collection.LoadArchive(std::move(file));
    } else {
      archive.collection.LoadArchive(archive.path);
    }
  }
}

void TMForm::FormCreate() {
  auto& Records = world_.Records;
  auto& MDXWaveList = world_.MDXWaveList;
  LoadArchives();
  platform_.StartupPhase("archives");
  if (auto sounds = platform_.MapFile("Data/Res/Sounds.dxw")) {
    MDXWaveList.Items().LoadFromFile(std::move(sounds));
  } else {
    MDXWaveList.Items().LoadFromFile("Data/Res/Sounds.dxw");
  }
  platform_.StartupPhase("sounds");
  world_.Random.Seed(platform_.Clock().RandomSeed());
  records::LoadRecords(platform_.Files(), Records);
  platform_.StartupPhase("saves");
  // The options screen shows the mode the run is in, so the option holds it while the run lasts.
  if (displayOverride_) {
    savedFullScreen_ = Records.Options.FullScreen;
    Records.Options.FullScreen = *displayOverride_;
  }
  const std::string host = platform_.Environment(records::kScoreHostVariable);
  if (!host.empty()) Records.ScoreHost = host;
  ApplySettings();
  ApplyDisplayMode();
  platform_.StartupPhase("display");
  world_.FontAdvances = world::PrepareFontTables();
  world_.Screens.ScrollBackground = new world::TScrollBackground(
      &world_.MDXSpriteEngine.Engine(), world_, world_.MDXImageList, "MainMenuBackground");
  screens::ShowMainMenu(world_, true, 0);
  startedUp_ = true;
}

void TMForm::ApplySettings() {
  const LoadedSettings loaded = LoadSettings(platform_);
  for (const std::string& problem : loaded.problems) platform_.Warn(problem);
  Settings = loaded.values;
  platform_.Video().SetPresentation(Settings.presentation);
  auto& keyboard = world_.MDXInput.Keyboard;
  keyboard.SetKeyAssigns(KeyAssignsFor(Settings, keyboard.KeyAssigns()));
  ctrlFires_ = CtrlFires(Settings);
  platform_.Input().SetPadButtons(PadSlotsFor(Settings, platform_.Input()));
  platform_.Music().SetVolume(Settings.musicVolume);
  const std::int32_t attenuation = AttenuationForPercent(Settings.soundVolume);
  auto& waves = world_.MDXWaveList.Items();
  for (int i = 0; i < waves.Count(); ++i) {
    io::TWaveCollectionItem& item = waves.Items(i);
    item.Volume = attenuation;
    // A looped sound plays its main buffer, which took its volume when it was filled.
    if (attenuation != 0 && item.MainBuffer() != nullptr) item.MainBuffer()->SetVolume(attenuation);
  }
}

void TMForm::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // After a failed start-up the options and scores were never read: saving
  // them would overwrite the player's files with defaults.
  if (!startedUp_) {
    terminated_ = true;
    return;
  }
  Guarded([this] { ShutDown(true); });
}

void TMForm::ShutDown(bool handOff) {
  auto& Records = world_.Records;
  if (displayOverride_) {
    Records.Options.FullScreen = savedFullScreen_;
    displayOverride_.reset();
  }
  records::SaveRecords(platform_.Files(), Records);
  if (handOff) records::OpenLinkFile(platform_.Opener(), platform_.Files());
  terminated_ = true;
}

void TMForm::MDXTimerTimer(int lagCount) {
  io::CheckMusic(Music, platform_.Music(), world_.Records.Options.Music,
                 static_cast<std::int32_t>(world_.Screens.GameState));
  if (OnTickStarting) OnTickStarting(lagCount);
  world_.MDXInput.UpdateStates();
  PadPresses();
  // A pad key that chose Exit ends the game before another frame, as a typed key does.
  if (!terminated_) {
    const world::TickInput input{lagCount, world_.MDXInput.InputStates(), keyCtrl_};
    if (const auto tick = EntryFor(world_.Screens.GameState).tick) tick(world_, input);
  }
  if (OnTickDone) OnTickDone();
}

void TMForm::PadPresses() {
  const io::TInputStates now = world_.MDXInput.Joystick.States();
  const io::TInputStates pressed = io::TInputStates::FromBits(now.Bits() & ~padStates_.Bits());
  // Remembered in the race too, so a button held across its end is no press afterwards.
  padStates_ = now;
  if (world::RaceOpen(world_.Screens.GameState)) return;
  if (const auto pad = EntryFor(world_.Screens.GameState).padPress) {
    pad(world_, pressed);
    return;
  }
  if (pressed.Has(io::kPadA)) FormKeyPress(platform::vk::kReturn);
  if (pressed.Has(io::kPadB) && !terminated_) FormKeyPress(platform::vk::kEscape);
}

void TMForm::EnterState(world::TGameState state) {
  if (const auto open = EntryFor(state).open) open(world_);
}

void TMForm::ShowPointer(bool show) {
  platform_.Video().ShowPointer(show);
}

void TMForm::OpenAddress(const std::string& address) {
  records::OpenAddress(platform_.Opener(), address);
}

void TMForm::PlaySound(std::string_view name, bool wait) {
  const bool on = world_.Records.Options.Sound;
  io::PlaySound(world_.MDXWaveList, on, name, wait);
  if (OnSoundPlayed && on) OnSoundPlayed(name);
}

void TMForm::StopSound(std::string_view name) {
  io::StopSound(world_.MDXWaveList, world_.Records.Options.Sound, name);
}

void TMForm::StartMusic() {
  io::StartMusic(Music, platform_.Music(), world_.Records.Options.Music,
                 static_cast<std::int32_t>(world_.Screens.GameState));
}

void TMForm::StopMusic() {
  io::StopMusic(Music, platform_.Music());
}

void TMForm::ShowError(const std::exception& error) {
  platform_.Dialogs().ShowMessage(platform::MessageKind::kError, "Brakkon", error.what());
}

void TMForm::DispatchEvent(const platform::Event& event) {
  using platform::EventType;
  Guarded([&] {
    switch (event.type) {
      case EventType::kQuit:
        FormDestroy();
        break;
      case EventType::kMouseMove:
        MDXDrawMouseMove(event.x, event.y);
        break;
      case EventType::kClick:
      case EventType::kDoubleClick:
        MDXDrawClick(event.x, event.y);
        break;
      case EventType::kKeyDown:
        FormKeyDown(event.key, event.alt, event.ctrl);
        break;
      case EventType::kKeyUp:
        FormKeyUp(event.key, event.alt, event.ctrl);
        break;
      case EventType::kChar:
        FormKeyPress(event.ch);
        break;
      case EventType::kActivate:
        world_.MDXTimer.ApplicationActivated();
        break;
      case EventType::kDeactivate:
        // As P would: the first tick after the focus is back pauses the race.
        if (Settings.pauseOnFocusLoss && world_.Screens.GameState == world::TGameState::Race &&
            world_.Race.RaceRunning)
          world_.MDXInput.PressOnce(io::TInputState::InputButton4);
        world_.MDXTimer.ApplicationDeactivated();
        break;
    }
  });
}

void TMForm::MDXDrawInitialize() {
  world_.MDXTimer.SetEnabled(true);
}

void TMForm::MDXDrawFinalize() {
  world_.MDXTimer.SetEnabled(false);
}

void TMForm::MDXDrawClick(int /*x*/, int /*y*/) {
  Click();
}

void TMForm::Click() {
  // No hit test: a click anywhere acts on the highlighted button.
  if (world_.Screens.ActiveButton != 0) screens::PlayPressSound(world_);
  const std::uint32_t seed = world_.Random.SeedValue();
  const world::TGameState before = world_.Screens.GameState;
  if (const auto click = EntryFor(before).click) click(world_);
  const bool opened = world::RaceOpen(world_.Screens.GameState);
  if (OnRaceOpened && opened && !world::RaceOpen(before)) OnRaceOpened(seed);
}

void TMForm::MDXDrawMouseMove(int x, int y) {
  world_.Screens.MouseX = x;
  world_.Screens.MouseY = y;
  screens::HoverTest(world_);
}

void TMForm::FormKeyPress(char key) {
  // One key acts once: the state it arrived in decides, so Enter that closes
  // the options screen does not go on to click the main menu and reopen it.
  const world::StateEntry& entry = EntryFor(world_.Screens.GameState);
  if (entry.keysClick) {
    const bool esc = key == platform::vk::kEscape;
    if (esc && entry.escSlot > 0) world_.Screens.ActiveButton = entry.escSlot;
    if (!esc || entry.escSlot != world::kEscIgnored) Click();
  }
  if (entry.keyPress) entry.keyPress(world_, key);
}

void TMForm::FormKeyDown(int key, bool alt, bool /*ctrl*/) {
  if (key == platform::vk::kControl && ctrlFires_) keyCtrl_ = true;
  if (key == platform::vk::kReturn && alt) {
    world_.Records.Options.FullScreen = !world_.Records.Options.FullScreen;
    ApplyDisplayMode();
  }
}

void TMForm::FormKeyUp(int key, bool /*alt*/, bool /*ctrl*/) {
  if (key == platform::vk::kControl) keyCtrl_ = false;
}

void TMForm::ApplyDisplayMode() {
  // After start-up only the player switches the mode, and that choice is saved as usual.
  if (startedUp_) displayOverride_.reset();
  if (world_.Records.Options.FullScreen) {
    SetFullScreenMode();
  } else {
    SetWindowMode();
  }
}

void TMForm::SetWindowMode() {
  auto& MDXDraw = world_.MDXDraw;
  MDXDraw.Finalize();
  if (haveSavedPlacement_) {
    platform_.Video().SetPlacement(savedPlacement_);
    haveSavedPlacement_ = false;
  } else {
    platform_.Video().CenterWindow();
  }
  MDXDraw.SetOptions(MDXDraw.Options() & ~engine::doFullScreen);
  MDXDraw.Initialize();
}

void TMForm::SetFullScreenMode() {
  auto& MDXDraw = world_.MDXDraw;
  MDXDraw.Finalize();
  haveSavedPlacement_ = platform_.Video().GetPlacement(savedPlacement_);
  MDXDraw.SetOptions(MDXDraw.Options() | engine::doFullScreen);
  MDXDraw.Initialize();
}

}  // namespace brakkon::shell
