// The C++ types an operation may take and return, each with its type record
// and its conversion to and from the invocation context's value. A type
// without traits cannot be a parameter, a result or a struct's member:
// using one stops the compiler with the sentence below.
//
// To add a type: give it a record (a TypeRecord beside the others, with its
// XML Schema name among the remotable registry's built-in mappings), and a
// specialisation here with a constexpr Type(), ToValue() and FromValue().
// The converter carries scalars as text, so a scalar needs nothing more. A
// struct needs no specialisation of its own: it declares its members once
// (soap/StructDeclaration.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "soap/IntfInfo.h"
#include "soap/WideString.h"

namespace soap {

template <class T>
inline constexpr bool kHasNoValueTraits = false;

namespace detail {
// Stands for the record of a type without traits, so that nothing but the
// sentence below is reported.
inline constexpr TypeRecord kNoValueTraitsRecord{"", tkUnknown};
}  // namespace detail

// Only the specialisations are usable. The declarations below are there so
// that the sentence is the compiler's only complaint.
template <class T>
struct ValueTraits {
    static_assert(kHasNoValueTraits<T>,
                  "this type has no soap::ValueTraits: a parameter, a result or a struct member must be one of the "
                  "types of soap/ValueTraits.h or soap/XSValueTraits.h, or a struct declared with soap::Struct");
    static constexpr const TypeRecord& Type() noexcept { return detail::kNoValueTraitsRecord; }
    static CallValue ToValue(T value);
    static T FromValue(const CallValue& value);
};

// Whether T has room for an absent value (std::optional has).
template <class T>
inline constexpr bool IsOptionalValue = false;
template <class T>
inline constexpr bool IsOptionalValue<std::optional<T>> = true;

// 8-bit text.
template <>
struct ValueTraits<std::string> {
    static constexpr const TypeRecord& Type() noexcept { return kStringType; }
    static CallValue ToValue(std::string value) { return CallValue(std::move(value)); }
    // An absent value reads empty. From a value of its own (a call's
    // argument, read once), the text is moved out instead of copied.
    static std::string FromValue(const CallValue& value);
    static std::string FromValue(CallValue&& value);
};

template <>
struct ValueTraits<WideString> {
    static constexpr const TypeRecord& Type() noexcept { return kWideStringType; }
    static CallValue ToValue(WideString value) { return CallValue(std::string(std::move(value))); }
    static WideString FromValue(const CallValue& value);
    static WideString FromValue(CallValue&& value);
};

template <>
struct ValueTraits<std::vector<WideString>> {
    static constexpr const TypeRecord& Type() noexcept { return kWideStringArrayType; }
    static CallValue ToValue(std::vector<WideString> value);
    // An absent value, or a scalar, reads as an empty array.
    static std::vector<WideString> FromValue(const CallValue& value);
    static std::vector<WideString> FromValue(CallValue&& value);
};

// Integers and doubles read an absent value as 0 and throw
// base::EConvertError for a text that is not one.
template <>
struct ValueTraits<std::int32_t> {
    static constexpr const TypeRecord& Type() noexcept { return kIntegerType; }
    static CallValue ToValue(std::int32_t value);
    static std::int32_t FromValue(const CallValue& value);
};

template <>
struct ValueTraits<std::int64_t> {
    static constexpr const TypeRecord& Type() noexcept { return kInt64Type; }
    static CallValue ToValue(std::int64_t value);
    static std::int64_t FromValue(const CallValue& value);
};

// As XML Schema writes them: "INF", "-INF" and "NaN" besides numbers.
template <>
struct ValueTraits<double> {
    static constexpr const TypeRecord& Type() noexcept { return kDoubleType; }
    static CallValue ToValue(double value);
    static double FromValue(const CallValue& value);
};

// "true" or "false" out; "true", "false", "1" or "0" in (an absent value is
// false).
template <>
struct ValueTraits<bool> {
    static constexpr const TypeRecord& Type() noexcept { return kBooleanType; }
    static CallValue ToValue(bool value) { return CallValue(std::string(value ? "true" : "false")); }
    static bool FromValue(const CallValue& value);
};

}  // namespace soap
