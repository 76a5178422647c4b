#include "publish/LiteralWSDL.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "publish/WsdlNames.h"
#include "publish/WsdlSections.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralFault.h"
#include "soap/Namespaces.h"
#include "xml/XMLIndentedWriter.h"

namespace publish {

namespace {

constexpr std::string_view kXs = soap::kXMLSchemaNamespace;
constexpr std::string_view kWsdl = soap::kWSDLNamespace;

class LiteralGenerator {
public:
    LiteralGenerator(const soap::InterfaceDescription& info, const std::string& targetNamespace,
                     const SoapBinding& binding, xml::IndentedWriter& out)
        : m_info(info),
          m_targetNamespace(targetNamespace),
          m_binding(binding),
          m_out(out),
          m_externalName(soap::InvRegistry().ExternalInterfaceName(info, info.Name)),
          m_namespace(soap::InvRegistry().NamespaceOfGuid(info.GUID)) {}

    void Run(const TPortList& ports) {
        m_methods = WsdlMessageNamesOf(m_info);
        m_out.RootAttribute("name", {base::Cp1252ToUtf8(m_info.Name), "service"});
        if (!m_targetNamespace.empty()) {
            m_out.RootAttribute("targetNamespace", m_targetNamespace);
            m_out.DeclareOnRoot("tns", m_targetNamespace);
        }
        m_out.DeclareOnRoot(m_binding.Prefix.Text(), m_binding.Namespace);
        // The wrappers' namespace, bound on the root so that the messages can
        // name them.
        m_elementPrefix = m_out.RootPrefixFor(m_namespace);
        WriteTypes();
        WriteMessages();
        WritePortType();
        WriteBinding();
        WriteWsdlService(m_out, m_binding, Names(), ports);
    }

private:
    // "tns:" before a reference; nothing when there is no target namespace.
    std::string_view Tns() const { return m_targetNamespace.empty() ? std::string_view() : "tns:"; }
    WsdlInterfaceNames Names() const { return {m_externalName, Tns()}; }
    // The `attribute` that names method i's message: its operation name, i
    // and `suffix` ("Request" or "Response"), qualified when `qualified`.
    void MessageAttribute(xml::CheckedName attribute, std::size_t i, std::string_view suffix, bool qualified) {
        const WsdlMessageNames& method = m_methods[i];
        m_out.Attribute(attribute,
                        {qualified ? Tns() : std::string_view(), method.OperationName, method.Index, suffix});
    }

    // A scalar's XML Schema type as the registry maps it; what it maps
    // elsewhere, or not at all, travels as text.
    static std::string SchemaTypeOf(const soap::TypeRecord& type) {
        std::optional<soap::XmlName> xml = soap::RemTypeRegistry().TypeInfoToXSD(type);
        if (xml && xml->URI == kXs) return "xs:" + xml->Name;
        return "xs:string";
    }

    // A local element: arrays as repeated elements of their item type.
    void WriteLocalElement(const std::string& name, const soap::TypeRecord& type) {
        m_out.StartElement("xs", "element");
        m_out.Attribute("name", name);
        if (type.Kind == soap::tkDynArray) {
            m_out.Attribute("type", type.ElementType ? SchemaTypeOf(*type.ElementType) : "xs:string");
            m_out.Attribute("minOccurs", "0");
            m_out.Attribute("maxOccurs", "unbounded");
        } else {
            m_out.Attribute("type", SchemaTypeOf(type));
        }
        m_out.EndElement();
    }

    // The wrapper element's start, up to its sequence; EndWrapper ends it.
    void StartWrapper(std::string_view name, std::string_view suffix) {
        m_out.StartElement("xs", "element");
        m_out.Attribute("name", {name, suffix});
        m_out.StartElement("xs", "complexType");
        m_out.StartElement("xs", "sequence");
    }
    void EndWrapper() {
        m_out.EndElement();
        m_out.EndElement();
        m_out.EndElement();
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

    // The element of each fault of `faults` in `namespaceURI`, once per name.
    void WriteFaultElements(const std::vector<const soap::FaultDeclaration*>& faults, std::string_view namespaceURI) {
        std::vector<std::string_view> declared;
        for (const soap::FaultDeclaration* fault : faults) {
            if (fault->Namespace != namespaceURI) continue;
            if (std::find(declared.begin(), declared.end(), fault->ElementName) != declared.end()) continue;
            declared.push_back(fault->ElementName);
            m_out.StartElement("xs", "element");
            m_out.Attribute("name", fault->ElementName);
            m_out.Attribute("type", SchemaTypeOf(*fault->Type));
            m_out.EndElement();
        }
    }

    void WriteTypes() {
        const std::vector<const soap::FaultDeclaration*> faults = Faults();
        m_out.StartElement("types");
        m_out.StartElement("xs", "schema");
        m_out.Attribute("targetNamespace", m_namespace);
        for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
            const soap::TIntfMethEntry& method = m_info.Methods[i];
            StartWrapper(m_methods[i].OperationName, {});
            for (const soap::TIntfParamEntry& param : method.Params)
                if (param.Passing != soap::ParameterPassing::Out && param.Info)
                    WriteLocalElement(WsdlParameterName(m_info, method, param), *param.Info);
            EndWrapper();
            StartWrapper(m_methods[i].OperationName, "Response");
            for (const soap::TIntfParamEntry& param : method.Params)
                if ((param.Passing == soap::ParameterPassing::Var || param.Passing == soap::ParameterPassing::Out) &&
                    param.Info)
                    WriteLocalElement(WsdlParameterName(m_info, method, param), *param.Info);
            if (method.ResultInfo) WriteLocalElement("return", *method.ResultInfo);
            EndWrapper();
        }
        // Each fault's element, in the schema of its namespace: the
        // interface's own, or one per further namespace in order of first
        // use.
        WriteFaultElements(faults, m_namespace);
        m_out.EndElement();
        std::vector<std::string_view> namespaces;
        for (const soap::FaultDeclaration* fault : faults)
            if (fault->Namespace != m_namespace &&
                std::find(namespaces.begin(), namespaces.end(), fault->Namespace) == namespaces.end())
                namespaces.push_back(fault->Namespace);
        for (std::string_view uri : namespaces) {
            m_out.StartElement("xs", "schema");
            m_out.Attribute("targetNamespace", uri);
            WriteFaultElements(faults, uri);
            m_out.EndElement();
        }
        m_out.EndElement();
    }

    // The part of a message, whose element is `elementParts` one after the
    // other.
    void WritePart(std::string_view partName, std::initializer_list<std::string_view> elementParts) {
        m_out.StartElement("part");
        m_out.Attribute("name", partName);
        m_out.Attribute("element", elementParts);
        m_out.EndElement();
    }

    void WriteMessages() {
        for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
            const std::string& name = m_methods[i].OperationName;
            m_out.StartElement("message");
            MessageAttribute("name", i, "Request", false);
            WritePart("parameters", {m_elementPrefix, ":", name});
            m_out.EndElement();
            m_out.StartElement("message");
            MessageAttribute("name", i, "Response", false);
            WritePart("parameters", {m_elementPrefix, ":", name, "Response"});
            m_out.EndElement();
        }
        for (const soap::FaultDeclaration* fault : Faults()) {
            m_out.StartElement("message");
            m_out.Attribute("name", fault->MessageName);
            const std::string prefix = m_out.RootPrefixFor(fault->Namespace);
            WritePart("fault", {prefix, ":", fault->ElementName});
            m_out.EndElement();
        }
    }

    void WritePortType() {
        m_out.StartElement("portType");
        m_out.Attribute("name", m_externalName);
        for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
            m_out.StartElement("operation");
            m_out.Attribute("name", m_methods[i].OperationName);
            m_out.StartElement("input");
            MessageAttribute("message", i, "Request", true);
            m_out.EndElement();
            m_out.StartElement("output");
            MessageAttribute("message", i, "Response", true);
            m_out.EndElement();
            for (const soap::FaultDeclaration* fault : LiteralFaultsOf(m_info.Methods[i])) {
                m_out.StartElement("fault");
                m_out.Attribute("name", fault->MessageName);
                m_out.Attribute("message", {Tns(), fault->MessageName});
                m_out.EndElement();
            }
            m_out.EndElement();
        }
        m_out.EndElement();
    }

    static std::vector<const soap::FaultDeclaration*> LiteralFaultsOf(const soap::TIntfMethEntry& method) {
        std::vector<const soap::FaultDeclaration*> faults;
        for (const soap::FaultDeclaration* fault : method.Faults)
            if (soap::IsLiteralFaultType(*fault->Type) && !fault->ElementName.empty()) faults.push_back(fault);
        return faults;
    }

    void WriteBinding() {
        const xml::CheckedName soapPrefix = m_binding.Prefix;
        StartWsdlBinding(m_out, m_binding, Names(), "document");
        for (std::size_t i = 0; i < m_info.Methods.size(); ++i) {
            const soap::TIntfMethEntry& method = m_info.Methods[i];
            StartWsdlOperation(m_out, m_binding, m_methods[i].OperationName,
                               base::Cp1252ToUtf8(soap::InvRegistry().SoapActionOf(m_info, method.Name)), "document");
            // A literal body names no namespace: the part's element carries it.
            m_out.StartElement("input");
            m_out.StartElement(soapPrefix, "body");
            m_out.Attribute("use", "literal");
            m_out.EndElement();
            m_out.EndElement();
            m_out.StartElement("output");
            m_out.StartElement(soapPrefix, "body");
            m_out.Attribute("use", "literal");
            m_out.EndElement();
            m_out.EndElement();
            for (const soap::FaultDeclaration* fault : LiteralFaultsOf(method)) {
                m_out.StartElement("fault");
                m_out.Attribute("name", fault->MessageName);
                m_out.StartElement(soapPrefix, "fault");
                m_out.Attribute("name", fault->MessageName);
                m_out.Attribute("use", "literal");
                m_out.EndElement();
                m_out.EndElement();
            }
            m_out.EndElement();
        }
        m_out.EndElement();
    }

    const soap::InterfaceDescription& m_info;
    const std::string& m_targetNamespace;
    const SoapBinding& m_binding;
    xml::IndentedWriter& m_out;
    std::string m_externalName;
    std::string m_namespace;
    std::string m_elementPrefix;
    // Each method's message names, asked of the registry once.
    std::vector<WsdlMessageNames> m_methods;
};

}  // namespace

std::string BuildLiteralWSDLDocument(const soap::InterfaceDescription& info, const std::string& targetNamespace,
                                     const TPortList& ports, const SoapBinding& binding) {
    xml::IndentedWriter document("utf-8", xml::CheckedName::None(), "definitions", "ns");
    document.DeclareOnRoot("", kWsdl);
    document.DeclareOnRoot("xs", kXs);
    LiteralGenerator(info, targetNamespace, binding, document).Run(ports);
    return document.Finish();
}

}  // namespace publish
