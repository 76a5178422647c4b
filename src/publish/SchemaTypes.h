// XML Schema definitions of the structured types, shared by the WSDL
// document and the publishing service's schema documents.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "soap/IntfInfo.h"
#include "xml/XMLIndentedWriter.h"

namespace publish {

// The XML Schema's own namespaces (2001, 2000 and 1999): their types are
// built in and are never defined.
bool IsXMLSchemaNamespace(std::string_view uri) noexcept;

// Dynamic and static arrays alike travel as SOAP-encoded arrays.
inline bool IsArrayType(const soap::TypeRecord& type) noexcept {
    return type.Kind == soap::tkDynArray || type.Kind == soap::tkArray;
}

// The qualified name, where it is written, of a type a definition refers to.
using TypeNamer = std::function<std::string(const soap::TypeRecord&)>;

// Writes into the innermost open element of `schema` (an xs:schema, with
// "xs" bound to the XML Schema namespace) the definition named `name` of a
// structured type: an array as a SOAP-encoded array whose wsdl:arrayType is
// `arrayType` (the element type's qualified name and its dimensions, such
// as "xs:string[]"), a class as a sequence of its published properties
// (each element's type named by `memberTypeName`; empty when the record
// lists none; a class with a base type as an extension of it, with the
// members it adds), and an enumeration as a restriction of its base type
// (a string when it has none) to its values. Answers false, writing nothing, for any other kind of type.
// The schema must have the SOAP encoding's namespace bound to "soapenc" and
// imported.
bool AppendStructuredType(xml::IndentedWriter& schema, const soap::TypeRecord& type, std::string_view name,
                          std::string_view arrayType, const TypeNamer& memberTypeName = {});

// The wsdl:arrayType text of an array type: its item type's qualified name
// (by `typeName`; xs:anyType for an item type it has no name for) and one
// "," per further dimension between "[" and "]".
std::string ArrayTypeText(const soap::TypeRecord& array, const TypeNamer& typeName);

}  // namespace publish
