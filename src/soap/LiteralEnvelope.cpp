#include "soap/LiteralEnvelope.h"

#include <iterator>
#include <memory>
#include <vector>

#include "base/Text.h"
#include "soap/InvokeRegistry.h"
#include "soap/Namespaces.h"
#include "soap/RequestEnvelope.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

namespace {

[[noreturn]] void ThrowBadEnvelope() { throw ESOAPDomConvertError(base::Utf8ToCp1252("Requête SOAP incorrecte")); }

bool IsEnvelopeElement(const xml::Node& node, std::string_view localName) {
    return node.IsElement() && node.LocalName() == localName && node.NamespaceURI() == kSoapEnvelopeNamespace;
}

bool IsNil(const xml::Node& element);
std::string ScalarText(const xml::Node& element, const TypeRecord* type);

// The header entries for this service: those the interface declares are
// read (as the literal bodies read scalars: their text), the others are
// unhandled.
void ReadHeaderEntries(const xml::Node& header, const TIntfMetaData& metaData, CallHeaders& headers) {
    for (const auto& entry : header.ChildNodes()) {
        if (!entry->IsElement() || !IsForThisService(*entry)) continue;
        const HeaderDeclaration* declared = DeclaredHeaderOf(metaData.Headers, *entry);
        const bool scalar = declared && declared->Type->Kind != tkClass && declared->Type->Kind != tkDynArray;
        if (!scalar) {
            CheckHeaderEntry(*entry);
            continue;
        }
        if (!headers.FindInbound(*declared))
            headers.AddInbound(*declared, IsNil(*entry) ? CallValue{} : CallValue(ScalarText(*entry, declared->Type)));
    }
}

// The Body's one element; an envelope without a Body, with two, or whose
// Body holds anything but one element cannot be read.
const xml::Node& WrapperElement(const xml::Node& envelope, const TIntfMetaData& metaData, CallHeaders& headers) {
    const xml::Node* body = nullptr;
    for (const auto& child : envelope.ChildNodes()) {
        if (IsEnvelopeElement(*child, "Header")) {
            ReadHeaderEntries(*child, metaData, headers);
        } else if (IsEnvelopeElement(*child, "Body")) {
            if (body)
                throw ESOAPDomConvertError(
                    base::Utf8ToCp1252("Plusieurs éléments de corps ne sont pas pris en charge"));
            body = child;
        }
    }
    if (!body || body->ChildElementCount() != 1) ThrowBadEnvelope();
    return *body->FirstChildElement();
}

bool IsNil(const xml::Node& element) {
    const xml::Attribute* nil = element.FindAttribute(kXMLSchemaInstanceNamespace, "nil");
    return nil && IsTrueFlag(nil->Value);
}

// The XML layer's text is UTF-8: wide strings take it as it is, 8-bit
// strings through the code page.
std::string ScalarText(const xml::Node& element, const TypeRecord* type) {
    if (IsNil(element)) return {};
    if (type && type->Kind == tkWString) return element.Text();
    return base::Utf8ToCp1252(element.Text());
}

// The operation whose wrapper element this is: its name exactly, in the
// interface's namespace.
std::size_t LookupOperation(const TIntfMetaData& metaData, const xml::Node& wrapper) {
    if (wrapper.NamespaceURI() == InvRegistry().NamespaceOfGuid(metaData.GUID)) {
        for (std::size_t i = 0; i < metaData.Methods.size(); ++i)
            if (ExternalOperationName(metaData, metaData.Methods[i]) == wrapper.LocalName()) return i;
    }
    throw ELiteralBodyError(
        base::Utf8Text{base::Format("Aucune méthode nommée '%s' n'est supportée par l'interface '%s'",
                                    {wrapper.LocalName(), base::Cp1252ToUtf8(metaData.Name)})});
}

// Arrays of strings travel in the context's own form for them (a vector of
// texts); every other array as a compound value of one dimension.
bool HoldsStrings(const TypeRecord& array) noexcept {
    const TypeRecord* item = array.ElementType;
    return !item || item->Kind == tkWString || item->Kind == tkLString || item->Kind == tkString;
}

// A parameter is the wrapper's child of its name (an array: every such
// child, in order); its namespace is not compared, since generators differ
// on whether local elements are qualified. A missing one reads empty.
CallValue ReadParameter(const xml::Node& wrapper, std::string_view name, const TypeRecord* type) {
    const bool array = type && type->Kind == tkDynArray;
    std::vector<std::string> items;
    for (const auto& child : wrapper.ChildNodes()) {
        if (!child->IsElement() || child->LocalName() != name) continue;
        if (!array) return ScalarText(*child, type);
        if (!IsNil(*child)) items.push_back(ScalarText(*child, type->ElementType));
    }
    if (!array) return std::string();
    if (HoldsStrings(*type)) return items;
    CompoundValue compound{{}, {items.size()}};
    compound.Items.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return compound;
}

// Wide strings are UTF-8 already; 8-bit ones go through the code page.
void WriteText(xml::StreamWriter& writer, const std::string& text, const TypeRecord* type) {
    if (text.empty()) return;
    writer.AppendText(type && type->Kind == tkWString ? text : base::Cp1252ToUtf8(text));
}

void WriteValue(xml::StreamWriter& writer, std::string_view name, const TypeRecord& type, const CallValue& value) {
    if (type.Kind == tkDynArray) {
        if (const auto* items = std::get_if<std::vector<std::string>>(&value)) {
            for (const std::string& item : *items) {
                writer.StartElement({}, name);
                WriteText(writer, item, type.ElementType);
                writer.EndElement();
            }
        } else if (const auto* compound = std::get_if<CompoundValue>(&value)) {
            for (const CallValue& item : compound->Items) {
                writer.StartElement({}, name);
                if (const auto* text = std::get_if<std::string>(&item)) WriteText(writer, *text, type.ElementType);
                writer.EndElement();
            }
        }
        return;
    }
    writer.StartElement({}, name);
    if (const auto* text = std::get_if<std::string>(&value)) WriteText(writer, *text, &type);
    writer.EndElement();
}

}  // namespace

TRequestCall ReadLiteralRequest(std::string_view request, const TIntfMetaData& metaData,
                                const RequestBudgets& budgets) {
    std::unique_ptr<xml::Document> document = ParseRequestEnvelope(request, budgets);
    const xml::Node* envelope = document->DocumentElement();
    if (!envelope || !IsEnvelopeElement(*envelope, "Envelope")) ThrowBadEnvelope();
    TRequestCall call;
    TInvContext& context = call.Context;
    const xml::Node& wrapper = WrapperElement(*envelope, metaData, call.Headers);
    const std::size_t index = LookupOperation(metaData, wrapper);
    const TIntfMethEntry& method = metaData.Methods[index];
    context.SetArgCount(method.Params.size());
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        const TIntfParamEntry& param = method.Params[i];
        if (param.Passing == ParameterPassing::Out) continue;
        context.Arg(i) = ReadParameter(wrapper, ExternalParameterName(metaData, method, param), param.Info);
    }
    call.MethodIndex = index;
    return call;
}

base::HeapBytes LiteralResponse(const TIntfMetaData& metaData, std::size_t methodIndex, const TInvContext& context) {
    const TIntfMethEntry& method = metaData.Methods[methodIndex];
    xml::StreamWriter writer;
    writer.StartElement(kSoapEnvelopeNamespace, "Envelope", kSoapEnvelopePrefix);
    writer.StartElement(kSoapEnvelopeNamespace, "Body", kSoapEnvelopePrefix);
    const std::string ns = InvRegistry().NamespaceOfGuid(metaData.GUID);
    writer.StartElement(ns, ExternalOperationName(metaData, method) + "Response");
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        const TIntfParamEntry& param = method.Params[i];
        const bool travelsBack = param.Passing == ParameterPassing::Var || param.Passing == ParameterPassing::Out;
        if (!travelsBack || !param.Info || i >= context.ArgCount()) continue;
        WriteValue(writer, ExternalParameterName(metaData, method, param), *param.Info, context.Arg(i));
    }
    if (method.ResultInfo) WriteValue(writer, "return", *method.ResultInfo, context.Result());
    return writer.TakeText();
}

}  // namespace soap
