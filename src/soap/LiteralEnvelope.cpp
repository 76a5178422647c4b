#include "soap/LiteralEnvelope.h"

#include <iterator>
#include <memory>
#include <vector>

#include "base/Text.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralValues.h"
#include "soap/Namespaces.h"
#include "soap/RequestEnvelope.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

namespace {

[[noreturn]] void ThrowBadEnvelope() { throw ESOAPDomConvertError(base::Utf8ToCp1252("Requête SOAP incorrecte")); }

// The namespace is compared and the prefix is not, so an envelope of another SOAP version fails
// here whatever its prefix, and a foreign element called Body is passed over.
bool IsEnvelopeElement(const xml::Node& node, std::string_view localName) {
    return node.IsElement() && node.LocalName() == localName && node.NamespaceURI() == kSoapEnvelopeNamespace;
}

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
            headers.AddInbound(
                *declared, IsNilElement(*entry) ? CallValue{} : CallValue(LiteralScalarText(*entry, declared->Type)));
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
        context.Arg(i) = ReadLiteralParameter(wrapper, ExternalParameterName(metaData, method, param), param.Info);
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
        WriteLiteralValue(writer, ExternalParameterName(metaData, method, param), *param.Info, context.Arg(i));
    }
    if (method.ResultInfo) WriteLiteralValue(writer, "return", *method.ResultInfo, context.Result());
    return writer.TakeText();
}

}  // namespace soap
