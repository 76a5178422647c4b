#include "web/CGIApp.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/Text.h"
#include "web/WebException.h"

namespace {

using namespace web;

// Standard input as the request sees it: bytes handed out in slices of at
// most `slice`, then end of input (0) or a failure (-1).
struct Input {
    std::string bytes;
    // The default is 1048576, the same as the default body limit, so a request within that limit
    // gets whatever it asks for in one piece unless a test sets a smaller slice.
    std::size_t slice = 1 << 20;
    long atEnd = 0;
    std::size_t position = 0;
    int reads = 0;
    // Updated before the end-of-input check, so it also counts an ask that gets no bytes.
    std::size_t largestAsk = 0;

    // The function holds a pointer to this Input, so the Input must stay in place for as long as
    // the request may read. Position and counters live in the Input, not in the function, so two
    // readers made from one Input share them.
    TReadFunction Reader() {
        return [this](char* buffer, std::size_t count) -> long {
            ++reads;
            largestAsk = std::max(largestAsk, count);
            // The end is not a one-time event: a further read past the last byte gets the same 0
            // or -1 again and is still counted in `reads`.
            if (position >= bytes.size()) return atEnd;
            std::size_t n = std::min({count, slice, bytes.size() - position});
            bytes.copy(buffer, n, position);
            position += n;
            return static_cast<long>(n);
        };
    }
};

// Passes no read function, so it suits only environments that declare no content length; with a
// length there would be a body to read and nothing to read it with.
TCGIRequest MakeRequest(TEnvironment env) { return TCGIRequest(std::move(env), nullptr); }

// ---------------------------------------------------------------- request

TEST(TCGIRequest, NameRuleIgnoresCaseAndFallsBackBothWays) {
    // The pairs work together: a name is present only with or only without HTTP_, empty under one
    // form and filled under the other, or there twice in different letter case. The order of the
    // list matters, because HTTP_X and http_x both fit the same name and the earlier one answers.
    TEnvironment env = {
        {"path_info", "/lower"},
        {"CONTENT_TYPE", "text/xml"},
        {"HTTP_SOAPACTION", "\"urn:x#y\""},
        {"HTTP_URL", "/from-header"},
        {"HTTP_HOST", ""},
        {"HOST", "fallback-host"},
        {"SCRIPT_NAME", ""},
        {"HTTP_SCRIPT_NAME", "/s"},
        {"HTTP_X", "first"},
        {"http_x", "second"},
        {"VALUE", "a=b=c"},
    };
    TCGIRequest request = MakeRequest(env);
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"PATH_INFO", "/lower"},
        {"Path_Info", "/lower"},
        {"HTTP_CONTENT_TYPE", "text/xml"},  // HTTP_ dropped
        {"SOAPAction", "\"urn:x#y\""},      // HTTP_ added
        {"URL", "/from-header"},
        {"HTTP_HOST", "fallback-host"},  // empty counts as absent
        {"SCRIPT_NAME", "/s"},
        {"HTTP_X", "first"},  // first in environment order
        {"VALUE", "a=b=c"},   // the full text
        {"MISSING", ""},
        {"http_content_type", ""},  // the prefix test is exact case
    };
    for (const Case& c : cases) EXPECT_EQ(request.FieldByName(c.name), c.value) << c.name;
}

// Each field by its variable, as the CGI table names them; the body has
// none, and the content length is left out so that no body is read.
TEST(TCGIRequest, FieldsReadTheirVariables) {
    struct Row {
        RequestField field;
        const char* variable;
    };
    const Row rows[] = {
        {RequestField::Method, "REQUEST_METHOD"},
        {RequestField::ProtocolVersion, "SERVER_PROTOCOL"},
        {RequestField::URL, "URL"},
        {RequestField::Query, "QUERY_STRING"},
        {RequestField::PathInfo, "PATH_INFO"},
        {RequestField::PathTranslated, "PATH_TRANSLATED"},
        {RequestField::CacheControl, "HTTP_CACHE_CONTROL"},
        {RequestField::Date, "HTTP_DATE"},
        {RequestField::Accept, "HTTP_ACCEPT"},
        {RequestField::From, "HTTP_FROM"},
        {RequestField::Host, "HTTP_HOST"},
        {RequestField::IfModifiedSince, "HTTP_IF_MODIFIED_SINCE"},
        {RequestField::Referer, "HTTP_REFERER"},
        {RequestField::UserAgent, "HTTP_USER_AGENT"},
        {RequestField::ContentEncoding, "HTTP_CONTENT_ENCODING"},
        {RequestField::ContentType, "HTTP_CONTENT_TYPE"},
        {RequestField::ContentVersion, "HTTP_CONTENT_VERSION"},
        {RequestField::DerivedFrom, "HTTP_DERIVED_FROM"},
        {RequestField::Expires, "HTTP_EXPIRES"},
        {RequestField::Title, "HTTP_TITLE"},
        {RequestField::RemoteAddr, "REMOTE_ADDR"},
        {RequestField::RemoteHost, "REMOTE_HOST"},
        {RequestField::ScriptName, "SCRIPT_NAME"},
        {RequestField::ServerPort, "SERVER_PORT"},
        {RequestField::Connection, "HTTP_CONNECTION"},
        {RequestField::Cookie, "HTTP_COOKIE"},
        {RequestField::Authorization, "HTTP_AUTHORIZATION"},
    };
    TEnvironment env;
    for (const Row& row : rows) env.emplace_back(row.variable, std::string("value of ") + row.variable);
    TCGIRequest request = MakeRequest(env);
    for (const Row& row : rows)
        EXPECT_EQ(request.Field(row.field), std::string("value of ") + row.variable) << row.variable;
    EXPECT_EQ(request.Field(RequestField::Content), "");
    EXPECT_EQ(request.Field(RequestField::ContentLength), "");
}

// The rule the request object and the persistent host both read the
// declared length by.
TEST(DeclaredContentLength, FollowsTheNameRule) {
    struct Case {
        const char* name;
        TEnvironment env;
        long long expected;
    } cases[] = {
        {"absent", {}, -1},
        {"as CONTENT_LENGTH", {{"CONTENT_LENGTH", "12"}}, 12},
        {"as HTTP_CONTENT_LENGTH, which wins", {{"CONTENT_LENGTH", "1"}, {"HTTP_CONTENT_LENGTH", "34"}}, 34},
        {"an empty HTTP_CONTENT_LENGTH falls back", {{"HTTP_CONTENT_LENGTH", ""}, {"CONTENT_LENGTH", "5"}}, 5},
        {"letter case aside", {{"content_length", "7"}}, 7},
        {"not a number", {{"CONTENT_LENGTH", "abc"}}, -1},
        {"negative", {{"CONTENT_LENGTH", "-5"}}, -5},
    };
    for (const Case& c : cases) EXPECT_EQ(web::DeclaredContentLength(c.env), c.expected) << c.name;
}

TEST(TCGIRequest, MethodType) {
    struct Case {
        const char* method;
        TMethodType type;
    } cases[] = {{"GET", mtGet},   {"get", mtGet},    {"PUT", mtPut},     {"post", mtPost}, {"Post", mtPost},
                 {"HEAD", mtHead}, {"DELETE", mtAny}, {"OPTIONS", mtAny}, {"", mtAny},      {"GETX", mtAny}};
    // The whole word is compared without regard to case: "Post" is mtPost, but "GETX" is not taken
    // for GET. A method outside the four known ones gives mtAny, the same as an empty or missing
    // variable.
    for (const Case& c : cases) EXPECT_EQ(MakeRequest({{"REQUEST_METHOD", c.method}}).MethodType(), c.type) << c.method;
    EXPECT_EQ(MakeRequest({}).MethodType(), mtAny);
}

TEST(TCGIRequest, BodyIsReadOnceUpToTheDeclaredLength) {
    struct Case {
        const char* what;
        TEnvironment env;
        std::string input;
        std::size_t slice;
        long atEnd;
        std::string body;
        // Whether the input was read at all. Without a positive number as the length, standard
        // input must be left alone.
        bool touched;
    } cases[] = {
        {"no length", {}, "ignored", 1 << 20, 0, "", false},
        {"exact", {{"CONTENT_LENGTH", "5"}}, "hello", 1 << 20, 0, "hello", true},
        {"stops at length", {{"CONTENT_LENGTH", "3"}}, "hello", 1 << 20, 0, "hel", true},
        {"short input", {{"CONTENT_LENGTH", "100"}}, "hello", 1 << 20, 0, "hello", true},
        {"failed read", {{"CONTENT_LENGTH", "100"}}, "hel", 1 << 20, -1, "hel", true},
        {"slices", {{"CONTENT_LENGTH", "7"}}, "abcdefgh", 2, 0, "abcdefg", true},
        {"header form", {{"HTTP_CONTENT_LENGTH", "2"}}, "hello", 1 << 20, 0, "he", true},
        {"header form first", {{"HTTP_CONTENT_LENGTH", "1"}, {"CONTENT_LENGTH", "4"}}, "hello", 1 << 20, 0, "h", true},
        {"not a number", {{"CONTENT_LENGTH", "abc"}}, "hello", 1 << 20, 0, "", false},
        {"negative", {{"CONTENT_LENGTH", "-5"}}, "hello", 1 << 20, 0, "", false},
        {"zero", {{"CONTENT_LENGTH", "0"}}, "hello", 1 << 20, 0, "", false},
        {"binary", {{"CONTENT_LENGTH", "4"}}, std::string("a\0\r\n", 4), 1 << 20, 0, std::string("a\0\r\n", 4), true},
    };
    for (Case& c : cases) {
        // The values fill bytes, slice and atEnd in that order. In the "slices" case no read
        // yields more than 2 bytes of the 7 declared, so the request has to go on after a short
        // read. In the "failed read" case the three bytes that came before the -1 are kept as the
        // body.
        Input input{c.input, c.slice, c.atEnd};
        TCGIRequest request(c.env, input.Reader());
        EXPECT_EQ(request.Content(), c.body) << c.what;
        // The body can be had by two routes, and asking by the second must not read again or give
        // a different text.
        EXPECT_EQ(request.Field(RequestField::Content), c.body) << c.what;
        EXPECT_EQ(input.reads > 0, c.touched) << c.what;
    }
}

TEST(TCGIRequest, DeclaredLengthAtTheLimitReadsWhatArrives) {
    Input input{"0123456789"};
    // 1048576 is exactly the default limit, which is itself still allowed. The declared length is
    // only an upper bound here: ten bytes arrive and the body is those ten.
    TCGIRequest request({{"CONTENT_LENGTH", "1048576"}}, input.Reader());
    EXPECT_FALSE(request.BodyTooLarge());
    EXPECT_EQ(request.Content(), "0123456789");
    EXPECT_LE(input.largestAsk, 1u << 20);
    EXPECT_EQ(input.reads, 2);  // the ten bytes, then end of input
}

// The limit is the operator's, handed to the request: no variable of the
// request's own environment sets it.
TEST(TCGIRequest, DeclaredLengthAboveTheLimitIsNeverRead) {
    struct Case {
        const char* what;
        TEnvironment env;
        long long limit;
        bool tooLarge;
    } cases[] = {
        {"one byte over the default", {{"CONTENT_LENGTH", "1048577"}}, 1 << 20, true},
        {"far over the default", {{"HTTP_CONTENT_LENGTH", "1000000000000"}}, 1 << 20, true},
        {"the administrator's limit", {{"CONTENT_LENGTH", "11"}}, 10, true},
        {"at the administrator's limit", {{"CONTENT_LENGTH", "10"}}, 10, false},
        {"a raised limit", {{"CONTENT_LENGTH", "2000000"}}, 4194304, false},
        {"the request's own variable",
         {{"CONTENT_LENGTH", "1048577"}, {"HELLO_MAX_REQUEST_BODY", "99999999"}},
         1 << 20,
         true},
        {"a client header",
         {{"CONTENT_LENGTH", "1048577"}, {"HTTP_HELLO_MAX_REQUEST_BODY", "99999999"}},
         1 << 20,
         true},
    };
    for (const Case& c : cases) {
        Input input{"0123456789"};
        TCGIRequest request(c.env, input.Reader(), c.limit);
        EXPECT_EQ(request.BodyTooLarge(), c.tooLarge) << c.what;
        EXPECT_EQ(request.BodyLimit(), c.limit) << c.what;
        if (c.tooLarge) {
            EXPECT_EQ(input.reads, 0) << c.what;
            EXPECT_EQ(request.Content(), "") << c.what;
        }
    }
}

TEST(TCGIRequest, EnvironmentIsReadAtEachAccessButBodyOnce) {
    Input input{"abcdef"};
    // Of the six bytes, the declared length gives the first three to the body. What follows them
    // is what ReadFromClient can still reach.
    TCGIRequest request({{"CONTENT_LENGTH", "3"}, {"PATH_INFO", "/p"}}, input.Reader());
    EXPECT_EQ(request.PathInfo(), "/p");
    EXPECT_EQ(request.ContentLength(), 3);
    int reads = input.reads;
    char buffer[8];
    // The rest of the input stays for the client reader.
    EXPECT_EQ(request.ReadFromClient(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "def");
    EXPECT_EQ(request.ReadFromClient(buffer, sizeof buffer), 0u);
    // The client reader went to the input itself. The count was taken after the two field
    // accesses, so the rise comes from the ReadFromClient calls.
    EXPECT_GT(input.reads, reads);
    // Asked for last: if the body had not been taken off the input before ReadFromClient ran, that
    // call would have received "abc" instead of "def".
    EXPECT_EQ(request.Content(), "abc");
}

// --------------------------------------------------------------- response

struct Output {
    std::string bytes;
    // The size of each write in order, which the joined bytes alone cannot show.
    std::vector<std::size_t> writes;
    // Holds a pointer to this Output, so the Output has to outlive the response or application
    // that writes to it.
    TWriteFunction Writer() {
        return [this](std::string_view b) {
            bytes.append(b);
            writes.push_back(b.size());
        };
    }
};

TEST(TCGIResponse, TypicalResponseBytes) {
    TCGIRequest request = MakeRequest({{"SERVER_PROTOCOL", "HTTP/1.1"}});
    Output out;
    TCGIResponse response(request, out.Writer());
    response.SetContent("<p>hi</p>");
    response.SendResponse();
    EXPECT_EQ(out.bytes,
              "Status: 200 OK\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: "
              "9\r\nContent:\r\n\r\n<p>hi</p>");
    EXPECT_TRUE(response.Sent());
    response.SendResponse();  // sent at most once
    // One write for the header block and one for the body; the second SendResponse added neither.
    EXPECT_EQ(out.writes.size(), 2u);
}

TEST(TCGIResponse, HeaderLinesInTableOrderOnlyWhenSet) {
    TCGIRequest request = MakeRequest({{"SERVER_PROTOCOL", "HTTP/1.0"}});
    Output out;
    TCGIResponse response(request, out.Writer());
    // Set in an order unlike the output's.
    response.SetField(ResponseField::ContentType, "text/xml");
    response.SetField(ResponseField::ContentEncoding, "gzip");
    response.SetField(ResponseField::ContentVersion, "2");
    response.AddCustomHeader("X-One", "1");
    response.AddCustomHeader("X-Two", "2");
    response.SetField(ResponseField::Realm, "hello");
    response.SetField(ResponseField::WWWAuthenticate, "Basic");
    response.SetField(ResponseField::Title, "T");
    response.SetDateField(ResponseDate::LastModified, 0);     // not > 0: not written
    response.SetDateField(ResponseDate::Expires, 784111777);  // Sun, 06 Nov 1994 08:49:37
    response.SetField(ResponseField::DerivedFrom, "D");
    response.SetField(ResponseField::Allow, "GET");
    response.SetField(ResponseField::Location, "/elsewhere");
    // Server can be set like the other fields, but has no line in the output below.
    response.SetField(ResponseField::Server, "never written");
    response.SetStatusCode(302);
    response.SendResponse();
    // The realm has no line of its own but is joined to the WWW-Authenticate line. Custom headers
    // come after it in the order they were added, ahead of the content lines. There is no
    // Content-Length, since no content was set.
    EXPECT_EQ(out.bytes,
              "Status: 302 Moved Temporarily\r\n"
              "Location: /elsewhere\r\n"
              "Allow: GET\r\n"
              "Derived-From: D\r\n"
              "Expires: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
              "Title: T\r\n"
              "WWW-Authenticate: Basic Realm=hello\r\n"
              "X-One: 1\r\n"
              "X-Two: 2\r\n"
              "Content-Version: 2\r\n"
              "Content-Encoding: gzip\r\n"
              "Content-Type: text/xml\r\n"
              "Content:\r\n\r\n");
}

TEST(TCGIResponse, StatusLineAndEmptyParts) {
    struct Case {
        const char* what;
        int code;
        const char* contentType;
        std::string expected;
    } cases[] = {
        {"299 is sent as 200 OK", 299, "text/html", "Status: 200 OK\r\nContent-Type: text/html\r\nContent:\r\n\r\n"},
        {"0 is sent as 200 OK", 0, "text/html", "Status: 200 OK\r\nContent-Type: text/html\r\nContent:\r\n\r\n"},
        {"500", 500, "text/html", "Status: 500 Internal Server Error\r\nContent-Type: text/html\r\nContent:\r\n\r\n"},
        {"no content type", 403, "", "Status: 403 Forbidden\r\nContent:\r\n\r\n"},
    };
    for (const Case& c : cases) {
        TCGIRequest request = MakeRequest({{"SERVER_PROTOCOL", "HTTP/1.1"}});
        Output out;
        TCGIResponse response(request, out.Writer());
        // 299 and 0 have no reason text in the status table, and the line then falls back to "200
        // OK" as a whole, code included. A code with a reason, such as 403, is sent as it is.
        response.SetStatusCode(c.code);
        response.SetContentType(c.contentType);
        response.SendResponse();
        EXPECT_EQ(out.bytes, c.expected) << c.what;
    }
}

TEST(TCGIResponse, EmptyProtocolSendsTheBodyAlone) {
    // A variable that is present but empty must act the same as one that is missing.
    for (bool present : {true, false}) {
        TEnvironment env;
        if (present) env.emplace_back("SERVER_PROTOCOL", "");
        TCGIRequest request = MakeRequest(env);
        Output out;
        TCGIResponse response(request, out.Writer());
        EXPECT_EQ(response.Field(ResponseField::Version), "1.0");
        // The status has no way out in this mode: with no protocol there is no header block to
        // carry it, so the client sees only the body text.
        response.SetStatusCode(500);
        response.SetContent("body only");
        response.SendResponse();
        EXPECT_EQ(out.bytes, "body only");
    }
}

// A stream that is not held in memory as one piece.
class PieceStream : public base::Stream {
public:
    // Forwards every call to a ByteBuffer without being one itself, so code that looks for a
    // ByteBuffer to send whole does not find it here and has to go through Read.
    explicit PieceStream(std::string bytes) : m_buffer(std::move(bytes)) {}
    std::size_t Read(char* buffer, std::size_t count) override { return m_buffer.Read(buffer, count); }
    long long Size() const override { return m_buffer.Size(); }
    long long Position() const override { return m_buffer.Position(); }
    void SetPosition(long long position) override { m_buffer.SetPosition(position); }

private:
    base::ByteBuffer m_buffer;
};

// A buffer in memory goes out in one write; any other stream in chunks.
TEST(TCGIResponse, StreamGoesOutFromItsPosition) {
    std::string bytes(20000, 'a');
    // The letters repeat every 26 bytes, and 8192 leaves a remainder of 2 when divided by 26. A
    // chunk sent twice or out of order therefore shifts the letters and shows up in the
    // comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    struct Case {
        const char* name;
        std::unique_ptr<base::Stream> stream;
        // The sizes of the writes after the header. From position 100 there are 19900 bytes left:
        // one write for the buffer, or 8192, 8192 and 3516 for the other stream.
        std::vector<std::size_t> bodyWrites;
    } cases[] = {
        {"a byte buffer", std::make_unique<base::ByteBuffer>(bytes), {20000u - 100}},
        {"another stream", std::make_unique<PieceStream>(bytes), {8192u, 8192u, 20000u - 100 - 2 * 8192}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCGIRequest request = MakeRequest({{"SERVER_PROTOCOL", "HTTP/1.1"}});
        Output out;
        TCGIResponse response(request, out.Writer());
        // Has to come before the move below, which hands the stream to the response and leaves
        // c.stream null.
        c.stream->SetPosition(100);
        response.SetContentType("text/xml");
        response.SetContentStream(std::move(c.stream));
        response.SendResponse();

        std::string header = "Status: 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 20000\r\nContent:\r\n\r\n";
        EXPECT_EQ(out.bytes, header + bytes.substr(100));
        // Stops the test on a wrong count, because the loop below indexes `writes` by the expected
        // sizes. Entry 0 is the header, hence the i + 1.
        ASSERT_EQ(out.writes.size(), 1 + c.bodyWrites.size());
        for (std::size_t i = 0; i < c.bodyWrites.size(); ++i) EXPECT_EQ(out.writes[i + 1], c.bodyWrites[i]);
        EXPECT_EQ(response.ContentStream(), nullptr);  // freed once sent
    }
}

TEST(TCGIResponse, EmptyStreamStillGetsContentLength) {
    TCGIRequest request = MakeRequest({{"SERVER_PROTOCOL", "HTTP/1.1"}});
    Output out;
    TCGIResponse response(request, out.Writer());
    // The presence of a stream brings the Content-Length line, even at 0. A response with neither
    // content nor stream has no such line.
    response.SetContentStream(std::make_unique<base::ByteBuffer>());
    response.SendResponse();
    EXPECT_EQ(
        out.bytes,
        "Status: 200 OK\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: 0\r\nContent:\r\n\r\n");
}

// ------------------------------------------------------------ application

// A module whose only action answers with the given text or raises.
std::unique_ptr<TWebModule> ActionModule(std::function<void(TWebResponse&)> action) {
    auto module = std::make_unique<TWebModule>("WebModule1");
    TWebActionItem& item = module->Actions().Add();
    // As the default item it also answers paths other than "/". A test that needs a request to go
    // unhandled must switch this off.
    item.SetDefault(true);
    item.SetPathInfo("/");
    // The action is copied into the handler, which runs long after this function has returned. The
    // handler leaves its bool parameter alone, and the response still counts as handled and is
    // sent.
    item.SetOnAction([action](base::Object*, TWebRequest&, TWebResponse& Response, bool&) { action(Response); });
    return module;
}

// Holds what the application reads and writes. The application keeps a pointer to it, so the
// Harness must outlive the application. Changes to `env` or `input` take effect at the next Run.
struct Harness {
    TEnvironment env = {{"SERVER_PROTOCOL", "HTTP/1.1"}, {"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/"}};
    std::string input;
    Output out;
    int opens = 0;

    std::unique_ptr<TCGIApplication> App() {
        return std::make_unique<TCGIApplication>([this] {
            ++opens;
            // Each cycle gets its own Input, starting again at the first byte. The read function
            // outlives this lambda's call, so it shares ownership of the Input instead of pointing
            // to a local one.
            auto read = std::make_shared<Input>(Input{input});
            return TCGIApplication::RequestChannels{
                env, [read](char* b, std::size_t n) { return read->Reader()(b, n); }, out.Writer()};
        });
    }
};

TEST(TCGIApplication, RunsOneCycleAndSendsTheHandledResponse) {
    Harness h;
    h.env.emplace_back("CONTENT_LENGTH", "4");
    h.input = "ping";
    auto app = h.App();
    app->Initialize();
    int created = 0;
    app->RegisterModuleClass({"TWebModule1", [&] {
                                  ++created;
                                  auto module = std::make_unique<TWebModule>("WebModule1");
                                  TWebActionItem& item = module->Actions().Add();
                                  // Not a default item, so the request is handled here only
                                  // because its path "/" matches.
                                  item.SetPathInfo("/");
                                  item.SetOnAction([](base::Object*, TWebRequest& Request, TWebResponse& Response,
                                                      bool&) { Response.SetContent("got " + Request.Content()); });
                                  return module;
                              }});
    EXPECT_EQ(created, 0);  // registering creates nothing
    app->Run();
    EXPECT_EQ(h.out.bytes,
              "Status: 200 OK\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: "
              "8\r\nContent:\r\n\r\ngot ping");
    app->Run();  // a second cycle reuses the cached module
    EXPECT_EQ(created, 1);
    // The module is kept between cycles but the request is not: the channels are opened anew for
    // each Run.
    EXPECT_EQ(h.opens, 2);
}

TEST(TCGIApplication, UnhandledRequestWritesNothing) {
    Harness h;
    // Replaced as a whole and not appended to, since the first PATH_INFO in the list wins and the
    // Harness already has one for "/".
    h.env = {{"SERVER_PROTOCOL", "HTTP/1.1"}, {"PATH_INFO", "/other"}};
    auto app = h.App();
    app->RegisterModuleClass({"TWebModule1", [] {
                                  auto module = ActionModule([](TWebResponse& r) { r.SetContent("x"); });
                                  // Without this the default item would answer "/other" as well.
                                  module->Actions()[0].SetDefault(false);
                                  return module;
                              }});
    app->Run();
    // Not even a status line goes out when no action takes the request.
    EXPECT_EQ(h.out.bytes, "");
}

TEST(TCGIApplication, HandlerFailureGivesTheApplicationErrorPage) {
    Harness h;
    h.env.emplace_back("PATH_INFO", "ignored: first wins");
    auto app = h.App();
    app->RegisterModuleClass({"TWebModule1", [] {
                                  return ActionModule([](TWebResponse& r) {
                                      r.SetContentType("text/plain");
                                      throw EWebException(base::Utf8ToCp1252("échec <ici>"));
                                  });
                              }});
    app->Run();
    // The page shows the message as HTML text with its angle brackets escaped, and the path of the
    // request in italics. The literal is split after \xE9 because the "c" that follows is a hex
    // digit and would be read as part of the escape.
    std::string body =
        "<html><body><h1>Erreur d'application interne</h1>\r\n<p>\xE9"
        "chec &lt;ici&gt;\r\n"
        "<p><hr width=\"100%\"><i>/</i></body></html>";
    // The page is HTML in the 8-bit code page, whatever the handler named.
    EXPECT_EQ(h.out.bytes,
              "Status: 500 Internal Server Error\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nContent:\r\n\r\n" + body);
}

TEST(TCGIApplication, CycleFailuresGiveTheServerErrorPage) {
    struct Case {
        const char* what;
        // Left empty to run a cycle with no class registered at all.
        std::optional<TWebModuleClass> moduleClass;
        std::string className;
        std::string message;
    } cases[] = {
        {"stored settings missing",
         TWebModuleClass{"TWebModule1",
                         []() -> std::unique_ptr<TWebModule> {
                             // A factory that only throws has no return statement to take a type
                             // from, so the lambda names its return type. The exception arises
                             // when Run creates the module, not at registration.
                             throw base::EResNotFound(
                                 base::Format(base::Utf8ToCp1252("Ressource %s non trouvée"), {"TWebModule1"}));
                         }},
         "EResNotFound",
         "Ressource TWebModule1 non trouv\xE9"
         "e"},
        {"no module class", std::nullopt, "EWebException",
         "Aucun module de donn\xE9"
         "es n'est recens\xE9"},
        {"no instance", TWebModuleClass{"TWebModule1", [] { return std::unique_ptr<TWebModule>(); }}, "EWebException",
         "Pas de module de donn\xE9"
         "es activ\xE9 automatiquement"},
        {"markup and line breaks in the message",
         TWebModuleClass{"TWebModule1",
                         []() -> std::unique_ptr<TWebModule> { throw base::Exception("a<b>\r\nX-Injected: 1\n&\""); }},
         "Exception", "a<b>\r\nX-Injected: 1\n&\""},
    };
    for (const Case& c : cases) {
        Harness h;
        auto app = h.App();
        if (c.moduleClass) app->RegisterModuleClass(*c.moduleClass);
        // These failures arise inside the cycle, after the channels are open, so Run turns them
        // into a page and returns normally.
        EXPECT_NO_THROW(app->Run()) << c.what;
        // Compared with the page function's own result; the test after this one pins down that
        // function's bytes.
        EXPECT_EQ(h.out.bytes, ServerErrorPage(c.className, c.message)) << c.what;
    }
}

TEST(ServerErrorPage, ExactBytesEscapedAndOnOneStatusLine) {
    std::string body =
        "<html><title>Erreur serveur interne 500</title>\r\n<h1>Erreur serveur interne 500</h1><hr>\r\n"
        "Exception : EResNotFound<br>\r\nMessage : Ressource TWebModule1 non trouv\xE9"
        "e<br></html>\r\n";
    // The message appears twice, as the reason on the status line and in the body. The header
    // block ends right after Content-Length, without the "Content:" line that a normal response
    // has.
    EXPECT_EQ(ServerErrorPage("EResNotFound",
                              "Ressource TWebModule1 non trouv\xE9"
                              "e"),
              "Status: 500 Ressource TWebModule1 non trouv\xE9"
              "e\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);

    std::string page = ServerErrorPage("E<x>", "a<b>\r\nX-Injected: 1\n&\"");
    // On the status line each CR and each LF becomes a space, so "\r\n" leaves two and "\n" one. A
    // break left in would end the line and turn "X-Injected: 1" into a header. Markup characters
    // stay as they are here.
    EXPECT_EQ(page.substr(0, page.find("\r\n")), "Status: 500 a<b>  X-Injected: 1 &\"");
    EXPECT_NE(page.find("Exception : E&lt;x&gt;<br>"), std::string::npos);
    // In the body it is the other way round: the markup characters are escaped and the line breaks
    // are kept.
    EXPECT_NE(page.find("Message : a&lt;b&gt;\r\nX-Injected: 1\n&amp;&quot;<br>"), std::string::npos);
}

TEST(TCGIApplication, OnlyOneModuleClass) {
    Harness h;
    auto app = h.App();
    app->RegisterModuleClass({"TWebModule1", [] { return std::make_unique<TWebModule>("A"); }});
    // Registering the same class name again is accepted, even with a different factory; the name
    // decides.
    EXPECT_NO_THROW(app->RegisterModuleClass({"TWebModule1", [] { return std::make_unique<TWebModule>("B"); }}));
    try {
        app->RegisterModuleClass({"TOther", [] { return std::make_unique<TWebModule>("C"); }});
        ADD_FAILURE() << "a second class was accepted";
    } catch (const base::Exception& e) {
        // The exact class name is compared, since the catch clause would also accept a derived
        // exception.
        EXPECT_EQ(e.ClassName(), "Exception");
        EXPECT_EQ(e.Message(),
                  "Un seul module de donn\xE9"
                  "es par application");
    }
}

TEST(TCGIApplication, FailuresOutsideTheCycleEscape) {
    // Getting the request fails: nothing is written and Run throws.
    TCGIApplication app([]() -> TCGIApplication::RequestChannels { throw base::Exception("no handles"); });
    // A valid module is registered, so the throw can only come from opening the channels. With no
    // channels there is nowhere to write an error page.
    app.RegisterModuleClass({"TWebModule1", [] { return std::make_unique<TWebModule>("A"); }});
    EXPECT_THROW(app.Run(), base::Exception);

    // Writing the server-error page fails: that escapes too.
    TCGIApplication broken([] {
        // No module class is registered here, so the cycle fails and the server-error page is due.
        // Writing that page is what makes the writer throw. The empty environment declares no
        // length, so the null read function is not needed.
        return TCGIApplication::RequestChannels{
            {}, nullptr, [](std::string_view) { throw base::Exception("write failed"); }};
    });
    EXPECT_THROW(broken.Run(), base::Exception);
}

}  // namespace
