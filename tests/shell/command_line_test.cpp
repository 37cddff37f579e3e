// The command line's options and refusals, and the player's folder of an installed copy.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace brakkon::shell {
namespace {

namespace fs = std::filesystem;

// One expected parse; fullScreen is nullopt when neither --window nor --fullscreen is given, and
// recordPath and playSource are empty when unused.
struct ParseCase {
  std::vector<std::string> args;
  CommandAction action;
  std::optional<bool> fullScreen;
  std::string recordPath;
  std::string playSource = "";
};

TEST(CommandLine, ReadsEveryOption) {
  // Help wins over every other action in any order, version wins over settings, a repeated flag is
  // accepted, and --window still sets fullScreen when help is the action.
  const std::vector<ParseCase> cases = {
      {{}, CommandAction::kRun, std::nullopt, ""},
      {{"--window"}, CommandAction::kRun, false, ""},
      {{"--fullscreen"}, CommandAction::kRun, true, ""},
      {{"--fullscreen", "--fullscreen"}, CommandAction::kRun, true, ""},
      {{"--record", "race.rec", "--window"}, CommandAction::kRun, false, "race.rec"},
      {{"--record=/tmp/a b.rec"}, CommandAction::kRun, std::nullopt, "/tmp/a b.rec"},
      // A file named like an option is still the file: it follows --record.
      {{"--record", "--help"}, CommandAction::kRun, std::nullopt, "--help"},
      {{"--window", "--help"}, CommandAction::kHelp, false, ""},
      {{"-h"}, CommandAction::kHelp, std::nullopt, ""},
      {{"--version"}, CommandAction::kVersion, std::nullopt, ""},
      {{"--version", "--help"}, CommandAction::kHelp, std::nullopt, ""},
      {{"--settings"}, CommandAction::kSettings, std::nullopt, ""},
      {{"--settings", "--version"}, CommandAction::kVersion, std::nullopt, ""},
      {{"--play", "race.rec", "--window"}, CommandAction::kPlay, false, "", "race.rec"},
      {{"--play=http://scores.test/cgi/replay.pl?id=4"},
       CommandAction::kPlay,
       std::nullopt,
       "",
       "http://scores.test/cgi/replay.pl?id=4"},
      {{"--play", "race.rec", "--help"}, CommandAction::kHelp, std::nullopt, "", "race.rec"},
  };
  // Every case must also leave error empty; the printed args name the failing case.
  for (const ParseCase& c : cases) {
    const CommandLine parsed = ParseCommandLine(c.args);
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.action, c.action) << where;
    EXPECT_EQ(parsed.fullScreen, c.fullScreen) << where;
    EXPECT_EQ(parsed.recordPath, fs::path(c.recordPath)) << where;
    EXPECT_EQ(parsed.playSource, c.playSource) << where;
    EXPECT_TRUE(parsed.error.empty()) << where;
  }
}

TEST(CommandLine, RefusesWhatItDoesNotKnowAndSaysWhat) {
  // Only the first problem is reported, and a refusal beats help: "-x" before "--help" is still an
  // error. An empty value after "=" counts as a missing FILE.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--fulscreen"}, "unknown option '--fulscreen'"},
      {{"-x", "--help"}, "unknown option '-x'"},
      {{"level3"}, "unexpected argument 'level3'"},
      {{"--record"}, "--record needs a FILE"},
      {{"--record="}, "--record needs a FILE"},
      {{"--window", "--fullscreen"}, "--window and --fullscreen exclude each other"},
      {{"--play"}, "--play needs a FILE"},
      {{"--play", "a.rec", "--record", "b.rec"}, "--play and --record exclude each other"},
  };
  for (const auto& [args, error] : cases) {
    const CommandLine parsed = ParseCommandLine(args);
    EXPECT_EQ(parsed.action, CommandAction::kUsageError) << error;
    EXPECT_EQ(parsed.error, error);
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionIsTheProjects) {
  const std::string help = HelpText();
  for (const char* option : {"--window", "--fullscreen", "--record FILE", "--play FILE",
                             "--settings", "--help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The version line must be exactly "brakkon", a space, three dot-separated numbers and a
  // newline.
  EXPECT_TRUE(std::regex_match(VersionText(), std::regex("brakkon [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << VersionText();
}

TEST(UserGameFolder, FollowsTheXdgRules) {
  std::map<std::string, std::string> env;
  // An unset variable reads as "", so unset and empty are the same to UserGameFolder.
  auto lookup = [&env](const std::string& name) { return env.count(name) ? env[name] : ""; };
  // No HOME, or a relative one, gives an empty path. An absolute HOME gives
  // HOME/.local/share/brakkon, and an absolute XDG_DATA_HOME replaces that with
  // XDG_DATA_HOME/brakkon, while a relative one is ignored.
  EXPECT_EQ(UserGameFolder(lookup), fs::path());
  env["HOME"] = "relative/home";
  EXPECT_EQ(UserGameFolder(lookup), fs::path());
  env["HOME"] = "/home/ann";
  EXPECT_EQ(UserGameFolder(lookup), fs::path("/home/ann/.local/share/brakkon"));
  env["XDG_DATA_HOME"] = "data";  // relative: ignored
  EXPECT_EQ(UserGameFolder(lookup), fs::path("/home/ann/.local/share/brakkon"));
  env["XDG_DATA_HOME"] = "/srv/ann-data";
  EXPECT_EQ(UserGameFolder(lookup), fs::path("/srv/ann-data/brakkon"));
}

class InstalledCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own root named after it, cleared first and removed in TearDown. The root
    // holds prefix/bin and prefix/share/brakkon/Data with Res, Music and a Save folder with two
    // default files; user_ is not created here.
    root_ = fs::temp_directory_path() /
            ("brakkon-install-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    installed_ = root_ / "prefix" / "share" / "brakkon" / "Data";
    fs::create_directories(root_ / "prefix" / "bin");
    fs::create_directories(installed_ / "Res");
    fs::create_directories(installed_ / "Music");
    fs::create_directories(installed_ / "Save");
    Write(installed_ / "Save" / "options", "default options");
    Write(installed_ / "Save" / "hs", "default table");
    user_ = root_ / "home" / ".local" / "share" / "brakkon";
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
  fs::path installed_;
  fs::path user_;
};

TEST_F(InstalledCopy, DataIsFoundBesideBinOnlyInAnInstalledLayout) {
  // From prefix/bin the data is prefix/share/brakkon/Data. Removing Res makes the answer empty, so
  // that folder has to be there.
  EXPECT_EQ(InstalledDataFor(root_ / "prefix" / "bin" / "brakkon"), installed_);
  // A build tree: Data/ beside the executable, no share/ above it.
  EXPECT_EQ(InstalledDataFor(root_ / "prefix" / "build" / "brakkon"), fs::path());
  fs::remove_all(installed_ / "Res");
  EXPECT_EQ(InstalledDataFor(root_ / "prefix" / "bin" / "brakkon"), fs::path());
}

TEST_F(InstalledCopy, FirstStartCopiesTheSavesAndLinksTheData) {
  // The first start copies the Save files into a real folder and links Res and Music to the
  // installed ones.
  PrepareUserFolder(user_, installed_);
  EXPECT_EQ(Read(user_ / "Data" / "Save" / "options"), "default options");
  EXPECT_EQ(Read(user_ / "Data" / "Save" / "hs"), "default table");
  for (const char* name : {"Res", "Music"}) {
    ASSERT_TRUE(fs::is_symlink(user_ / "Data" / name)) << name;
    EXPECT_EQ(fs::read_symlink(user_ / "Data" / name), installed_ / name);
  }
  EXPECT_FALSE(fs::is_symlink(user_ / "Data" / "Save"));
}

TEST_F(InstalledCopy, LaterStartsKeepThePlayersSavesAndRenewTheLinks) {
  // A later start keeps the player's changed table, copies the removed options file again, and
  // points a stale Music link at the current install.
  PrepareUserFolder(user_, installed_);
  Write(user_ / "Data" / "Save" / "hs", "my table");
  fs::remove(user_ / "Data" / "Save" / "options");
  // An older install elsewhere: its links must follow the new one.
  fs::remove(user_ / "Data" / "Music");
  fs::create_directory_symlink(root_ / "gone", user_ / "Data" / "Music");

  PrepareUserFolder(user_, installed_);
  EXPECT_EQ(Read(user_ / "Data" / "Save" / "hs"), "my table");
  EXPECT_EQ(Read(user_ / "Data" / "Save" / "options"), "default options");
  EXPECT_EQ(fs::read_symlink(user_ / "Data" / "Music"), installed_ / "Music");
  // symlink_status also sees a dangling link, so no Music.new link of any kind may be left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(user_ / "Data" / "Music.new")));
}

TEST_F(InstalledCopy, APlayersOwnFolderInPlaceOfALinkStays) {
  fs::create_directories(user_ / "Data" / "Res");
  Write(user_ / "Data" / "Res" / "mine", "x");
  // A real folder where a link would go is left as it is, with its files, and Music is still
  // linked.
  PrepareUserFolder(user_, installed_);
  EXPECT_FALSE(fs::is_symlink(user_ / "Data" / "Res"));
  EXPECT_EQ(Read(user_ / "Data" / "Res" / "mine"), "x");
  EXPECT_TRUE(fs::is_symlink(user_ / "Data" / "Music"));
}

}  // namespace
}  // namespace brakkon::shell
