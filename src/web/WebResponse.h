// The HTTP response that handlers fill and the request cycle sends once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "base/Stream.h"
#include "web/WebRequest.h"

namespace web {

// The response's text fields.
enum class ResponseField {
    Version,
    ReasonString,
    Server,
    WWWAuthenticate,
    Realm,
    Allow,
    Location,
    ContentEncoding,
    ContentType,
    ContentVersion,
    DerivedFrom,
    Title,
};
inline constexpr std::size_t kResponseFieldCount = 12;
// The response's date fields.
enum class ResponseDate { Date, Expires, LastModified };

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

    // An empty text for a field out of range.
    const std::string& Field(ResponseField field) const noexcept;
    void SetField(ResponseField field, std::string value);
    std::string ContentType() const { return Field(ResponseField::ContentType); }
    void SetContentType(std::string value) { SetField(ResponseField::ContentType, std::move(value)); }
    std::string ReasonString() const { return Field(ResponseField::ReasonString); }

    // Follows the content or the content stream (see below).
    long long ContentLength() const noexcept { return m_contentLength; }

    // Seconds since the epoch; -1 is unset.
    double DateField(ResponseDate field) const;
    void SetDateField(ResponseDate field, double value);

    void AddCustomHeader(std::string name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& CustomHeaders() const noexcept { return m_customHeaders; }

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

}  // namespace web
