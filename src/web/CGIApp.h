// The CGI request and response, and the application that runs one request
// cycle. Nothing here touches the real environment or standard handles: the
// caller hands them in, so every piece runs without a process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/RequestBodyLimit.h"
#include "web/WebModule.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"

namespace web {

// The CGI environment as "NAME", "value" pairs, in environment order.
using TEnvironment = std::vector<std::pair<std::string, std::string>>;
// Reads up to `count` bytes; returns the number read, 0 at end of input,
// negative on failure.
using TReadFunction = std::function<long(char* buffer, std::size_t count)>;
// Writes all the bytes; failures are the writer's to report by throwing.
using TWriteFunction = std::function<void(std::string_view bytes)>;

// The CGI name rule: a variable name matches regardless of letter case (the
// first such variable in environment order); when it is absent or empty, a
// name that begins with "HTTP_" (exact case) falls back to the name without
// it, any other name to "HTTP_" followed by it. The value of `name` by that
// rule, pointing into `environment`; nullptr when neither name is there.
const std::string* FindVariable(const TEnvironment& environment, std::string_view name) noexcept;
// The declared body length by the name rule (HTTP_CONTENT_LENGTH, else
// CONTENT_LENGTH) as an integer; -1 when absent or not a number.
long long DeclaredContentLength(const TEnvironment& environment) noexcept;

// Builds itself from an environment and an input, reading every field by
// the name rule above. The constructor reads the body up to its declared
// length, or to the end of the input when that comes first; nothing reads
// beyond the declared length, and a handler reads what is still missing, if
// it wants it, through ReadFromClient. A declared length above the body
// limit handed to it (`bodyLimit`: the operator's, see RequestBodyLimit.h;
// never one of the request's own variables) is refused before any byte is
// read: the body stays empty and BodyTooLarge() answers true (the request
// cycle then reads the body and drops it, after its refusal has gone out).
class TCGIRequest : public TWebRequest {
public:
    TCGIRequest(TEnvironment environment, TReadFunction read, long long bodyLimit = kDefaultMaxRequestBody);

    bool BodyTooLarge() const noexcept { return m_bodyTooLarge; }
    long long BodyLimit() const noexcept override { return m_bodyLimit; }

    const std::string& Field(RequestField field) const override;
    const std::string& FieldByName(std::string_view name) const override;
    std::size_t ReadFromClient(char* buffer, std::size_t count) override;

private:
    TEnvironment m_environment;
    TReadFunction m_read;
    long long m_bodyLimit = 0;
    bool m_bodyTooLarge = false;
    // What an absent variable reads as.
    const std::string m_absent;
    // The variable behind each field, looked up once: the environment does
    // not change while the request lives, and every step of the dispatch
    // asks for some of the same fields.
    mutable const std::string* m_fieldValues[kRequestFieldCount] = {};
    mutable std::uint32_t m_fieldsFound = 0;
    static_assert(kRequestFieldCount <= 32);
};

// Writes the response through `write`: the header block (only when the
// request's protocol version is not empty), then the content, or the content
// stream: a byte buffer in one write, any other stream in chunks of at most
// 8192 bytes.
class TCGIResponse : public TWebResponse {
public:
    TCGIResponse(TCGIRequest& request, TWriteFunction write);
    void SendResponse() override;

private:
    TWriteFunction m_write;
};

// Creates the web module; throws (EResNotFound, for instance) when the
// module's settings cannot be had.
using TWebModuleFactory = std::function<std::unique_ptr<TWebModule>()>;

struct TWebModuleClass {
    std::string ClassName;
    TWebModuleFactory Create;
};

class TCGIApplication {
public:
    // What one request cycle reads and writes through: the request's
    // environment, the reader of its body and the writer of its answer.
    struct RequestChannels {
        TEnvironment Environment;
        TReadFunction Read;
        TWriteFunction Write;
    };
    // `nextRequest` runs at the start of each request cycle and hands over
    // that request's channels; a failure there escapes Run(). `bodyLimit`
    // is the operator's request body limit, the same for every request.
    explicit TCGIApplication(std::function<RequestChannels()> nextRequest,
                             long long bodyLimit = kDefaultMaxRequestBody);
    ~TCGIApplication();

    // The start-up step before the first request cycle. The XML parser and
    // the registries need no setting up, so it has nothing to do.
    void Initialize();
    // Records the class; a second, different class raises Exception
    // "Un seul module de données par application".
    void RegisterModuleClass(TWebModuleClass moduleClass);
    // One request cycle. Exceptions inside the cycle (building the request,
    // creating the module, or escaping the module's own exception handling)
    // become the server-error page, as long as nothing of the answer has
    // been written. What escapes: a failure to get the request's channels, a
    // failure once part of the answer is out (a write that failed midway:
    // a second answer would pass the cut one off as complete), and a
    // failure to write the server-error page.
    void Run();

private:
    TWebModule& ActivateWebModule();

    std::function<RequestChannels()> m_nextRequest;
    long long m_bodyLimit;
    std::optional<TWebModuleClass> m_moduleClass;
    std::unique_ptr<TWebModule> m_module;
    int m_activeRequests = 0;
};

// The server-error page, header included, as written straight to output.
std::string ServerErrorPage(std::string_view className, std::string_view message);

}  // namespace web
