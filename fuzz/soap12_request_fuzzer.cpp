// The SOAP 1.2 road from body to answer: any body posted as
// application/soap+xml to /soap/IHello (or, by the input's first byte, to the
// publishing service, to either at the document/literal endpoint, with or
// without an action) gets a well-formed envelope: a SOAP 1.2 one, with the
// status of its fault code, or, for a SOAP 1.1 envelope, SOAP 1.1's answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "soap/Soap12Names.h"
#include "web/ContentTypes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::StartUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool publisher = data[0] & 1, withAction = data[0] & 2, literal = data[0] & 0x80;
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string contentType = "application/soap+xml; charset=utf-8";
    if (withAction) contentType += publisher ? "; action=\"\"" : "; action=\"urn:HelloIntf-IHello#SayHello\"";
    std::vector<std::pair<std::string, std::string>> env = {
        {"SERVER_PROTOCOL", "HTTP/1.1"},
        {"REQUEST_METHOD", "POST"},
        {"PATH_INFO", std::string(literal ? "/soap/literal/" : "/soap/") + (publisher ? "IWSDLPublish" : "IHello")},
        {"SCRIPT_NAME", "/Hello.cgi"},
        {"HTTP_HOST", "localhost"},
        {"CONTENT_TYPE", contentType},
        {"CONTENT_LENGTH", std::to_string(body.size())},
    };
    std::string output = fuzzsupport::RunRequest(std::move(env), std::move(body));
    fuzzsupport::Answer answer = fuzzsupport::CheckFraming(output);
    fuzzsupport::CheckWellFormed(answer.Body, "answer is not well-formed XML");
    if (answer.ContentType == web::kXmlContentType) {
        if (answer.Status != 200 && answer.Status != 500) fuzzsupport::Finding("status SOAP 1.1 never gives", output);
        if (answer.Body.find(soap::kSoap12EnvelopeNamespace) != std::string::npos &&
            answer.Body.find("<faultcode>") == std::string::npos)
            fuzzsupport::Finding("a SOAP 1.1 answer to a SOAP 1.2 envelope", output);
        return 0;
    }
    if (answer.ContentType != soap::kSoap12ContentType) fuzzsupport::Finding("neither version's content type", output);
    const bool fault = answer.Body.find("<env:Fault>") != std::string::npos;
    const bool sender = answer.Body.find("<env:Value>env:Sender</env:Value>") != std::string::npos;
    if (answer.Status != (!fault ? 200 : sender ? 400 : 500))
        fuzzsupport::Finding("a status that does not go with the answer", output);
    return 0;
}
