// The VectorDrawable writer (unit OVR.VectorImage.Writer.VectorDrawable):
// replays a vector document's commands once and builds an Android
// VectorDrawable XML tree from them, then saves it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/object.h"
#include "vectorimage/vector_image.h"
#include "vectorimage/xml_output.h"

namespace ovr {

/// Raised, formatted with the bound, when the text would pass it.
inline constexpr const char* SOutputLimitExceeded =
    "The VectorDrawable would be larger than %d bytes, the limit for this SVG file";

/// The groups the writer makes of one transform: one for each step that
/// moves, turns or scales; none when a value is not finite.
size_t TransformGroupCount(const TovVectorTransform& transform);

class TsvgExportVectorDrawable : public TObject {
  OVR_CLASS(TsvgExportVectorDrawable)
 public:
  /// Builds the whole tree; the document is not needed afterwards. Raises
  /// Exception for a size or viewport that is not positive and finite (Android
  /// refuses such a drawable), Exception "Unknown svg command kind" for a
  /// command of another kind and EListError "Unbalanced stack or queue
  /// operation" for a RestoreCanvas without its StoreCanvas.
  explicit TsvgExportVectorDrawable(const TovVectorDocument& document)
      : TsvgExportVectorDrawable(document, SIZE_MAX) {}
  /// As above, with the XML text bounded to `maxTextBytes`: building a tree
  /// whose text would be larger, or saving such a text, raises Exception
  /// `SOutputLimitExceeded` as soon as the bound is passed, and nothing is
  /// written.
  TsvgExportVectorDrawable(const TovVectorDocument& document, size_t maxTextBytes);
  /// Writes the XML text to `fileName` once it is complete, leaving what
  /// sits there what it is (see `WriteFileContent`); raises EFCreateError.
  /// May be called again.
  void SaveToFile(const std::string& fileName) const;
  /// The XML text.
  std::string SaveToString() const;

 private:
  TXmlDocument FOutput;
};

}  // namespace ovr
