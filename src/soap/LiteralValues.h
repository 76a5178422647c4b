// Values as literal bodies carry them, for the SOAP 1.1 and the SOAP 1.2
// literal endpoints alike: a parameter is the wrapper's child of its name
// (an array: one such child per item), its text the value, no xsi:type.
#pragma once

#include <string>
#include <string_view>

#include "soap/IntfInfo.h"
#include "soap/OPConvert.h"
#include "xml/XMLDoc.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

// Whether the element says xsi:nil="1" (or "true").
bool IsNilElement(const xml::Node& element);
// The element's text as the type holds it: wide strings as UTF-8, 8-bit
// ones through the code page; a nil element reads empty.
std::string LiteralScalarText(const xml::Node& element, const TypeRecord* type);
// The parameter `name` of `wrapper`: its namespace is not compared, since
// generators differ on whether local elements are qualified; a missing one
// reads empty. Arrays of strings come as a vector of texts, every other
// array as a compound value of one dimension, nil items left out.
CallValue ReadLiteralParameter(const xml::Node& wrapper, std::string_view name, const TypeRecord* type);
// Writes `value` as the element `name` in no namespace (an array: one per item).
void WriteLiteralValue(xml::StreamWriter& writer, std::string_view name, const TypeRecord& type,
                       const CallValue& value);
// A scalar's text into the open element (literal or encoded): wide strings are UTF-8 already, 8-bit ones
// go through the code page.
void WriteScalarText(xml::StreamWriter& writer, const std::string& text, const TypeRecord* type);

}  // namespace soap
