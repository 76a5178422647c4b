#include "soap/LiteralValues.h"

#include <iterator>
#include <vector>

#include "base/Text.h"
#include "soap/Namespaces.h"
#include "soap/RequestEnvelope.h"

namespace soap {

namespace {

// Arrays of strings travel in the context's own form for them (a vector of
// texts); every other array as a compound value of one dimension.
bool HoldsStrings(const TypeRecord& array) noexcept {
    const TypeRecord* item = array.ElementType;
    return !item || item->Kind == tkWString || item->Kind == tkLString || item->Kind == tkString;
}

}  // namespace

bool IsNilElement(const xml::Node& element) {
    const xml::Attribute* nil = element.FindAttribute(kXMLSchemaInstanceNamespace, "nil");
    return nil && IsTrueFlag(nil->Value);
}

std::string LiteralScalarText(const xml::Node& element, const TypeRecord* type) {
    if (IsNilElement(element)) return {};
    if (type && type->Kind == tkWString) return element.Text();
    return base::Utf8ToCp1252(element.Text());
}

CallValue ReadLiteralParameter(const xml::Node& wrapper, std::string_view name, const TypeRecord* type) {
    const bool array = type && type->Kind == tkDynArray;
    std::vector<std::string> items;
    for (const auto& child : wrapper.ChildNodes()) {
        if (!child->IsElement() || child->LocalName() != name) continue;
        if (!array) return LiteralScalarText(*child, type);
        if (!IsNilElement(*child)) items.push_back(LiteralScalarText(*child, type->ElementType));
    }
    if (!array) return std::string();
    if (HoldsStrings(*type)) return items;
    CompoundValue compound{{}, {items.size()}};
    compound.Items.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return compound;
}

void WriteScalarText(xml::StreamWriter& writer, const std::string& text, const TypeRecord* type) {
    if (text.empty()) return;
    if ((type && type->Kind == tkWString) || base::IsAscii(text))
        writer.AppendText(text);
    else
        writer.AppendText(base::Cp1252ToUtf8(text));
}

void WriteLiteralValue(xml::StreamWriter& writer, std::string_view name, const TypeRecord& type,
                       const CallValue& value) {
    if (type.Kind == tkDynArray) {
        if (const auto* items = std::get_if<std::vector<std::string>>(&value)) {
            for (const std::string& item : *items) {
                writer.StartElement({}, name);
                WriteScalarText(writer, item, type.ElementType);
                writer.EndElement();
            }
        } else if (const auto* compound = std::get_if<CompoundValue>(&value)) {
            for (const CallValue& item : compound->Items) {
                writer.StartElement({}, name);
                if (const auto* text = std::get_if<std::string>(&item))
                    WriteScalarText(writer, *text, type.ElementType);
                writer.EndElement();
            }
        }
        return;
    }
    writer.StartElement({}, name);
    if (const auto* text = std::get_if<std::string>(&value)) WriteScalarText(writer, *text, &type);
    writer.EndElement();
}

}  // namespace soap
