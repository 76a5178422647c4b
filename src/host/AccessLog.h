// What an operator reads of the requests: the access log of persistent mode
// (one line per request) and the line of each SOAP fault on the error log.
// Both are written from what the host already holds, the request's
// parameters and the answer's bytes, so that no layer below is asked for
// them; neither buffers anything: a line is one write, of bounded length.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

// What the host reads back from an answer it has written (CGI framing): its
// status, the bytes of its body, and the code and text of a SOAP fault.
struct AnswerSummary {
    int Status = 200;
    std::size_t BodyBytes = 0;
    // As written in the envelope ("SOAP-ENV:Client", "env:Sender"); empty
    // when the answer is not a fault. Views into the answer.
    std::string_view FaultCode;
    std::string_view FaultText;  // escaped as in the XML
};
// Looks for a fault only in answers with an error status, since a fault is
// never sent with 2xx here: the answer of a successful call is not searched,
// and its body is measured only when `measureBody` (BodyBytes is 0 else).
AnswerSummary SummarizeAnswer(std::string_view answer, bool measureBody = true);

// The request's part of an access log line. Views that must outlive the
// call only.
struct AccessRecord {
    std::string_view Method;
    std::string_view ScriptName;
    std::string_view PathInfo;
    std::string_view QueryString;
    std::string_view SoapAction;   // HTTP_SOAPACTION
    std::string_view ContentType;  // CONTENT_TYPE, for SOAP 1.2's action parameter
};

// The operation a SOAP request names: the end of its SOAPAction (after '#',
// or else after the last '/'), or of the action parameter of a SOAP 1.2
// content type; empty when it names none.
std::string_view RequestedOperation(const AccessRecord& request);

// One line, with its line end: time (UTC, milliseconds), status, method,
// path (script name, path info, query), operation, fault code, body bytes,
// duration in seconds. An empty field is "-"; control characters, spaces
// and backslashes are written \xHH, so that a line is always one line; the
// path is cut at kMaxPathField bytes and the names at kMaxNameField, which
// bounds the line.
inline constexpr std::size_t kMaxPathField = 1024;
inline constexpr std::size_t kMaxNameField = 128;
std::string AccessLogLine(const AccessRecord& request, const AnswerSummary& answer, std::chrono::microseconds duration,
                          const timespec& now);

// The error log's line for a fault (without its line end): "SOAP fault
// CODE: TEXT (METHOD PATH)", the text unescaped and cut at kMaxFaultText.
inline constexpr std::size_t kMaxFaultText = 512;
std::string FaultLogLine(const AnswerSummary& answer, std::string_view method, std::string_view path);

class AccessLog {
public:
    // "-" for standard error; else a file, created (0640) or appended to.
    // Throws EFastCgiError naming the setting when it cannot be opened.
    static std::unique_ptr<AccessLog> Open(const std::string& target);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // One write. False when the line was not written whole (a full pipe,
    // a full disk): it is dropped rather than held.
    bool Write(std::string_view line) noexcept;

private:
    AccessLog(int fd, bool owned) : m_fd(fd), m_owned(owned) {}
    int m_fd;
    bool m_owned;
};
