// The form's sound and music on the headless platform: the baked sounds load at
// start-up, the menu music starts, CheckMusic runs in every tick, and a machine
// without a sound device plays the game silently.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "build_paths.h"
#include "io/dx_sound.h"
#include "io/sound_names.h"
#include "io/sound_probe.h"
#include "platform/headless/headless_platform.h"
#include "shell/application.h"
#include "shell/form.h"

namespace brakkon::shell {
namespace {

namespace fs = std::filesystem;
using platform::ModuleCall;

// Runs inside a fresh folder holding the baked archives and an options file.
class FormAudioFixture : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself, emptied first so leftovers from an earlier run
  // cannot change what start-up finds; the baked Res archives are copied in before the working
  // directory moves there, so the form's relative paths resolve inside it.
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("brakkon-audio-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data/Save");
    fs::copy(fs::path(BRAKKON_BAKED_DATA_DIR) / "Res", dir_ / "Data/Res",
             fs::copy_options::recursive);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The working directory goes back first, so the folder being removed is no longer the one the
    // process stands in.
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  // The first line, the display mode, is fixed at 0; music and sound follow on lines two and
  // three, then two empty lines, all ending in CR LF.
  static void WriteOptions(bool music, bool sound) {
    std::ofstream("Data/Save/options", std::ios::binary) << "0\r\n"
                                                         << (music ? "1" : "0") << "\r\n"
                                                         << (sound ? "1" : "0") << "\r\n\r\n\r\n";
  }
  void Run(TMForm& form, std::uint32_t ms) {
    // The difference is taken unsigned and read as signed, so the end is still found when the
    // millisecond counter wraps: starting at 4294967290 with ms 30, end wraps to 24, and end minus
    // now stays non-negative until the clock passes 24.
    const std::uint32_t end = platform_.clock.Milliseconds() + ms;
    while (!form.Terminated() &&
           static_cast<std::int32_t>(end - platform_.clock.Milliseconds()) >= 0)
      RunLoopOnce(form, platform_);
  }

  platform::HeadlessPlatform platform_;

 private:
  fs::path previous_;
  fs::path dir_;
};

TEST_F(FormAudioFixture, StartUpLoadsEveryEffectAndPlaysTheMenuMusic) {
  WriteOptions(true, true);
  TMForm form(platform_);
  form.FormCreate();
  EXPECT_TRUE(platform_.audio.open());
  EXPECT_EQ(platform_.music.PlayingPath(), "Data/Music/Menu.xm");
  EXPECT_EQ(form.Music.MusicHandle, platform_.music.playing());
  for (const std::string_view name : io::kSoundNames) {
    SCOPED_TRACE(name);
    io::TWaveCollectionItem& item = form.World().MDXWaveList.Items().Find(name);
    ASSERT_NE(item.MainBuffer(), nullptr);
    EXPECT_TRUE(item.MainBuffer()->Made());
    // Only the audio calls recorded after this mark are checked, so start-up's own calls are not
    // mistaken for this play.
    const std::size_t mark = platform_.audio.calls.size();
    form.PlaySound(name, false);
    EXPECT_EQ(io::PlayedSounds(form.World().MDXWaveList, platform_.audio, mark),
              std::vector<std::string>{std::string(name)});
    EXPECT_TRUE(io::Sounding(form.World().MDXWaveList, platform_.audio, name));
    form.StopSound(name);
    EXPECT_FALSE(io::Sounding(form.World().MDXWaveList, platform_.audio, name));
  }
  // Loading every effect and starting the menu music raised no message.
  EXPECT_TRUE(platform_.dialogs.messages.empty());
}

TEST_F(FormAudioFixture, EveryTickChecksTheMusicFirstWhateverTheState) {
  WriteOptions(true, false);
  TMForm form(platform_);
  form.FormCreate();
  // Kept to show later that the music was replaced rather than left playing.
  const std::uint32_t first = form.Music.MusicHandle;
  // The ticks in Run must copy the module's order into MusicOrder.
  platform_.music.order = 3;
  Run(form, 30);
  EXPECT_EQ(form.Music.MusicOrder, 3);
  // With the order back at 0, one tick in a state that does nothing else still replaces the music:
  // a new handle, a second load, and just one module still loaded.
  platform_.music.order = 0;
  form.World().Screens.GameState = world::TGameState{5};  // a state without a tick of its own
  const int presents = platform_.video.presentCount();
  form.MDXTimerTimer(1);
  EXPECT_EQ(platform_.video.presentCount(), presents);
  EXPECT_NE(form.Music.MusicHandle, first);
  EXPECT_EQ(platform_.music.Count(ModuleCall::Kind::kLoad), 2);
  EXPECT_EQ(platform_.music.LoadedModules(), 1);

  // StopMusic leaves nothing playing, and StartMusic picks the track from the game state.
  form.StopMusic();
  EXPECT_EQ(platform_.music.playing(), 0u);
  form.World().Screens.GameState = world::TGameState::Race;
  form.StartMusic();
  EXPECT_EQ(platform_.music.PlayingPath(), "Data/Music/Race.xm");
}

TEST_F(FormAudioFixture, OptionsGateEffectsAndMusic) {
  WriteOptions(false, false);
  TMForm form(platform_);
  form.FormCreate();
  Run(form, 300);
  // With music off, 300 ms of ticks make no music call at all.
  EXPECT_TRUE(platform_.music.calls.empty());
  const std::size_t mark = platform_.audio.calls.size();
  // With sound off, PlaySound returns before touching audio, even for a name the collection lacks.
  EXPECT_NO_THROW(form.PlaySound("Horn", false));
  form.PlaySound("Tick", false);
  EXPECT_EQ(platform_.audio.calls.size(), mark);
  form.World().Records.Options.Sound = true;
  // Once sound is on, the same unknown name throws, so only the option kept the earlier calls
  // quiet.
  EXPECT_THROW(form.PlaySound("Horn", false), io::EWaveCollectionError);
}

TEST_F(FormAudioFixture, NoSoundDeviceRunsTheGameSilently) {
  WriteOptions(true, true);
  platform_.audio.available = false;
  TMForm form(platform_);
  form.FormCreate();
  Run(form, 600);
  EXPECT_TRUE(platform_.dialogs.messages.empty());
  // 600 ms at the 30 ms interval gives 20 frames, so the game keeps its pace with no sound device.
  EXPECT_EQ(platform_.video.presentCount(), 20);
  for (const std::string_view name : io::kSoundNames) {
    form.PlaySound(name, false);
    form.StopSound(name);
  }
  EXPECT_TRUE(platform_.audio.calls.empty());
  // Nothing was sent to the audio platform and no buffer is alive, even after every effect was
  // played and stopped.
  EXPECT_EQ(platform_.audio.LiveBuffers(), 0);
}

TEST_F(FormAudioFixture, MissingSoundArchiveStopsStartUpWithItsMessage) {
  fs::remove("Data/Res/Sounds.dxw");
  EXPECT_EQ(RunApplication(platform_), 1);
  ASSERT_EQ(platform_.dialogs.messages.size(), 1u);
  EXPECT_NE(platform_.dialogs.messages[0].text.find("Cannot open file \"Data/Res/Sounds.dxw\""),
            std::string::npos);
  // Loading the sound archive comes before the display is opened.
  EXPECT_FALSE(platform_.video.open()) << "the later start-up steps did not run";
}

}  // namespace
}  // namespace brakkon::shell
