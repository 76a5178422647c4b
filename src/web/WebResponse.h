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

    // Follows the content or the content stream (see below).
    long long ContentLength() const noexcept { return m_contentLength; }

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

}  // namespace web
