/*
 * Turns each run-time failure into a thrown exception by pairing one class from the header's
 * hierarchy with its text from the rtl table, formatting the caller's values into that text. Every
 * helper is declared noreturn, so a call can end a branch that would otherwise need a value. The
 * class chosen decides the ClassName printed on the error line and which catch clauses take the
 * error.
 */
#include "foundation/exceptions.h"

#include "foundation/format.h"

namespace ovr::rtl {

void RaiseUnbalancedOperation() {
  throw EListError(SUnbalancedOperation);
}
void RaiseDuplicateItem() {
  throw EListError(SDuplicateItem);
}
void RaiseItemNotFound() {
  throw EListError(SItemNotFound);
}
// The index is the only value formatted into the list text.
void RaiseListIndexError(long long index) {
  throw EListError(Format(SListIndexError, index));
}
void RaiseCollectionEmptying() {
  throw EListError(SCollectionEmptying);
}
void RaiseInvalidFloat(std::string_view text) {
  throw EConvertError(Format(SInvalidFloat, text));
}
void RaiseInvalidInteger(std::string_view text) {
  throw EConvertError(Format(SInvalidInteger, text));
}
void RaiseFileOpen(std::string_view fileName, std::string_view reason) {
  throw EFOpenError(Format(SFOpenError, fileName, reason));
}
void RaiseFileCreate(std::string_view fileName, std::string_view reason) {
  throw EFCreateError(Format(SFCreateError, fileName, reason));
}
void RaiseJSONValueNotFound(std::string_view name) {
  throw EJSONException(Format(SJSONValueNotFound, name));
}
void RaiseJSONValueWrongType(std::string_view name, std::string_view typeName) {
  throw EJSONException(Format(SJSONValueWrongType, name, typeName));
}
void RaiseJSONInvalidText(std::string_view reason) {
  throw EJSONException(Format(SJSONInvalidText, reason));
}
void RaiseJSONParseError(std::string_view reason) {
  throw EJSONException(Format(SJSONParseError, reason));
}
// Raises EConvertError, not EJSONException, even though its text sits with the JSON ones, so a
// handler that catches only JSON errors does not see an out-of-range value.
void RaiseJSONValueOutOfRange(std::string_view name, std::string_view text) {
  throw EConvertError(Format(SJSONValueOutOfRange, name, text));
}
// Plain read and write failures throw the base EStreamError, while the property and depth errors
// below throw EReadError or EWriteError, which sit under it through EFilerError.
void RaiseStreamReadError() {
  throw EStreamError(SStreamReadError);
}
void RaiseStreamWriteError() {
  throw EStreamError(SStreamWriteError);
}
// Both branches quote the same pair of type names. Only the class and text differ: overflow for a
// number out of range, type-cast for text that is no number.
void RaiseVariantTextToDouble(bool overflow) {
  if (overflow)
    throw EVariantOverflowError(
        Format(SVarTypeConvertOverflow, SVarTypeNameString, SVarTypeNameDouble));
  throw EVariantTypeCastError(
      Format(SVarTypeCouldNotConvert, SVarTypeNameString, SVarTypeNameDouble));
}

// A null source class name prints as "nil", so the text never formats a null pointer.
void RaiseAssignError(const char* sourceClassName, std::string_view destClassName) {
  throw EConvertError(
      Format(SAssignError, sourceClassName ? sourceClassName : "nil", destClassName));
}
void RaiseInvalidCast() {
  throw EInvalidCast(SInvalidCast);
}
void RaiseUnknownProperty(std::string_view name) {
  throw EPropertyError(Format(SUnknownProperty, name));
}
void RaiseReadOnlyProperty(std::string_view name) {
  throw EPropertyError(Format(SReadOnlyProperty, name));
}
void RaiseInvalidPropertyType(std::string_view typeName) {
  throw EPropertyConvertError(Format(SInvalidPropertyType, typeName));
}
void RaiseDuplicateClass(std::string_view qualifiedName) {
  throw EFilerError(Format(SDuplicateClass, qualifiedName));
}
void RaiseClassNotFound(std::string_view qualifiedName) {
  throw EClassNotFound(Format(SClassNotFound, qualifiedName));
}
void RaiseInvalidComponentName(std::string_view name) {
  throw EComponentError(Format(SInvalidComponentName, name));
}
void RaiseDuplicateComponentName(std::string_view name) {
  throw EComponentError(Format(SDuplicateComponentName, name));
}
void RaiseComponentOwnerCycle(std::string_view owner, std::string_view component) {
  throw EComponentError(Format(SComponentOwnerCycle, owner, component));
}
void RaiseComponentOwnerEmptying(std::string_view owner, std::string_view component) {
  throw EComponentError(Format(SComponentOwnerEmptying, owner, component));
}
// The position is joined straight after SInvalidStream rather than formatted in. The header's
// empty default therefore leaves the bare text, and any separator must come with the position
// itself.
void RaiseInvalidStream(std::string_view position) {
  throw EReadError(std::string(SInvalidStream) + std::string(position));
}
void RaiseReadPropertyError(std::string_view component, std::string_view property,
                            std::string_view reason) {
  throw EReadError(Format(SReadPropertyError, component, property, reason));
}
void RaiseWritePropertyError(std::string_view component, std::string_view property,
                             std::string_view reason) {
  throw EWriteError(Format(SWritePropertyError, component, property, reason));
}
// The writer passes kMaxStreamDepth here, so the text quotes the bound that was crossed, not the
// depth reached.
void RaiseWriteTooDeep(std::string_view component, int depth) {
  throw EWriteError(Format(SWriteTooDeep, component, depth));
}
void RaiseUnknownMethodReference(std::string_view reference) {
  throw EConvertError(Format(SUnknownMethodReference, reference));
}

}  // namespace ovr::rtl
