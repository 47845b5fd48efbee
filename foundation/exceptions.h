// The exception hierarchy of the run time and the one table of its error texts.
//
// Every failure of the system is an `ovr::Exception`; the converter prints its
// class name and message as the one error line, so class names are data here,
// written exactly as users see them.
#pragma once

#include <exception>
#include <string>

namespace ovr {

/// Root of every exception the system raises.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  /// The class name printed on the error line ("Exception" for the root itself).
  virtual const char* ClassName() const noexcept { return "Exception"; }
  /// The UTF-8 message text.
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// Declares an exception class that only carries its name.
#define OVR_DECLARE_EXCEPTION(Name, Base)                             \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

OVR_DECLARE_EXCEPTION(EArgumentException, Exception);
OVR_DECLARE_EXCEPTION(EListError, Exception);
OVR_DECLARE_EXCEPTION(EConvertError, Exception);
OVR_DECLARE_EXCEPTION(EOutOfMemory, Exception);
OVR_DECLARE_EXCEPTION(EStreamError, Exception);
OVR_DECLARE_EXCEPTION(EFOpenError, EStreamError);
OVR_DECLARE_EXCEPTION(EFCreateError, EStreamError);
OVR_DECLARE_EXCEPTION(EFilerError, EStreamError);
OVR_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
OVR_DECLARE_EXCEPTION(EReadError, EFilerError);
OVR_DECLARE_EXCEPTION(EWriteError, EFilerError);
OVR_DECLARE_EXCEPTION(EComponentError, Exception);
OVR_DECLARE_EXCEPTION(EResNotFound, Exception);
OVR_DECLARE_EXCEPTION(EInvalidCast, Exception);
OVR_DECLARE_EXCEPTION(EPropertyError, Exception);
OVR_DECLARE_EXCEPTION(EPropertyConvertError, Exception);
OVR_DECLARE_EXCEPTION(EDOMParseError, Exception);
OVR_DECLARE_EXCEPTION(EXMLDocError, Exception);
OVR_DECLARE_EXCEPTION(EJSONException, Exception);
OVR_DECLARE_EXCEPTION(EVariantTypeCastError, Exception);
OVR_DECLARE_EXCEPTION(EVariantOverflowError, Exception);
OVR_DECLARE_EXCEPTION(EExternal, Exception);
OVR_DECLARE_EXCEPTION(EAccessViolation, EExternal);

/// Texts of the run-time errors that the framework quotes; each is raised only
/// through the helpers below, so class and text stay together.
namespace rtl {

inline constexpr const char* SUnbalancedOperation = "Unbalanced stack or queue operation";
inline constexpr const char* SDuplicateItem = "Duplicates not allowed";
inline constexpr const char* SItemNotFound = "Item not found";
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
/// An item added to a collection whose items are all going: it would keep
/// the emptying from ever ending.
inline constexpr const char* SCollectionEmptying =
    "An item cannot join a collection while its items are being cleared or freed";
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SInvalidFormat = "Format '%s' invalid or incompatible with argument";
inline constexpr const char* SFOpenError = "Cannot open file \"%s\". %s";
inline constexpr const char* SFCreateError = "Cannot create file \"%s\". %s";
inline constexpr const char* SFileTooLarge = "The file is 2 GiB or larger";
/// A file past the bound that its reader sets, with that bound in bytes.
inline constexpr const char* SFileLargerThan =
    "The file is larger than %u bytes, the limit of one run";
/// A JSON object without the named value.
inline constexpr const char* SJSONValueNotFound = "Value '%s' not found";
/// A JSON value of another type than asked for: its name, then the type asked for.
inline constexpr const char* SJSONValueWrongType = "Value '%s' is not a %s";
/// A JSON text built from a string that is not UTF-8.
inline constexpr const char* SJSONInvalidText = "JSON text cannot be written: %s";
/// A text that is not JSON, with the parser's reason and position.
inline constexpr const char* SJSONParseError = "Invalid JSON text: %s";
/// A JSON value that does not fit the type it is read into: its name, then its text.
inline constexpr const char* SJSONValueOutOfRange = "Value '%s' is out of range: %s";
inline constexpr const char* SStreamReadError = "Stream read error";
inline constexpr const char* SStreamWriteError = "Stream write error";
inline constexpr const char* SVarTypeCouldNotConvert =
    "Could not convert variant of type (%s) into type (%s)";
inline constexpr const char* SVarTypeConvertOverflow =
    "Overflow while converting variant of type (%s) into type (%s)";
/// Type names that the variant conversion errors quote: a text converted to a number.
inline constexpr const char* SVarTypeNameString = "UnicodeString";
inline constexpr const char* SVarTypeNameDouble = "Double";
inline constexpr const char* SOutOfMemory = "Out of memory";
/// One persistent object copied into another of a class that cannot take it:
/// the source's class name ("nil" for none), then the destination's.
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SUnknownProperty = "Property %s does not exist";
inline constexpr const char* SReadOnlyProperty = "Property %s is read-only";
/// A property value of another kind than the property's, with the property's type name.
inline constexpr const char* SInvalidPropertyType = "Invalid property type: %s";
inline constexpr const char* SDuplicateClass = "A class named %s already exists";
inline constexpr const char* SClassNotFound = "Class %s not found";
/// A component name that is not an identifier.
inline constexpr const char* SInvalidComponentName = "'%s' is not a valid component name";
/// A name another component of the same owner has already.
inline constexpr const char* SDuplicateComponentName = "A component named %s already exists";
/// A component given to an owner that is that component itself or is owned
/// by it, directly or through others: the owner, then the component.
inline constexpr const char* SComponentOwnerCycle =
    "Component %s cannot own %s: a component cannot own itself or one of its owners";
/// A component given to an owner that is being destroyed or is freeing its
/// components: the owner, then the component.
inline constexpr const char* SComponentOwnerEmptying =
    "Component %s cannot own %s: its components are being freed";
/// A component stream that is not JSON or not laid out as one.
inline constexpr const char* SInvalidStream = "Invalid stream format";
/// A value of a component stream that its property cannot take.
inline constexpr const char* SInvalidPropertyValue = "Invalid property value";
/// Where reading a component stream failed: the component's name (its class
/// name when it has none), the property, then the reason.
inline constexpr const char* SReadPropertyError = "Error reading %s.%s: %s";
/// A value of a component that a stream cannot hold: its name, the property,
/// then the reason.
inline constexpr const char* SWritePropertyError = "Error writing %s.%s: %s";
/// A component, or a settings object of one, nested deeper than a reader
/// reads: the component (its class name when it has none), then the bound.
inline constexpr const char* SWriteTooDeep =
    "Error writing %s: it is nested more than %d levels deep, beyond what a stream can be read at";
/// An event reference of a copied stream that names no handler of the copy.
inline constexpr const char* SUnknownMethodReference = "'%s' is not a valid method reference";

[[noreturn]] void RaiseUnbalancedOperation();
[[noreturn]] void RaiseDuplicateItem();
[[noreturn]] void RaiseItemNotFound();
[[noreturn]] void RaiseListIndexError(long long index);
[[noreturn]] void RaiseCollectionEmptying();
[[noreturn]] void RaiseInvalidFloat(std::string_view text);
[[noreturn]] void RaiseInvalidInteger(std::string_view text);
[[noreturn]] void RaiseFileOpen(std::string_view fileName, std::string_view reason);
[[noreturn]] void RaiseFileCreate(std::string_view fileName, std::string_view reason);
[[noreturn]] void RaiseJSONValueNotFound(std::string_view name);
/// `typeName` is what was asked for: "string", "number", "object", ...
[[noreturn]] void RaiseJSONValueWrongType(std::string_view name, std::string_view typeName);
[[noreturn]] void RaiseJSONInvalidText(std::string_view reason);
[[noreturn]] void RaiseJSONParseError(std::string_view reason);
/// EConvertError: the value `text` named `name` does not fit its type.
[[noreturn]] void RaiseJSONValueOutOfRange(std::string_view name, std::string_view text);
[[noreturn]] void RaiseStreamReadError();
[[noreturn]] void RaiseStreamWriteError();
/// A text that does not convert to a double (`overflow`: it is a number out of range).
[[noreturn]] void RaiseVariantTextToDouble(bool overflow);
/// `destClassName` cannot take a copy of an object of `sourceClassName` (null: nil).
[[noreturn]] void RaiseAssignError(const char* sourceClassName, std::string_view destClassName);
[[noreturn]] void RaiseInvalidCast();
[[noreturn]] void RaiseUnknownProperty(std::string_view name);
[[noreturn]] void RaiseReadOnlyProperty(std::string_view name);
[[noreturn]] void RaiseInvalidPropertyType(std::string_view typeName);
[[noreturn]] void RaiseDuplicateClass(std::string_view qualifiedName);
[[noreturn]] void RaiseClassNotFound(std::string_view qualifiedName);
[[noreturn]] void RaiseInvalidComponentName(std::string_view name);
[[noreturn]] void RaiseDuplicateComponentName(std::string_view name);
/// EComponentError `SComponentOwnerCycle`.
[[noreturn]] void RaiseComponentOwnerCycle(std::string_view owner, std::string_view component);
/// EComponentError `SComponentOwnerEmptying`.
[[noreturn]] void RaiseComponentOwnerEmptying(std::string_view owner, std::string_view component);
/// EReadError `SInvalidStream`, followed by `position` when the text's
/// syntax failed (where it did).
[[noreturn]] void RaiseInvalidStream(std::string_view position = {});
/// EReadError `SReadPropertyError`.
[[noreturn]] void RaiseReadPropertyError(std::string_view component, std::string_view property,
                                         std::string_view reason);
/// EWriteError `SWritePropertyError`.
[[noreturn]] void RaiseWritePropertyError(std::string_view component, std::string_view property,
                                          std::string_view reason);
/// EWriteError `SWriteTooDeep`.
[[noreturn]] void RaiseWriteTooDeep(std::string_view component, int depth);
[[noreturn]] void RaiseUnknownMethodReference(std::string_view reference);

}  // namespace rtl
}  // namespace ovr
