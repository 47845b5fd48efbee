/*
 * Tests how the documents, cache and public folders are found. ReadUserDirsValue pulls one key out
 * of user-dirs text, and the Get*Path functions combine the XDG variables, a user-dirs.dirs file
 * in the configuration folder, and fallbacks under HOME. Each fixture test starts from a temporary
 * HOME with the XDG variables cleared and the remembered folders forgotten. Folders are remembered
 * after their first lookup until ForgetPlatformFolders runs.
 */
#include "assets/platform_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/assets.h"
#include "tests/support/temp_folder.h"

namespace ovr {
namespace {

// Each case passes the whole text and asks for XDG_DOCUMENTS_DIR with "/h" as home; an empty
// expected value means the text gives no usable folder. For example, "$HOME/Docs" becomes
// "/h/Docs", and the trailing slash of "/srv/docs/" is dropped.
TEST(UserDirsTest, ValuesFollowTheFilesOwnRules) {
  struct TCase {
    const char* Text;
    const char* Value;
  };
  const TCase cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/h/Docs"},
      {"# comment\n  XDG_DOCUMENTS_DIR=\"/srv/docs/\"\r\n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/h"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/h/My \"Docs\""},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
      {"XDG_DOCUMENTS_DIRX=\"/a\"\n", ""},
      {"#XDG_DOCUMENTS_DIR=\"/a\"\n", ""},
      // Relative paths and other variables are not allowed by the file's rules.
      {"XDG_DOCUMENTS_DIR=\"Docs\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/Docs\"\n", ""},
      {"XDG_DOCUMENTS_DIR=/a\n", ""},
      {"XDG_DOCUMENTS_DIR=\"/a\n", ""},
      // The last assignment decides.
      {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},
      {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"b\"\n", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReadUserDirsValue(c.Text, "XDG_DOCUMENTS_DIR", "/h"), c.Value) << c.Text;
  // With an empty home, a "$HOME" value yields nothing rather than a path rooted at "/D".
  EXPECT_EQ(ReadUserDirsValue("XDG_DOCUMENTS_DIR=\"$HOME/D\"", "XDG_DOCUMENTS_DIR", ""), "");
}

class PlatformFoldersTest : public ::testing::Test {
 protected:
  // Points HOME at the temporary folder and clears the four variables so the running machine's
  // settings cannot leak in. Forgetting comes last so that the first lookup sees this environment.
  PlatformFoldersTest() {
    FEnvironment.Set("HOME", FHome.Path().c_str());
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
      FEnvironment.Set(name, nullptr);
    ForgetPlatformFolders();
  }
  // Forgets again so that folders remembered inside the temporary HOME cannot reach later tests.
  ~PlatformFoldersTest() override { ForgetPlatformFolders(); }

  test::TTempFolder FHome;
  test::TEnvironmentScope FEnvironment;
};

TEST_F(PlatformFoldersTest, FallbacksLieUnderHome) {
  EXPECT_EQ(GetDocumentsPath(), FHome / "Documents");
  EXPECT_EQ(GetCachePath(), FHome / ".cache");
  EXPECT_EQ(GetPublicPath(), FHome / ".local/share");
}

TEST_F(PlatformFoldersTest, XdgVariablesAndUserDirsFileWin) {
  // The expected "/var/cache/me" shows that a trailing slash on a variable is trimmed too.
  FEnvironment.Set("XDG_CACHE_HOME", "/var/cache/me/");
  FEnvironment.Set("XDG_DATA_HOME", "/var/data");
  FEnvironment.Set("XDG_DOCUMENTS_DIR", "/from/variable");
  EXPECT_EQ(GetCachePath(), "/var/cache/me");
  EXPECT_EQ(GetPublicPath(), "/var/data");
  EXPECT_EQ(GetDocumentsPath(), "/from/variable");

  // The user-dirs file in the configuration folder comes before the variable.
  ForgetPlatformFolders();
  FEnvironment.Set("XDG_CONFIG_HOME", (FHome / "conf").c_str());
  test::WriteWholeFile(FHome / "conf/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(GetDocumentsPath(), FHome / "Papers");
}

TEST_F(PlatformFoldersTest, RelativeVariablesAreIgnored) {
  // An empty XDG_DATA_HOME is ignored like a relative one, and each folder falls back to its
  // default under HOME.
  FEnvironment.Set("XDG_CACHE_HOME", "cache");
  FEnvironment.Set("XDG_DATA_HOME", "");
  FEnvironment.Set("XDG_DOCUMENTS_DIR", "docs");
  EXPECT_EQ(GetCachePath(), FHome / ".cache");
  EXPECT_EQ(GetPublicPath(), FHome / ".local/share");
  EXPECT_EQ(GetDocumentsPath(), FHome / "Documents");
}

TEST_F(PlatformFoldersTest, FoldersAreLookedUpOnceUntilForgotten) {
  // With XDG_CONFIG_HOME cleared, the configuration folder is HOME/.config, so this is where the
  // file is read from.
  test::WriteWholeFile(FHome / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/first\"\n");
  EXPECT_EQ(GetDocumentsPath(), "/first");
  test::WriteWholeFile(FHome / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/second\"\n");
  EXPECT_EQ(GetDocumentsPath(), "/first");
  ForgetPlatformFolders();
  EXPECT_EQ(GetDocumentsPath(), "/second");
}

// A new options object starts with autorelease off and targets the temporary cache. Each target
// maps to the folder from one lookup; None gives an empty path and is the only target for which
// CanDump is false.
TEST_F(PlatformFoldersTest, DumpTargetsNameTheFolders) {
  Owned<TovAssetAutoreleaseOptions> options = Make<TovAssetAutoreleaseOptions>();
  EXPECT_FALSE(options->Enabled());
  EXPECT_EQ(options->DumpTarget(), TovDumpTarget::TemporaryCache);
  const std::pair<TovDumpTarget, std::string> cases[] = {
      {TovDumpTarget::None, ""},
      {TovDumpTarget::TemporaryCache, FHome / ".cache"},
      {TovDumpTarget::PrivateDocuments, FHome / "Documents"},
      {TovDumpTarget::PublicDocument, FHome / ".local/share"},
  };
  for (const auto& [target, folder] : cases) {
    options->SetDumpTarget(target);
    EXPECT_EQ(options->GetDumpTargetPath(), folder);
    EXPECT_EQ(options->CanDump(), target != TovDumpTarget::None);
  }
}

}  // namespace
}  // namespace ovr
