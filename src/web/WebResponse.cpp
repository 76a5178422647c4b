/*
 * Holds the state of a response until it is sent: status with its reason phrase, text and date
 * fields, extra headers, and a body given as a string or a stream. Two values are derived as
 * others are set: the reason phrase follows the status code, and the content length follows the
 * stream if there is one, otherwise the string.
 */
#include "web/WebResponse.h"

#include "web/ContentTypes.h"

namespace web {

TWebResponse::TWebResponse(TWebRequest& request) : m_request(request) {
    if (request.ProtocolVersion().empty()) SetField(ResponseField::Version, "1.0");
    // The member starts at 200, and SetStatusCode returns early on an equal code. Without this
    // reset the reason phrase would stay empty.
    m_statusCode = 0;
    SetStatusCode(200);
    SetContentType(std::string(kHtmlContentType));
}

TWebResponse::~TWebResponse() = default;

void TWebResponse::SetStatusCode(int code) {
    // Setting the same code again keeps a reason phrase that a handler stored through SetField.
    if (code == m_statusCode) return;
    m_statusCode = code;
    // A code outside the table, such as 418, leaves the phrase empty.
    SetField(ResponseField::ReasonString, std::string(StatusString(code)));
}

std::string_view TWebResponse::StatusString(int code) noexcept {
    switch (code) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Moved Temporarily";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "None Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Unless True";
        case 413: return "Request Entity Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return {};
    }
}

const std::string& TWebResponse::Field(ResponseField field) const noexcept {
    // Static, because the caller gets a reference that must outlive this call.
    static const std::string kNone;
    const auto index = static_cast<std::size_t>(field);
    return index < kResponseFieldCount ? m_fields[index] : kNone;
}

void TWebResponse::SetField(ResponseField field, std::string value) {
    const auto index = static_cast<std::size_t>(field);
    if (index < kResponseFieldCount) m_fields[index] = std::move(value);
}

double TWebResponse::DateField(ResponseDate field) const {
    const auto index = static_cast<std::size_t>(field);
    // The bound 3 is the size of m_dates and must grow with ResponseDate.
    return index < 3 ? m_dates[index] : -1;
}

void TWebResponse::SetDateField(ResponseDate field, double value) {
    const auto index = static_cast<std::size_t>(field);
    if (index < 3) m_dates[index] = value;
}

void TWebResponse::AddCustomHeader(std::string name, std::string value) {
    m_customHeaders.emplace_back(std::move(name), std::move(value));
}

void TWebResponse::SetContent(std::string content) {
    m_content = std::move(content);
    // With a stream present the string is still stored, but the length stays the stream's.
    if (!m_contentStream) m_contentLength = static_cast<long long>(m_content.size());
}

void TWebResponse::SetContentStream(std::unique_ptr<base::Stream> stream) {
    // Two nulls also match here, and the length is left as it is. For a stream already held, the
    // parameter must let go, or its destructor would delete the object m_contentStream still owns.
    if (stream.get() == m_contentStream.get()) {
        (void)stream.release();  // the same stream again: already owned here
        return;
    }
    m_contentStream = std::move(stream);
    // The size is read once, here. With 5 bytes of content, a stream of 100 makes the length 100,
    // and a later null brings it back to 5.
    m_contentLength = m_contentStream ? m_contentStream->Size() : static_cast<long long>(m_content.size());
}

}  // namespace web
