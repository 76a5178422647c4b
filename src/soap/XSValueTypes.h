// The C++ types of the XML Schema values that no built-in C++ type carries
// unambiguously: a decimal kept as text, bytes for each of the two binary
// forms, a dateTime (XSDateTime.h), and a two-dimensional array.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "soap/XSDateTime.h"

namespace soap {

// xsd:decimal, its text as ParseXSDecimal gives it.
struct XSDecimal {
    std::string Text;
    bool operator==(const XSDecimal&) const = default;
};

// Bytes that travel as xsd:base64Binary, and as xsd:hexBinary.
struct Base64Binary {
    std::string Bytes;
    bool operator==(const Base64Binary&) const = default;
};
struct HexBinary {
    std::string Bytes;
    bool operator==(const HexBinary&) const = default;
};

// A rectangular array, its items in row order.
template <class T>
struct Array2D {
    std::size_t Rows = 0;
    std::size_t Columns = 0;
    std::vector<T> Items;
    bool operator==(const Array2D&) const = default;
};

}  // namespace soap
