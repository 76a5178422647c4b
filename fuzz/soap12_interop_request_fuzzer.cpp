// Interop.cgi's SOAP 1.2 road, SOAP 1.2's encoding included: any body
// posted as application/soap+xml to /soap/InteropTestPortType gets a
// well-formed envelope whose status goes with it; an answer that is not a
// fault answers an operation of the interface.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "soap/Soap12Names.h"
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
        {"CONTENT_TYPE", "application/soap+xml; charset=utf-8; action=\"http://soapinterop.org/\""},
        {"CONTENT_LENGTH", std::to_string(body.size())},
    };
    std::string output = fuzzsupport::RunRequest(std::move(env), std::move(body));
    fuzzsupport::Answer answer = fuzzsupport::CheckFraming(output);
    fuzzsupport::CheckWellFormed(answer.Body, "answer is not well-formed XML");
    // A SOAP 1.1 envelope is answered as SOAP 1.1 answers it.
    if (answer.ContentType == web::kXmlContentType) return 0;
    if (answer.ContentType != soap::kSoap12ContentType) fuzzsupport::Finding("neither version's content type", output);
    const bool fault = answer.Body.find("<env:Fault>") != std::string::npos;
    const bool sender = answer.Body.find("<env:Value>env:Sender</env:Value>") != std::string::npos;
    if (answer.Status != (!fault ? 200 : sender ? 400 : 500))
        fuzzsupport::Finding("a status that does not go with the answer", output);
    if (!fault && answer.Body.find("Response xmlns:NS1=\"http://soapinterop.org/\"") == std::string::npos)
        fuzzsupport::Finding("a successful answer that is no response of the interface", output);
    return 0;
}
