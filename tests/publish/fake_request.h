// A request whose CGI fields come from a table, for units that read a few.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "web/HTTPApp.h"

namespace publishtest {

class FakeRequest : public web::TWebRequest {
public:
    explicit FakeRequest(std::map<int, std::string> fields) : m_fields(std::move(fields)) {}
    std::string GetStringVariable(int index) const override {
        auto it = m_fields.find(index);
        return it == m_fields.end() ? std::string() : it->second;
    }
    std::string GetFieldByName(std::string_view) const override { return {}; }
    std::size_t ReadClient(char*, std::size_t) override { return 0; }

private:
    std::map<int, std::string> m_fields;
};

class FakeResponse : public web::TWebResponse {
public:
    using web::TWebResponse::TWebResponse;
    void SendResponse() override {}
};

}  // namespace publishtest
