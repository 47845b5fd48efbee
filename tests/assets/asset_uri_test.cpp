/*
 * Tests the uri rules of the assets layer: which texts count as confined relative names, how a
 * configuration's directory is rewritten to sit below a base folder, and how a uri becomes a
 * target file name inside that base. TovAssetUri keeps both its joined Value and the Text it was
 * read from, and TargetFileName builds on them. The last test uses real files in a temporary
 * folder, joined by a symlink.
 */
#include "assets/asset_uri.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "assets/assets_types.h"
#include "tests/support/temp_folder.h"

namespace ovr {
namespace {

using namespace std::string_literals;

// Each case goes through both the predicate and the throwing check, so the two must agree on every
// text. Backslash counts as a separator like slash. Per the table, "..a/b.." passes while ".." and
// "a/../.." fail, and empty or "." segments fail.
TEST(AssetUriTest, ConfinedTextsArePlainRelativeNames) {
  struct TCase {
    std::string Text;
    bool Confined;
  };
  // The last case uses the s literal so the embedded NUL stays in the std::string; built from a
  // plain const char*, the text would end at "a.png" and pass.
  const TCase cases[] = {
      {"a.png", true},
      {"img/a.png", true},
      {"img\\a.png", true},
      {"fonts/Body Bold.ttf", true},
      {"..a/b..", true},
      {"", false},
      {"/etc/passwd", false},
      {"\\etc\\passwd", false},
      {"..", false},
      {"../a.png", false},
      {"img/../../a.png", false},
      {"img\\..\\..\\a.png", false},
      {"img/..\\../a.png", false},
      {"img//a.png", false},
      {"img/", false},
      {"./a.png", false},
      {"img/./a.png", false},
      {"a.png\0/../../x"s, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsConfinedUriText(c.Text), c.Confined) << c.Text;
    if (c.Confined)
      EXPECT_NO_THROW(CheckUriText(c.Text));
    else
      EXPECT_THROW(CheckUriText(c.Text), EovAssetException) << c.Text;
  }
}

// Traced: in "a/../../b/" the first ".." cancels "a", the second has nothing left to climb and is
// dropped, leaving "b/". Leading slashes, "." and empty segments also go, so "/../../" ends as "".
TEST(AssetUriTest, ConfigurationDirectoryIsReadBelowTheBase) {
  struct TCase {
    std::string Directory;
    std::string Below;
  };
  const TCase cases[] = {
      {"", ""},
      {"assets/", "assets/"},
      {"./assets/", "assets/"},
      {"/opt/app/assets/", "opt/app/assets/"},
      {"/", ""},
      {"../x/", "x/"},
      {"a/../../b/", "b/"},
      {"a//b/", "a/b/"},
      {"/../../", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(DirectoryBelowBase(c.Directory), c.Below) << c.Directory;
}

// The base has no trailing slash in the table and one in the last check, and both give a single
// slash before the name. Backslashes in the uri come out as slashes in the target.
TEST(AssetUriTest, TargetStaysInsideTheBaseFolder) {
  const std::string base = "/home/u/Documents";
  struct TCase {
    TovAssetUri Uri;
    std::string Target;
  };
  const TCase cases[] = {
      {TovAssetUri::FromValue("img\\a.png"), "/home/u/Documents/img/a.png"},
      {TovAssetUri::Concatenated("assets/", "img/a.png"), "/home/u/Documents/assets/img/a.png"},
      // A configuration loaded by an absolute name: its folder goes below the base.
      {TovAssetUri::Concatenated("/opt/app/", "a.json"), "/home/u/Documents/opt/app/a.json"},
      {TovAssetUri::Joined("../conf/", "f\\b.ttf"), "/home/u/Documents/conf/f/b.ttf"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TargetFileName(base, c.Uri), c.Target) << c.Uri.Value;
  EXPECT_EQ(TargetFileName(base + "/", TovAssetUri::FromValue("a")), "/home/u/Documents/a");
}

TEST(AssetUriTest, TargetRefusesEmptyOrEscapingUrisAndAnUnknownFolder) {
  auto message = [](auto&& action) {
    try {
      action();
    } catch (const EovAssetException& error) {
      return error.Message();
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message([] { TargetFileName("/d", TovAssetUri()); }), SAssetUriEmpty);
  // An empty text reads as no uri, so the configuration folder alone never becomes one.
  EXPECT_EQ(message([] { TargetFileName("/d", TovAssetUri::Concatenated("assets/", "")); }),
            SAssetUriEmpty);
  EXPECT_EQ(message([] { TargetFileName("/d", TovAssetUri::FromValue("/etc/passwd")); }),
            "Cannot define target file name. Uri must be a relative path inside its folder: "
            "uri=\"/etc/passwd\"");
  EXPECT_EQ(message([] { TargetFileName("", TovAssetUri::FromValue("a")); }), SAssetFolderUnknown);
}

TEST(AssetUriTest, UrisKeepTheTextTheyWereReadFrom) {
  const TovAssetUri concatenated = TovAssetUri::Concatenated("conf/", "img\\a.png");
  EXPECT_EQ(concatenated.Value, "conf/img\\a.png");
  EXPECT_EQ(concatenated.Text, "img\\a.png");
  const TovAssetUri joined = TovAssetUri::Joined("conf/", "img\\a.png");
  EXPECT_EQ(joined.Value, "conf/img/a.png");
  EXPECT_EQ(joined.Text, "img\\a.png");
  EXPECT_EQ(TovAssetUri::Joined("", "a\\b").Value, "a/b");
  EXPECT_TRUE(TovAssetUri::Joined("conf/", "").IsEmpty());
  const TovAssetUri code = TovAssetUri::FromValue("x\\y");
  EXPECT_EQ(code.Value, "x\\y");
  EXPECT_EQ(code.Text, "x\\y");
  EXPECT_EQ(code.Directory, "");
}

TEST(AssetUriTest, PathHelpers) {
  EXPECT_EQ(CombinePath("fonts", "a.ttf"), "fonts/a.ttf");
  EXPECT_EQ(CombinePath("fonts/", "a.ttf"), "fonts/a.ttf");
  EXPECT_EQ(CombinePath("", "a.ttf"), "a.ttf");
  EXPECT_EQ(CombinePath("fonts", "/abs.ttf"), "/abs.ttf");
  EXPECT_EQ(ExtractFilePath("conf/assets.json"), "conf/");
  EXPECT_EQ(ExtractFilePath("/assets.json"), "/");
  EXPECT_EQ(ExtractFilePath("assets.json"), "");
  EXPECT_EQ(ToPlatformSeparators("a\\b\\c"), "a/b/c");
}

// Files are compared by what they are on disk, so a symlink and a path with a "./" segment match
// the original. A different file with equal content does not match, and a missing file gives false
// rather than throwing.
TEST(AssetUriTest, SameExistingFileFollowsLinks) {
  test::TTempFolder folder;
  test::WriteWholeFile(folder / "a", "x");
  test::WriteWholeFile(folder / "b", "x");
  ASSERT_EQ(symlink((folder / "a").c_str(), (folder / "link").c_str()), 0);
  EXPECT_TRUE(IsSameExistingFile(folder / "a", folder / "link"));
  EXPECT_TRUE(IsSameExistingFile(folder / "a", folder.Path() + "/./a"));
  EXPECT_FALSE(IsSameExistingFile(folder / "a", folder / "b"));
  EXPECT_FALSE(IsSameExistingFile(folder / "a", folder / "missing"));
}

}  // namespace
}  // namespace ovr
