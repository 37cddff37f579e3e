// The game's command line, and the player's own folder an installed copy runs in.
#include "shell/command_line.h"

#include <optional>
#include <string_view>
#include <system_error>

namespace brakkon::shell {
namespace fs = std::filesystem;

namespace {

// The value of `--name VALUE` (taking the next argument) or `--name=VALUE`; none when
// args[i] is another argument. A missing value reads as empty.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       std::string_view name) {
  const std::string& arg = args[i];
  if (arg == name) return i + 1 < args.size() ? args[++i] : std::string();
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    return arg.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  bool help = false;
  bool version = false;
  bool settings = false;
  auto refuse = [&result](std::string why) {
    result.action = CommandAction::kUsageError;
    result.error = std::move(why);
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--settings") {
      settings = true;
    } else if (arg == "--window" || arg == "--fullscreen") {
      const bool fullScreen = arg == "--fullscreen";
      // Both at once is a mistake the player should hear of, not a silent last-wins.
      if (result.fullScreen && *result.fullScreen != fullScreen)
        return refuse("--window and --fullscreen exclude each other");
      result.fullScreen = fullScreen;
    } else if (const std::optional<std::string> file = OptionValue(args, i, "--record")) {
      if (file->empty()) return refuse("--record needs a FILE");
      result.recordPath = *file;
    } else if (const std::optional<std::string> source = OptionValue(args, i, "--play")) {
      if (source->empty()) return refuse("--play needs a FILE");
      result.playSource = *source;
    } else if (arg.starts_with("-")) {
      return refuse("unknown option '" + arg + "'");
    } else {
      return refuse("unexpected argument '" + arg + "'");
    }
  }
  if (help) {
    result.action = CommandAction::kHelp;
  } else if (version) {
    result.action = CommandAction::kVersion;
  } else if (settings) {
    result.action = CommandAction::kSettings;
  } else if (!result.playSource.empty()) {
    // A playback plays no race of its own to record.
    if (!result.recordPath.empty()) return refuse("--play and --record exclude each other");
    result.action = CommandAction::kPlay;
  }
  return result;
}

std::string HelpText() {
  return "Usage: brakkon [OPTION]...\n"
         "A top-down road race.\n"
         "\n"
         "  --window        play in a window this time (the saved option stays)\n"
         "  --fullscreen    play full screen this time (the saved option stays)\n"
         "  --record FILE   record the races of this run to FILE\n"
         "  --play FILE     show a recorded race (a file or an http:// address), then exit;\n"
         "                  P pauses, Right held plays four times as fast, Esc ends\n"
         "  --settings      show the settings file's path and the values in force, and exit\n"
         "  --help          show this help and exit\n"
         "  --version       show the version and exit\n"
         "\n"
         "Alt+Enter switches the display mode in the game and saves the choice.\n";
}

std::string VersionText() {
  return "brakkon " + GameVersion() + "\n";
}

std::string GameVersion() {
  return BRAKKON_VERSION;
}

fs::path InstalledDataFor(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  if (bin.filename() != "bin") return {};
  const fs::path data = bin.parent_path() / "share" / "brakkon" / "Data";
  std::error_code error;
  return fs::is_directory(data / "Res", error) ? data : fs::path();
}

fs::path UserGameFolder(const std::function<std::string(const std::string&)>& environment) {
  const fs::path dataHome = environment("XDG_DATA_HOME");
  if (dataHome.is_absolute()) return dataHome / "brakkon";
  const fs::path home = environment("HOME");
  if (home.is_absolute()) return home / ".local" / "share" / "brakkon";
  return {};
}

namespace {

// Points `link` at `target` without a moment where it is missing, so a second
// copy of the game starting at the same time still finds its data. A real
// folder in its place is the player's and stays.
void RenewLink(const fs::path& link, const fs::path& target) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(link, error);
  if (fs::exists(status) && !fs::is_symlink(status)) return;
  fs::path fresh = link;
  fresh += ".new";
  fs::remove(fresh);
  fs::create_directory_symlink(target, fresh);
  fs::rename(fresh, link);
}

}  // namespace

void PrepareUserFolder(const fs::path& folder, const fs::path& installedData) {
  const fs::path data = folder / "Data";
  fs::create_directories(data / "Save");
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(installedData / "Save", error)) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), data / "Save" / entry.path().filename(),
                  fs::copy_options::skip_existing);
  }
  RenewLink(data / "Res", installedData / "Res");
  RenewLink(data / "Music", installedData / "Music");
}

}  // namespace brakkon::shell
