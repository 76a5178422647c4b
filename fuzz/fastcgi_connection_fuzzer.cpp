// The FastCGI responder connection from raw bytes, fed in pieces of every
// size (the first byte chooses them). Whatever comes in, the connection
// holds no more than its budget of parameters and the body it was told to
// want, and everything it writes back is well-formed records of the types a
// responder sends, each answer carried whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fastcgi/ResponderConnection.h"

namespace {

constexpr std::size_t kBudget = 4096;
constexpr std::size_t kBodyLimit = 8192;
constexpr std::string_view kAnswer = "Status: 200 OK\r\nContent-Type: text/plain\r\n\r\nanswer";

[[noreturn]] void Fail(const char* why) {
    (void)why;
    std::abort();
}

// Serves twice: the connection calls it to learn how much body to take, and the harness calls it
// again to check the result. The first CONTENT_LENGTH decides; a missing, empty, non-numeric or
// too large value gives 0.
std::size_t Wanted(const fastcgi::NameValuePairs& parameters) {
    for (const auto& [name, value] : parameters) {
        if (name != "CONTENT_LENGTH") continue;
        std::size_t n = 0;
        for (char c : value) {
            // Testing n before it grows keeps it from overflowing, however many digits follow: it
            // never passes 8192 * 10 + 9. "8192" is accepted, while "81920" leaves the loop as
            // 81920 and gives 0.
            if (c < '0' || c > '9' || n > kBodyLimit) return 0;
            n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        return n <= kBodyLimit ? n : 0;
    }
    return 0;
}

// Walks the whole output record by record. All Stdout content gathers in one string whatever its
// request id, so the answers must come one after another, not interleaved.
void CheckOutput(std::string_view out, std::size_t answers) {
    std::string stream;
    std::size_t ends = 0, streams = 0;
    while (!out.empty()) {
        if (out.size() < fastcgi::kHeaderSize) Fail("a record cut short");
        const fastcgi::RecordHeader h = fastcgi::ReadHeader(out);
        if (h.Version != fastcgi::kVersion) Fail("wrong version");
        if (out.size() < fastcgi::kHeaderSize + h.ContentLength + h.PaddingLength) Fail("content cut short");
        std::string_view content = out.substr(fastcgi::kHeaderSize, h.ContentLength);
        switch (static_cast<fastcgi::RecordType>(h.Type)) {
            case fastcgi::RecordType::Stdout:
                if (h.RequestId == 0) Fail("output of the management id");
                // An empty Stdout record closes the stream, so the text gathered by then must be
                // exactly one answer.
                if (content.empty()) {
                    if (stream != kAnswer) Fail("an answer changed on the way");
                    stream.clear();
                    ++streams;
                } else {
                    stream.append(content);
                }
                break;
            case fastcgi::RecordType::EndRequest:
                if (h.ContentLength != 8 || h.RequestId == 0) Fail("a bad end record");
                ++ends;
                break;
            case fastcgi::RecordType::GetValuesResult:
            // Management records belong to no request and carry id 0.
            case fastcgi::RecordType::UnknownType:
                if (h.RequestId != 0) Fail("a management answer on a request id");
                break;
            default: Fail("a record type a responder never sends");
        }
        out.remove_prefix(fastcgi::kHeaderSize + h.ContentLength + h.PaddingLength);
    }
    // End records may outnumber the answers, since a request can end without being answered here;
    // fewer are a failure.
    if (!stream.empty() || streams != answers || ends < answers) Fail("answers and end records do not match");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    fastcgi::ConnectionSettings settings;
    settings.ParameterBudget = kBudget;
    settings.MaxConnections = 8;
    settings.BodyBytesWanted = [](std::string_view encoded) {
        fastcgi::NameValuePairs pairs;
        fastcgi::ParseNameValuePairs(encoded, pairs);
        return Wanted(pairs);
    };
    fastcgi::ResponderConnection connection(settings);
    std::string output;
    std::size_t answers = 0;
    while (!input.empty() && !connection.Closing()) {
        const std::size_t n = std::min(piece, input.size());
        connection.Receive(input.substr(0, n));
        input.remove_prefix(n);
        while (connection.HasRequest()) {
            std::size_t held = 0;
            for (const auto& [name, value] : connection.Parameters()) held += name.size() + value.size();
            if (held > kBudget) Fail("parameters beyond the budget");
            if (connection.ParametersOverBudget() && !connection.Parameters().empty()) Fail("kept what was refused");
            if (connection.Body().size() > Wanted(connection.Parameters())) Fail("more body than wanted");
            connection.Answer(kAnswer, {}, 0);
            ++answers;
        }
        output += connection.Output();
        connection.Output().clear();
    }
    connection.ReceiveEnd();
    output += connection.Output();
    CheckOutput(output, answers);
    return 0;
}
