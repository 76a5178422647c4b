// The lexical forms of the XML Schema number types: int, float, double and
// decimal. Every parser takes the element's text (surrounding whitespace
// allowed), and raises ESOAPDomConvertError ("Requête SOAP incorrecte : ...")
// for a text that is not a value of the type, an out-of-range one included:
// a bad value is never read as zero. Every formatter writes the form the
// parser reads back to the same value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace soap {

// xsd:int: an optional sign and decimal digits, within 32 bits.
std::int32_t ParseXSInt(std::string_view text);
std::string FormatXSInt(std::int32_t value);
// xsd:short: the same form, within 16 bits.
std::int16_t ParseXSShort(std::string_view text);

// xsd:float and xsd:double: a decimal number with an optional exponent, or
// "INF", "-INF", "NaN" (read in any letter case, with "+INF" and
// "Infinity" as other encoders write them). Rounded to nearest; a finite
// number beyond the type's range is refused, one below its smallest
// magnitude reads as zero of its sign. Written in the shortest form that
// reads back exactly, "-0" keeping its sign.
float ParseXSFloat(std::string_view text);
std::string FormatXSFloat(float value);
double ParseXSDouble(std::string_view text);
std::string FormatXSDouble(double value);

// xsd:decimal is kept as text, so no digit is lost to binary rounding. The
// result is the value's plain form: no "+", no leading zeros before the
// units digit, no lone decimal point, no sign on zero; the fraction's digits
// stay as sent (1.50 stays 1.50).
std::string ParseXSDecimal(std::string_view text);

// xsd:boolean: "true", "false", "1" or "0"; written "true" or "false".
bool ParseXSBoolean(std::string_view text);
std::string_view FormatXSBoolean(bool value) noexcept;

}  // namespace soap
