// XML Schema definitions of the structured types, shared by the WSDL
// document and the publishing service's schema documents.
#pragma once

#include <string_view>

#include "soap/IntfInfo.h"
#include "xml/XMLDoc.h"

namespace publish {

// The XML Schema's own namespaces (2001, 2000 and 1999): their types are
// built in and are never defined.
bool IsXMLSchemaNamespace(std::string_view uri) noexcept;

// Dynamic and static arrays alike travel as SOAP-encoded arrays.
inline bool IsArrayType(const soap::TypeRecord& type) noexcept {
    return type.Kind == soap::tkDynArray || type.Kind == soap::tkArray;
}

// Appends to `schema` (an "xs" element) the definition named `name` of a
// structured type: an array as a SOAP-encoded array whose wsdl:arrayType is
// `arrayType` (the element type's qualified name and its dimensions, such
// as "xs:string[]"), a class as an empty sequence and an enumeration as a
// string, since the type records carry neither properties nor members.
// Answers false, writing nothing, for any other kind of type. The schema
// must have the SOAP encoding's namespace bound to "soapenc" and imported.
bool AppendStructuredType(xml::Node& schema, const soap::TypeRecord& type, std::string_view name,
                          std::string_view arrayType);

}  // namespace publish
