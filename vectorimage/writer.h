// The JSON vector format's writer (unit OVR.VectorImage.Writer): a vector
// document as one compact JSON object with its size, its viewport and its
// commands.
//
// The text is fixed, byte for byte: pairs in a fixed order, strings escaped
// as the shared JSON writer does with "/" written as \/, so the text is pure
// ASCII; "command", "color" and "fillRule" in plain decimal, every other
// number as the single value widened to a double in the JSON form (up to 17
// significant digits, ".0" after a whole number). Not stored: the parts of a
// transform (only its matrix), a gradient's id and matrix.
#pragma once

#include <ostream>
#include <string>

#include "vectorimage/vector_image.h"

namespace ovr {

class TovVectorWriterVector {
 public:
  TovVectorWriterVector() = delete;

  /// The document's text. Raises Exception "Unknown svg command kind" for a
  /// command of another kind, and EJSONException `SJSONInvalidText` for a
  /// number that is NaN or infinite (JSON has no such numbers) or a text
  /// that is not UTF-8.
  static std::string SaveToText(const TovVectorDocument& document);
  /// Writes the text at the stream's position once it is complete; raises as
  /// `SaveToText`, and EStreamError `SStreamWriteError` when the stream fails.
  static void SaveToStream(const TovVectorDocument& document, std::ostream& stream);
};

}  // namespace ovr
