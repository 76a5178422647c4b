/*
 * Builds an XML tree with one service element per interface, in list order, and writes it out once
 * complete. Names, documentation and addresses held as code page 1252 text are converted to UTF-8
 * as they enter the tree.
 */
#include "publish/InspectionDocument.h"

#include "base/Exception.h"
#include "base/Text.h"
#include "soap/Namespaces.h"
#include "xml/XMLDoc.h"

namespace publish {

std::string InspectionDocument(std::string_view scriptBaseURL, const std::vector<soap::InvRegIntfEntry>& interfaces) {
    xml::Document document;
    // The inspection namespace is the default one, so the root and its
    // children go unprefixed.
    xml::Node& root = document.CreateDocumentElement({}, "inspection");
    root.DeclareNamespace({}, soap::kWSILNamespace);
    for (const auto& entry : interfaces) {
        xml::Node& service = root.AppendElement(soap::kWSILNamespace, "service");
        service.AppendElement(soap::kWSILNamespace, "abstract").AppendText(base::Cp1252ToUtf8(entry.Documentation));
        // ExtName is UTF-8 already and goes in unconverted; Name, the fallback, is not. The
        // location below is built from Name even when an ExtName is shown.
        service.AppendElement(soap::kWSILNamespace, "name")
            .AppendText(entry.ExtName.empty() ? base::Cp1252ToUtf8(entry.Name) : entry.ExtName);
        xml::Node& description = service.AppendElement(soap::kWSILNamespace, "description");
        description.SetAttribute({}, "referencedNamespace", soap::kWSDLNamespace);
        std::string location(scriptBaseURL);
        location += "/wsdl/";
        location += entry.Name;
        description.SetAttribute({}, "location", base::Cp1252ToUtf8(location));
    }
    return document.Write();
}

}  // namespace publish
