#include "publish/InspectionDocument.h"

#include "base/Exception.h"
#include "base/Text.h"
#include "publish/Namespaces.h"
#include "xml/XMLDoc.h"

namespace publish {

std::string InspectionDocument(std::string_view scriptBaseURL, const std::vector<soap::InvRegIntfEntry>& interfaces) {
    xml::Document document;
    // The inspection namespace is the default one, so the root and its
    // children go unprefixed.
    xml::Node& root = document.CreateDocumentElement({}, "inspection");
    root.DeclareNamespace({}, kWSILNamespace);
    for (const auto& entry : interfaces) {
        xml::Node& service = root.AppendElement(kWSILNamespace, "service");
        service.AppendElement(kWSILNamespace, "abstract").AppendText(base::Cp1252ToUtf8(entry.Documentation));
        service.AppendElement(kWSILNamespace, "name")
            .AppendText(entry.ExtName.empty() ? base::Cp1252ToUtf8(entry.Name) : entry.ExtName);
        xml::Node& description = service.AppendElement(kWSILNamespace, "description");
        description.SetAttribute({}, "referencedNamespace", kWSDLNamespace);
        std::string location(scriptBaseURL);
        location += "/wsdl/";
        location += entry.Name;
        description.SetAttribute({}, "location", base::Cp1252ToUtf8(location));
    }
    return document.Write();
}

}  // namespace publish
