// The document's storage operations, which delegate to the JSON vector
// format's reader and writer.
#include "foundation/files.h"
#include "vectorimage/reader.h"
#include "vectorimage/vector_image.h"
#include "vectorimage/writer.h"

namespace ovr {

void TovVectorDocument::LoadFromFile(const std::string& fileName) {
  TovVectorReaderVector::LoadFromText(*this, ReadFileContent(fileName));
}

void TovVectorDocument::LoadFromStream(std::istream& stream) {
  TovVectorReaderVector::LoadFromStream(*this, stream);
}

void TovVectorDocument::SaveToFile(const std::string& fileName) const {
  WriteFileContent(fileName, TovVectorWriterVector::SaveToText(*this));
}

void TovVectorDocument::SaveToStream(std::ostream& stream) const {
  TovVectorWriterVector::SaveToStream(*this, stream);
}

}  // namespace ovr
