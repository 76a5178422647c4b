#include "publish/WebServExp.h"

#include <algorithm>
#include <utility>

#include "base/Exception.h"
#include "base/Text.h"
#include "publish/SchemaTypes.h"
#include "publish/WsdlNames.h"
#include "publish/WsdlSections.h"
#include "soap/InvokeRegistry.h"
#include "soap/Namespaces.h"

namespace publish {

namespace {

// The kinds that need a definition of their own in the document. XMLTypeOf also uses this to pick
// the fallback namespace, and Collect to decide what to define.
bool IsStructured(const soap::TypeRecord& type) {
    return IsArrayType(type) || type.Kind == soap::tkClass || type.Kind == soap::tkEnumeration;
}

// The XML namespace and name of a type. A type without a registration is
// named after itself: classes, enumerations and arrays in a namespace derived
// from their unit (as the converter names unregistered classes), scalars as
// XML Schema types.
soap::XmlName XMLTypeOf(const soap::TypeRecord& type) {
    // A registration wins for scalars too. This is how a scalar can end up outside the XML Schema
    // namespace, which is what Collect looks for.
    if (std::optional<soap::XmlName> registered = soap::RemTypeRegistry().TypeInfoToXSD(type)) return *registered;
    // An unregistered class TItem of unit Shop becomes "TItem" in "urn:Shop"; with an empty unit
    // name the namespace is "urn:TItem".
    if (IsStructured(type))
        return {"urn:" + base::Cp1252ToUtf8(type.UnitName.empty() ? type.Name : type.UnitName),
                base::Cp1252ToUtf8(type.Name)};
    return {std::string(soap::kXMLSchemaNamespace), base::Cp1252ToUtf8(type.Name)};
}

// A type to define, with its XML namespace and name kept so that they are worked out once. The
// record is not owned, and its address serves as its identity.
struct CollectedType {
    const soap::TypeRecord* Type;
    std::string URI;
    std::string Name;
};

class Generator {
public:
    Generator(const TWebServExp& settings, const soap::InterfaceDescription& info, xml::IndentedWriter& document)
        : m_settings(settings), m_info(info), m_out(document), m_binding(settings.Binding) {}

    void Run(const TPortList& ports);

private:
    // "tns:" before a reference; nothing when there is no target namespace.
    std::string_view Tns() const { return m_settings.TargetNamespace.empty() ? std::string_view() : "tns:"; }
    // The `attribute` that names method i's message: its operation name, i
    // and `suffix` ("Request" or "Response"), qualified when `qualified`.
    void MessageAttribute(xml::CheckedName attribute, std::size_t i, std::string_view suffix, bool qualified) {
        const WsdlMessageNames& method = m_methods[i];
        m_out.Attribute(attribute,
                        {qualified ? Tns() : std::string_view(), method.OperationName, method.Index, suffix});
    }
    // The prefix bound to the type's namespace (declared on the root when
    // none is), ":", and its XML name.
    std::string TypeQName(const soap::TypeRecord& type) {
        const soap::XmlName& xml = XmlNameOf(type);
        std::string prefix = m_out.RootPrefixFor(xml.URI);
        return prefix.empty() ? xml.Name : prefix + ":" + xml.Name;
    }
    // XMLTypeOf, asked of the registry once per type and document: the
    // collection and every part name the same few types. The reference
    // holds until the next call.
    const soap::XmlName& XmlNameOf(const soap::TypeRecord& type) {
        for (const auto& [known, xml] : m_xmlNames)
            if (known == &type) return xml;
        return m_xmlNames.emplace_back(&type, XMLTypeOf(type)).second;
    }

    void WriteRootAttributes();
    void Collect(const soap::TypeRecord& type);
    void WriteTypes();
    void WriteTypeDefinition(const CollectedType& type);
    void WriteMessages();
    void WritePart(std::string_view name, const soap::TypeRecord& type) {
        m_out.StartElement("part");
        m_out.Attribute("name", name);
        m_out.Attribute("type", TypeQName(type));
        m_out.EndElement();
    }
    void WritePortType();
    void WriteBinding();

    // The faults the operations declare, each once, in order of first use.
    std::vector<const soap::FaultDeclaration*> Faults() const {
        std::vector<const soap::FaultDeclaration*> faults;
        for (const soap::TIntfMethEntry& method : m_info.Methods)
            for (const soap::FaultDeclaration* fault : method.Faults)
                if (std::find(faults.begin(), faults.end(), fault) == faults.end()) faults.push_back(fault);
        return faults;
    }
    // Whether the operations' input (or output) describes a header entry:
    // an inbound one whose value is a class, on the input. The importers of
    // the .NET family (Mono's wsdl) refuse a whole binding that names a
    // header part of a simple type, and zeep reads no rpc answer of a
    // binding whose output names a header part; clients send and read the
    // other entries without being told of them.
    static bool IsDescribed(const soap::HeaderDeclaration& header, bool inbound) {
        return inbound && header.IsInbound() && header.Type->Kind == soap::tkClass;
    }
    static bool IsDescribed(const soap::HeaderDeclaration& header) {
        return IsDescribed(header, true) || IsDescribed(header, false);
    }
    // A header entry's message carries one part, named after the entry.
    static std::string HeaderMessageName(const soap::HeaderDeclaration& header) { return std::string(header.Name); }
    // The element a fault's detail holds and its namespace: as declared, or
    // the type's own name in its namespace.
    static soap::XmlName FaultElementOf(const soap::FaultDeclaration& fault) {
        if (fault.ElementName.empty()) return XMLTypeOf(*fault.Type);
        return {std::string(fault.Namespace), std::string(fault.ElementName)};
    }

    const TWebServExp& m_settings;
    const soap::InterfaceDescription& m_info;
    xml::IndentedWriter& m_out;
    const SoapBinding& m_binding;
    std::string m_externalName;
    std::string m_namespace;
    // Each method's message names, asked of the registry once.
    std::vector<WsdlMessageNames> m_methods;
    std::vector<CollectedType> m_types;
    std::vector<std::pair<const soap::TypeRecord*, soap::XmlName>> m_xmlNames;
};

void Generator::Run(const TPortList& ports) {
    m_externalName = soap::InvRegistry().ExternalInterfaceName(m_info, m_info.Name);
    m_namespace = soap::InvRegistry().NamespaceOfGuid(m_info.GUID);
    m_methods = WsdlMessageNamesOf(m_info);
    WriteRootAttributes();
    // The declaration's encoding is the writer's business: the caller names
    // it when it writes the document.
    WriteTypes();
    WriteMessages();
    WritePortType();
    WriteBinding();
    WriteWsdlService(m_out, m_binding, {m_externalName, Tns()}, ports);
}

void Generator::WriteRootAttributes() {
    m_out.RootAttribute("name", {base::Cp1252ToUtf8(m_info.Name), "service"});
    if (!m_settings.TargetNamespace.empty()) {
        m_out.RootAttribute("targetNamespace", m_settings.TargetNamespace);
        m_out.DeclareOnRoot("tns", m_settings.TargetNamespace);
    }
    m_out.DeclareOnRoot(m_binding.Prefix.Text(), m_binding.Namespace);
    m_out.DeclareOnRoot("soapenc", soap::kSoapEncodingNamespace);
    m_out.DeclareOnRoot("mime", soap::kMimeBindingNamespace);
}

void Generator::Collect(const soap::TypeRecord& type) {
    bool wanted = IsStructured(type);
    const soap::XmlName& xml = XmlNameOf(type);
    const std::string& uri = xml.URI;
    if (!wanted) {
        switch (type.Kind) {
            case soap::tkInteger:
            case soap::tkInt64:
            case soap::tkString:
            case soap::tkLString:
            case soap::tkWString: wanted = uri != soap::kXMLSchemaNamespace; break;
            default: break;
        }
    }
    if (!wanted || IsXMLSchemaNamespace(uri)) return;
    for (const CollectedType& known : m_types)
        if (known.Type == &type) return;
    m_types.push_back({&type, xml.URI, xml.Name});
    // An array brings the type of its items (not the rows of its further
    // dimensions), a class the types of its properties.
    if (IsArrayType(type)) {
        const soap::TypeRecord* item = soap::ArrayItemType(type);
        if (item && IsStructured(*item)) Collect(*item);
    }
    if (type.Kind == soap::tkClass) {
        if (type.BaseType) Collect(*type.BaseType);
        for (const soap::MemberRecord& member : type.Members)
            if (member.Type) Collect(*member.Type);
    }
}

void Generator::WriteTypes() {
    for (const soap::TIntfMethEntry& method : m_info.Methods) {
        for (const soap::TIntfParamEntry& param : method.Params)
            if (param.Info) Collect(*param.Info);
        if (method.ResultInfo) Collect(*method.ResultInfo);
    }
    for (const soap::HeaderDeclaration* header : m_info.Headers)
        if (IsDescribed(*header)) Collect(*header->Type);
    for (const soap::FaultDeclaration* fault : Faults()) Collect(*fault->Type);
    if (m_types.empty()) return;

    m_out.StartElement("types");
    std::vector<std::string_view> namespaces;
    for (const CollectedType& type : m_types) {
        bool seen = false;
        for (std::string_view uri : namespaces) seen = seen || uri == type.URI;
        if (!seen) namespaces.push_back(type.URI);
    }
    for (std::string_view uri : namespaces) {
        m_out.RootPrefixFor(uri);
        m_out.StartElement("xs", "schema");
        m_out.Attribute("targetNamespace", uri);
        m_out.DeclareNamespace("", uri);
        // Arrays refer to the SOAP encoding's Array, and a schema may only
        // refer to the namespaces it imports.
        bool hasArray = false;
        for (const CollectedType& type : m_types) hasArray = hasArray || (type.URI == uri && IsArrayType(*type.Type));
        if (hasArray) {
            m_out.StartElement("xs", "import");
            m_out.Attribute("namespace", soap::kSoapEncodingNamespace);
            m_out.EndElement();
        }
        for (const CollectedType& type : m_types)
            if (type.URI == uri) WriteTypeDefinition(type);
        m_out.EndElement();
    }
    m_out.EndElement();
}

void Generator::WriteTypeDefinition(const CollectedType& type) {
    const TypeNamer namer = [this](const soap::TypeRecord& named) { return TypeQName(named); };
    const std::string arrayType = IsArrayType(*type.Type) ? ArrayTypeText(*type.Type, namer) : std::string();
    if (AppendStructuredType(m_out, *type.Type, type.Name, arrayType, namer)) return;

    // A scalar registered under a namespace of its own.
    m_out.StartElement("xs", "simpleType");
    m_out.Attribute("name", type.Name);
    std::string_view base = type.Type->Kind == soap::tkInt64     ? "xs:long"
                            : type.Type->Kind == soap::tkInteger ? "xs:int"
                                                                 : "xs:string";
    m_out.StartElement("xs", "restriction");
    m_out.Attribute("base", base);
    m_out.EndElement();
    m_out.EndElement();
}

void Generator::WriteMessages() {
    for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
        const soap::TIntfMethEntry& method = m_info.Methods[i];
        m_out.StartElement("message");
        MessageAttribute("name", i, "Request", false);
        for (const soap::TIntfParamEntry& param : method.Params) {
            if (param.Passing == soap::ParameterPassing::Out || !param.Info) continue;
            WritePart(WsdlParameterName(m_info, method, param), *param.Info);
        }
        m_out.EndElement();
        m_out.StartElement("message");
        MessageAttribute("name", i, "Response", false);
        for (const soap::TIntfParamEntry& param : method.Params) {
            const bool travelsBack =
                param.Passing == soap::ParameterPassing::Var || param.Passing == soap::ParameterPassing::Out;
            if (!travelsBack || !param.Info) continue;
            WritePart(WsdlParameterName(m_info, method, param), *param.Info);
        }
        if (method.ResultInfo) WritePart("return", *method.ResultInfo);
        m_out.EndElement();
    }
    // One message of one part per header entry and per fault.
    auto onePart = [this](std::string_view messageName, std::string_view partName, const soap::TypeRecord& type) {
        m_out.StartElement("message");
        m_out.Attribute("name", messageName);
        WritePart(partName, type);
        m_out.EndElement();
    };
    for (const soap::HeaderDeclaration* header : m_info.Headers)
        if (IsDescribed(*header)) onePart(HeaderMessageName(*header), header->Name, *header->Type);
    for (const soap::FaultDeclaration* fault : Faults())
        onePart(fault->MessageName, FaultElementOf(*fault).Name, *fault->Type);
}

void Generator::WritePortType() {
    m_out.StartElement("portType");
    m_out.Attribute("name", m_externalName);
    for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
        const soap::TIntfMethEntry& method = m_info.Methods[i];
        m_out.StartElement("operation");
        m_out.Attribute("name", m_methods[i].OperationName);
        // Generators learn which parts are out parameters from the order of
        // all of them; an operation with in parameters only needs none.
        bool hasOut = false;
        for (const soap::TIntfParamEntry& param : method.Params)
            hasOut =
                hasOut || param.Passing == soap::ParameterPassing::Var || param.Passing == soap::ParameterPassing::Out;
        if (hasOut) {
            std::string order;
            for (const soap::TIntfParamEntry& param : method.Params) {
                if (!param.Info) continue;
                if (!order.empty()) order += ' ';
                order += WsdlParameterName(m_info, method, param);
            }
            m_out.Attribute("parameterOrder", order);
        }
        m_out.StartElement("input");
        MessageAttribute("message", i, "Request", true);
        m_out.EndElement();
        m_out.StartElement("output");
        MessageAttribute("message", i, "Response", true);
        m_out.EndElement();
        for (const soap::FaultDeclaration* fault : method.Faults) {
            m_out.StartElement("fault");
            m_out.Attribute("name", fault->MessageName);
            m_out.Attribute("message", {Tns(), fault->MessageName});
            m_out.EndElement();
        }
        m_out.EndElement();
    }
    m_out.EndElement();
}

void Generator::WriteBinding() {
    const xml::CheckedName soapPrefix = m_binding.Prefix;
    StartWsdlBinding(m_out, m_binding, {m_externalName, Tns()}, "rpc");

    auto writeBody = [&] {
        m_out.StartElement(soapPrefix, "body");
        m_out.Attribute("use", "encoded");
        m_out.Attribute("encodingStyle", m_binding.EncodingStyle);
        m_out.Attribute("namespace", m_namespace);
        m_out.EndElement();
    };
    // Every operation carries the interface's header entries that travel
    // its way.
    auto writeHeaders = [&](bool inbound) {
        for (const soap::HeaderDeclaration* header : m_info.Headers) {
            if (!IsDescribed(*header, inbound)) continue;
            m_out.StartElement(soapPrefix, "header");
            m_out.Attribute("message", {Tns(), HeaderMessageName(*header)});
            m_out.Attribute("part", header->Name);
            m_out.Attribute("use", "encoded");
            m_out.Attribute("encodingStyle", m_binding.EncodingStyle);
            m_out.Attribute("namespace", header->Namespace);
            m_out.EndElement();
        }
    };
    for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
        const soap::TIntfMethEntry& method = m_info.Methods[i];
        StartWsdlOperation(m_out, m_binding, m_methods[i].OperationName,
                           base::Cp1252ToUtf8(soap::InvRegistry().SoapActionOf(m_info, method.Name)), "rpc");
        // The binding's input and output name no message: WSDL's schema
        // allows only a name there, and strict readers refuse anything else.
        m_out.StartElement("input");
        writeBody();
        writeHeaders(true);
        m_out.EndElement();
        m_out.StartElement("output");
        writeBody();
        writeHeaders(false);
        m_out.EndElement();
        for (const soap::FaultDeclaration* fault : method.Faults) {
            m_out.StartElement("fault");
            m_out.Attribute("name", fault->MessageName);
            m_out.StartElement(soapPrefix, "fault");
            m_out.Attribute("name", fault->MessageName);
            m_out.Attribute("use", "encoded");
            m_out.Attribute("encodingStyle", m_binding.EncodingStyle);
            m_out.Attribute("namespace", FaultElementOf(*fault).URI);
            m_out.EndElement();
            m_out.EndElement();
        }
        m_out.EndElement();
    }
    m_out.EndElement();
}

}  // namespace

void TWebServExp::GenerateWsdl(const soap::InterfaceDescription& info, xml::IndentedWriter& document,
                               const TPortList& ports) {
    Generator(*this, info, document).Run(ports);
}

std::string BuildWSDLDocument(const soap::InterfaceDescription& info, const std::string& targetNamespace,
                              const TPortList& ports, const SoapBinding& binding) {
    xml::IndentedWriter document("utf-8", xml::CheckedName::None(), "definitions", "ns");
    document.DeclareOnRoot("", soap::kWSDLNamespace);
    document.DeclareOnRoot("xs", soap::kXMLSchemaNamespace);
    TWebServExp generator;
    generator.TargetNamespace = targetNamespace;
    generator.Binding = binding;
    generator.GenerateWsdl(info, document, ports);
    return document.Finish();
}

}  // namespace publish
