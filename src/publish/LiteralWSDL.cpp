#include "publish/LiteralWSDL.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "publish/WsdlNames.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralFault.h"
#include "soap/Namespaces.h"
#include "xml/XMLDoc.h"

namespace publish {

namespace {

constexpr std::string_view kXs = soap::kXMLSchemaNamespace;
constexpr std::string_view kWsdl = soap::kWSDLNamespace;
constexpr std::string_view kSoap = soap::kSoapBindingNamespace;

class LiteralGenerator {
public:
    LiteralGenerator(const soap::InterfaceDescription& info, const std::string& targetNamespace, xml::Node& root)
        : m_info(info),
          m_targetNamespace(targetNamespace),
          m_root(root),
          m_externalName(soap::InvRegistry().ExternalInterfaceName(info, info.Name)),
          m_namespace(soap::InvRegistry().NamespaceOfGuid(info.GUID)) {}

    void Run(const TPortList& ports) {
        m_root.SetAttribute("", "name", base::Cp1252ToUtf8(m_info.Name) + "service");
        if (!m_targetNamespace.empty()) {
            m_root.SetAttribute("", "targetNamespace", m_targetNamespace);
            m_root.DeclareNamespace("tns", m_targetNamespace);
        }
        m_root.DeclareNamespace("soap", kSoap);
        // The wrappers' namespace, bound on the root so that the messages can
        // name them.
        m_elementPrefix = m_root.PrefixFor(m_namespace);
        WriteTypes();
        WriteMessages();
        WritePortType();
        WriteBinding();
        WriteService(ports);
    }

private:
    std::string Qualified(std::string_view name) const {
        return m_targetNamespace.empty() ? std::string(name) : "tns:" + std::string(name);
    }

    // A scalar's XML Schema type as the registry maps it; what it maps
    // elsewhere, or not at all, travels as text.
    std::string SchemaTypeOf(const soap::TypeRecord& type) {
        std::optional<soap::XmlName> xml = soap::RemTypeRegistry().TypeInfoToXSD(type);
        if (xml && xml->URI == kXs) return "xs:" + xml->Name;
        return "xs:string";
    }

    // A local element: arrays as repeated elements of their item type.
    void AppendLocalElement(xml::Node& sequence, const std::string& name, const soap::TypeRecord& type) {
        xml::Node& element = sequence.AppendElement(kXs, "element", "xs");
        element.SetAttribute("", "name", name);
        if (type.Kind == soap::tkDynArray) {
            element.SetAttribute("", "type", type.ElementType ? SchemaTypeOf(*type.ElementType) : "xs:string");
            element.SetAttribute("", "minOccurs", "0");
            element.SetAttribute("", "maxOccurs", "unbounded");
        } else {
            element.SetAttribute("", "type", SchemaTypeOf(type));
        }
    }

    xml::Node& AppendWrapper(xml::Node& schema, const std::string& name) {
        xml::Node& element = schema.AppendElement(kXs, "element", "xs");
        element.SetAttribute("", "name", name);
        return element.AppendElement(kXs, "complexType", "xs").AppendElement(kXs, "sequence", "xs");
    }

    // The faults the operations declare that the literal answers carry (a
    // scalar's, in an element of its own), each once, in order of first use.
    std::vector<const soap::FaultDeclaration*> Faults() const {
        std::vector<const soap::FaultDeclaration*> faults;
        for (const soap::TIntfMethEntry& method : m_info.Methods)
            for (const soap::FaultDeclaration* fault : method.Faults)
                if (soap::IsLiteralFaultType(*fault->Type) && !fault->ElementName.empty() &&
                    std::find(faults.begin(), faults.end(), fault) == faults.end())
                    faults.push_back(fault);
        return faults;
    }
    std::string FaultElementName(const soap::FaultDeclaration& fault) {
        return m_root.PrefixFor(fault.Namespace) + ":" + std::string(fault.ElementName);
    }

    void WriteTypes() {
        xml::Node& types = m_root.AppendElement(kWsdl, "types");
        xml::Node& schema = types.AppendElement(kXs, "schema", "xs");
        schema.SetAttribute("", "targetNamespace", m_namespace);
        for (const soap::TIntfMethEntry& method : m_info.Methods) {
            xml::Node& request = AppendWrapper(schema, WsdlOperationName(m_info, method));
            for (const soap::TIntfParamEntry& param : method.Params)
                if (param.Passing != soap::ParameterPassing::Out && param.Info)
                    AppendLocalElement(request, WsdlParameterName(m_info, method, param), *param.Info);
            xml::Node& response = AppendWrapper(schema, WsdlOperationName(m_info, method) + "Response");
            for (const soap::TIntfParamEntry& param : method.Params)
                if ((param.Passing == soap::ParameterPassing::Var || param.Passing == soap::ParameterPassing::Out) &&
                    param.Info)
                    AppendLocalElement(response, WsdlParameterName(m_info, method, param), *param.Info);
            if (method.ResultInfo) AppendLocalElement(response, "return", *method.ResultInfo);
        }
        // Each fault's element, in a schema of its namespace (once per name).
        std::vector<std::pair<std::string_view, std::string_view>> declared;
        for (const soap::FaultDeclaration* fault : Faults()) {
            const std::pair<std::string_view, std::string_view> key{fault->Namespace, fault->ElementName};
            if (std::find(declared.begin(), declared.end(), key) != declared.end()) continue;
            declared.push_back(key);
            xml::Node* target = nullptr;
            for (const auto& child : types.ChildNodes())
                if (child->IsElement()) {
                    const xml::Attribute* ns = child->FindAttribute("", "targetNamespace");
                    if (ns && ns->Value == fault->Namespace) target = child;
                }
            if (!target) {
                target = &types.AppendElement(kXs, "schema", "xs");
                target->SetAttribute("", "targetNamespace", fault->Namespace);
            }
            xml::Node& element = target->AppendElement(kXs, "element", "xs");
            element.SetAttribute("", "name", fault->ElementName);
            element.SetAttribute("", "type", SchemaTypeOf(*fault->Type));
        }
    }

    void WriteMessages() {
        for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
            const std::string name = WsdlOperationName(m_info, m_info.Methods[i]);
            for (auto [suffix, element] : {std::pair<std::string_view, std::string>{"Request", name},
                                           std::pair<std::string_view, std::string>{"Response", name + "Response"}}) {
                xml::Node& message = m_root.AppendElement(kWsdl, "message");
                message.SetAttribute("", "name", WsdlMessageName(m_info, i, suffix));
                xml::Node& part = message.AppendElement(kWsdl, "part");
                part.SetAttribute("", "name", "parameters");
                part.SetAttribute("", "element", m_elementPrefix + ":" + element);
            }
        }
        for (const soap::FaultDeclaration* fault : Faults()) {
            xml::Node& message = m_root.AppendElement(kWsdl, "message");
            message.SetAttribute("", "name", fault->MessageName);
            xml::Node& part = message.AppendElement(kWsdl, "part");
            part.SetAttribute("", "name", "fault");
            part.SetAttribute("", "element", FaultElementName(*fault));
        }
    }

    void WritePortType() {
        xml::Node& portType = m_root.AppendElement(kWsdl, "portType");
        portType.SetAttribute("", "name", m_externalName);
        for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
            xml::Node& operation = portType.AppendElement(kWsdl, "operation");
            operation.SetAttribute("", "name", WsdlOperationName(m_info, m_info.Methods[i]));
            operation.AppendElement(kWsdl, "input")
                .SetAttribute("", "message", Qualified(WsdlMessageName(m_info, i, "Request")));
            operation.AppendElement(kWsdl, "output")
                .SetAttribute("", "message", Qualified(WsdlMessageName(m_info, i, "Response")));
            for (const soap::FaultDeclaration* fault : LiteralFaultsOf(m_info.Methods[i])) {
                xml::Node& element = operation.AppendElement(kWsdl, "fault");
                element.SetAttribute("", "name", fault->MessageName);
                element.SetAttribute("", "message", Qualified(fault->MessageName));
            }
        }
    }

    static std::vector<const soap::FaultDeclaration*> LiteralFaultsOf(const soap::TIntfMethEntry& method) {
        std::vector<const soap::FaultDeclaration*> faults;
        for (const soap::FaultDeclaration* fault : method.Faults)
            if (soap::IsLiteralFaultType(*fault->Type) && !fault->ElementName.empty()) faults.push_back(fault);
        return faults;
    }

    void WriteBinding() {
        xml::Node& binding = m_root.AppendElement(kWsdl, "binding");
        binding.SetAttribute("", "name", m_externalName + "binding");
        binding.SetAttribute("", "type", Qualified(m_externalName));
        xml::Node& soapBinding = binding.AppendElement(kSoap, "binding", "soap");
        soapBinding.SetAttribute("", "style", "document");
        soapBinding.SetAttribute("", "transport", soap::kSoapHttpTransport);
        for (const soap::TIntfMethEntry& method : m_info.Methods) {
            xml::Node& operation = binding.AppendElement(kWsdl, "operation");
            operation.SetAttribute("", "name", WsdlOperationName(m_info, method));
            xml::Node& soapOperation = operation.AppendElement(kSoap, "operation", "soap");
            soapOperation.SetAttribute("", "soapAction",
                                       base::Cp1252ToUtf8(soap::InvRegistry().SoapActionOf(m_info, method.Name)));
            soapOperation.SetAttribute("", "style", "document");
            // A literal body names no namespace: the part's element carries it.
            for (std::string_view direction : {"input", "output"})
                operation.AppendElement(kWsdl, direction)
                    .AppendElement(kSoap, "body", "soap")
                    .SetAttribute("", "use", "literal");
            for (const soap::FaultDeclaration* fault : LiteralFaultsOf(method)) {
                xml::Node& element = operation.AppendElement(kWsdl, "fault");
                element.SetAttribute("", "name", fault->MessageName);
                xml::Node& soapFault = element.AppendElement(kSoap, "fault", "soap");
                soapFault.SetAttribute("", "name", fault->MessageName);
                soapFault.SetAttribute("", "use", "literal");
            }
        }
    }

    void WriteService(const TPortList& ports) {
        xml::Node& service = m_root.AppendElement(kWsdl, "service");
        service.SetAttribute("", "name", m_externalName + "service");
        for (const TPort& entry : ports) {
            xml::Node& port = service.AppendElement(kWsdl, "port");
            port.SetAttribute("", "name", entry.Name);
            port.SetAttribute("", "binding", Qualified(m_externalName + "binding"));
            port.AppendElement(kSoap, "address", "soap").SetAttribute("", "location", entry.Address);
        }
    }

    const soap::InterfaceDescription& m_info;
    const std::string& m_targetNamespace;
    xml::Node& m_root;
    std::string m_externalName;
    std::string m_namespace;
    std::string m_elementPrefix;
};

}  // namespace

std::string BuildLiteralWSDLDocument(const soap::InterfaceDescription& info, const std::string& targetNamespace,
                                     const TPortList& ports) {
    xml::Document document("ns");
    xml::Node& root = document.CreateDocumentElement("", "definitions");
    root.DeclareNamespace("", kWsdl);
    root.DeclareNamespace("xs", kXs);
    LiteralGenerator(info, targetNamespace, root).Run(ports);
    xml::WriteOptions options;
    options.Indent = true;
    options.Encoding = "utf-8";
    return document.Write(options);
}

}  // namespace publish
