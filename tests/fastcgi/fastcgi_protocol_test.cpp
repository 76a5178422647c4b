// What the responder does with FastCGI records of every sort, sound or not:
// each case is sent on a connection of its own to one instance with a
// single worker, the records that come back are compared, and the next
// client must then get its answer as if nothing had happened.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/CgiProcess.h"
#include "support/FastCgiClient.h"

namespace {

using testsupport::CgiEnv;
using testsupport::Env;
using testsupport::FastCgiBeginBytes;
using testsupport::FastCgiConnection;
using testsupport::FastCgiInstance;
using testsupport::FastCgiPairBytes;
using testsupport::FastCgiRecord;
using testsupport::FastCgiRecordBytes;
using testsupport::FastCgiRequestBytes;
using testsupport::FastCgiStreamBytes;

// The FastCGI record types by their protocol numbers. The enumerators convert to int unasked, so
// they can stand in Bytes() lists and be compared with a record's type.
enum : int {
    kBegin = 1,
    kAbort = 2,
    kEnd = 3,
    kParams = 4,
    kStdin = 5,
    kStdout = 6,
    kStderr = 7,
    kData = 8,
    kGetValues = 9,
    kGetValuesResult = 10,
    kUnknownType = 11,
};

// Builds a raw byte string from numbers. Each is narrowed to one byte, and zeros are kept because
// the string grows one char at a time instead of being read from a C string.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// The records, one word each: "OUT 1 Status: 200 OK" for a request's
// output (its first line), "END 1 0" (request id, protocol status),
// "VALUES name=value..." and "UNKNOWN type".
std::string Summary(const std::vector<FastCgiRecord>& records) {
    // `stream` gathers output across records until the empty record that ends it. One buffer
    // serves all request ids, so the outputs of two requests must not be interleaved, and output
    // that is never ended does not show in the result.
    std::string out, stream;
    for (const FastCgiRecord& r : records) {
        std::string word;
        if (r.Type == kStdout && !r.Content.empty()) {
            stream += r.Content;
            continue;
        } else if (r.Type == kStdout) {
            // Without a line break find() gives npos, and substr() then keeps the whole output.
            word = "OUT " + std::to_string(r.RequestId) + " " + stream.substr(0, stream.find("\r\n"));
            stream.clear();
        } else if (r.Type == kStderr) {
            // Error output is dropped, so a case neither requires it nor notices it.
            continue;
        } else if (r.Type == kEnd) {
            // The body starts with four bytes of application status, so the protocol status is
            // byte 4; -1 marks a body too short to hold it. "END 1 3" says that request 1 was
            // refused for its role.
            word = "END " + std::to_string(r.RequestId) + " " +
                   std::to_string(r.Content.size() > 4 ? static_cast<unsigned char>(r.Content[4]) : -1);
        } else if (r.Type == kGetValuesResult) {
            word = "VALUES";
            std::string_view c = r.Content;
            // Reads only the one-byte form of lengths, enough for names and values under 128
            // bytes. The bytes 14, 4, "FCGI_MAX_CONNS", "1024" add " FCGI_MAX_CONNS=1024" and take
            // 2 + 14 + 4 = 20 bytes off the front. A pair that claims more than is left ends the
            // loop.
            while (c.size() >= 2) {
                std::size_t n = static_cast<unsigned char>(c[0]), v = static_cast<unsigned char>(c[1]);
                if (c.size() < 2 + n + v) break;
                word += " " + std::string(c.substr(2, n)) + "=" + std::string(c.substr(2 + n, v));
                c.remove_prefix(2 + n + v);
            }
        } else if (r.Type == kUnknownType) {
            // The first byte of the body repeats the type that was not understood.
            word = "UNKNOWN " + std::to_string(r.Content.empty() ? -1 : static_cast<unsigned char>(r.Content[0]));
        } else {
            // A type not expected here is shown by its number, so that it makes the comparison
            // fail instead of vanishing.
            word = "TYPE " + std::to_string(r.Type);
        }
        out += (out.empty() ? "" : ", ") + word;
    }
    return out;
}

const Env& Get() {
    // Built on the first call and then shared by the tests, so the CGI run and the FastCGI
    // requests describe the same GET.
    static const Env env = CgiEnv("GET", "/wsdl/IHello");
    return env;
}

// One conversation with the responder. With endRequests at 0 there is no end record to wait for,
// and the reader gives it a short fixed time; if `expect` is empty as well, the client also ends
// its writing side after sending.
struct Case {
    const char* name;
    std::string bytes;
    int endRequests;     // END_REQUEST records to wait for
    std::string expect;  // Summary() of what comes back
    bool closes;         // the responder closes the connection afterwards
};

// Parameters whose only pair claims far more bytes than follow. The lengths sit near the edges of
// 32-bit sums: 0x3fffffff twice plus the 8 length bytes is 0x80000006, beyond a signed int, and
// 0x7ffffffe + 0x7fffffff + 8 would wrap to 5 in an unsigned one, which would look like a pair
// that fits.
std::string HugePair(unsigned nameLength, unsigned valueLength) {
    // The four-byte form of a length: the top bit of the first byte marks the form and the other
    // 31 bits hold the value, highest byte first. 0x40000000 becomes C0 00 00 00.
    auto four = [](unsigned n) {
        return Bytes({static_cast<int>(((n >> 24) & 0x7F) | 0x80), static_cast<int>((n >> 16) & 0xFF),
                      static_cast<int>((n >> 8) & 0xFF), static_cast<int>(n & 0xFF)});
    };
    // The 30-byte record: a header, both lengths, a few bytes of "name".
    return FastCgiBeginBytes(1) + FastCgiRecordBytes(kParams, 1, four(nameLength) + four(valueLength) + "abcdefgh") +
           FastCgiRecordBytes(kParams, 1, {});
}

// Broken framing or a broken order of records expects no answer and a closed connection, while a
// readable request that is refused gets an end record with a status. After sound records, the
// connection stays open unless a request that did not ask to keep it has ended.
std::vector<Case> Cases() {
    // One case below takes off the last 8 bytes, the length of a bare record header, and puts late
    // records in their place.
    const std::string get = FastCgiRequestBytes(1, Get(), {});
    const std::string kept = FastCgiRequestBytes(1, Get(), {}, true);
    const std::string params = FastCgiStreamBytes(kParams, 1, FastCgiPairBytes(Get()));
    std::string pipelined;
    for (int i = 0; i < 10; ++i) pipelined += kept;
    std::string splitPairs = FastCgiBeginBytes(1);
    const std::string pairs = FastCgiPairBytes(Get());
    // Seven bytes to a record cut through lengths, names and values alike, so the pairs can be
    // read only once joined. The padding varies as 0, 2, 4, 1, 3 for offsets 0, 7, 14, 21, 28 and
    // must not end up in the pairs.
    for (std::size_t at = 0; at < pairs.size(); at += 7)
        splitPairs += FastCgiRecordBytes(kParams, 1, pairs.substr(at, 7), static_cast<int>(at % 5));
    // Empty records end both streams. The last one carries padding, so the end must be told by the
    // content length and not by the bytes that follow the header.
    splitPairs += FastCgiRecordBytes(kParams, 1, {}) + FastCgiRecordBytes(kStdin, 1, {}, 3);
    // A query lists names with empty values, hence each second length of 0. The expected answer
    // leaves out the name UNKNOWN.
    const std::string values = Bytes({14, 0}) + "FCGI_MAX_CONNS" + Bytes({13, 0}) + "FCGI_MAX_REQS" + Bytes({15, 0}) +
                               "FCGI_MPXS_CONNS" + Bytes({7, 0}) + "UNKNOWN";
    const std::string ok = "OUT 1 Status: 200 OK, END 1 0";
    return {
        {"a plain request", get, 1, ok, true},
        {"pairs split across records, with padding", splitPairs, 1, ok, true},
        {"name and value lengths of 0x40000000", HugePair(0x40000000, 0x40000000), 0, "", true},
        {"lengths of 0x3fffffff", HugePair(0x3fffffff, 0x3fffffff), 0, "", true},
        {"lengths of 0x7ffffffe and 0x7fffffff", HugePair(0x7ffffffe, 0x7fffffff), 0, "", true},
        {"a pair cut short",
         FastCgiBeginBytes(1) + FastCgiRecordBytes(kParams, 1, Bytes({5, 3}) + "ab") +
             FastCgiRecordBytes(kParams, 1, {}),
         0, "", true},
        {"a header cut short, then the end", FastCgiBeginBytes(1) + Bytes({1, kParams, 0}), 0, "", true},
        {"a record cut short, then the end",
         FastCgiBeginBytes(1) + FastCgiRecordBytes(kParams, 1, "abcdef").substr(0, 10), 0, "", true},
        {"version 2", Bytes({2, kBegin, 0, 1, 0, 8, 0, 0}) + Bytes({0, 1, 0, 0, 0, 0, 0, 0}), 0, "", true},
        {"a begin record too short", FastCgiRecordBytes(kBegin, 1, Bytes({0, 1, 0})), 0, "", true},
        {"input before the parameters end", FastCgiBeginBytes(1) + FastCgiRecordBytes(kStdin, 1, "x"), 0, "", true},
        {"a record type no responder receives", FastCgiBeginBytes(1) + FastCgiRecordBytes(kStdout, 1, "x"), 0, "",
         true},
        {"the same request begun twice", FastCgiBeginBytes(1) + FastCgiBeginBytes(1), 0, "", true},
        {"role authorizer", FastCgiBeginBytes(1, 2) + params + FastCgiStreamBytes(kStdin, 1, {}), 1, "END 1 3", true},
        {"role filter", FastCgiBeginBytes(1, 3) + params + FastCgiStreamBytes(kStdin, 1, {}), 1, "END 1 3", true},
        {"an unknown role", FastCgiBeginBytes(1, 77), 1, "END 1 3", true},
        {"an unknown role, kept connection, then a request", FastCgiBeginBytes(1, 2, true) + get, 2, "END 1 3, " + ok,
         true},
        {"FCGI_GET_VALUES", FastCgiRecordBytes(kGetValues, 0, values), 0,
         "VALUES FCGI_MAX_CONNS=1024 FCGI_MAX_REQS=1024 FCGI_MPXS_CONNS=0", false},
        {"an unknown management record", FastCgiRecordBytes(42, 0, "x"), 0, "UNKNOWN 42", false},
        {"a second request id while one is under way",
         FastCgiBeginBytes(1) + FastCgiBeginBytes(2) + params + FastCgiStreamBytes(kStdin, 1, {}), 2, "END 2 1, " + ok,
         true},
        {"abort before the parameters end", FastCgiBeginBytes(1, 1, true) + FastCgiRecordBytes(kAbort, 1, {}), 1,
         "END 1 0", false},
        {"abort, then the request again", FastCgiBeginBytes(1, 1, true) + FastCgiRecordBytes(kAbort, 1, {}) + get, 2,
         "END 1 0, " + ok, true},
        {"ten requests pipelined on a kept connection", pipelined, 10,
         ok + ", " + ok + ", " + ok + ", " + ok + ", " + ok + ", " + ok + ", " + ok + ", " + ok + ", " + ok + ", " + ok,
         false},
        {"records of a finished request are ignored",
         get.substr(0, get.size() - 8) + FastCgiRecordBytes(kStdin, 1, "late") + FastCgiRecordBytes(kData, 1, "d"), 1,
         ok, true},
        {"records of an unknown request are ignored",
         FastCgiRecordBytes(kParams, 9, "x") + FastCgiRecordBytes(kStdin, 9, "y") + FastCgiRecordBytes(kAbort, 9, {}) +
             get,
         1, ok, true},
        {"parameters over the budget",
         FastCgiRequestBytes(1, CgiEnv("GET", "/", {{"HTTP_X", std::string(70000, 'x')}}), {}), 1,
         "OUT 1 Status: 431 Request Header Fields Too Large, END 1 0", true},
    };
}

TEST(FastCgiProtocol, EveryCaseIsAnsweredAsTheProtocolSaysAndTheNextClientIsServed) {
    const std::string expected = testsupport::RunCgi(Get()).Stdout;
    // With one worker, no second process can take the next connection and hide a case that left
    // the first one stuck.
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 1);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        {
            // Destroyed at the end of this block, before the follow-up request below needs the
            // worker.
            FastCgiConnection connection(instance.Address());
            connection.Send(c.bytes);
            // A record cut short ends with the client's end of writing.
            if (c.endRequests == 0 && c.expect.empty()) shutdown(connection.Descriptor(), SHUT_WR);
            // Where end records are due, their count ends the wait and 10 seconds limit it;
            // otherwise half a second is given for whatever comes.
            std::vector<FastCgiRecord> records = connection.Read(c.endRequests, c.endRequests ? 10.0 : 0.5);
            EXPECT_EQ(Summary(records), c.expect);
            // Summary() keeps only the first line of the output, so a single good answer is also
            // compared in full with the CGI one.
            if (c.expect == "OUT 1 Status: 200 OK, END 1 0") {
                EXPECT_EQ(testsupport::StdoutOf(records), expected);
            }
            if (c.closes) {
                EXPECT_TRUE(connection.ClosedWithin(5.0));
            } else {
                // Staying open can only be watched for a while: no close within 0.2 seconds counts
                // as open, whereas a close that is due gets up to 5 seconds.
                EXPECT_FALSE(connection.ClosedWithin(0.2));
            }
        }
        EXPECT_EQ(testsupport::FastCgiRequest(instance.Address(), Get()).Stdout, expected);
    }
    EXPECT_EQ(instance.Stop(), 0);
    // Read after Stop(), so that words written on the way out count too. Even the broken records
    // must leave nothing on standard error.
    EXPECT_EQ(instance.Stderr(), "");
}

// An end of input that comes after the answer (as servers send it for a
// GET, or for a POST read up to its length) is read and ignored, and the
// next request on the kept connection is answered.
TEST(FastCgiProtocol, AKeptConnectionTakesTheEndOfInputAfterTheAnswer) {
    const std::string expected = testsupport::RunCgi(Get()).Stdout;
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 1);
    {
        FastCgiConnection connection(instance.Address());
        for (int i = 0; i < 3; ++i) {
            connection.Send(FastCgiBeginBytes(1, 1, true) + FastCgiStreamBytes(kParams, 1, FastCgiPairBytes(Get())));
            std::vector<FastCgiRecord> records = connection.Read(1);
            EXPECT_EQ(testsupport::StdoutOf(records), expected);
            connection.Send(FastCgiRecordBytes(kStdin, 1, {}));
        }
    }
    EXPECT_EQ(instance.Stop(), 0);
}

// A client that pipelines far more than it reads: the responder stops
// reading from it while the answers wait, and goes on once they are taken,
// every answer in order.
TEST(FastCgiProtocol, APipelineThatOutrunsItsReaderIsAnsweredInFullOnceRead) {
    const std::string expected = testsupport::RunCgi(Get()).Stdout;
    FastCgiInstance instance(HELLO_CGI_PATH, {}, false, 1);
    FastCgiConnection connection(instance.Address());
    const std::string request = FastCgiRequestBytes(1, Get(), {}, true);
    constexpr int kRequests = 2000;
    std::thread sender([&] {
        std::string all;
        for (int i = 0; i < kRequests; ++i) all += request;
        connection.Send(all);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<FastCgiRecord> records = connection.Read(kRequests, 30.0);
    sender.join();
    int answers = 0, right = 0;
    std::string stream;
    for (const FastCgiRecord& r : records) {
        if (r.Type != kStdout) continue;
        if (!r.Content.empty()) {
            stream += r.Content;
            continue;
        }
        ++answers;
        if (stream == expected) ++right;
        stream.clear();
    }
    EXPECT_EQ(answers, kRequests);
    EXPECT_EQ(right, kRequests);
    // Kept: the responder closes it when the client does.
    close(connection.Descriptor());
    EXPECT_EQ(instance.Stop(), 0);
}

// The budget is the administrator's: HELLO_FASTCGI_MAX_PARAMS, in bytes.
TEST(FastCgiProtocol, TheParameterBudgetIsSetInTheEnvironmentAndTheRefusalIsAShortFrenchPage) {
    FastCgiInstance instance(HELLO_CGI_PATH, {{"HELLO_FASTCGI_MAX_PARAMS", "1000"}}, false, 1);
    // A 500-byte header leaves room for the other parameters within 1000 bytes. The 1000-byte
    // value used further down fills the budget alone, and its name puts it over.
    const Env within = CgiEnv("GET", "/wsdl/IHello", {{"HTTP_X", std::string(500, 'x')}});
    EXPECT_EQ(testsupport::FastCgiRequest(instance.Address(), within).Stdout, testsupport::RunCgi(within).Stdout);
    // The page is in Windows-1252, one byte to an accented letter, so its size() is the
    // Content-Length. It also names the limit that was set, 1000.
    const std::string page =
        "<html><head><title>En-t\xEAtes de la requ\xEAte trop volumineux (431)</title></head><body>"
        "<h1>En-t\xEAtes de la requ\xEAte trop volumineux (431)</h1>"
        "<P>Les param\xE8tres de la requ\xEAte d\xE9passent la limite de 1000 octets.</P></body></html>";
    const std::string expected =
        "Status: 431 Request Header Fields Too Large\r\nContent-Type: text/html; charset=windows-1252\r\n"
        "Content-Length: " +
        std::to_string(page.size()) + "\r\n\r\n" + page;
    EXPECT_EQ(testsupport::FastCgiRequest(instance.Address(), CgiEnv("GET", "/", {{"HTTP_X", std::string(1000, 'x')}}))
                  .Stdout,
              expected);
    EXPECT_EQ(instance.Stop(), 0);
}

}  // namespace
