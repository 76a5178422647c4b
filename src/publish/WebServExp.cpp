#include "publish/WebServExp.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/Text.h"
#include "publish/SchemaTypes.h"
#include "publish/WsdlNames.h"
#include "soap/InvokeRegistry.h"
#include "soap/Namespaces.h"

namespace publish {

namespace {

bool IsStructured(const soap::TypeRecord& type) {
    return IsArrayType(type) || type.Kind == soap::tkClass || type.Kind == soap::tkEnumeration;
}

// The XML namespace and name of a type. A type without a registration is
// named after itself: classes, enumerations and arrays in a namespace derived
// from their unit (as the converter names unregistered classes), scalars as
// XML Schema types.
soap::XmlName XMLTypeOf(const soap::TypeRecord& type) {
    if (std::optional<soap::XmlName> registered = soap::RemTypeRegistry().TypeInfoToXSD(type)) return *registered;
    if (IsStructured(type))
        return {"urn:" + base::Cp1252ToUtf8(type.UnitName.empty() ? type.Name : type.UnitName),
                base::Cp1252ToUtf8(type.Name)};
    return {std::string(soap::kXMLSchemaNamespace), base::Cp1252ToUtf8(type.Name)};
}

struct CollectedType {
    const soap::TypeRecord* Type;
    std::string URI;
    std::string Name;
};

class Generator {
public:
    Generator(const TWebServExp& settings, const soap::InterfaceDescription& info, xml::Document& document)
        : m_settings(settings), m_info(info), m_root(*document.DocumentElement()) {}

    void Run(const TPortList& ports);

private:
    // "tns:" and the name; the bare name when there is no target namespace.
    std::string Qualified(std::string_view name) const {
        return m_settings.TargetNamespace.empty() ? std::string(name) : "tns:" + std::string(name);
    }
    // The prefix bound to the type's namespace (declared on the root when
    // none is), ":", and its XML name.
    std::string TypeQName(const soap::TypeRecord& type) {
        soap::XmlName xml = XMLTypeOf(type);
        std::string prefix = m_root.PrefixFor(xml.URI);
        return prefix.empty() ? xml.Name : prefix + ":" + xml.Name;
    }

    void WriteRootAttributes();
    void Collect(const soap::TypeRecord& type);
    void WriteTypes();
    void WriteTypeDefinition(xml::Node& schema, const CollectedType& type);
    void WriteMessages();
    void WritePortType();
    void WriteBinding();
    void WriteService(const TPortList& ports);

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
    xml::Node& m_root;
    std::string m_externalName;
    std::string m_namespace;
    std::vector<CollectedType> m_types;
};

void Generator::Run(const TPortList& ports) {
    m_externalName = soap::InvRegistry().ExternalInterfaceName(m_info, m_info.Name);
    m_namespace = soap::InvRegistry().NamespaceOfGuid(m_info.GUID);
    WriteRootAttributes();
    // The declaration's encoding is the writer's business: the caller names
    // it when it writes the document.
    WriteTypes();
    WriteMessages();
    WritePortType();
    WriteBinding();
    WriteService(ports);
}

void Generator::WriteRootAttributes() {
    m_root.SetAttribute("", "name", base::Cp1252ToUtf8(m_info.Name) + "service");
    if (!m_settings.TargetNamespace.empty()) {
        m_root.SetAttribute("", "targetNamespace", m_settings.TargetNamespace);
        m_root.DeclareNamespace("tns", m_settings.TargetNamespace);
    }
    m_root.DeclareNamespace("soap", soap::kSoapBindingNamespace);
    m_root.DeclareNamespace("soapenc", soap::kSoapEncodingNamespace);
    m_root.DeclareNamespace("mime", soap::kMimeBindingNamespace);
}

void Generator::Collect(const soap::TypeRecord& type) {
    bool wanted = IsStructured(type);
    soap::XmlName xml = XMLTypeOf(type);
    std::string& uri = xml.URI;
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
    m_types.push_back({&type, std::move(xml.URI), std::move(xml.Name)});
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

    xml::Node& types = m_root.AppendElement(soap::kWSDLNamespace, "types");
    std::vector<std::string_view> namespaces;
    for (const CollectedType& type : m_types) {
        bool seen = false;
        for (std::string_view uri : namespaces) seen = seen || uri == type.URI;
        if (!seen) namespaces.push_back(type.URI);
    }
    for (std::string_view uri : namespaces) {
        m_root.PrefixFor(uri);
        xml::Node& schema = types.AppendElement(soap::kXMLSchemaNamespace, "schema", "xs");
        schema.SetAttribute("", "targetNamespace", uri);
        schema.DeclareNamespace("", uri);
        // Arrays refer to the SOAP encoding's Array, and a schema may only
        // refer to the namespaces it imports.
        bool hasArray = false;
        for (const CollectedType& type : m_types) hasArray = hasArray || (type.URI == uri && IsArrayType(*type.Type));
        if (hasArray)
            schema.AppendElement(soap::kXMLSchemaNamespace, "import", "xs")
                .SetAttribute("", "namespace", soap::kSoapEncodingNamespace);
        for (const CollectedType& type : m_types)
            if (type.URI == uri) WriteTypeDefinition(schema, type);
    }
}

void Generator::WriteTypeDefinition(xml::Node& schema, const CollectedType& type) {
    const TypeNamer namer = [this](const soap::TypeRecord& named) { return TypeQName(named); };
    const std::string arrayType = IsArrayType(*type.Type) ? ArrayTypeText(*type.Type, namer) : std::string();
    if (AppendStructuredType(schema, *type.Type, type.Name, arrayType, namer)) return;

    // A scalar registered under a namespace of its own.
    constexpr std::string_view xs = soap::kXMLSchemaNamespace;
    xml::Node& simpleType = schema.AppendElement(xs, "simpleType", "xs");
    simpleType.SetAttribute("", "name", type.Name);
    std::string_view base = type.Type->Kind == soap::tkInt64     ? "xs:long"
                            : type.Type->Kind == soap::tkInteger ? "xs:int"
                                                                 : "xs:string";
    simpleType.AppendElement(xs, "restriction", "xs").SetAttribute("", "base", base);
}

void Generator::WriteMessages() {
    for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
        const soap::TIntfMethEntry& method = m_info.Methods[i];
        xml::Node& request = m_root.AppendElement(soap::kWSDLNamespace, "message");
        request.SetAttribute("", "name", WsdlMessageName(m_info, i, "Request"));
        for (const soap::TIntfParamEntry& param : method.Params) {
            if (param.Passing == soap::ParameterPassing::Out || !param.Info) continue;
            xml::Node& part = request.AppendElement(soap::kWSDLNamespace, "part");
            part.SetAttribute("", "name", WsdlParameterName(m_info, method, param));
            part.SetAttribute("", "type", TypeQName(*param.Info));
        }
        xml::Node& response = m_root.AppendElement(soap::kWSDLNamespace, "message");
        response.SetAttribute("", "name", WsdlMessageName(m_info, i, "Response"));
        for (const soap::TIntfParamEntry& param : method.Params) {
            const bool travelsBack =
                param.Passing == soap::ParameterPassing::Var || param.Passing == soap::ParameterPassing::Out;
            if (!travelsBack || !param.Info) continue;
            xml::Node& part = response.AppendElement(soap::kWSDLNamespace, "part");
            part.SetAttribute("", "name", WsdlParameterName(m_info, method, param));
            part.SetAttribute("", "type", TypeQName(*param.Info));
        }
        if (method.ResultInfo) {
            xml::Node& part = response.AppendElement(soap::kWSDLNamespace, "part");
            part.SetAttribute("", "name", "return");
            part.SetAttribute("", "type", TypeQName(*method.ResultInfo));
        }
    }
    // One message of one part per header entry and per fault.
    auto onePart = [this](std::string_view messageName, std::string_view partName, const soap::TypeRecord& type) {
        xml::Node& message = m_root.AppendElement(soap::kWSDLNamespace, "message");
        message.SetAttribute("", "name", messageName);
        xml::Node& part = message.AppendElement(soap::kWSDLNamespace, "part");
        part.SetAttribute("", "name", partName);
        part.SetAttribute("", "type", TypeQName(type));
    };
    for (const soap::HeaderDeclaration* header : m_info.Headers)
        if (IsDescribed(*header)) onePart(HeaderMessageName(*header), header->Name, *header->Type);
    for (const soap::FaultDeclaration* fault : Faults())
        onePart(fault->MessageName, FaultElementOf(*fault).Name, *fault->Type);
}

void Generator::WritePortType() {
    xml::Node& portType = m_root.AppendElement(soap::kWSDLNamespace, "portType");
    portType.SetAttribute("", "name", m_externalName);
    for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
        const soap::TIntfMethEntry& method = m_info.Methods[i];
        xml::Node& operation = portType.AppendElement(soap::kWSDLNamespace, "operation");
        operation.SetAttribute("", "name", WsdlOperationName(m_info, method));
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
            operation.SetAttribute("", "parameterOrder", order);
        }
        operation.AppendElement(soap::kWSDLNamespace, "input")
            .SetAttribute("", "message", Qualified(WsdlMessageName(m_info, i, "Request")));
        operation.AppendElement(soap::kWSDLNamespace, "output")
            .SetAttribute("", "message", Qualified(WsdlMessageName(m_info, i, "Response")));
        for (const soap::FaultDeclaration* fault : method.Faults) {
            xml::Node& faultElement = operation.AppendElement(soap::kWSDLNamespace, "fault");
            faultElement.SetAttribute("", "name", fault->MessageName);
            faultElement.SetAttribute("", "message", Qualified(fault->MessageName));
        }
    }
}

void Generator::WriteBinding() {
    xml::Node& binding = m_root.AppendElement(soap::kWSDLNamespace, "binding");
    binding.SetAttribute("", "name", m_externalName + "binding");
    binding.SetAttribute("", "type", Qualified(m_externalName));
    xml::Node& soapBinding = binding.AppendElement(soap::kSoapBindingNamespace, "binding", "soap");
    soapBinding.SetAttribute("", "style", "rpc");
    soapBinding.SetAttribute("", "transport", soap::kSoapHttpTransport);

    auto writeBody = [this](xml::Node& parent) {
        xml::Node& body = parent.AppendElement(soap::kSoapBindingNamespace, "body", "soap");
        body.SetAttribute("", "use", "encoded");
        body.SetAttribute("", "encodingStyle", soap::kSoapEncodingNamespace);
        body.SetAttribute("", "namespace", m_namespace);
    };
    // Every operation carries the interface's header entries that travel
    // its way.
    auto writeHeaders = [this](xml::Node& parent, bool inbound) {
        for (const soap::HeaderDeclaration* header : m_info.Headers) {
            if (!IsDescribed(*header, inbound)) continue;
            xml::Node& element = parent.AppendElement(soap::kSoapBindingNamespace, "header", "soap");
            element.SetAttribute("", "message", Qualified(HeaderMessageName(*header)));
            element.SetAttribute("", "part", header->Name);
            element.SetAttribute("", "use", "encoded");
            element.SetAttribute("", "encodingStyle", soap::kSoapEncodingNamespace);
            element.SetAttribute("", "namespace", header->Namespace);
        }
    };
    for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
        const soap::TIntfMethEntry& method = m_info.Methods[i];
        xml::Node& operation = binding.AppendElement(soap::kWSDLNamespace, "operation");
        operation.SetAttribute("", "name", WsdlOperationName(m_info, method));
        xml::Node& soapOperation = operation.AppendElement(soap::kSoapBindingNamespace, "operation", "soap");
        soapOperation.SetAttribute("", "soapAction",
                                   base::Cp1252ToUtf8(soap::InvRegistry().SoapActionOf(m_info, method.Name)));
        soapOperation.SetAttribute("", "style", "rpc");
        // The binding's input and output name no message: WSDL's schema
        // allows only a name there, and strict readers refuse anything else.
        xml::Node& input = operation.AppendElement(soap::kWSDLNamespace, "input");
        writeBody(input);
        writeHeaders(input, true);
        xml::Node& output = operation.AppendElement(soap::kWSDLNamespace, "output");
        writeBody(output);
        writeHeaders(output, false);
        for (const soap::FaultDeclaration* fault : method.Faults) {
            xml::Node& faultElement = operation.AppendElement(soap::kWSDLNamespace, "fault");
            faultElement.SetAttribute("", "name", fault->MessageName);
            xml::Node& soapFault = faultElement.AppendElement(soap::kSoapBindingNamespace, "fault", "soap");
            soapFault.SetAttribute("", "name", fault->MessageName);
            soapFault.SetAttribute("", "use", "encoded");
            soapFault.SetAttribute("", "encodingStyle", soap::kSoapEncodingNamespace);
            soapFault.SetAttribute("", "namespace", FaultElementOf(*fault).URI);
        }
    }
}

void Generator::WriteService(const TPortList& ports) {
    xml::Node& service = m_root.AppendElement(soap::kWSDLNamespace, "service");
    service.SetAttribute("", "name", m_externalName + "service");
    for (const TPort& entry : ports) {
        xml::Node& port = service.AppendElement(soap::kWSDLNamespace, "port");
        port.SetAttribute("", "name", entry.Name);
        port.SetAttribute("", "binding", Qualified(m_externalName + "binding"));
        xml::Node& address = port.AppendElement(soap::kSoapBindingNamespace, "address", "soap");
        address.SetAttribute("", "location", entry.Address);
    }
}

}  // namespace

void TWebServExp::GenerateWsdl(const soap::InterfaceDescription& info, xml::Document& document,
                               const TPortList& ports) {
    Generator(*this, info, document).Run(ports);
}

std::string BuildWSDLDocument(const soap::InterfaceDescription& info, const std::string& targetNamespace,
                              const TPortList& ports) {
    xml::Document document("ns");
    xml::Node& root = document.CreateDocumentElement("", "definitions");
    root.DeclareNamespace("", soap::kWSDLNamespace);
    root.DeclareNamespace("xs", soap::kXMLSchemaNamespace);
    TWebServExp generator;
    generator.TargetNamespace = targetNamespace;
    generator.GenerateWsdl(info, document, ports);
    xml::WriteOptions options;
    options.Indent = true;
    options.Encoding = "utf-8";
    return document.Write(options);
}

}  // namespace publish
