// Where this build keeps what the tests read: the baked data, the source tree, programs.
// The values live in one generated source per test program, not in the flags of every
// test source, so those compile to the same objects in every clone of the project and a
// compiler cache can reuse them. A program defines only the paths it was given.
#pragma once

namespace brakkon::build_paths {

const char* BakedDataDir();
const char* SourceDir();
const char* BuildDir();
const char* ScoredPath();
const char* ReplayScriptDir();
const char* BakeTool();

}  // namespace brakkon::build_paths

#define BRAKKON_BAKED_DATA_DIR (::brakkon::build_paths::BakedDataDir())
#define BRAKKON_SOURCE_DIR (::brakkon::build_paths::SourceDir())
#define BRAKKON_SOURCE_TREE (::brakkon::build_paths::SourceDir())
#define BRAKKON_BUILD_DIR (::brakkon::build_paths::BuildDir())
#define BRAKKON_SCORED_PATH (::brakkon::build_paths::ScoredPath())
#define BRAKKON_REPLAY_SCRIPT_DIR (::brakkon::build_paths::ReplayScriptDir())
#define BRAKKON_BAKE_TOOL (::brakkon::build_paths::BakeTool())
