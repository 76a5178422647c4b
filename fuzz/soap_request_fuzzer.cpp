// The SOAP road from body to answer: any body posted to /soap/IHello (or,
// by the input's first byte, to the publishing service, and to either at
// the document/literal endpoint) gets a well-formed envelope with a status
// the endpoint may give.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "web/ContentTypes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::StartUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool publisher = data[0] & 1, withAction = data[0] & 2, mime = data[0] & 4, literal = data[0] & 0x80;
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::pair<std::string, std::string>> env = {
        {"SERVER_PROTOCOL", "HTTP/1.1"},
        {"REQUEST_METHOD", "POST"},
        {"PATH_INFO", std::string(literal ? "/soap/literal/" : "/soap/") + (publisher ? "IWSDLPublish" : "IHello")},
        {"SCRIPT_NAME", "/Hello.cgi"},
        {"HTTP_HOST", "localhost"},
        {"CONTENT_TYPE", mime ? "multipart/related; boundary=b; start=\"<root>\"" : "text/xml"},
        {"CONTENT_LENGTH", std::to_string(body.size())},
    };
    if (withAction) env.emplace_back("HTTP_SOAPACTION", publisher ? "" : "urn:HelloIntf-IHello#SayHello");
    std::string output = fuzzsupport::RunRequest(std::move(env), std::move(body));
    fuzzsupport::Answer answer = fuzzsupport::CheckFraming(output);
    if (answer.Status != 200 && answer.Status != 500) fuzzsupport::Finding("status the endpoint never gives", output);
    if (answer.ContentType != web::kXmlContentType) fuzzsupport::Finding("not an XML answer", output);
    fuzzsupport::CheckWellFormed(answer.Body, "answer is not well-formed XML");
    return 0;
}
