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
struct TXSDecimal {
    std::string Text;
    bool operator==(const TXSDecimal&) const = default;
};

// Bytes that travel as xsd:base64Binary, and as xsd:hexBinary.
struct TBase64Binary {
    std::string Bytes;
    bool operator==(const TBase64Binary&) const = default;
};
struct THexBinary {
    std::string Bytes;
    bool operator==(const THexBinary&) const = default;
};

// A rectangular array, its items in row order.
template <class T>
struct TArray2D {
    std::size_t Rows = 0;
    std::size_t Columns = 0;
    std::vector<T> Items;
    bool operator==(const TArray2D&) const = default;
};

}  // namespace soap
