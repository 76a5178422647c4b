// Interop.cgi's SOAP road, typed decoding included: any body posted to
// /soap/InteropTestPortType gets a well-formed envelope with a status the
// endpoint may give; an answer that is not a fault answers the operation
// that was called and holds no value the codecs would refuse; and it echoes
// the values that the generic tree reads from the request, read from the
// answer the same way (the typed road and the tree agree on every value).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "GenericCallValues.h"
#include "soap/IntfInfo.h"
#include "web/ContentTypes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::StartUpInterop();
    return 0;
}

namespace {

// What an echo answers, as the generic tree reads the request: the
// parameter itself, the struct's members as out parameters, the
// parameters as a struct's members.
void CompareWithTheTree(std::string_view request, std::string_view answer) {
    const std::optional<fuzzsupport::GenericCall> call = fuzzsupport::ReadGenericCall(request);
    if (!call) return;
    const std::optional<std::vector<std::string>> echoed = fuzzsupport::ReadGenericAnswer(answer, *call->Method);
    if (!echoed) fuzzsupport::Finding("an answer the generic tree cannot read", answer);
    const std::string_view name = call->Method->Name;
    std::string sent, got;
    auto joined = [](const std::vector<std::string>& values) {
        std::string text = "{";
        for (const std::string& value : values) text += value + ",";
        return text + "}";
    };
    if (name == "echoVoid") return;
    if (name == "echoStructAsSimpleTypes") {
        sent = call->Values.at(0);
        got = joined(*echoed);
    } else if (name == "echoSimpleTypesAsStruct") {
        sent = joined(call->Values);
        got = echoed->at(0);
    } else {
        sent = call->Values.at(0);
        got = echoed->at(0);
    }
    if (sent != got) fuzzsupport::Finding("the typed road and the generic tree disagree", sent + "\n" + got);
}

}  // namespace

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
    if (answer.Status == 200)
        CompareWithTheTree(std::string_view(reinterpret_cast<const char*>(data), size), answer.Body);
    return 0;
}
