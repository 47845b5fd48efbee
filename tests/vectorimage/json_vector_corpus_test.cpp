// The JSON vector format over a peer project's SVG test suite: every
// document the SVG reader makes is written, read back and written again to
// the same text; and drawn from the copy, it gives the VectorDrawable of the
// direct conversion, except where the format loses something by design
// (transforms keep only their matrix; empty colour texts are not written).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "tests/support/paths.h"
#include "vectorimage/reader.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/writer.h"
#include "vectorimage/writer_vector_drawable.h"

namespace ovr {
namespace {

namespace fs = std::filesystem;

// What the format cannot carry: a transform's parts, an empty colour text.
bool LosesSomethingByDesign(const TovVectorDocument& document) {
  for (const Owned<TovVectorCommand>& command : document.Commands()) {
    if (command->Kind() == TovVectorCommandKind::SetTransform) return true;
    if (command->Kind() != TovVectorCommandKind::SetBrush) continue;
    const TovVectorBrush& brush = static_cast<const TovVectorSetBrushCommand&>(*command).Brush();
    if ((brush.FillColor.HasValue() && brush.FillColor.Get().empty()) ||
        (brush.StrokeColor.HasValue() && brush.StrokeColor.Get().empty()))
      return true;
  }
  return false;
}

// The VectorDrawable text, or the error that refused it.
std::string VectorDrawable(const TovVectorDocument& document) {
  try {
    return Make<TsvgExportVectorDrawable>(document)->SaveToString();
  } catch (const Exception& error) {
    return std::string(error.ClassName()) + ": " + error.Message();
  }
}

TEST(JsonVectorCorpus, DocumentsSurviveTheRoundTrip) {
  const fs::path dir = test::CorpusDir();
  if (dir.empty() || !fs::is_directory(dir)) GTEST_SKIP() << "corpus not found at " << dir;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".svg")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  int written = 0, refused = 0, drawn = 0;
  for (const fs::path& file : files) {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    try {
      Make<TovVectorReaderSVG>(*document)->LoadFromFile(file.string());
    } catch (const Exception&) {
      continue;  // not a drawing; the SVG reader's own tests cover it
    }
    std::string text;
    try {
      text = TovVectorWriterVector::SaveToText(*document);
    } catch (const EJSONException&) {
      ++refused;  // NaN or an infinity, which JSON cannot hold
      continue;
    }
    ++written;
    Owned<TovVectorDocument> copy = Make<TovVectorDocument>();
    TovVectorReaderVector::LoadFromText(*copy, text);
    ASSERT_EQ(TovVectorWriterVector::SaveToText(*copy), text) << file;
    if (LosesSomethingByDesign(*document)) continue;
    ++drawn;
    EXPECT_EQ(VectorDrawable(*copy), VectorDrawable(*document)) << file;
  }
  std::cout << files.size() << " files, " << written << " written, " << refused << " refused, "
            << drawn << " drawn from the copy\n";
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace ovr
