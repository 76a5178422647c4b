#include "soap/Soap12Envelope.h"

#include <optional>
#include <vector>

#include "base/Text.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralValues.h"
#include "soap/Namespaces.h"
#include "soap/Soap12Names.h"
#include "soap/TypeNames.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

namespace {

// A type's XML name: its registration, or its own name in a namespace of
// its unit, as the SOAP 1.1 envelopes name it.
XmlName XmlNameOf(const TypeRecord& type) {
    if (std::optional<XmlName> registered = RemTypeRegistry().TypeInfoToXSD(type)) return *registered;
    if (type.Kind != tkClass && type.Kind != tkDynArray) return {std::string(kXMLSchemaNamespace), "string"};
    return {"urn:" + std::string(type.UnitName.empty() ? type.Name : type.UnitName), std::string(type.Name)};
}

// The "prefix:name" of a type where the writer stands, and its xsi:type on
// the open element: through the answer's type names once it has them
// (`names`), asked of the registry for the one value of a scalar answer,
// which the names would only cost.
std::string TypeQName(xml::StreamWriter& writer, TypeNames* names, const TypeRecord& type) {
    if (names) return names->QualifiedName(type, TypeNames::UseOf(type));
    const XmlName name = XmlNameOf(type);
    return writer.QualifiedName(name.URI, name.Name);
}

void SetTypeAttribute(xml::StreamWriter& writer, TypeNames* names, const TypeRecord& type) {
    if (names)
        names->SetTypeAttribute(type, TypeNames::UseOf(type));
    else
        writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", TypeQName(writer, nullptr, type));
}

// SOAP 1.2's encoding of a value into the open element: every value typed,
// objects written where they stand (SOAP 1.2 puts a shared value in one of
// its accessors, and no value of an answer here is shared), arrays with
// enc:itemType and enc:arraySize.
void WriteEncoded(xml::StreamWriter& writer, std::optional<TypeNames>& names, const TypeRecord& type,
                  const CallValue& value) {
    if (std::holds_alternative<std::monostate>(value) && type.Kind == tkClass) {
        writer.SetAttribute(kXMLSchemaInstanceNamespace, "nil", "true");
        return;
    }
    if ((type.Kind == tkClass || type.Kind == tkDynArray) && !names) names.emplace(writer);
    if (type.Kind == tkClass) {
        SetTypeAttribute(writer, &*names, type);
        const auto* object = std::get_if<CompoundValue>(&value);
        static const CallValue kAbsent;
        for (std::size_t i = 0; i < type.Members.size(); ++i) {
            writer.StartElement({}, type.Members[i].Name);
            WriteEncoded(writer, names, *type.Members[i].Type,
                         object && i < object->Items.size() ? object->Items[i] : kAbsent);
            writer.EndElement();
        }
        return;
    }
    if (type.Kind == tkDynArray) {
        const TypeRecord* itemType = ArrayItemType(type);
        const auto* compound = std::get_if<CompoundValue>(&value);
        static const std::vector<std::string> kNoStrings;
        const auto* strings = std::get_if<std::vector<std::string>>(&value);
        if (!strings && !compound) strings = &kNoStrings;
        std::string sizes;
        if (compound) {
            for (std::size_t size : compound->Dimensions) {
                if (!sizes.empty()) sizes += ' ';
                sizes += std::to_string(static_cast<unsigned long long>(size));
            }
        } else {
            sizes = std::to_string(static_cast<unsigned long long>(strings->size()));
        }
        writer.SetAttribute(kXMLSchemaInstanceNamespace, "type",
                            writer.QualifiedName(kSoap12EncodingNamespace, "Array"));
        writer.SetAttribute(
            kSoap12EncodingNamespace, "itemType",
            itemType ? TypeQName(writer, &*names, *itemType) : writer.QualifiedName(kXMLSchemaNamespace, "anyType"));
        writer.SetAttribute(kSoap12EncodingNamespace, "arraySize", sizes);
        if (strings) {
            for (const std::string& text : *strings) {
                writer.StartElement({}, "item");
                WriteScalarText(writer, text, itemType ? itemType : &kWideStringType);
                writer.EndElement();
            }
            return;
        }
        for (const CallValue& itemValue : compound->Items) {
            writer.StartElement({}, "item");
            if (itemType)
                WriteEncoded(writer, names, *itemType, itemValue);
            else if (const auto* text = std::get_if<std::string>(&itemValue))
                writer.AppendText(*text);
            writer.EndElement();
        }
        return;
    }
    if (std::holds_alternative<std::monostate>(value) && type.Form != LexicalForm::Text) {
        writer.SetAttribute(kXMLSchemaInstanceNamespace, "nil", "true");
        return;
    }
    SetTypeAttribute(writer, names ? &*names : nullptr, type);
    if (const auto* text = std::get_if<std::string>(&value)) WriteScalarText(writer, *text, &type);
}

}  // namespace

base::HeapBytes Soap12Response(const TIntfMetaData& metaData, std::size_t methodIndex, const TInvContext& context,
                               bool rpcStyle) {
    const TIntfMethEntry& method = metaData.Methods[methodIndex];
    xml::StreamWriter writer;
    // Made at the first object or array, which have many values to name; a
    // scalar answer has one, and asks the registry for it.
    std::optional<TypeNames> names;
    writer.StartElement(kSoap12EnvelopeNamespace, "Envelope", kSoap12EnvelopePrefix);
    if (rpcStyle) {
        writer.DeclareNamespace("xsd", kXMLSchemaNamespace);
        writer.DeclareNamespace("xsi", kXMLSchemaInstanceNamespace);
        writer.DeclareNamespace(kSoap12EncodingPrefix, kSoap12EncodingNamespace);
        writer.DeclareNamespace(kSoap12RpcPrefix, kSoap12RpcNamespace);
    }
    writer.StartElement(kSoap12EnvelopeNamespace, "Body");
    writer.StartElement(InvRegistry().NamespaceOfGuid(metaData.GUID),
                        ExternalOperationName(metaData, method) + "Response");
    static const CallValue kAbsent;
    if (rpcStyle) {
        writer.SetAttribute(kSoap12EnvelopeNamespace, "encodingStyle", kSoap12EncodingNamespace);
        // The result first, then rpc:result naming it: readers that take
        // the first accessor for the result (as SOAP 1.1's rpc readers do)
        // find it there, and those that follow rpc:result find it too.
        if (method.ResultInfo) {
            writer.StartElement({}, "return");
            WriteEncoded(writer, names, *method.ResultInfo, context.Result());
            writer.EndElement();
            writer.StartElement(kSoap12RpcNamespace, "result");
            writer.AppendText("return");
            writer.EndElement();
        }
    }
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        const TIntfParamEntry& param = method.Params[i];
        const bool travelsBack = param.Passing == ParameterPassing::Var || param.Passing == ParameterPassing::Out;
        if (!travelsBack || !param.Info) continue;
        const CallValue& value = i < context.ArgCount() ? context.Arg(i) : kAbsent;
        const std::string name = ExternalParameterName(metaData, method, param);
        if (rpcStyle) {
            writer.StartElement({}, name);
            WriteEncoded(writer, names, *param.Info, value);
            writer.EndElement();
        } else {
            WriteLiteralValue(writer, name, *param.Info, value);
        }
    }
    if (!rpcStyle && method.ResultInfo) WriteLiteralValue(writer, "return", *method.ResultInfo, context.Result());
    return writer.TakeText();
}

}  // namespace soap
