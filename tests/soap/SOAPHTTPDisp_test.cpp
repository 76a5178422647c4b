#include "soap/SOAPHTTPDisp.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "soap/OPToSOAPDomConv.h"
#include "support/FakeWeb.h"

namespace {

using soap::TSOAPConvertOptions;

// A request from a table of CGI variables; `held` is the body the request
// object read, `more` what the client still has to send.
class TFakeRequest : public testsupport::FakeRequest {
public:
    // `chunk` is handed to the base class along with the two body pieces and defaults to a small
    // value, so that a long remainder takes several reads.
    TFakeRequest(const std::map<std::string, std::string>& vars, std::string held, std::string more = {},
                 std::size_t chunk = 3)
        : testsupport::FakeRequest({}, web::mtPost) {
        const std::pair<const char*, web::RequestField> fields[] = {
            {"PATH_INFO", web::RequestField::PathInfo},
            {"CONTENT_TYPE", web::RequestField::ContentType},
            {"CONTENT_LENGTH", web::RequestField::ContentLength}};
        // Each variable can be read by name, and the three in the table also through their request
        // field, so both ways give the same value. HTTP_SOAPACTION has no field here and is found
        // by name alone.
        for (const auto& [name, value] : vars) {
            SetNamed(name, value);
            for (const auto& [variable, field] : fields)
                if (name == variable) SetField(field, value);
        }
        SetBody(std::move(held), std::move(more), chunk);
    }
};

class TFakeResponse : public web::TWebResponse {
public:
    using web::TWebResponse::TWebResponse;
    // Does nothing, so that the finished response stays in place for the test to inspect.
    void SendResponse() override {}
    std::string Body() const {
        // A content stream takes precedence over the content string. Reading starts at the
        // stream's current position, so a stream left at its end would show up as an empty body.
        if (auto* stream = dynamic_cast<base::ByteBuffer*>(ContentStream())) {
            return stream->Bytes().substr(static_cast<std::size_t>(stream->Position()));
        }
        return Content();
    }
};

// An invoker that records what it was handed and answers as told.
class TFakeInvoker : public soap::IHTTPSoapDispatch {
public:
    explicit TFakeInvoker(TSOAPConvertOptions options) : m_options(options) {}
    // The return value tells how the call ended: true becomes a Fault outcome, false a Response.
    // Tests replace this function to write a fault or to throw.
    std::function<bool(base::ByteBuffer& response)> Answer = [](base::ByteBuffer& response) {
        response.Write("<answer/>");
        return false;
    };
    std::string Path, Action, Envelope;
    // Starts as btUnknown and is overwritten by each call, so finding it unchanged proves that the
    // invoker was not reached.
    soap::TWebServiceBindingType Binding = soap::btUnknown;
    soap::CallContext Call;

    soap::InvocationOutcome Dispatch(const soap::CallContext& call, std::string_view pathInfo,
                                     std::string_view soapAction, base::ByteBuffer& request, base::ByteBuffer& response,
                                     soap::TWebServiceBindingType& bindingType) override {
        Call = call;
        // The views are copied into strings because the test reads them after the dispatcher, and
        // whatever text it built, is gone.
        Path = pathInfo;
        Action = soapAction;
        // Takes what is unread from the current position, so the dispatcher has to leave the
        // buffer rewound to the start of the envelope.
        Envelope = request.Bytes().substr(static_cast<std::size_t>(request.Position()));
        Binding = bindingType;
        return Answer(response) ? soap::InvocationOutcome::Fault : soap::InvocationOutcome::Response;
    }
    soap::TSoapDispatchOptions DispatchOptions() const noexcept override { return {true, m_options}; }

private:
    TSOAPConvertOptions m_options;
};

struct Outcome {
    int status;
    std::string contentType;
    std::string body;
};

// The publisher settings every call of the dispatcher carries.
const soap::PublishingSettings kPublishing{"urn:target", soap::poPublishLocationAsSecure};

Outcome Dispatch(soap::IHTTPSoapDispatch* invoker, TFakeRequest& request) {
    soap::THTTPSoapDispatcher dispatcher("HTTPSoapDispatcher1");
    dispatcher.SetDispatcher(invoker);
    dispatcher.SetPublishingSettings(&kPublishing);
    TFakeResponse response(request);
    EXPECT_TRUE(dispatcher.DispatchRequest(nullptr, request, response));
    return {response.StatusCode(), response.ContentType(), response.Body()};
}

// The length of 4 matches the text "body" that the tests using this table send.
const std::map<std::string, std::string> kVars = {
    {"PATH_INFO", "/soap/IHello"}, {"CONTENT_LENGTH", "4"}, {"HTTP_SOAPACTION", "urn:a#b"}};

TEST(SoapDispatcher, StatusAndContentTypeFollowTheNotedOptions) {
    const TSOAPConvertOptions plain = soap::soSendMultiRefObj | soap::soTryAllSchema;
    const std::string fixed = soap::FixedTextFault("x & y");
    enum Behaviour { Succeeds, WritesFault, Throws };
    struct Case {
        const char* name;
        TSOAPConvertOptions options;
        Behaviour behaviour;
        Outcome expected;
    } cases[] = {
        {"success", plain, Succeeds, {200, "text/xml", "<answer/>"}},
        {"converter fault", plain, WritesFault, {500, "text/xml", "<fault/>"}},
        {"converter fault, success asked for",
         plain | soap::soReturnSuccessForFault,
         WritesFault,
         {200, "text/xml", "<fault/>"}},
        {"charset in the header",
         plain | soap::soUTF8InHeader,
         Succeeds,
         {200, "text/xml; charset=\"utf-8\"", "<answer/>"}},
        {"no envelope at all", plain, Throws, {500, "text/xml", fixed}},
        {"no envelope at all, success asked for",
         plain | soap::soReturnSuccessForFault | soap::soUTF8InHeader,
         Throws,
         {200, "text/xml; charset=\"utf-8\"", fixed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeInvoker invoker(c.options);
        invoker.Answer = [&c](base::ByteBuffer& response) {
            if (c.behaviour == Throws) throw base::Exception("x & y");
            response.Write(c.behaviour == Succeeds ? "<answer/>" : "<fault/>");
            return c.behaviour == WritesFault;
        };
        TFakeRequest request(kVars, "body");
        Outcome got = Dispatch(&invoker, request);
        // The call is handed the request it came with, and the settings
        // of the module's publisher.
        EXPECT_EQ(invoker.Call.Request, &request);
        EXPECT_EQ(invoker.Call.Publishing, &kPublishing);
        EXPECT_EQ(got.status, c.expected.status);
        EXPECT_EQ(got.contentType, c.expected.contentType);
        EXPECT_EQ(got.body, c.expected.body);
    }
}

TEST(SoapDispatcher, WithoutAnInvokerAnswersTheFixedFault) {
    TFakeRequest request(kVars, "body");
    // With no invoker there are no options to consult, so the answer has status 500 and a content
    // type without charset.
    Outcome got = Dispatch(nullptr, request);
    EXPECT_EQ(got.status, 500);
    EXPECT_EQ(got.contentType, "text/xml");
    EXPECT_EQ(got.body, soap::FixedTextFault("Aucun répartiteur n'a été défini"));
}

TEST(SoapDispatcher, HandsOverPathActionAndBodyAsWideText) {
    // The byte E9 is é in code page 1252 and must arrive as the UTF-8 pair C3 A9. The quotes
    // around an action are passed on untouched, and an absent path or action arrives as empty
    // text.
    struct Case {
        const char* name;
        std::map<std::string, std::string> vars;
        std::string path, action;
    } cases[] = {
        {"action from HTTP_SOAPACTION",
         {{"PATH_INFO", "/soap/caf\xE9"}, {"HTTP_SOAPACTION", "\"\xE9\""}},
         "/soap/caf\xC3\xA9",
         "\"\xC3\xA9\""},
        {"a variable named SOAPAction comes first",
         {{"SOAPAction", "first"}, {"HTTP_SOAPACTION", "second"}},
         "",
         "first"},
        {"none", {{"PATH_INFO", "/soap"}}, "/soap", ""},
    };
    // Not const, because the loop adds the length to each row's variables.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.vars["CONTENT_LENGTH"] = "4";
        TFakeInvoker invoker(0);
        TFakeRequest request(c.vars, "body");
        Dispatch(&invoker, request);
        EXPECT_EQ(invoker.Path, c.path);
        EXPECT_EQ(invoker.Action, c.action);
        EXPECT_EQ(invoker.Envelope, "body");
        EXPECT_EQ(invoker.Binding, soap::btSoap);
    }
}

TEST(SoapDispatcher, CopiesTheDeclaredLengthReadingTheRestFromTheClient) {
    // In the second row 10 bytes are held and 25 are declared, so 15 more are read from the client
    // and the trailing XYZ stays out. A stream that ends before the declared length is a read
    // error, while an absent, negative or non-numeric length is a write error.
    struct Case {
        const char* name;
        std::string length, held, more;
        std::string envelope;  // empty: the fault below
        std::string fault;
    } cases[] = {
        {"all held", "4", "body", "", "body", ""},
        {"rest from the client in small reads", "25", "0123456789", "abcdefghijklmnoXYZ", "0123456789abcdefghijklmno",
         ""},
        {"zero is an empty envelope", "0", "", "more", "", ""},
        {"client ends early", "25", "0123456789", "abc", "", "Erreur de lecture du flux"},
        {"huge length, nothing more", "999999999999999", "0123456789", "", "", "Erreur de lecture du flux"},
        {"absent", "", "body", "", "", "Erreur d'écriture dans le flux"},
        {"negative", "-1", "body", "", "", "Erreur d'écriture dans le flux"},
        {"not a number", "4x", "body", "", "", "Erreur d'écriture dans le flux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeInvoker invoker(0);
        TFakeRequest request({{"PATH_INFO", "/soap/IHello"}, {"CONTENT_LENGTH", c.length}}, c.held, c.more);
        Outcome got = Dispatch(&invoker, request);
        // The fault column decides the branch, because the row with length 0 expects an empty
        // envelope and still succeeds.
        if (c.fault.empty()) {
            EXPECT_EQ(got.status, 200);
            EXPECT_EQ(invoker.Envelope, c.envelope);
        } else {
            EXPECT_EQ(got.status, 500);
            EXPECT_EQ(got.body, soap::FixedTextFault(c.fault));
            EXPECT_EQ(invoker.Binding, soap::btUnknown) << "the invoker must not be called";
        }
    }
}

TEST(SoapDispatcher, TakesTheRootPartOfAMultipartPackage) {
    // `start` is matched with or without angle brackets, and header names without regard to case.
    // The line break before a delimiter belongs to the delimiter, so ROOT arrives without one,
    // while breaks inside a part are kept. A boundary counts at the start of a line, so "see --b
    // here" stays whole.
    struct Case {
        const char* name;
        std::string contentType, body, envelope;
    } cases[] = {
        {"start names the second part", R"(multipart/related; boundary="=_b"; start="<r>")",
         "--=_b\r\nContent-ID: <a>\r\n\r\nA\r\n--=_b\r\ncontent-id:   <r>\r\n\r\nROOT\r\n--=_b--\r\n", "ROOT"},
        {"first part without start, bare line feeds", "multipart/related;boundary=b",
         "--b\nContent-Type: text/xml\n\nFIRST\n--b\n\nSECOND\n--b--", "FIRST"},
        {"part without headers, transport padding after the delimiter", "multipart/related; boundary=b",
         "--b  \r\n\r\n<x>\r\n</x>\r\n--b--", "<x>\r\n</x>"},
        {"boundary text inside a part is not a delimiter", "multipart/related; boundary=b; start=r",
         "--b\r\nContent-ID: <r>\r\n\r\nsee --b here\r\n--b--", "see --b here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeInvoker invoker(0);
        TFakeRequest request({{"CONTENT_TYPE", c.contentType}, {"CONTENT_LENGTH", std::to_string(c.body.size())}},
                             c.body);
        Outcome got = Dispatch(&invoker, request);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(invoker.Envelope, c.envelope);
        // The binding tells the invoker that the envelope came out of a package; the plain
        // requests above arrive as btSoap.
        EXPECT_EQ(invoker.Binding, soap::btMime);
    }

    // All three end in the same fault. A part that is never closed counts as not found, so a
    // package cut short is refused instead of being passed on in part.
    const char* broken[][2] = {
        {"multipart/related", "--b\r\n\r\nA\r\n--b--"},            // no boundary parameter
        {"multipart/related; boundary=b", "--b\r\n\r\nunclosed"},  // part never closed
        {"multipart/related; boundary=b", "--b--\r\n"},            // no part at all
    };
    for (const auto& [contentType, body] : broken) {
        SCOPED_TRACE(body);
        TFakeInvoker invoker(0);
        TFakeRequest request(
            {{"CONTENT_TYPE", contentType}, {"CONTENT_LENGTH", std::to_string(std::string(body).size())}}, body);
        Outcome got = Dispatch(&invoker, request);
        EXPECT_EQ(got.status, 500);
        EXPECT_EQ(got.body, soap::FixedTextFault("Paquet MIME incorrect : aucune partie trouvée"));
    }
}

}  // namespace
