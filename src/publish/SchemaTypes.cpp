#include "publish/SchemaTypes.h"

#include <string>

#include "soap/Namespaces.h"
#include "soap/InvokeRegistry.h"

namespace publish {

bool IsXMLSchemaNamespace(std::string_view uri) noexcept {
    return uri == soap::kXMLSchemaNamespace || uri == soap::kXMLSchema1999Namespace ||
           uri == soap::kXMLSchema2000Namespace;
}

bool AppendStructuredType(xml::Node& schema, const soap::TypeRecord& type, std::string_view name,
                          std::string_view arrayType) {
    constexpr std::string_view xs = soap::kXMLSchemaNamespace;
    if (IsArrayType(type)) {
        xml::Node& complexType = schema.AppendElement(xs, "complexType", "xs");
        complexType.SetAttribute({}, "name", name);
        xml::Node& restriction =
            complexType.AppendElement(xs, "complexContent", "xs").AppendElement(xs, "restriction", "xs");
        restriction.SetAttribute({}, "base", "soapenc:Array");
        xml::Node& attribute = restriction.AppendElement(xs, "attribute", "xs");
        attribute.SetAttribute({}, "ref", "soapenc:arrayType");
        attribute.DeclareNamespace("n1", soap::kWSDLNamespace);
        attribute.SetAttribute(soap::kWSDLNamespace, "arrayType", arrayType);
    } else if (type.Kind == soap::tkClass) {
        xml::Node& complexType = schema.AppendElement(xs, "complexType", "xs");
        complexType.SetAttribute({}, "name", name);
        complexType.AppendElement(xs, "sequence", "xs");
    } else if (type.Kind == soap::tkEnumeration) {
        xml::Node& simpleType = schema.AppendElement(xs, "simpleType", "xs");
        simpleType.SetAttribute({}, "name", name);
        simpleType.AppendElement(xs, "restriction", "xs").SetAttribute({}, "base", "xs:string");
    } else {
        return false;
    }
    return true;
}

}  // namespace publish
