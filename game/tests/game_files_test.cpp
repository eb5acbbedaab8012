// game_files_test.cpp - where keyfray finds its files: the state directory
// (/S:, KEYFRAY_STATE, the system one, beside the program) and the shipped
// data (beside the program, or share/bbspack/ of a system install), with a
// sysop's copy in the state directory winning over the shipped one.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

#include "bbspack_version.h"
#include "doorkit/session.h"
#include "game/game.h"
#include "platform/host/files.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

enum class Layout { kOneDirectory, kSystem };

struct LookupCase {
  const char* what;
  Layout layout;
  const char* stateOption;  // /S:, relative to the scratch root ("" = not given)
  const char* stateEnv;     // KEYFRAY_STATE, relative to the scratch root (nullptr = unset)
  const char* sysopCopy;    // a file the sysop put into the state directory ("" = none)
  const char* file;         // the name asked for
  const char* expected;     // relative to the scratch root; "SYSTEM/" = the system state directory
};

class GameFiles : public ::testing::TestWithParam<LookupCase> {
 protected:
  void SetUp() override {
    fs::create_directories(root / "bbs/bin");
    for (const char* name : {"KEYFRAY.DAT", "KEYFRAY.ANS"}) root.Write(Shipped(name), "shipped");
    platform::SetProgramDirectory(root / "bbs/bin");
    if (const char* old = std::getenv("KEYFRAY_STATE")) savedEnv = old;
    unsetenv("KEYFRAY_STATE");
    doorkit::Door().stateDirectory.clear();
  }
  void TearDown() override {
    platform::SetProgramDirectory(std::nullopt);
    doorkit::Door().stateDirectory.clear();
    if (savedEnv) setenv("KEYFRAY_STATE", savedEnv->c_str(), 1);
    else unsetenv("KEYFRAY_STATE");
  }
  std::string Shipped(const std::string& name) const {
    if (GetParam().layout == Layout::kOneDirectory) return "bbs/bin/" + name;
    fs::create_directories(root / "bbs/share/bbspack");
    return "bbs/share/bbspack/" + name;
  }

  testing_support::TempDir root;
  std::optional<std::string> savedEnv;
};

TEST_P(GameFiles, FindsTheFileWhereTheSysopExpectsIt) {
  const LookupCase& c = GetParam();
  if (*c.stateOption) doorkit::Door().stateDirectory = root / c.stateOption;
  if (c.stateEnv) setenv("KEYFRAY_STATE", (root / c.stateEnv).c_str(), 1);
  if (*c.sysopCopy) {
    fs::create_directories(fs::path(root / c.sysopCopy).parent_path());
    root.Write(c.sysopCopy, "the sysop's");
  }
  const std::string expected = std::string_view(c.expected).starts_with("SYSTEM/")
                                   ? std::string(bbspack::kBbspackStateDir) + "/" + (c.expected + 7)
                                   : fs::weakly_canonical(root / c.expected).string();
  EXPECT_EQ(fs::weakly_canonical(game::GameFile(c.file)).string(), expected) << c.what;
}

const LookupCase kCases[] = {
    {"one directory: tables beside the program", Layout::kOneDirectory, "", nullptr, "", "scores.dat",
     "bbs/bin/scores.dat"},
    {"one directory: data beside the program", Layout::kOneDirectory, "", nullptr, "", "KEYFRAY.DAT",
     "bbs/bin/KEYFRAY.DAT"},
    {"one directory, /S: given: tables there", Layout::kOneDirectory, "state", nullptr, "", "keyfray.log",
     "state/keyfray.log"},
    {"one directory, /S: given: shipped data still beside the program", Layout::kOneDirectory, "state", nullptr, "",
     "KEYFRAY.ANS", "bbs/bin/KEYFRAY.ANS"},
    {"system: tables in the system state directory", Layout::kSystem, "", nullptr, "", "sysop.dat", "SYSTEM/sysop.dat"},
    {"system: data from share/bbspack", Layout::kSystem, "", nullptr, "", "KEYFRAY.DAT",
     "bbs/share/bbspack/KEYFRAY.DAT"},
    {"system, KEYFRAY_STATE: tables there", Layout::kSystem, "", "env", "", "scores.dat", "env/scores.dat"},
    {"system, KEYFRAY_STATE: the sysop's word list there wins, in any case", Layout::kSystem, "", "env",
     "env/keyfray.dat", "KEYFRAY.DAT", "env/keyfray.dat"},
    {"system, KEYFRAY_STATE: the other shipped files stay shared", Layout::kSystem, "", "env", "env/keyfray.dat",
     "KEYFRAY.ANS", "bbs/share/bbspack/KEYFRAY.ANS"},
    {"/S: wins over KEYFRAY_STATE", Layout::kSystem, "opt", "env", "env/KEYFRAY.ANS", "KEYFRAY.ANS",
     "bbs/share/bbspack/KEYFRAY.ANS"},
    {"/S: with the sysop's screen", Layout::kSystem, "opt", "env", "opt/KEYFRAY.ANS", "KEYFRAY.ANS", "opt/KEYFRAY.ANS"},
};
INSTANTIATE_TEST_SUITE_P(Lookup, GameFiles, ::testing::ValuesIn(kCases));

}  // namespace
