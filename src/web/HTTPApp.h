// The web layer's request and response, the handler signature, path masks and
// the auto-dispatching role that components offer to a web module.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Component.h"
#include "base/Stream.h"
#include "base/Exception.h"
#include "base/Text.h"

namespace web {

BASE_DECLARE_EXCEPTION(EWebException, base::Exception);
BASE_DECLARE_EXCEPTION(EMaskException, base::Exception);

enum TMethodType { mtAny, mtGet, mtPut, mtPost, mtHead };

// Indices of the request's text fields.
enum TRequestField {
    rfMethod = 0, rfProtocolVersion = 1, rfURL = 2, rfQuery = 3, rfPathInfo = 4,
    rfPathTranslated = 5, rfCacheControl = 6, rfDate = 7, rfAccept = 8, rfFrom = 9,
    rfHost = 10, rfIfModifiedSince = 11, rfReferer = 12, rfUserAgent = 13,
    rfContentEncoding = 14, rfContentType = 15, rfContentLength = 16,
    rfContentVersion = 17, rfDerivedFrom = 18, rfExpires = 19, rfTitle = 20,
    rfRemoteAddr = 21, rfRemoteHost = 22, rfScriptName = 23, rfServerPort = 24,
    rfContent = 25, rfConnection = 26, rfCookie = 27, rfAuthorization = 28,
};
inline constexpr int kRequestFieldCount = 29;

// One HTTP request. Texts are 8-bit, as the web server hands them over.
class TWebRequest : public base::Object {
public:
    ~TWebRequest() override;

    TMethodType MethodType() const noexcept { return m_methodType; }

    // Field by index (0..28). Every index but rfContent reads its source
    // afresh at each call; rfContent is the body read when the request was built.
    virtual std::string GetStringVariable(int index) const = 0;
    // The field as an integer: -1 when empty or not a number.
    long long GetIntegerVariable(int index) const;
    // A field by variable name, by the CGI name rule (see TCGIRequest).
    virtual std::string GetFieldByName(std::string_view name) const = 0;
    // Reads further body bytes from the client; returns 0 at end of input or
    // on failure.
    virtual std::size_t ReadClient(char* buffer, std::size_t count) = 0;

    const std::string& Content() const noexcept { return m_content; }
    // Hands the body over to the one reader that parses it, so that it is
    // never held twice; the request holds an empty body afterwards.
    std::string TakeContent() noexcept { return std::move(m_content); }

    std::string Method() const { return GetStringVariable(rfMethod); }
    std::string ProtocolVersion() const { return GetStringVariable(rfProtocolVersion); }
    std::string Query() const { return GetStringVariable(rfQuery); }
    std::string PathInfo() const { return GetStringVariable(rfPathInfo); }
    std::string Host() const { return GetStringVariable(rfHost); }
    std::string ContentType() const { return GetStringVariable(rfContentType); }
    long long ContentLength() const { return GetIntegerVariable(rfContentLength); }
    std::string ScriptName() const { return GetStringVariable(rfScriptName); }
    long long ServerPort() const { return GetIntegerVariable(rfServerPort); }

    // The value of query field `name` (first entry whose name matches
    // ignoring ASCII case; empty when none). The list is built on the first
    // call; a faulty escape then throws (EWebException or EConvertError) and
    // the list keeps the entries before it; later calls never throw.
    std::string QueryField(std::string_view name);
    // The decoded query entries ("name=value"), building them if needed
    // without throwing.
    const std::vector<std::string>& QueryFields();

protected:
    TMethodType m_methodType = mtAny;
    std::string m_content;

private:
    void BuildQueryFields();
    std::optional<std::vector<std::string>> m_queryFields;
};

// Indices of the response's text fields.
enum TResponseField {
    rsVersion = 0, rsReasonString = 1, rsServer = 2, rsWWWAuthenticate = 3, rsRealm = 4,
    rsAllow = 5, rsLocation = 6, rsContentEncoding = 7, rsContentType = 8,
    rsContentVersion = 9, rsDerivedFrom = 10, rsTitle = 11,
};
inline constexpr int kResponseFieldCount = 12;

// One HTTP response, filled by handlers and sent once by the request cycle.
// The request it was built for must outlive it.
class TWebResponse : public base::Object {
public:
    explicit TWebResponse(TWebRequest& request);
    ~TWebResponse() override;

    TWebRequest& Request() const noexcept { return m_request; }

    int StatusCode() const noexcept { return m_statusCode; }
    // Also replaces the reason phrase with the table entry for the code.
    void SetStatusCode(int code);
    static std::string_view StatusString(int code) noexcept;

    std::string GetStringVariable(int index) const;
    void SetStringVariable(int index, std::string value);
    std::string ContentType() const { return GetStringVariable(rsContentType); }
    void SetContentType(std::string value) { SetStringVariable(rsContentType, std::move(value)); }
    std::string ReasonString() const { return GetStringVariable(rsReasonString); }

    long long ContentLength() const noexcept { return m_contentLength; }
    void SetContentLength(long long length) noexcept { m_contentLength = length; }

    // Date fields 0..2 (1 expires, 2 last-modified) as seconds; -1 is unset.
    double GetDateVariable(int index) const;
    void SetDateVariable(int index, double value);

    void AddCustomHeader(std::string name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& CustomHeaders() const noexcept {
        return m_customHeaders;
    }

    const std::string& Content() const noexcept { return m_content; }
    // Also sets the content length, unless a content stream is present.
    void SetContent(std::string content);
    base::Stream* ContentStream() const noexcept { return m_contentStream.get(); }
    // Takes ownership; frees a previous stream; sets the content length to
    // the stream's size (or the content's length when null).
    void SetContentStream(std::unique_ptr<base::Stream> stream);

    bool Sent() const noexcept { return m_sent; }
    // Writes the response; does nothing when already sent.
    virtual void SendResponse() = 0;

protected:
    // Hands the stream over to the sender, leaving none behind.
    std::unique_ptr<base::Stream> TakeContentStream() noexcept { return std::move(m_contentStream); }
    void MarkSent() noexcept { m_sent = true; }

private:
    TWebRequest& m_request;
    int m_statusCode = 200;
    std::string m_fields[kResponseFieldCount];
    double m_dates[3] = {-1, -1, -1};
    long long m_contentLength = 0;
    std::vector<std::pair<std::string, std::string>> m_customHeaders;
    std::string m_content;
    std::unique_ptr<base::Stream> m_contentStream;
    bool m_sent = false;
};

// Action handler: Handled is True on entry; leave it True to claim the request.
using THTTPMethodEvent = std::function<void(base::Object* Sender, TWebRequest& Request,
                                            TWebResponse& Response, bool& Handled)>;

// A compiled path pattern. Grammar used here: literal bytes, ASCII letters
// matched regardless of case, and "*" for any run (the empty run included),
// matched against the whole text. "?" matches one byte and "[...]" a set
// (ranges "a-z", negation with "!" first). Example: "/soap*" matches
// "/SOAP/IHello" and "/soap", not "/x/soap".
class TMask {
public:
    // Throws EMaskException "'%s' est un masque incorrect à (%d)" for an
    // invalid pattern (an unclosed "[").
    explicit TMask(std::string_view pattern);
    bool Matches(std::string_view text) const;
    const std::string& Pattern() const noexcept { return m_pattern; }

private:
    std::string m_pattern;
};

// Backslashes become "/" and a "/" is put in front of a text that is not
// empty and does not begin with one.
std::string NormalizePathInfo(std::string_view pathInfo);

// The WebDispatch property of an auto-dispatching component.
class TWebDispatch {
public:
    // `owner` is the component that owns this object; its name stands in for
    // an empty PathInfo.
    TWebDispatch(base::TComponent& owner, TMethodType methodType, std::string pathInfo);

    bool Enabled() const noexcept { return m_enabled; }
    void SetEnabled(bool enabled) noexcept { m_enabled = enabled; }
    TMethodType MethodType() const noexcept { return m_methodType; }
    void SetMethodType(TMethodType methodType) noexcept { m_methodType = methodType; }
    const std::string& PathInfo() const noexcept { return m_pathInfo; }
    void SetPathInfo(std::string pathInfo);
    // Compiled on first use (normalising the setting, which it then
    // replaces) and again after the setting changes.
    const TMask& Mask();

private:
    base::TComponent& m_owner;
    bool m_enabled = true;
    TMethodType m_methodType;
    std::string m_pathInfo;
    std::unique_ptr<TMask> m_mask;
};

// The auto-dispatching role: a component inserted into a web module that
// offers this role joins the module's dispatch list.
class IWebDispatch {
public:
    virtual ~IWebDispatch() = default;
    virtual bool DispatchEnabled() = 0;
    virtual TMethodType DispatchMethodType() = 0;
    virtual const TMask& DispatchMask() = 0;
    // Answers whether the request was handled.
    virtual bool DispatchRequest(base::Object* Sender, TWebRequest& Request,
                                 TWebResponse& Response) = 0;
};

// A component in the auto-dispatching role whose WebDispatch settings answer
// the role's questions. It reports itself enabled whatever the setting says.
class TWebDispatchComponent : public base::TComponent, public IWebDispatch {
public:
    TWebDispatchComponent(std::string name, TMethodType methodType, std::string pathInfo)
        : base::TComponent(std::move(name)), m_webDispatch(*this, methodType, std::move(pathInfo)) {}

    TWebDispatch& WebDispatch() noexcept { return m_webDispatch; }

    bool DispatchEnabled() override { return true; }
    TMethodType DispatchMethodType() override { return m_webDispatch.MethodType(); }
    const TMask& DispatchMask() override { return m_webDispatch.Mask(); }

private:
    TWebDispatch m_webDispatch;
};

// Method matching shared by action items and components.
inline bool MethodMatches(TMethodType setting, TMethodType request) noexcept {
    return setting == mtAny || setting == request;
}

}  // namespace web
