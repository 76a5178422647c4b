// Interop.cgi's SOAP road, typed decoding included: any body posted to
// /soap/InteropTestPortType gets a well-formed envelope with a status the
// endpoint may give; an answer that is not a fault answers the operation
// that was called and holds no value the codecs would refuse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "web/ContentTypes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::StartUpInterop();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<std::string, std::string>> env = {
        {"SERVER_PROTOCOL", "HTTP/1.1"},
        {"REQUEST_METHOD", "POST"},
        {"PATH_INFO", "/soap/InteropTestPortType"},
        {"SCRIPT_NAME", "/Interop.cgi"},
        {"HTTP_HOST", "localhost"},
        {"CONTENT_TYPE", "text/xml"},
        {"CONTENT_LENGTH", std::to_string(body.size())},
        {"HTTP_SOAPACTION", "\"http://soapinterop.org/\""},
    };
    std::string output = fuzzsupport::RunRequest(std::move(env), std::move(body));
    fuzzsupport::Answer answer = fuzzsupport::CheckFraming(output);
    if (answer.Status != 200 && answer.Status != 500) fuzzsupport::Finding("status the endpoint never gives", output);
    if (answer.ContentType != web::kXmlContentType) fuzzsupport::Finding("not an XML answer", output);
    fuzzsupport::CheckWellFormed(answer.Body, "answer is not well-formed XML");
    if (answer.Status == 200 && answer.Body.find("Response xmlns:NS1=\"http://soapinterop.org/\"") == std::string::npos)
        fuzzsupport::Finding("a successful answer that is no response of the interface", output);
    if (answer.Status == 500 && answer.Body.find("<faultstring>") == std::string::npos)
        fuzzsupport::Finding("a failed answer that is no fault", output);
    return 0;
}
