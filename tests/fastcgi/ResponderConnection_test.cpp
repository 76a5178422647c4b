#include "fastcgi/ResponderConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using fastcgi::RecordType;

std::string Record(RecordType type, std::uint16_t id, std::string_view content) {
    std::string out;
    fastcgi::AppendRecord(out, type, id, content);
    return out;
}

// A whole request: BEGIN (keeping the connection when `keep`), the
// parameters, the body and the end of each stream.
std::string Request(std::uint16_t id, std::string_view body, bool keep) {
    const char begin[8] = {0, 1, static_cast<char>(keep ? fastcgi::kKeepConnection : 0), 0, 0, 0, 0, 0};
    std::string parameters;
    fastcgi::AppendNameValue(parameters, "REQUEST_METHOD", "POST");
    fastcgi::AppendNameValue(parameters, "CONTENT_LENGTH", std::to_string(body.size()));
    fastcgi::AppendNameValue(parameters, "HTTP_SOAPACTION", std::string(200, 'a'));
    return Record(RecordType::BeginRequest, id, std::string_view(begin, sizeof begin)) +
           Record(RecordType::Params, id, parameters) + Record(RecordType::Params, id, {}) +
           Record(RecordType::Stdin, id, body) + Record(RecordType::Stdin, id, {});
}

fastcgi::ConnectionSettings Settings() {
    fastcgi::ConnectionSettings settings;
    settings.BodyBytesWanted = [](std::string_view encoded) -> std::size_t {
        fastcgi::NameValueReader pairs(encoded);
        for (std::string_view name, value; pairs.Next(name, value);)
            if (name == "CONTENT_LENGTH") return std::stoul(std::string(value));
        return 0;
    };
    return settings;
}

// What a connection hands to the application and writes back, request by
// request, for `input` received in pieces of `piece` bytes (0: all at once).
std::string Transcript(fastcgi::ResponderConnection& connection, std::string_view input, std::size_t piece) {
    std::string transcript;
    auto answerWaiting = [&] {
        while (connection.HasRequest()) {
            transcript += "request:";
            for (const auto& [name, value] : connection.Parameters()) transcript += " " + name + "=" + value;
            transcript += " body=" + std::string(connection.Body()) + "\n";
            connection.Answer("answer to " + std::string(connection.Body()), {}, 0);
        }
    };
    if (piece == 0) piece = input.size();
    for (std::size_t at = 0; at < input.size(); at += piece) {
        connection.Receive(input.substr(at, piece));
        answerWaiting();
    }
    transcript += "output: " + connection.Output() + (connection.Closing() ? " (closing)" : "");
    return transcript;
}

// A length below 128 takes one byte; from 128 on, four, the high bit set.
TEST(NameValuePairs, LengthsAtTheEdgeOfEachFormReadBackAsWritten) {
    const struct {
        std::size_t length;
        std::string_view encoded;
    } cases[] = {
        {0, std::string_view("\x00", 1)},
        {127, "\x7F"},
        {128, std::string_view("\x80\x00\x00\x80", 4)},
        {65535, std::string_view("\x80\x00\xFF\xFF", 4)},
        {65536, std::string_view("\x80\x01\x00\x00", 4)},
    };
    for (const auto& c : cases) {
        const std::string text(c.length, 'n');
        std::string bytes;
        fastcgi::AppendNameValue(bytes, text, "v");
        EXPECT_EQ(bytes.substr(0, c.encoded.size()), c.encoded) << c.length;
        fastcgi::AppendNameValue(bytes, "n", text);
        fastcgi::NameValuePairs pairs;
        ASSERT_TRUE(fastcgi::ParseNameValuePairs(bytes, pairs)) << c.length;
        EXPECT_EQ(pairs, (fastcgi::NameValuePairs{{text, "v"}, {"n", text}})) << c.length;
    }
}

// Records are read where they arrive when nothing waits, and kept when
// they are cut: every way of cutting the same bytes reads the same
// requests, pipelined ones included, and writes the same records.
TEST(ResponderConnection, ReadsTheSameRequestsHoweverTheBytesArrive) {
    const std::string input = Request(1, "first", true) + Request(2, "second", false);
    fastcgi::ResponderConnection whole(Settings());
    const std::string expected = Transcript(whole, input, 0);
    EXPECT_NE(expected.find("body=first"), std::string::npos);
    EXPECT_NE(expected.find("body=second"), std::string::npos);
    for (std::size_t piece : {1u, 3u, 8u, 9u, 100u, 255u}) {
        fastcgi::ResponderConnection cut(Settings());
        EXPECT_EQ(Transcript(cut, input, piece), expected) << "pieces of " << piece;
    }
}

// A connection reset for the next client is as a new one, whatever the last
// one left: a request under way, part of a record, output not yet written,
// a broken protocol.
TEST(ResponderConnection, AfterResetAnswersAsANewConnection) {
    const std::string next = Request(7, "next", false);
    fastcgi::ResponderConnection fresh(Settings());
    const std::string expected = Transcript(fresh, next, 0);

    const std::string begun = Request(3, "left", true);
    const std::string leftovers[] = {
        begun.substr(0, begun.size() - 20),  // a request under way, a record cut
        begun,                               // answered, the output unwritten
        std::string(8, '\x09'),              // a record of another version
    };
    for (const std::string& leftover : leftovers) {
        fastcgi::ResponderConnection reused(Settings());
        Transcript(reused, leftover, 0);
        reused.Reset();
        EXPECT_FALSE(reused.HasRequest());
        EXPECT_FALSE(reused.InRequest());
        EXPECT_FALSE(reused.Closing());
        EXPECT_TRUE(reused.OutputEmpty());
        EXPECT_EQ(Transcript(reused, next, 0), expected);
    }
}

// The connection may close as soon as its answer is written only when the
// web server has sent all it will: the request not kept, its input ended,
// nothing after it. Otherwise the host reads on until the web server closes.
TEST(ResponderConnection, KnowsWhenTheWebServerHasSentAll) {
    const std::string whole = Request(1, "body", false);
    const std::string endOfInput = Record(RecordType::Stdin, 1, {});
    const std::string withoutEnd = whole.substr(0, whole.size() - endOfInput.size());
    // Request() sends an empty body as an empty record, which already ends
    // the input: without the second one, as web servers send it.
    const std::string noBody = Request(1, "", false);
    const char abortContent[1] = {0};
    const struct {
        const char* what;
        std::string bytes;
        bool finished;
    } cases[] = {
        {"the whole request", whole, true},
        {"the end of input not sent yet", withoutEnd, false},
        {"the connection kept", Request(1, "body", true), false},
        {"a record after the end of input", whole + Record(RecordType::AbortRequest, 1, {}), false},
        {"part of a record after it", whole + std::string(abortContent, 1), false},
        {"no body, its end read with the request", noBody.substr(0, noBody.size() - endOfInput.size()), true},
    };
    for (const auto& c : cases) {
        fastcgi::ResponderConnection connection(Settings());
        connection.Receive(c.bytes);
        ASSERT_TRUE(connection.HasRequest()) << c.what;
        EXPECT_FALSE(connection.PeerFinished()) << c.what;
        connection.Answer("Status: 200 OK\r\n\r\n", {}, 0);
        EXPECT_EQ(connection.PeerFinished(), c.finished) << c.what;
        connection.Reset();
        EXPECT_FALSE(connection.PeerFinished()) << c.what;
    }
}

}  // namespace

// A management request that repeats a name, or asks for more than a record
// holds: each variable once, in whole pairs.
TEST(ResponderConnection, GetValuesAnswersEachVariableOnceInWholePairs) {
    struct Case {
        const char* What;
        int Repeats;
    } cases[] = {{"once each", 1}, {"four thousand times", 4000}};
    for (const Case& c : cases) {
        std::string asked;
        for (int i = 0; i < c.Repeats && asked.size() < 60000; ++i) {
            fastcgi::AppendNameValue(asked, "FCGI_MAX_CONNS", "");
            fastcgi::AppendNameValue(asked, "FCGI_MPXS_CONNS", "");
            fastcgi::AppendNameValue(asked, "FCGI_MAX_REQS", "");
        }
        fastcgi::ConnectionSettings settings = Settings();
        settings.MaxConnections = 1000;
        fastcgi::ResponderConnection connection(settings);
        connection.Receive(Record(RecordType::GetValues, 0, asked));
        const std::string& out = connection.Output();
        ASSERT_GE(out.size(), fastcgi::kHeaderSize) << c.What;
        const fastcgi::RecordHeader header = fastcgi::ReadHeader(out);
        EXPECT_EQ(header.Type, static_cast<std::uint8_t>(RecordType::GetValuesResult)) << c.What;
        ASSERT_EQ(out.size(), fastcgi::kHeaderSize + header.ContentLength) << c.What;
        fastcgi::NameValuePairs answered;
        EXPECT_TRUE(fastcgi::ParseNameValuePairs(std::string_view(out).substr(fastcgi::kHeaderSize), answered))
            << c.What;
        const fastcgi::NameValuePairs expected = {
            {"FCGI_MAX_CONNS", "1000"}, {"FCGI_MPXS_CONNS", "0"}, {"FCGI_MAX_REQS", "1000"}};
        EXPECT_EQ(answered, expected) << c.What;
    }
}
