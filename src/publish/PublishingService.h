// The publishing service IWSDLPublish, its class TWSDLPublish, and the
// start-up step that registers both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "publish/Ports.h"
#include "publish/ProgramNames.h"
#include "publish/SoapBinding.h"
#include "soap/CallContext.h"
#include "soap/IntfInfo.h"
#include "soap/InvokeRegistry.h"
#include "soap/WideString.h"

namespace publish {

// The start-up step of the publisher: registers IWSDLPublish and
// TWSDLPublish (once per process, however often it is called), and fixes the
// program names from `executablePath` (the running executable's full file
// name). Must run before IHello registers, so the registry order holds.
void RegisterPublisher(std::string_view executablePath);

// The interfaces of the registry that have an implementing class, in
// registration order, with IWSDLPublish moved last.
std::vector<soap::InvRegIntfEntry> PublishedInterfaces();

// The platform's publishing service.
class IWSDLPublish : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{ECD820DD-F242-11D4-928A-00C04F990435}");
    // The type description, the registry's key for the contract.
    static const soap::InterfaceDescription& Description();

    // The names of all registered interfaces, in registration order.
    virtual std::vector<soap::WideString> GetPortTypeList() = 0;
    // The WSDL document of the interface named `PortType` (letter case
    // ignored, the last match wins); empty when none is registered.
    virtual soap::WideString GetWSDLForPortType(const soap::WideString& PortType) = 0;
    // The namespaces of the type registry, each once, in order of first use.
    virtual std::vector<soap::WideString> GetTypeSystemsList() = 0;
    // An XML Schema document for a namespace of the type registry; empty
    // when no registered type has exactly that namespace.
    virtual soap::WideString GetXSDForTypeSystem(const soap::WideString& TypeSystem) = 0;

protected:
    ~IWSDLPublish() = default;
};

// The default SOAPAction of IWSDLPublish, shared by its four operations.
std::string_view WSDLPublishSoapAction() noexcept;

// The publisher fills the target namespace and the ports before it asks for
// a WSDL document. An object made for a SOAP call takes the target
// namespace from the publisher settings the call carries, and the request's
// script base URL instead of ports, so that it answers with the document
// the "/wsdl" path gives.
class TWSDLPublish : public soap::TInvokableClass, public IWSDLPublish {
public:
    // The class reference the registry binds to IWSDLPublish.
    static const soap::ClassRecord& Record();

    TWSDLPublish() = default;
    // Made for a SOAP call: with the call's request and publisher settings
    // (when it carries both), what the "/wsdl" paths would give theirs.
    explicit TWSDLPublish(const soap::CallContext& call);

    std::vector<soap::WideString> GetPortTypeList() override;
    soap::WideString GetWSDLForPortType(const soap::WideString& PortType) override;
    std::vector<soap::WideString> GetTypeSystemsList() override;
    soap::WideString GetXSDForTypeSystem(const soap::WideString& TypeSystem) override;

    // Replaces the ports by those of `ports` (8-bit text).
    void SetPorts(const TPortList& ports);
    void SetPorts(TPortList&& ports);

    // Wide text (UTF-8).
    std::string TargetNamespace;
    // UTF-8.
    TPortList Ports;
    // When set and no port is given, the ports of the requested interface
    // come from the port-list file or default to this address (8-bit text).
    std::string ScriptBaseURL;
    // The SOAP binding its WSDL documents describe.
    SoapBinding Binding = kSoap11Binding;
};

}  // namespace publish
