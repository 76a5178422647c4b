// The HTTP request as a handler reads it: method type, fields by index or by
// name, the body and the decoded query fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Object.h"

namespace web {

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

}  // namespace web
