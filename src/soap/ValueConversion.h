// Between C++ values and the values of an invocation context (TValue), as
// the converter reads and writes them. Overloads of ToValue and FromValue,
// found by argument-dependent lookup, so that a contract's own classes join
// in with two functions each (ObjectToValue and ObjectFromValue write them).
//
// FromValue raises ESOAPDomConvertError ("Requête SOAP incorrecte : ...")
// for a value of another shape than the C++ type, and for an absent or nil
// value where the C++ type has no room for one (a number, a boolean, a
// date): absence is never read as zero. Wrap such a type in std::optional
// to accept it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "soap/IntfInfo.h"
#include "soap/XSValueTypes.h"

namespace soap {

// Wide strings (UTF-8); an absent string reads empty.
TValue ToValue(const std::string& text);
void FromValue(const TValue& value, std::string& text);

TValue ToValue(std::int32_t number);
void FromValue(const TValue& value, std::int32_t& number);
TValue ToValue(float number);
void FromValue(const TValue& value, float& number);
TValue ToValue(double number);
void FromValue(const TValue& value, double& number);
TValue ToValue(bool flag);
void FromValue(const TValue& value, bool& flag);
TValue ToValue(const TXSDecimal& number);
void FromValue(const TValue& value, TXSDecimal& number);
TValue ToValue(const TXSDateTime& time);
void FromValue(const TValue& value, TXSDateTime& time);
TValue ToValue(const TBase64Binary& bytes);
void FromValue(const TValue& value, TBase64Binary& bytes);
TValue ToValue(const THexBinary& bytes);
void FromValue(const TValue& value, THexBinary& bytes);

// Arrays of strings keep the context's own form for them.
TValue ToValue(const std::vector<std::string>& items);
void FromValue(const TValue& value, std::vector<std::string>& items);

// The compound value of the given shape, or a fault. An absent or nil
// value reads as an empty one.
const TCompoundValue& CompoundOf(const TValue& value, std::size_t rank);
// An absent or nil value where one is needed.
[[noreturn]] void ThrowMissingValue();

template <class T>
TValue ToValue(const std::optional<T>& value) {
    return value ? ToValue(*value) : TValue{};
}
template <class T>
void FromValue(const TValue& value, std::optional<T>& out) {
    if (std::holds_alternative<std::monostate>(value)) {
        out.reset();
        return;
    }
    T item{};
    FromValue(value, item);
    out = std::move(item);
}

template <class T>
TValue ToValue(const std::vector<T>& items) {
    TCompoundValue array;
    array.Dimensions = {items.size()};
    array.Items.reserve(items.size());
    for (const T& item : items) array.Items.push_back(ToValue(item));
    return array;
}
template <class T>
void FromValue(const TValue& value, std::vector<T>& out) {
    const TCompoundValue& array = CompoundOf(value, 1);
    out.clear();
    out.reserve(array.Items.size());
    for (const TValue& item : array.Items) FromValue(item, out.emplace_back());
}

template <class T>
TValue ToValue(const TArray2D<T>& items) {
    TCompoundValue array;
    array.Dimensions = {items.Rows, items.Columns};
    array.Items.reserve(items.Items.size());
    for (const T& item : items.Items) array.Items.push_back(ToValue(item));
    return array;
}
template <class T>
void FromValue(const TValue& value, TArray2D<T>& out) {
    const TCompoundValue& array = CompoundOf(value, 2);
    out.Rows = array.Dimensions[0];
    out.Columns = array.Dimensions[1];
    out.Items.clear();
    out.Items.reserve(array.Items.size());
    for (const TValue& item : array.Items) FromValue(item, out.Items.emplace_back());
}

// An object's members, in the order of its type record's Members.
template <class T, class... M>
TValue ObjectToValue(const T& object, M T::*... members) {
    TCompoundValue compound;
    compound.Items.reserve(sizeof...(members));
    (compound.Items.push_back(ToValue(object.*members)), ...);
    return compound;
}
// A nil object reads as one whose members are all absent.
template <class T, class... M>
void ObjectFromValue(const TValue& value, T& object, M T::*... members) {
    static const TValue kAbsent;
    const TCompoundValue& compound = CompoundOf(value, 0);
    std::size_t i = 0;
    ((FromValue(i < compound.Items.size() ? compound.Items[i] : kAbsent, object.*members), ++i), ...);
}

}  // namespace soap
