// A request and a response without a web server behind them, for unit tests
// of the code that reads a few request fields and fills a response.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/Text.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"

namespace testsupport {

// The request's fields come from a table; fields by name from another
// (names compared ignoring case); the body is what SetBody gives.
class FakeRequest : public web::TWebRequest {
public:
    explicit FakeRequest(std::map<web::RequestField, std::string> fields = {}, web::TMethodType methodType = web::mtAny)
        : m_fields(std::move(fields)) {
        m_methodType = methodType;
    }
    const std::string& Field(web::RequestField field) const override {
        if (field == web::RequestField::Content) return m_content;
        auto it = m_fields.find(field);
        return it == m_fields.end() ? m_absent : it->second;
    }
    const std::string& FieldByName(std::string_view name) const override {
        for (const auto& [key, value] : m_named)
            if (base::EqualsIgnoreCase(key, name)) return value;
        return m_absent;
    }
    std::size_t ReadFromClient(char* buffer, std::size_t count) override {
        std::size_t n = std::min({count, m_chunk, m_more.size()});
        m_more.copy(buffer, n);
        m_more.erase(0, n);
        return n;
    }
    void SetQuery(std::string query) { m_fields[web::RequestField::Query] = std::move(query); }
    void SetField(web::RequestField field, std::string value) { m_fields[field] = std::move(value); }
    void SetNamed(std::string name, std::string value) { m_named[std::move(name)] = std::move(value); }
    // `held` is the body the request object read; `more` what the client
    // still has to send, handed over `chunk` bytes at a time.
    void SetBody(std::string held, std::string more = {}, std::size_t chunk = 3) {
        m_content = std::move(held);
        m_more = std::move(more);
        m_chunk = chunk;
    }

private:
    std::map<web::RequestField, std::string> m_fields;
    std::map<std::string, std::string> m_named;
    const std::string m_absent;
    std::string m_more;
    std::size_t m_chunk = 3;
};

// Counts the sends and marks itself sent; writes nothing.
class FakeResponse : public web::TWebResponse {
public:
    using web::TWebResponse::TWebResponse;
    void SendResponse() override {
        ++Sends;
        MarkSent();
    }
    int Sends = 0;
};

}  // namespace testsupport
