// The publisher component: the service information page, the WS-Inspection
// document and the "/wsdl" paths; and the publishing service IWSDLPublish.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Classes.h"
#include "publish/IniFiles.h"
#include "soap/IntfInfo.h"
#include "soap/InvokeRegistry.h"
#include "web/HTTPApp.h"

namespace publish {

enum TSOAPPublishOption : std::uint8_t { poDefault = 1, poPublishLocationAsSecure = 2 };
using TSOAPPublishOptions = std::uint8_t;

// --- Values fixed at start-up -----------------------------------------------

// The names derived from the executable's full file name: the stem is the
// path without the extension of its file-name part (from its last "."), the
// program base name the file-name part of the stem, and the port-list file
// the stem followed by "_WSDLADMIN.INI".
struct TProgramNames {
    std::string ExecutablePath;
    std::string BaseName;
    std::string PortListFileName;
};
TProgramNames ProgramNamesOf(std::string_view executablePath);

// The start-up step of the publisher: registers IWSDLPublish and
// TWSDLPublish (once per process, however often it is called), and fixes the
// program names from `executablePath` (the running executable's full file
// name). Must run before IHello registers, so the registry order holds.
void RegisterPublisher(std::string_view executablePath);

// The names fixed by the last RegisterPublisher call (empty before it).
const TProgramNames& ProgramNames() noexcept;

// --- Pieces shared by every answer of the publisher -------------------------

// The URL of the program as the client reached it, built from the request's
// host, server port and script name (8-bit text, not escaped: escape it
// where it enters HTML).
std::string ScriptBaseURL(web::TWebRequest& Request, TSOAPPublishOptions options);

// The interfaces of the registry that have an implementing class, in
// registration order, with IWSDLPublish moved last.
std::vector<soap::InvRegIntfEntry> PublishedInterfaces();

// The page heads, up to and including "<body>" (the error head: "<body><h1>").
// `title` is inserted as it is. The service page points discovery clients at
// its WS-Inspection document by an absolute address: the page's own address
// has no trailing slash, so a relative one would leave the program.
std::string ServiceInfoHead(std::string_view title, std::string_view scriptBaseURL);
std::string PortTypeListHead(std::string_view title);
std::string ErrorPageHead();
// The stylesheet, one rule per line ending in CR LF; `zeroMargins` gives the
// body rule the zero left, top and right margins of the two listing pages.
std::string_view Stylesheet(bool zeroMargins) noexcept;

// The service information page for a requested interface name (`intf`,
// empty for the overview) and whether the registered-types table is wanted.
std::string ServiceInfoPage(std::string_view scriptBaseURL, std::string_view intf, bool withTypes);
// The registered-types table (empty when the type registry is).
std::string RegisteredTypesTable();
// The WS-Inspection document (UTF-8, not indented).
std::string InspectionDocument(std::string_view scriptBaseURL);

// --- The publishing service -------------------------------------------------

// The platform's publishing service. Texts are wide (UTF-8).
class IWSDLPublish : public soap::IInvokable {
public:
    // The names of all registered interfaces, in registration order.
    virtual std::vector<std::string> GetPortTypeList() = 0;
    // The WSDL document of the interface named `PortType` (letter case
    // ignored, the last match wins); empty when none is registered.
    virtual std::string GetWSDLForPortType(const std::string& PortType) = 0;
    // The namespaces of the type registry, each once, in order of first use.
    virtual std::vector<std::string> GetTypeSystemsList() = 0;
    // An XML Schema document for a namespace of the type registry; empty
    // when no registered type has exactly that namespace.
    virtual std::string GetXSDForTypeSystem(const std::string& TypeSystem) = 0;

protected:
    ~IWSDLPublish() = default;
};

inline constexpr soap::TGUID IID_IWSDLPublish{0xECD820DD, 0xF242, 0x11D4,
                                              {0x92, 0x8A, 0x00, 0xC0, 0x4F, 0x99, 0x04, 0x35}};
extern const soap::TIntfTypeInfo TypeInfo_IWSDLPublish;
extern const soap::TClassInfo ClassInfo_TWSDLPublish;

// The default SOAPAction of IWSDLPublish, shared by its four operations.
std::string WSDLPublishSoapAction();

// The publisher fills the target namespace and the ports before it asks for
// a WSDL document. An object made for a SOAP call gets the publisher's
// target namespace and the request's script base URL instead of ports, so
// that it answers with the document the "/wsdl" path gives.
class TWSDLPublish : public soap::TInvokableClass, public IWSDLPublish {
public:
    std::vector<std::string> GetPortTypeList() override;
    std::string GetWSDLForPortType(const std::string& PortType) override;
    std::vector<std::string> GetTypeSystemsList() override;
    std::string GetXSDForTypeSystem(const std::string& TypeSystem) override;

    void* GetInterface(const soap::TGUID& iid) override;
    const soap::TClassInfo& ClassType() const noexcept override;

    // Wide text (UTF-8).
    std::string TargetNamespace;
    // Parallel lists (UTF-8); the addresses' count is the number of ports.
    std::vector<std::string> PortNames;
    std::vector<std::string> PortAddresses;
    // When set and no port is given, the ports of the requested interface
    // come from the port-list file or default to this address (8-bit text).
    std::string ScriptBaseURL;
};

// The ports of the interface named `name` as it was requested: its section
// of the port-list file, or one port `name` + "Port" at `scriptBaseURL` +
// "/soap/" + `name`. Throws EFOpenError when the file exists but cannot be
// read. 8-bit text.
TPortList PortListFor(std::string_view scriptBaseURL, std::string_view name);

// --- The publisher component ------------------------------------------------

// The namespace handed to the generator when the TargetNamespace setting is empty.
inline constexpr std::string_view kDefaultTargetNamespace = "http://hello-soap.example/wsdl/default";

class TWSDLHTMLPublish : public web::TWebDispatchComponent {
public:
    explicit TWSDLHTMLPublish(std::string name);
    ~TWSDLHTMLPublish() override;

    bool AdminEnabled() const noexcept { return m_adminEnabled; }
    void SetAdminEnabled(bool value) noexcept { m_adminEnabled = value; }
    // Wide text (UTF-8).
    const std::string& TargetNamespace() const noexcept { return m_targetNamespace; }
    void SetTargetNamespace(std::string value) { m_targetNamespace = std::move(value); }
    TSOAPPublishOptions PublishOptions() const noexcept { return m_publishOptions; }
    void SetPublishOptions(TSOAPPublishOptions value) noexcept { m_publishOptions = value; }

    // The service information page, or the WS-Inspection document for
    // "/inspection.wsil"; sets Handled to True. Errors other than those of
    // the registered-types table pass to the caller.
    // Gives an object made for a SOAP call this publisher's target namespace
    // and the script base URL of `Request`.
    void PreparePublishingService(TWSDLPublish& service, web::TWebRequest& Request) const;

    void DescribeServices(sys::TObject* Sender, web::TWebRequest& Request,
                          web::TWebResponse& Response, bool& Handled);

    // The "/wsdl" paths. Always answers True: failures become the publisher's
    // error page, never an exception.
    bool DispatchRequest(sys::TObject* Sender, web::TWebRequest& Request,
                         web::TWebResponse& Response) override;

private:
    bool m_adminEnabled = false;
    std::string m_targetNamespace;
    TSOAPPublishOptions m_publishOptions = 0;
};

// The fixed pages of the "/wsdl" paths.
inline constexpr std::string_view kForbiddenPage =
    "<html><head></head><body><h1>Interdiction (403)</h1><P>Acc&egrave;s interdit</P></body></html>";
// `name` is escaped for HTML.
std::string InterfaceNotFoundPage(std::string_view name);
// The publisher's error page; the message is escaped for HTML.
std::string PublisherErrorPage(std::string_view message, std::string_view className);
// The port-type list page as its output lines (each sent followed by CR LF);
// `pageURL` is the script base URL followed by the path info.
std::vector<std::string> PortTypeListLines(std::string_view pageURL);

}  // namespace publish
