// The HTTP request as a handler reads it: method type, fields by index or by
// name, the body and the decoded query fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Object.h"

namespace web {

enum TMethodType { mtAny, mtGet, mtPut, mtPost, mtHead };

// The request's text fields (the CGI variable behind each is TCGIRequest's).
enum class RequestField {
    Method,
    ProtocolVersion,
    URL,
    Query,
    PathInfo,
    PathTranslated,
    CacheControl,
    Date,
    Accept,
    From,
    Host,
    IfModifiedSince,
    Referer,
    UserAgent,
    ContentEncoding,
    ContentType,
    ContentLength,
    ContentVersion,
    DerivedFrom,
    Expires,
    Title,
    RemoteAddr,
    RemoteHost,
    ScriptName,
    ServerPort,
    Content,
    Connection,
    Cookie,
    Authorization,
};
inline constexpr std::size_t kRequestFieldCount = 29;

// One HTTP request. Texts are 8-bit, as the web server hands them over.
class TWebRequest : public base::Object {
public:
    ~TWebRequest() override;

    TMethodType MethodType() const noexcept { return m_methodType; }

    // Every field but RequestField::Content comes from the request's source,
    // which does not change while the request lives (a request may read each
    // once); RequestField::Content is the body read when the request was built.
    // The text lives as long as the request (an absent field is an empty
    // text), so that the dispatch reads fields without copying them.
    virtual const std::string& Field(RequestField field) const = 0;
    // The field as an integer: -1 when empty or not a number.
    long long IntegerField(RequestField field) const;
    // A field by variable name, by the CGI name rule (see TCGIRequest).
    virtual const std::string& FieldByName(std::string_view name) const = 0;
    // Reads further body bytes from the client; returns 0 at end of input or
    // on failure.
    virtual std::size_t ReadFromClient(char* buffer, std::size_t count) = 0;
    // The largest body the request may carry, in bytes: the operator's
    // limit, never one of the request's own fields. What a SOAP request may
    // expand to is budgeted from it.
    // The default limit (kDefaultMaxRequestBody) unless the request has its own.
    virtual long long BodyLimit() const noexcept;

    const std::string& Content() const noexcept { return m_content; }
    // Hands the body over to the one reader that parses it, so that it is
    // never held twice; the request holds an empty body afterwards.
    std::string TakeContent() noexcept { return std::move(m_content); }

    const std::string& Method() const { return Field(RequestField::Method); }
    const std::string& ProtocolVersion() const { return Field(RequestField::ProtocolVersion); }
    const std::string& Query() const { return Field(RequestField::Query); }
    // Read once and kept: every pass of the dispatch and the handler that
    // claims the request ask for it, and it does not change meanwhile.
    const std::string& PathInfo() const { return Field(RequestField::PathInfo); }
    const std::string& Host() const { return Field(RequestField::Host); }
    const std::string& ContentType() const { return Field(RequestField::ContentType); }
    long long ContentLength() const { return IntegerField(RequestField::ContentLength); }
    const std::string& ScriptName() const { return Field(RequestField::ScriptName); }
    long long ServerPort() const { return IntegerField(RequestField::ServerPort); }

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
