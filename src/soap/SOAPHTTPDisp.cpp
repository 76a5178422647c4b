#include "soap/SOAPHTTPDisp.h"

#include <algorithm>
#include <memory>

#include "base/CaughtFailure.h"
#include "soap/LiteralFault.h"
#include "soap/LiteralPath.h"
#include "soap/OPToSOAPDomConv.h"
#include "soap/Soap12Fault.h"
#include "soap/Soap12Names.h"
#include "web/ContentTypes.h"
#include "web/RequestBody.h"

namespace soap {

namespace {

// The request body as a stream whose size is the declared content length:
// the bytes the request object already holds, then, when they are fewer,
// the rest from the client. The request object reserved the declared length
// (within the body limit) and read it first, so a length that lies costs
// that room once, and no more here.
class TWebRequestStream {
public:
    explicit TWebRequestStream(web::TWebRequest& request) : m_request(request) {
        const long long declared = request.ContentLength();
        // A body of no known length (none declared, a negative length, or
        // one that is not a number) cannot size the stream. Though it reads
        // as a write error, this is the text clients of the endpoint have
        // always been given for it, and kept so.
        if (declared < 0) throw base::Exception(base::Utf8ToCp1252("Erreur d'écriture dans le flux"));
        m_size = static_cast<std::size_t>(declared);
    }

    // The whole body, handed over rather than copied: the request holds
    // none of it afterwards, so the body is never in memory twice.
    std::string TakeAll() {
        std::string body = m_request.TakeContent();
        // Most requests hold their whole body already.
        if (body.size() != m_size && !web::ReadRestOfBody(m_request, body, m_size))
            throw base::Exception(base::Utf8ToCp1252("Erreur de lecture du flux"));
        return body;
    }

private:
    web::TWebRequest& m_request;
    std::size_t m_size = 0;
};

// The value of parameter `name` in a content type ("a/b; name=value; ..."),
// its quotes removed; empty when absent.
std::string ContentTypeParameter(std::string_view contentType, std::string_view name) {
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = contentType.substr(pos + 1);
        std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos) break;
        std::string_view key = base::Trim(rest.substr(0, eq));
        std::size_t valueStart = pos + 1 + eq + 1;
        while (valueStart < contentType.size() && (contentType[valueStart] == ' ' || contentType[valueStart] == '\t'))
            ++valueStart;
        std::string_view value;
        std::size_t after;
        if (valueStart < contentType.size() && contentType[valueStart] == '"') {
            std::size_t close = contentType.find('"', valueStart + 1);
            if (close == std::string_view::npos) close = contentType.size();
            value = contentType.substr(valueStart + 1, close - valueStart - 1);
            after = close;
        } else {
            after = contentType.find(';', valueStart);
            value = base::Trim(
                contentType.substr(valueStart, after == std::string_view::npos ? after : after - valueStart));
        }
        if (base::EqualsIgnoreCase(key, name)) return std::string(value);
        pos = after >= contentType.size() ? std::string_view::npos : contentType.find(';', after);
    }
    return {};
}

std::string_view StripAngles(std::string_view id) noexcept {
    id = base::Trim(id);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    return id;
}

// The next delimiter line at or after `from`: the delimiter at the start of
// a line.
std::size_t FindDelimiter(std::string_view body, std::string_view delimiter, std::size_t from) noexcept {
    for (std::size_t at = body.find(delimiter, from); at != std::string_view::npos; at = body.find(delimiter, at + 1))
        if (at == 0 || body[at - 1] == '\n') return at;
    return std::string_view::npos;
}

// The value of header `name` in a part's header lines; empty when absent.
std::string_view PartHeader(std::string_view headers, std::string_view name) noexcept {
    while (!headers.empty()) {
        std::size_t eol = headers.find('\n');
        std::string_view line = headers.substr(0, eol);
        headers = eol == std::string_view::npos ? std::string_view{} : headers.substr(eol + 1);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && base::EqualsIgnoreCase(base::Trim(line.substr(0, colon)), name))
            return base::Trim(line.substr(colon + 1));
    }
    return {};
}

// A multipart/related package: the envelope is its root part, the part whose
// Content-ID is the "start" parameter, else the first part. The other parts
// would be attachments, which no operation of this system takes; they are
// ignored. A package without any part cannot be answered: it throws. The
// answer points into `body`.
std::string_view MimeRootPart(std::string_view body, std::string_view contentType) {
    const std::string boundary = ContentTypeParameter(contentType, "boundary");
    const std::string startParameter = ContentTypeParameter(contentType, "start");
    const std::string_view start = StripAngles(startParameter);
    const std::string delimiter = "--" + boundary;
    std::string_view first;
    bool haveFirst = false;
    std::size_t at = boundary.empty() ? std::string_view::npos : FindDelimiter(body, delimiter, 0);
    while (at != std::string_view::npos) {
        std::size_t afterDelimiter = at + delimiter.size();
        if (body.substr(afterDelimiter, 2) == "--") break;  // the closing delimiter
        std::size_t lineEnd = body.find('\n', afterDelimiter);
        if (lineEnd == std::string_view::npos) break;
        std::size_t next = FindDelimiter(body, delimiter, lineEnd + 1);
        if (next == std::string_view::npos) break;  // a part must be closed
        std::size_t partEnd = next;
        if (partEnd > lineEnd + 1 && body[partEnd - 1] == '\n') --partEnd;
        if (partEnd > lineEnd + 1 && body[partEnd - 1] == '\r') --partEnd;
        std::string_view part = body.substr(lineEnd + 1, partEnd - (lineEnd + 1));

        // The headers end at the first empty line.
        std::string_view headers, content;
        if (part.starts_with("\r\n")) {
            content = part.substr(2);
        } else if (part.starts_with("\n")) {
            content = part.substr(1);
        } else {
            std::size_t crlf = part.find("\r\n\r\n"), lf = part.find("\n\n");
            if (crlf == std::string_view::npos && lf == std::string_view::npos) {
                headers = part;
            } else if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf)) {
                headers = part.substr(0, crlf);
                content = part.substr(crlf + 4);
            } else {
                headers = part.substr(0, lf);
                content = part.substr(lf + 2);
            }
        }
        if (!start.empty() && StripAngles(PartHeader(headers, "Content-ID")) == start) return content;
        if (!haveFirst) {
            first = content;
            haveFirst = true;
            if (start.empty()) break;
        }
        at = next;
    }
    if (!haveFirst) throw base::Exception(base::Utf8ToCp1252("Paquet MIME incorrect : aucune partie trouvée"));
    return first;
}

// Cuts a MIME package down to its root part, in place: no second copy of
// the body.
void KeepRootPart(std::string& package, std::string_view contentType) {
    const std::string_view root = MimeRootPart(package, contentType);
    if (root.empty()) {
        package.clear();
        return;
    }
    const std::size_t offset = static_cast<std::size_t>(root.data() - package.data()), length = root.size();
    package.erase(offset + length);
    package.erase(0, offset);
}

std::string ReplyContentType(TSOAPConvertOptions options) {
    return std::string((options & soUTF8InHeader) ? web::kXmlContentType : std::string_view("text/xml"));
}

int FaultStatus(TSOAPConvertOptions options) noexcept { return (options & soReturnSuccessForFault) ? 200 : 500; }

// The request's SOAPAction, under either name a server may give it.
std::string SoapActionOf(const web::TWebRequest& request) {
    std::string soapAction = request.FieldByName("SOAPAction");
    if (soapAction.empty()) soapAction = request.FieldByName("HTTP_SOAPACTION");
    return soapAction;
}

// `cp1252` as UTF-8: itself when it is ASCII, else its conversion, kept in
// `converted`.
std::string_view AsUtf8(std::string_view cp1252, std::string& converted) {
    if (base::IsAscii(cp1252)) return cp1252;
    converted = base::Cp1252ToUtf8(cp1252);
    return converted;
}

// A request sent as SOAP 1.2 through the invoker. Answers false, having
// written nothing, when its envelope is SOAP 1.1's: that one is answered as
// SOAP 1.1 answers it.
bool CallInvokerSoap12(IHTTPSoapDispatch& invoker, const CallContext& call, std::string_view pathInfo,
                       std::string_view soapAction, base::ByteBuffer& envelope, web::TWebResponse& response) {
    const std::string& contentType = call.Request->ContentType();
    std::string action = ContentTypeParameter(contentType, "action");
    if (action.empty()) action = soapAction;
    auto answer = std::make_unique<base::ByteBuffer>();
    TWebServiceBindingType bindingType = btSoap;
    std::string pathUtf8, actionUtf8;
    const TSoap12Outcome outcome = invoker.DispatchSoap12(call, AsUtf8(pathInfo, pathUtf8), AsUtf8(action, actionUtf8),
                                                          envelope, *answer, bindingType);
    if (outcome.Soap11Envelope) return false;
    answer->SetPosition(0);
    if (outcome.Outcome == InvocationOutcome::Fault) response.SetStatusCode(outcome.StatusCode);
    response.SetContentType(std::string(kSoap12ContentType));
    response.SetContentStream(std::move(answer));
    return true;
}

// One call through the invoker; its answer becomes the response.
// `invoking` turns true once the body has been read and handed over;
// `soap12` while the request is answered as SOAP 1.2.
void CallInvoker(IHTTPSoapDispatch& invoker, const TSoapDispatchOptions& noted, const PublishingSettings* publishing,
                 web::TWebRequest& request, web::TWebResponse& response, bool& invoking, bool& soap12) {
    const bool isMime = noted.HasConverter && request.ContentType().compare(0, 17, "multipart/related") == 0;
    soap12 = !isMime && IsSoap12ContentType(request.ContentType());
    const std::string soapAction = SoapActionOf(request);
    const std::string& pathInfo = request.PathInfo();

    base::ByteBuffer envelope(TWebRequestStream(request).TakeAll());
    TWebServiceBindingType bindingType = btSoap;
    if (isMime) {
        KeepRootPart(envelope.Bytes(), request.ContentType());
        bindingType = btMime;
    }
    invoking = true;
    const CallContext call{&request, publishing};
    if (soap12) {
        if (CallInvokerSoap12(invoker, call, pathInfo, soapAction, envelope, response)) return;
        soap12 = false;
    }
    auto answer = std::make_unique<base::ByteBuffer>();
    std::string pathUtf8, soapActionUtf8;
    const InvocationOutcome outcome = invoker.Dispatch(
        call, AsUtf8(pathInfo, pathUtf8), AsUtf8(soapAction, soapActionUtf8), envelope, *answer, bindingType);

    // No operation here returns attachments, so even a call that came as a
    // MIME package is answered with a plain envelope.
    answer->SetPosition(0);
    // A fault is a failure on the wire, whoever wrote it: SOAP's HTTP
    // binding answers every fault with 500.
    if (outcome == InvocationOutcome::Fault) response.SetStatusCode(FaultStatus(noted.ConverterOptions));
    response.SetContentType(ReplyContentType(noted.ConverterOptions));
    response.SetContentStream(std::move(answer));
}

}  // namespace

THTTPSoapDispatcher::THTTPSoapDispatcher(std::string name)
    : web::TWebDispatchComponent(std::move(name), web::mtPost, "soap*") {}

THTTPSoapDispatcher::~THTTPSoapDispatcher() = default;

bool THTTPSoapDispatcher::DispatchRequest(base::Object*, web::TWebRequest& Request, web::TWebResponse& Response) {
    TSoapDispatchOptions noted;
    std::string failure;
    // A body that cannot be read (or taken apart) is the client's fault.
    bool invoking = false, unreadable = false, soap12 = false;
    try {
        if (!m_dispatcher) throw base::Exception(base::Utf8ToCp1252("Aucun répartiteur n'a été défini"));
        noted = m_dispatcher->DispatchOptions();
        CallInvoker(*m_dispatcher, noted, m_publishing, Request, Response, invoking, soap12);
        return true;
    } catch (const base::Exception& e) {
        failure = e.MessageUtf8();
        unreadable = m_dispatcher && !invoking;
    } catch (...) {
        // Not a failure this endpoint knows how to word: the module's
        // dispatcher decides what follows.
        if (!base::HandleCaughtFailure([&failure](const base::Exception& e) { failure = e.MessageUtf8(); }))
            return false;
    }
    Response.SetContentStream(nullptr);
    if (soap12) {
        TSoap12Fault fault;
        fault.Code = unreadable ? Soap12FaultCode::Sender : Soap12FaultCode::Receiver;
        fault.Reason = failure;
        Response.SetStatusCode(Soap12FaultStatus(fault));
        Response.SetContentType(std::string(kSoap12ContentType));
        Response.SetContent(Soap12FaultEnvelope(fault, !IsLiteralPath(Request.PathInfo())));
        return true;
    }
    Response.SetStatusCode(FaultStatus(noted.ConverterOptions));
    Response.SetContentType(ReplyContentType(noted.ConverterOptions));
    if (IsLiteralPath(Request.PathInfo()))
        Response.SetContent(LiteralFaultEnvelope({unreadable ? "Client" : "Server", failure, {}, false}));
    else
        Response.SetContent(FixedTextFault(failure));
    return true;
}

}  // namespace soap
