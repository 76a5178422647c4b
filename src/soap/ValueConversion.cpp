/*
 * Moves scalars, strings and string arrays between their C++ types and TValue, where a scalar is
 * held as text. Writing formats the value; reading a scalar goes through ScalarText, which lets
 * only text reach the parser. Strings and string arrays take an absent value as empty instead.
 * CompoundOf does the shape check for the header's templates, which read objects and the other
 * arrays.
 */
#include "soap/ValueConversion.h"

#include "base/Text.h"
#include "soap/SOAPDomConvertError.h"
#include "soap/XSBinary.h"
#include "soap/XSNumbers.h"

namespace soap {

namespace {

[[noreturn]] void ThrowWrongShape() {
    throw ESOAPDomConvertError(base::Utf8ToCp1252("Requête SOAP incorrecte : une valeur n'a pas la forme de son type"));
}

// The canonical text of a scalar; a fault for an absent one.
const std::string& ScalarText(const TValue& value) {
    // Tested before the shape, so that a missing value gets its own message and not the
    // wrong-shape one.
    if (std::holds_alternative<std::monostate>(value)) ThrowMissingValue();
    const auto* text = std::get_if<std::string>(&value);
    if (!text) ThrowWrongShape();
    return *text;
}

}  // namespace

void ThrowMissingValue() {
    throw ESOAPDomConvertError(base::Utf8ToCp1252("Requête SOAP incorrecte : une valeur attendue est absente ou nulle"));
}

// The rank is the number of dimensions: 0 for an object, 1 or 2 for arrays. The answer refers into
// `value` or to a static, so `value` must outlive it.
const TCompoundValue& CompoundOf(const TValue& value, std::size_t rank) {
    static const TCompoundValue kEmptyObject;
    // Each empty array still carries its dimensions, since the TArray2D reader takes Dimensions[0]
    // and [1] unchecked.
    static const TCompoundValue kEmptyArrays[] = {{{}, {0}}, {{}, {0, 0}}};
    if (std::holds_alternative<std::monostate>(value)) {
        if (rank == 0) return kEmptyObject;
        if (rank <= 2) return kEmptyArrays[rank - 1];
    }
    const auto* compound = std::get_if<TCompoundValue>(&value);
    // A 2 by 3 array read as rank 1 faults here instead of being flattened to six items.
    if (!compound || compound->Dimensions.size() != rank) ThrowWrongShape();
    return *compound;
}

TValue ToValue(const std::string& text) { return text; }
void FromValue(const TValue& value, std::string& text) {
    if (std::holds_alternative<std::monostate>(value)) {
        text.clear();
        return;
    }
    const auto* found = std::get_if<std::string>(&value);
    if (!found) ThrowWrongShape();
    text = *found;
}

TValue ToValue(std::int32_t number) { return FormatXSInt(number); }
// ScalarText or the parser throws before the assignment, so a failed read leaves `number` as it
// was.
void FromValue(const TValue& value, std::int32_t& number) { number = ParseXSInt(ScalarText(value)); }
TValue ToValue(float number) { return FormatXSFloat(number); }
void FromValue(const TValue& value, float& number) { number = ParseXSFloat(ScalarText(value)); }
TValue ToValue(double number) { return FormatXSDouble(number); }
void FromValue(const TValue& value, double& number) { number = ParseXSDouble(ScalarText(value)); }
TValue ToValue(bool flag) { return std::string(FormatXSBoolean(flag)); }
void FromValue(const TValue& value, bool& flag) { flag = ParseXSBoolean(ScalarText(value)); }
TValue ToValue(const TXSDecimal& number) { return ParseXSDecimal(number.Text); }
void FromValue(const TValue& value, TXSDecimal& number) { number.Text = ParseXSDecimal(ScalarText(value)); }
TValue ToValue(const TXSDateTime& time) { return FormatXSDateTime(time); }
void FromValue(const TValue& value, TXSDateTime& time) { time = ParseXSDateTime(ScalarText(value)); }
// The context holds binary values as their canonical text.
TValue ToValue(const TBase64Binary& bytes) { return FormatXSBase64(bytes.Bytes); }
void FromValue(const TValue& value, TBase64Binary& bytes) { bytes.Bytes = ParseXSBase64(ScalarText(value)); }
TValue ToValue(const THexBinary& bytes) { return FormatXSHexBinary(bytes.Bytes); }
void FromValue(const TValue& value, THexBinary& bytes) { bytes.Bytes = ParseXSHexBinary(ScalarText(value)); }

TValue ToValue(const std::vector<std::string>& items) { return items; }
// Preferred to the vector template for being no template itself; an array held as a TCompoundValue
// therefore faults here.
void FromValue(const TValue& value, std::vector<std::string>& items) {
    if (std::holds_alternative<std::monostate>(value)) {
        items.clear();
        return;
    }
    const auto* found = std::get_if<std::vector<std::string>>(&value);
    if (!found) ThrowWrongShape();
    items = *found;
}

}  // namespace soap
