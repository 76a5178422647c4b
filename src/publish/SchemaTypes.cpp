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
    // The loop stops at rank 1, so one dimension gives "[]" and three give "[,,]".
    for (std::size_t rank = soap::ArrayRank(array); rank > 1; --rank) text += ',';
    text += ']';
    return text;
}

bool AppendStructuredType(xml::IndentedWriter& schema, const soap::TypeRecord& type, std::string_view name,
                          std::string_view arrayType, const TypeNamer& memberTypeName) {
    if (IsArrayType(type)) {
        schema.StartElement("xs", "complexType");
        schema.Attribute("name", name);
        schema.StartElement("xs", "complexContent");
        schema.StartElement("xs", "restriction");
        schema.Attribute("base", "soapenc:Array");
        schema.StartElement("xs", "attribute");
        schema.Attribute("ref", "soapenc:arrayType");
        schema.DeclareNamespace("n1", soap::kWSDLNamespace);
        schema.Attribute("n1", "arrayType", arrayType);
        schema.EndElement();
        schema.EndElement();
        schema.EndElement();
        schema.EndElement();
    } else if (type.Kind == soap::tkClass) {
        schema.StartElement("xs", "complexType");
        schema.Attribute("name", name);
        // A class that extends another lists the members it adds, after the
        // base's.
        std::size_t inherited = 0;
        const bool extends = type.BaseType && memberTypeName;
        if (extends) {
            schema.StartElement("xs", "complexContent");
            schema.StartElement("xs", "extension");
            schema.Attribute("base", memberTypeName(*type.BaseType));
            inherited = std::min(type.BaseType->Members.size(), type.Members.size());
        }
        schema.StartElement("xs", "sequence");
        if (memberTypeName) {
            for (const soap::MemberRecord& member : type.Members.subspan(inherited)) {
                schema.StartElement("xs", "element");
                schema.Attribute("name", member.Name);
                schema.Attribute("type", memberTypeName(*member.Type));
                schema.EndElement();
            }
        }
        schema.EndElement();
        if (extends) {
            schema.EndElement();
            schema.EndElement();
        }
        schema.EndElement();
    } else if (type.Kind == soap::tkEnumeration) {
        schema.StartElement("xs", "simpleType");
        schema.Attribute("name", name);
        schema.StartElement("xs", "restriction");
        schema.Attribute("base", type.BaseType && memberTypeName ? memberTypeName(*type.BaseType) : "xs:string");
        for (std::string_view value : type.Values) {
            schema.StartElement("xs", "enumeration");
            schema.Attribute("value", value);
            schema.EndElement();
        }
        schema.EndElement();
        schema.EndElement();
    } else {
        return false;
    }
    return true;
}

}  // namespace publish
