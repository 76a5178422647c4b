#include "soap/XSValueTraits.h"

#include "base/Text.h"
#include "soap/SOAPDomConvertError.h"
#include "soap/XSBinary.h"
#include "soap/XSNumbers.h"

namespace soap {

namespace {

// The text of a scalar; an absent value reads empty.
const std::string& TextOf(const CallValue& value) {
    static const std::string kEmpty;
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : kEmpty;
}

}  // namespace

namespace detail {

// rank is the number of dimensions, 0 for an object. The result refers either to a static or into
// value, so it must not be kept longer than value.
const CompoundValue& CompoundOf(const CallValue& value, std::size_t rank) {
    static const CompoundValue kEmptyObject;
    // Each empty array still has one size per dimension, because the two-dimensional reader takes
    // Dimensions[0] and [1] unchecked.
    static const CompoundValue kEmptyArrays[] = {{{}, {0}}, {{}, {0, 0}}};
    if (std::holds_alternative<std::monostate>(value) && rank <= 2)
        return rank == 0 ? kEmptyObject : kEmptyArrays[rank - 1];
    const auto* compound = std::get_if<CompoundValue>(&value);
    if (!compound || compound->Dimensions.size() != rank)
        throw ESOAPDomConvertError(
            base::Utf8ToCp1252("Requête SOAP incorrecte : une valeur n'a pas la forme de son type"));
    return *compound;
}

void ThrowAbsentMember(std::string_view typeName, std::string_view memberName) {
    throw ESOAPDomConvertError(base::Utf8Text{
        base::Format("Requête SOAP incorrecte : le membre '%s' de '%s' est absent ou nil", {memberName, typeName})});
}

void ThrowAbsentItem(std::string_view arrayTypeName) {
    throw ESOAPDomConvertError(base::Utf8Text{
        base::Format("Requête SOAP incorrecte : un élément du tableau '%s' est absent ou nil", {arrayTypeName})});
}

}  // namespace detail

CallValue ValueTraits<float>::ToValue(float value) { return CallValue(FormatXSFloat(value)); }
float ValueTraits<float>::FromValue(const CallValue& value) {
    const std::string& text = TextOf(value);
    return text.empty() ? 0.0f : ParseXSFloat(text);
}

CallValue ValueTraits<std::int16_t>::ToValue(std::int16_t value) { return CallValue(std::to_string(value)); }
std::int16_t ValueTraits<std::int16_t>::FromValue(const CallValue& value) {
    const std::string& text = TextOf(value);
    return text.empty() ? std::int16_t{0} : ParseXSShort(text);
}

CallValue ValueTraits<XSDecimal>::ToValue(const XSDecimal& value) { return CallValue(ParseXSDecimal(value.Text)); }
XSDecimal ValueTraits<XSDecimal>::FromValue(const CallValue& value) {
    const std::string& text = TextOf(value);
    return {text.empty() ? std::string("0") : ParseXSDecimal(text)};
}

CallValue ValueTraits<XSDateTime>::ToValue(const XSDateTime& value) { return CallValue(FormatXSDateTime(value)); }
XSDateTime ValueTraits<XSDateTime>::FromValue(const CallValue& value) {
    const std::string& text = TextOf(value);
    return text.empty() ? XSDateTime{} : ParseXSDateTime(text);
}

// The context holds binary values as their canonical text.
CallValue ValueTraits<Base64Binary>::ToValue(const Base64Binary& value) {
    return CallValue(FormatXSBase64(value.Bytes));
}
Base64Binary ValueTraits<Base64Binary>::FromValue(const CallValue& value) { return {ParseXSBase64(TextOf(value))}; }

CallValue ValueTraits<HexBinary>::ToValue(const HexBinary& value) { return CallValue(FormatXSHexBinary(value.Bytes)); }
HexBinary ValueTraits<HexBinary>::FromValue(const CallValue& value) { return {ParseXSHexBinary(TextOf(value))}; }

}  // namespace soap
