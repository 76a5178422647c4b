#include "web/CGIApp.h"

#include "web/ContentTypes.h"

#include "base/CaughtFailure.h"
#include "base/Text.h"
#include "web/HttpDate.h"
#include "web/RequestBody.h"
#include "web/RequestBodyLimit.h"
#include "web/WebException.h"

namespace web {

// ---------------------------------------------------------------- request

namespace {

// Environment variable of each request field; empty for the body.
constexpr std::string_view kFieldNames[kRequestFieldCount] = {
    "REQUEST_METHOD",
    "SERVER_PROTOCOL",
    "URL",
    "QUERY_STRING",
    "PATH_INFO",
    "PATH_TRANSLATED",
    "HTTP_CACHE_CONTROL",
    "HTTP_DATE",
    "HTTP_ACCEPT",
    "HTTP_FROM",
    "HTTP_HOST",
    "HTTP_IF_MODIFIED_SINCE",
    "HTTP_REFERER",
    "HTTP_USER_AGENT",
    "HTTP_CONTENT_ENCODING",
    "HTTP_CONTENT_TYPE",
    "HTTP_CONTENT_LENGTH",
    "HTTP_CONTENT_VERSION",
    "HTTP_DERIVED_FROM",
    "HTTP_EXPIRES",
    "HTTP_TITLE",
    "REMOTE_ADDR",
    "REMOTE_HOST",
    "SCRIPT_NAME",
    "SERVER_PORT",
    "",
    "HTTP_CONNECTION",
    "HTTP_COOKIE",
    "HTTP_AUTHORIZATION",
};

constexpr char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The first variable named `prefix` + `name` (case aside), or nullptr.
const std::string* Lookup(const TEnvironment& environment, std::string_view prefix, std::string_view name) noexcept {
    // Most variables of the same length differ in their first letter.
    const std::string_view start = prefix.empty() ? name : prefix;
    const char first = start.empty() ? '\0' : LowerAscii(start[0]);
    for (const auto& [variable, value] : environment)
        if (variable.size() == prefix.size() + name.size() && (variable.empty() || LowerAscii(variable[0]) == first) &&
            base::EqualsIgnoreCase(variable.data(), prefix.data(), prefix.size()) &&
            base::EqualsIgnoreCase(variable.data() + prefix.size(), name.data(), name.size()))
            return &value;
    return nullptr;
}

TMethodType MethodTypeOf(std::string_view method) noexcept {
    if (base::EqualsIgnoreCase(method, "GET")) return mtGet;
    if (base::EqualsIgnoreCase(method, "PUT")) return mtPut;
    if (base::EqualsIgnoreCase(method, "POST")) return mtPost;
    if (base::EqualsIgnoreCase(method, "HEAD")) return mtHead;
    return mtAny;
}

}  // namespace

const std::string* FindVariable(const TEnvironment& environment, std::string_view name) noexcept {
    constexpr std::string_view prefix = "HTTP_";
    const std::string* value = Lookup(environment, {}, name);
    if (!value || value->empty()) {
        if (name.substr(0, prefix.size()) == prefix)
            value = Lookup(environment, {}, name.substr(prefix.size()));
        else
            value = Lookup(environment, prefix, name);
    }
    return value;
}

long long DeclaredContentLength(const TEnvironment& environment) noexcept {
    const std::string* text =
        FindVariable(environment, kFieldNames[static_cast<std::size_t>(RequestField::ContentLength)]);
    long long value = 0;
    return text && base::ParseInt64(*text, value) ? value : -1;
}

TCGIRequest::TCGIRequest(TEnvironment environment, TReadFunction read, long long bodyLimit)
    : m_environment(std::move(environment)), m_read(std::move(read)), m_bodyLimit(bodyLimit) {
    m_methodType = MethodTypeOf(Field(RequestField::Method));

    long long declared = IntegerField(RequestField::ContentLength);
    if (declared <= 0) return;
    if (declared > m_bodyLimit) {
        m_bodyTooLarge = true;
        return;
    }
    // Within the limit, so the room can be taken at once (untouched pages
    // cost nothing) and the body is never moved while it grows.
    // A body cut short is kept as it came: the handler that reads it
    // compares it with the declared length and words the failure.
    m_content.reserve(static_cast<std::size_t>(declared));
    ReadRestOfBody(*this, m_content, static_cast<std::size_t>(declared));
}

const std::string& TCGIRequest::FieldByName(std::string_view name) const {
    const std::string* value = FindVariable(m_environment, name);
    return value ? *value : m_absent;
}

const std::string& TCGIRequest::Field(RequestField field) const {
    if (field == RequestField::Content) return m_content;
    const auto index = static_cast<std::size_t>(field);
    if (index >= kRequestFieldCount) return m_absent;
    const std::uint32_t bit = std::uint32_t{1} << index;
    if (!(m_fieldsFound & bit)) {
        m_fieldValues[index] = FindVariable(m_environment, kFieldNames[index]);
        m_fieldsFound |= bit;
    }
    return m_fieldValues[index] ? *m_fieldValues[index] : m_absent;
}

std::size_t TCGIRequest::ReadFromClient(char* buffer, std::size_t count) {
    if (!m_read || count == 0) return 0;
    long n = m_read(buffer, count);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// --------------------------------------------------------------- response

namespace {

void AddLine(std::string& out, std::string_view name, std::string_view value) {
    if (value.empty()) return;
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
}

}  // namespace

TCGIResponse::TCGIResponse(TCGIRequest& request, TWriteFunction write)
    : TWebResponse(request), m_write(std::move(write)) {}

void TCGIResponse::SendResponse() {
    if (Sent()) return;
    if (!Request().ProtocolVersion().empty()) {
        // Room for the usual header block, so that it is built without regrowing.
        std::string headers;
        headers.reserve(256);
        const std::string& reason = Field(ResponseField::ReasonString);
        headers += "Status: ";
        if (!reason.empty() && StatusCode() > 0) {
            headers += std::to_string(StatusCode());
            headers += ' ';
            headers += reason;
        } else {
            headers += "200 OK";
        }
        headers += "\r\n";
        AddLine(headers, "Location", Field(ResponseField::Location));
        AddLine(headers, "Allow", Field(ResponseField::Allow));
        AddLine(headers, "Derived-From", Field(ResponseField::DerivedFrom));
        if (DateField(ResponseDate::Expires) > 0)
            AddLine(headers, "Expires", HttpDate(DateField(ResponseDate::Expires)));
        if (DateField(ResponseDate::LastModified) > 0)
            AddLine(headers, "Last-Modified", HttpDate(DateField(ResponseDate::LastModified)));
        AddLine(headers, "Title", Field(ResponseField::Title));
        const std::string& authenticate = Field(ResponseField::WWWAuthenticate);
        const std::string& realm = Field(ResponseField::Realm);
        if (!authenticate.empty() && !realm.empty())
            AddLine(headers, "WWW-Authenticate", authenticate + " Realm=" + realm);
        else
            AddLine(headers, "WWW-Authenticate", authenticate);
        for (const auto& [name, value] : CustomHeaders()) {
            headers += name;
            headers += ": ";
            headers += value;
            headers += "\r\n";
        }
        AddLine(headers, "Content-Version", Field(ResponseField::ContentVersion));
        AddLine(headers, "Content-Encoding", Field(ResponseField::ContentEncoding));
        AddLine(headers, "Content-Type", Field(ResponseField::ContentType));
        if (!Content().empty() || ContentStream()) AddLine(headers, "Content-Length", std::to_string(ContentLength()));
        headers += "Content:\r\n\r\n";

        m_write(headers);
    }

    if (std::unique_ptr<base::Stream> stream = TakeContentStream()) {
        // A buffer in memory goes out in one write, as the content does.
        if (auto* buffer = dynamic_cast<base::ByteBuffer*>(stream.get())) {
            const std::string_view bytes(buffer->View());
            const auto from = static_cast<std::size_t>(buffer->Position());
            if (from < bytes.size()) m_write(bytes.substr(from));
        } else {
            char chunk[8192];
            while (std::size_t n = stream->Read(chunk, sizeof chunk)) m_write(std::string_view(chunk, n));
        }
    } else if (!Content().empty()) {
        m_write(Content());
    }
    MarkSent();
}

// ------------------------------------------------------------ application

namespace {

constexpr int kMaxActiveRequests = 32;

// Counts a request as active for the length of a cycle.
class ActiveRequest {
public:
    explicit ActiveRequest(int& count) : m_count(count) {
        if (m_count >= kMaxActiveRequests)
            throw EWebException(
                base::Utf8ToCp1252("Nombre maximum de connexions simultanées dépassé. Veuillez réessayer plus tard"));
        ++m_count;
    }
    ~ActiveRequest() { --m_count; }
    ActiveRequest(const ActiveRequest&) = delete;
    ActiveRequest& operator=(const ActiveRequest&) = delete;

private:
    int& m_count;
};

}  // namespace

TCGIApplication::TCGIApplication(std::function<RequestChannels()> nextRequest, long long bodyLimit)
    : m_nextRequest(std::move(nextRequest)), m_bodyLimit(bodyLimit) {}

TCGIApplication::~TCGIApplication() = default;

void TCGIApplication::Initialize() {}

void TCGIApplication::RegisterModuleClass(TWebModuleClass moduleClass) {
    if (m_moduleClass) {
        if (m_moduleClass->ClassName != moduleClass.ClassName)
            throw base::Exception(base::Utf8ToCp1252("Un seul module de données par application"));
        return;
    }
    m_moduleClass = std::move(moduleClass);
}

TWebModule& TCGIApplication::ActivateWebModule() {
    if (!m_module) {
        if (!m_moduleClass || !m_moduleClass->Create)
            throw EWebException(base::Utf8ToCp1252("Aucun module de données n'est recensé"));
        m_module = m_moduleClass->Create();
        if (!m_module) throw EWebException(base::Utf8ToCp1252("Pas de module de données activé automatiquement"));
    }
    return *m_module;
}

void TCGIApplication::Run() {
    RequestChannels channels = m_nextRequest();
    bool outputStarted = false;
    // Two references: small enough for the function object to hold in place.
    const TWriteFunction& out = channels.Write;
    const TWriteFunction write = [&outputStarted, &out](std::string_view bytes) {
        outputStarted = true;
        out(bytes);
    };
    std::string className, message;
    try {
        ActiveRequest active(m_activeRequests);
        TCGIRequest request(std::move(channels.Environment), std::move(channels.Read), m_bodyLimit);
        TCGIResponse response(request, write);
        if (request.BodyTooLarge()) {
            // Refused before the module exists: nothing of the request is
            // looked at, so it costs next to nothing.
            RefuseRequestBody(response, request.ContentLength(), request.BodyLimit());
            response.SendResponse();
            DiscardRefusedBody(request, request.ContentLength());
            return;
        }
        // The module is its own dispatcher, so the search for a dispatcher
        // component inside it always ends at the module.
        TCustomWebDispatcher& dispatcher = ActivateWebModule();
        if (dispatcher.HandleRequest(request, response) && !response.Sent()) response.SendResponse();
        return;
    } catch (...) {
        // Part of an answer has gone out (a write failed midway): a second
        // answer after it would pass the cut one off as complete. The
        // failure escapes, to standard error and a non-zero exit.
        if (outputStarted) throw;
        // Of a thrown object that is no std::exception nothing is known: an
        // empty class name and message.
        base::HandleCaughtFailure([&className, &message](const base::Exception& e) {
            className = e.ClassName();
            message = e.Message();
        });
    }
    // Request and response are gone by now; the page goes straight out.
    write(ServerErrorPage(className, message));
}

std::string ServerErrorPage(std::string_view className, std::string_view message) {
    std::string body = base::Format(
        "<html><title>Erreur serveur interne 500</title>\r\n<h1>Erreur serveur interne 500</h1><hr>\r\n"
        "Exception : %s<br>\r\nMessage : %s<br></html>\r\n",
        {base::HtmlEscape(className), base::HtmlEscape(message)});
    // The message becomes the reason phrase: a line break in it would end the
    // status line early and let the rest pass for headers.
    std::string reason(message);
    for (char& c : reason)
        if (c == '\r' || c == '\n') c = ' ';
    return base::Format("Status: 500 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n",
                        {reason, std::string(kHtmlContentType), std::to_string(static_cast<long long>(body.size()))}) +
           body;
}

}  // namespace web
