#include "soap/RequestEnvelope.h"

#include <string>

#include "base/Text.h"
#include "soap/InvokeRegistry.h"
#include "soap/Namespaces.h"
#include "soap/OPToSOAPDomConv.h"

namespace soap {

// The parser takes the encoding from a byte-order mark or the declaration.
// A document type declaration has no place in a SOAP message and is where
// entity expansion and external entities would come in, so it is refused
// before anything in it is read.
std::unique_ptr<xml::Document> ParseRequestEnvelope(std::string_view request, const RequestBudgets& budgets) {
    xml::ParseOptions options;
    options.ForbidDoctype = true;
    options.MaxDepth = kMaxRequestDepth;
    options.MaxElements = budgets.Elements;
    options.MaxAttributes = budgets.Attributes;
    options.MaxAttributesPerElement = kMaxRequestAttributesPerElement;
    options.MaxNamespaceDeclarations = kMaxRequestNamespaceDeclarations;
    options.MaxMarkupBytes = kMaxRequestMarkupBytes;
    options.InputOutlivesDocument = true;
    auto refuse = [](std::string_view what, std::size_t limit) -> ESOAPDomConvertError {
        return ESOAPDomConvertError(
            base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : plus de %d %s"),
                         {std::to_string(static_cast<long long>(limit)), base::Utf8ToCp1252(what)}));
    };
    try {
        return xml::Document::Parse(request, options);
    } catch (const xml::EDOMDoctypeForbidden&) {
        throw ESOAPDomConvertError(base::Utf8ToCp1252(
            "Requête SOAP incorrecte : un message SOAP ne doit pas contenir de déclaration de type de document"));
    } catch (const xml::EDOMDepthExceeded&) {
        throw ESOAPDomConvertError(
            base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : plus de %d niveaux d'éléments imbriqués"),
                         {std::to_string(static_cast<long long>(kMaxRequestDepth))}));
    } catch (const xml::EDOMElementLimitExceeded&) {
        throw refuse("éléments", budgets.Elements);
    } catch (const xml::EDOMAttributeLimitExceeded&) {
        throw refuse("attributs", budgets.Attributes);
    } catch (const xml::EDOMElementAttributeLimitExceeded&) {
        throw refuse("attributs sur un même élément", kMaxRequestAttributesPerElement);
    } catch (const xml::EDOMNamespaceLimitExceeded&) {
        throw refuse("déclarations d'espace de noms", kMaxRequestNamespaceDeclarations);
    } catch (const xml::EDOMMarkupLimitExceeded&) {
        throw ESOAPDomConvertError(
            base::Format(base::Utf8ToCp1252("Requête SOAP incorrecte : une balise de plus de %d octets"),
                         {std::to_string(static_cast<long long>(kMaxRequestMarkupBytes))}));
    }
}

// "TRUE" counts as true; empty text, "0" and anything else is false, and no surrounding spaces are
// trimmed here.
bool IsTrueFlag(std::string_view value) noexcept { return value == "1" || base::EqualsIgnoreCase(value, "true"); }

bool IsForThisService(const xml::Node& entry) noexcept {
    const xml::Attribute* actor = entry.FindAttribute(kSoapEnvelopeNamespace, "actor");
    return !actor || actor->Value.empty() || actor->Value == kSoapNextActor;
}

const HeaderDeclaration* DeclaredHeaderOf(std::span<const HeaderDeclaration* const> headers,
                                          const xml::Node& entry) noexcept {
    for (const HeaderDeclaration* header : headers)
        if (header->IsInbound() && header->Name == entry.LocalName() && header->Namespace == entry.NamespaceURI())
            return header;
    return nullptr;
}

void CheckHeaderEntry(const xml::Node& entry) {
    // The lookup is by namespace, so an unqualified mustUnderstand attribute does not trigger the
    // fault.
    const xml::Attribute* mustUnderstand = entry.FindAttribute(kSoapEnvelopeNamespace, "mustUnderstand");
    if (mustUnderstand && IsTrueFlag(mustUnderstand->Value))
        throw ERemotableException(
            base::Utf8Text{base::Format("L'en-tête soap %s n'a pu être géré car l'attribut 'mustUnderstand' est à True",
                                        {entry.LocalName()})},
            "MustUnderstand");
}

}  // namespace soap
