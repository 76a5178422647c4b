// A request and a response without a web server behind them, for unit tests
// of the code that reads a few request fields and fills a response.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "web/WebRequest.h"
#include "web/WebResponse.h"

namespace testsupport {

// The request's fields come from a table by index; fields by name are all
// empty and the client has nothing more to send.
class FakeRequest : public web::TWebRequest {
public:
    explicit FakeRequest(std::map<int, std::string> fields = {}, web::TMethodType methodType = web::mtAny)
        : m_fields(std::move(fields)) {
        m_methodType = methodType;
    }
    std::string GetStringVariable(int index) const override {
        auto it = m_fields.find(index);
        return it == m_fields.end() ? std::string() : it->second;
    }
    std::string GetFieldByName(std::string_view) const override { return {}; }
    std::size_t ReadClient(char*, std::size_t) override { return 0; }
    void SetQuery(std::string query) { m_fields[web::rfQuery] = std::move(query); }

private:
    std::map<int, std::string> m_fields;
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
