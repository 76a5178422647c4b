#include "publish/WSDLPub.h"

#include <exception>
#include <utility>

#include "base/CaughtFailure.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "publish/HtmlPages.h"
#include "publish/InspectionDocument.h"
#include "publish/LiteralWSDL.h"
#include "publish/PortList.h"
#include "publish/SoapBinding.h"
#include "web/ContentTypes.h"

namespace publish {

namespace {

// One answer of the "/wsdl" paths; an empty content type sends no header.
struct Answer {
    int Status = 200;
    std::string ContentType;
    std::string Content;
};

// Each answer is one line of output, ended by CR LF.
Answer HtmlAnswer(int status, std::string page) {
    page += "\r\n";
    return {status, std::string(web::kHtmlContentType), std::move(page)};
}

Answer PortTypeListAnswer(std::string_view pageURL) {
    // The page is written line by line, each already ended by CR LF.
    return {200, std::string(web::kHtmlContentType),
            PortTypeListPage(ProgramNames().BaseName, PublishedInterfaces(), pageURL)};
}

Answer InterfaceAnswer(std::string_view targetNamespace, std::string_view base, std::string_view name,
                       const SoapBinding& binding) {
    TWSDLPublish publisher;
    publisher.TargetNamespace = std::string(targetNamespace);
    publisher.Binding = binding;
    publisher.SetPorts(PortListFor(base, name));
    std::string document = publisher.GetWSDLForPortType(soap::WideString(base::Cp1252ToUtf8(name)));
    // A WSDL client must not take the not-found page for a document.
    if (document.empty()) return HtmlAnswer(404, InterfaceNotFoundPage(name));
    document += "\r\n";
    return {200, std::string(web::kXmlContentType), std::move(document)};
}

// The document/literal description: one port, named as the rpc document's
// default port, at the literal endpoint. The port-list file describes the
// rpc endpoint's addresses and is not consulted.
Answer LiteralInterfaceAnswer(std::string_view targetNamespace, std::string_view base, std::string_view name,
                              const SoapBinding& binding) {
    soap::TInvokableClassRegistry::Found found = soap::InvRegistry().InterfaceByName({}, name);
    if (!found.Info) return HtmlAnswer(404, InterfaceNotFoundPage(name));
    const std::string utf8Name = base::Cp1252ToUtf8(name);
    std::string document = BuildLiteralWSDLDocument(
        *found.Info, std::string(targetNamespace),
        {{utf8Name + "Port", base::Cp1252ToUtf8(base) + "/soap/literal/" + utf8Name}}, binding);
    document += "\r\n";
    return {200, std::string(web::kXmlContentType), std::move(document)};
}

// "?binding=literal" asks for the document/literal description; any other
// query, one that cannot be decoded included, for the rpc one.
bool WantsLiteral(web::TWebRequest& Request) {
    try {
        return Request.QueryField("binding") == "literal";
    } catch (const std::exception&) {
        return false;
    }
}

// "?soap=1.2" asks for the description with the SOAP 1.2 binding; any
// other query for SOAP 1.1's.
const SoapBinding& BindingAskedFor(web::TWebRequest& Request) {
    try {
        return Request.QueryField("soap") == "1.2" ? kSoap12Binding : kSoap11Binding;
    } catch (const std::exception&) {
        return kSoap11Binding;
    }
}

void Send(web::TWebResponse& Response, Answer answer) {
    Response.SetStatusCode(answer.Status);
    Response.SetContentType(std::move(answer.ContentType));
    Response.SetContent(std::move(answer.Content));
}

// The types table is an extra: when it cannot be built, the page goes out
// without it.
std::string TypesTableOrNothing() {
    try {
        return RegisteredTypesTable(soap::RemTypeRegistry().Entries());
    } catch (const std::exception&) {
        return {};
    }
}

std::string_view LastSegment(std::string_view path) noexcept {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

TWsdlPath ParseWsdlPath(std::string_view pathInfo) noexcept {
    TWsdlPath path;
    path.Path = pathInfo;
    if (!path.Path.empty() && path.Path.back() == '/') path.Path.remove_suffix(1);
    path.Name = LastSegment(path.Path);
    std::size_t slash = path.Path.rfind('/');
    std::string_view parent =
        slash == std::string_view::npos ? std::string_view() : LastSegment(path.Path.substr(0, slash));
    if (path.Name == "wsdl")
        path.Route = TWsdlRoute::PortTypeList;
    else if (path.Name == "admin" || parent == "admin")
        path.Route = TWsdlRoute::Forbidden;
    else if (parent == "wsdl")
        path.Route = TWsdlRoute::InterfaceDocument;
    return path;
}

TWSDLHTMLPublish::TWSDLHTMLPublish(std::string name)
    : web::TWebDispatchComponent(std::move(name), web::mtAny, "wsdl*") {}

TWSDLHTMLPublish::~TWSDLHTMLPublish() = default;

std::string PublishedTargetNamespace(const soap::PublishingSettings& settings) {
    return settings.TargetNamespace.empty() ? std::string(kDefaultTargetNamespace) : settings.TargetNamespace;
}

void TWSDLHTMLPublish::DescribeServices(base::Object*, web::TWebRequest& Request, web::TWebResponse& Response,
                                        bool& Handled) {
    std::string base = ScriptBaseURL(Request, m_settings.PublishOptions);
    Handled = true;
    if (base::EqualsIgnoreCase(Request.PathInfo(), "/inspection.wsil")) {
        Response.SetContentType(std::string(web::kXmlContentType));
        Response.SetContent(InspectionDocument(base, PublishedInterfaces()));
        return;
    }
    // A faulty escape in the query stops the decoding there; the page is
    // built from the fields decoded before it.
    try {
        (void)Request.QueryField("types");
    } catch (const std::exception&) {
    }
    std::string types = Request.QueryField("types") == "1" ? TypesTableOrNothing() : std::string();
    std::string intf = Request.QueryField("intf");
    Response.SetContent(ServiceInfoPage(ProgramNames().BaseName, base, PublishedInterfaces(), intf, types));
}

bool TWSDLHTMLPublish::DispatchRequest(base::Object*, web::TWebRequest& Request, web::TWebResponse& Response) {
    try {
        std::string base = ScriptBaseURL(Request, m_settings.PublishOptions);
        const std::string& pathInfo = Request.PathInfo();
        TWsdlPath path = ParseWsdlPath(pathInfo);
        switch (path.Route) {
            case TWsdlRoute::PortTypeList: Send(Response, PortTypeListAnswer(base + std::string(path.Path))); break;
            case TWsdlRoute::Forbidden: Send(Response, HtmlAnswer(403, std::string(kForbiddenPage))); break;
            case TWsdlRoute::InterfaceDocument:
                if (WantsLiteral(Request))
                    Send(Response, LiteralInterfaceAnswer(PublishedTargetNamespace(m_settings), base, path.Name,
                                                          BindingAskedFor(Request)));
                else
                    Send(Response, InterfaceAnswer(PublishedTargetNamespace(m_settings), base, path.Name,
                                                   BindingAskedFor(Request)));
                break;
            case TWsdlRoute::None: Send(Response, Answer{}); break;
        }
    } catch (...) {
        // A failure, not a page a client may take for an answer; one this
        // system can word (out of memory included) is named on the page.
        const bool worded = base::HandleCaughtFailure([&Response](const base::Exception& e) {
            Send(Response, {500, std::string(web::kHtmlContentType), PublisherErrorPage(e.Message(), e.ClassName())});
        });
        if (!worded) Send(Response, {500, std::string(web::kHtmlContentType), UnknownErrorPage()});
    }
    return true;
}

}  // namespace publish
