#include "publish/SchemaTypes.h"

#include <algorithm>
#include <string>

#include "soap/InvokeRegistry.h"
#include "soap/Namespaces.h"

namespace publish {

bool IsXMLSchemaNamespace(std::string_view uri) noexcept {
    return uri == soap::kXMLSchemaNamespace || uri == soap::kXMLSchema1999Namespace ||
           uri == soap::kXMLSchema2000Namespace;
}

std::string ArrayTypeText(const soap::TypeRecord& array, const TypeNamer& typeName) {
    const soap::TypeRecord* item = soap::ArrayItemType(array);
    std::string text = item ? typeName(*item) : std::string();
    if (text.empty()) text = "xs:anyType";
    text += '[';
    for (std::size_t rank = soap::ArrayRank(array); rank > 1; --rank) text += ',';
    text += ']';
    return text;
}

bool AppendStructuredType(xml::Node& schema, const soap::TypeRecord& type, std::string_view name,
                          std::string_view arrayType, const TypeNamer& memberTypeName) {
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
        // A class that extends another lists the members it adds, after the
        // base's.
        xml::Node* content = &complexType;
        std::size_t inherited = 0;
        if (type.BaseType && memberTypeName) {
            content = &complexType.AppendElement(xs, "complexContent", "xs").AppendElement(xs, "extension", "xs");
            content->SetAttribute({}, "base", memberTypeName(*type.BaseType));
            inherited = std::min(type.BaseType->Members.size(), type.Members.size());
        }
        xml::Node& sequence = content->AppendElement(xs, "sequence", "xs");
        if (memberTypeName) {
            for (const soap::MemberRecord& member : type.Members.subspan(inherited)) {
                xml::Node& element = sequence.AppendElement(xs, "element", "xs");
                element.SetAttribute({}, "name", member.Name);
                element.SetAttribute({}, "type", memberTypeName(*member.Type));
            }
        }
    } else if (type.Kind == soap::tkEnumeration) {
        xml::Node& simpleType = schema.AppendElement(xs, "simpleType", "xs");
        simpleType.SetAttribute({}, "name", name);
        xml::Node& restriction = simpleType.AppendElement(xs, "restriction", "xs");
        restriction.SetAttribute({}, "base",
                                 type.BaseType && memberTypeName ? memberTypeName(*type.BaseType) : "xs:string");
        for (std::string_view value : type.Values)
            restriction.AppendElement(xs, "enumeration", "xs").SetAttribute({}, "value", value);
    } else {
        return false;
    }
    return true;
}

}  // namespace publish
