#include "publish/InspectionDocument.h"

#include "base/Exception.h"
#include "base/Text.h"
#include "soap/Namespaces.h"
#include "xml/XMLStreamWriter.h"

namespace publish {

std::string InspectionDocument(std::string_view scriptBaseURL, const std::vector<soap::InvRegIntfEntry>& interfaces) {
    xml::StreamWriter document;
    // The inspection namespace is the default one, so the root and its
    // children go unprefixed.
    document.StartElement({}, "inspection");
    document.DeclareNamespace({}, soap::kWSILNamespace);
    for (const auto& entry : interfaces) {
        document.StartElement(soap::kWSILNamespace, "service");
        document.StartElement(soap::kWSILNamespace, "abstract");
        document.AppendText(base::Cp1252ToUtf8(entry.Documentation));
        document.EndElement();
        document.StartElement(soap::kWSILNamespace, "name");
        document.AppendText(entry.ExtName.empty() ? base::Cp1252ToUtf8(entry.Name) : entry.ExtName);
        document.EndElement();
        document.StartElement(soap::kWSILNamespace, "description");
        document.SetAttribute({}, "referencedNamespace", soap::kWSDLNamespace);
        std::string location(scriptBaseURL);
        location += "/wsdl/";
        location += entry.Name;
        document.SetAttribute({}, "location", base::Cp1252ToUtf8(location));
        document.EndElement();
        document.EndElement();
    }
    return document.Finish();
}

}  // namespace publish
