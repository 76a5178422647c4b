// ValueTraits for the XML Schema scalars that no built-in C++ type carries
// (float, decimal, dateTime, the two binary forms), for values that may be
// nil (std::optional), and the templates a contract's own arrays take their
// traits from: arrays named by a type record of their own (of one or two
// dimensions). A contract's structs declare themselves
// (soap/StructDeclaration.h).
//
// The converter has read every scalar through its codec before the traits
// see it (the fault for a value that does not fit is the converter's), so
// FromValue only turns canonical text into its C++ value. An absent value
// reads as its type's empty value, as for the other types.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "soap/IntfInfo.h"
#include "soap/ValueTraits.h"
#include "soap/WideString.h"
#include "soap/XSDateTime.h"
#include "soap/XSValueTypes.h"

namespace soap {

template <>
struct ValueTraits<float> {
    static constexpr const TypeRecord& Type() noexcept { return kSingleType; }
    static CallValue ToValue(float value);
    static float FromValue(const CallValue& value);
};

template <>
struct ValueTraits<std::int16_t> {
    static constexpr const TypeRecord& Type() noexcept { return kShortType; }
    static CallValue ToValue(std::int16_t value);
    static std::int16_t FromValue(const CallValue& value);
};

template <>
struct ValueTraits<XSDecimal> {
    static constexpr const TypeRecord& Type() noexcept { return kDecimalType; }
    static CallValue ToValue(const XSDecimal& value);
    static XSDecimal FromValue(const CallValue& value);
};

template <>
struct ValueTraits<XSDateTime> {
    static constexpr const TypeRecord& Type() noexcept { return kDateTimeType; }
    static CallValue ToValue(const XSDateTime& value);
    static XSDateTime FromValue(const CallValue& value);
};

template <>
struct ValueTraits<Base64Binary> {
    static constexpr const TypeRecord& Type() noexcept { return kBase64BinaryType; }
    static CallValue ToValue(const Base64Binary& value);
    static Base64Binary FromValue(const CallValue& value);
};

template <>
struct ValueTraits<HexBinary> {
    static constexpr const TypeRecord& Type() noexcept { return kHexBinaryType; }
    static CallValue ToValue(const HexBinary& value);
    static HexBinary FromValue(const CallValue& value);
};

// A value that may be nil: std::nullopt travels as xsi:nil.
template <class T>
struct ValueTraits<std::optional<T>> {
    static constexpr const TypeRecord& Type() noexcept { return ValueTraits<T>::Type(); }
    static CallValue ToValue(std::optional<T> value) {
        return value ? ValueTraits<T>::ToValue(std::move(*value)) : CallValue{};
    }
    static std::optional<T> FromValue(const CallValue& value) {
        if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
        return ValueTraits<T>::FromValue(value);
    }
    static std::optional<T> FromValue(CallValue&& value) {
        if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
        return ValueTraits<T>::FromValue(std::move(value));
    }
};

namespace detail {

// The compound value of an array or object, or an empty one for an absent
// value; a value of another shape raises ESOAPDomConvertError.
const CompoundValue& CompoundOf(const CallValue& value, std::size_t rank);

// Whether a member or an item of type T may be absent or nil: std::optional
// says so, and a string reads as the empty string. Any other value that is
// missing has nothing to be read as, and raises ESOAPDomConvertError
// naming what is missing.
template <class T>
inline constexpr bool kMayBeAbsent =
    IsOptionalValue<T> || std::is_same_v<T, WideString> || std::is_same_v<T, std::string>;
[[noreturn]] void ThrowAbsentMember(std::string_view typeName, std::string_view memberName);
[[noreturn]] void ThrowAbsentItem(std::string_view arrayTypeName);
template <class T>
void CheckPresent(const CallValue& value, std::string_view arrayTypeName) {
    if constexpr (!kMayBeAbsent<T>)
        if (std::holds_alternative<std::monostate>(value)) ThrowAbsentItem(arrayTypeName);
}

}  // namespace detail

// A std::vector of Item that travels as the array type Record (whose
// ElementType is Item's record).
template <class Item, const TypeRecord& Record>
struct NamedArray : std::vector<Item> {
    using std::vector<Item>::vector;
    NamedArray() = default;
    explicit NamedArray(std::vector<Item> items) : std::vector<Item>(std::move(items)) {}
};

template <class Item, const TypeRecord& Record>
struct ValueTraits<NamedArray<Item, Record>> {
    static constexpr const TypeRecord& Type() noexcept { return Record; }
    // Arrays of wide strings keep the context's own form for them.
    static CallValue ToValue(NamedArray<Item, Record> items) {
        if constexpr (std::is_same_v<Item, WideString>) {
            std::vector<std::string> texts(std::make_move_iterator(items.begin()),
                                           std::make_move_iterator(items.end()));
            return CallValue(std::move(texts));
        } else {
            CompoundValue array{{}, {items.size()}};
            array.Items.reserve(items.size());
            for (Item& item : items) array.Items.push_back(ValueTraits<Item>::ToValue(std::move(item)));
            return CallValue(std::move(array));
        }
    }
    // From a value of its own, every item is moved out of it.
    static NamedArray<Item, Record> FromValue(CallValue&& value) {
        NamedArray<Item, Record> items;
        if constexpr (std::is_same_v<Item, WideString>) {
            if (auto* texts = std::get_if<std::vector<std::string>>(&value)) {
                items.reserve(texts->size());
                for (std::string& text : *texts) items.emplace_back(std::move(text));
            }
        } else {
            auto* array = std::get_if<CompoundValue>(&value);
            // Absent, or of another shape: as from a value shared.
            if (!array) return FromValue(std::as_const(value));
            detail::CompoundOf(value, 1);
            items.reserve(array->Items.size());
            for (CallValue& item : array->Items) {
                detail::CheckPresent<Item>(item, Record.Name);
                items.push_back(ValueTraits<Item>::FromValue(std::move(item)));
            }
        }
        return items;
    }
    static NamedArray<Item, Record> FromValue(const CallValue& value) {
        NamedArray<Item, Record> items;
        if constexpr (std::is_same_v<Item, WideString>) {
            if (const auto* texts = std::get_if<std::vector<std::string>>(&value))
                for (const std::string& text : *texts) items.emplace_back(text);
        } else {
            const CompoundValue& array = detail::CompoundOf(value, 1);
            items.reserve(array.Items.size());
            for (const CallValue& item : array.Items) {
                detail::CheckPresent<Item>(item, Record.Name);
                items.push_back(ValueTraits<Item>::FromValue(item));
            }
        }
        return items;
    }
};

// An Array2D of Item that travels as the two-dimensional array type Record.
template <class Item, const TypeRecord& Record>
struct NamedArray2D : Array2D<Item> {};

template <class Item, const TypeRecord& Record>
struct ValueTraits<NamedArray2D<Item, Record>> {
    static constexpr const TypeRecord& Type() noexcept { return Record; }
    static CallValue ToValue(NamedArray2D<Item, Record> items) {
        CompoundValue array{{}, {items.Rows, items.Columns}};
        array.Items.reserve(items.Items.size());
        for (Item& item : items.Items) array.Items.push_back(ValueTraits<Item>::ToValue(std::move(item)));
        return CallValue(std::move(array));
    }
    static NamedArray2D<Item, Record> FromValue(CallValue&& value) {
        auto* array = std::get_if<CompoundValue>(&value);
        if (!array) return FromValue(std::as_const(value));
        detail::CompoundOf(value, 2);
        NamedArray2D<Item, Record> items;
        items.Rows = array->Dimensions[0];
        items.Columns = array->Dimensions[1];
        items.Items.reserve(array->Items.size());
        for (CallValue& item : array->Items) {
            detail::CheckPresent<Item>(item, Record.Name);
            items.Items.push_back(ValueTraits<Item>::FromValue(std::move(item)));
        }
        return items;
    }
    static NamedArray2D<Item, Record> FromValue(const CallValue& value) {
        const CompoundValue& array = detail::CompoundOf(value, 2);
        NamedArray2D<Item, Record> items;
        items.Rows = array.Dimensions[0];
        items.Columns = array.Dimensions[1];
        items.Items.reserve(array.Items.size());
        for (const CallValue& item : array.Items) {
            detail::CheckPresent<Item>(item, Record.Name);
            items.Items.push_back(ValueTraits<Item>::FromValue(item));
        }
        return items;
    }
};

// The traits of an enumeration E whose values travel as the integers of its
// enumerators, as the enumeration type Record (whose Values list them).
template <class E, const TypeRecord& Record>
struct EnumTraits {
    static_assert(std::is_enum_v<E>, "an enumeration");
    static constexpr const TypeRecord& Type() noexcept { return Record; }
    static CallValue ToValue(E value) {
        return CallValue(std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value))));
    }
    // The converter has checked the value against Record's; an absent one
    // reads as the enumerator of 0.
    static E FromValue(const CallValue& value) { return static_cast<E>(ValueTraits<std::int32_t>::FromValue(value)); }
};

}  // namespace soap
