#include "soap/SOAPHTTPCppInv.h"

#include <gtest/gtest.h>

#include "soap/InvokeRegistry.h"
#include "soap/OPToSOAPDomConv.h"
#include "soap/Registration.h"

namespace {

// A fixture contract whose operations show each way a call can end.
class IProbe : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{A1B2C3D4-1111-2222-0102-030405060708}");
    static const soap::InterfaceDescription& Description();
    virtual std::string Ok() = 0;
    virtual std::string Boom() = 0;
    virtual std::string Peek() = 0;
    virtual std::string Reg() = 0;

protected:
    ~IProbe() = default;
};

const soap::InterfaceDescription& IProbe::Description() {
    static const soap::InterfaceDescription description = [] {
        soap::InterfaceDescription made = soap::DescribeInterface<IProbe>(
            "IProbe", "ProbeIntf", soap::Operation("Ok", &IProbe::Ok), soap::Operation("Boom", &IProbe::Boom),
            soap::Operation("Peek", &IProbe::Peek), soap::Operation("Reg", &IProbe::Reg));
        // No declaration in C++ makes a REGISTER operation: the table says so.
        made.Methods[3].Convention = soap::CallingConvention::Register;
        return made;
    }();
    return description;
}

constexpr soap::Guid kDocProbeGuid = soap::Guid::FromText("{A1B2C3D4-3333-4444-0102-030405060708}");
// Same operations, registered in document style.
const soap::InterfaceDescription& DocProbeDescription() {
    // Takes its operations from IProbe::Description(), a function-local static built on demand, so
    // the order in which the two are first used does not matter.
    static const soap::InterfaceDescription description{"IDocProbe", "ProbeIntf", kDocProbeGuid, nullptr,
                                                        IProbe::Description().Methods};
    return description;
}

// Number of TProbe objects now alive: the constructor adds one and the destructor takes one away.
// A value of 0 after a call shows that the invoker released its object.
int g_alive = 0;
// Copy of g_alive taken inside Peek, while the call is still running.
int g_aliveDuringCall = 0;
bool g_headersDuringCall = false;

class TProbe : public soap::TInvokableClass, public IProbe {
public:
    static const soap::ClassRecord& Record();
    explicit TProbe(const soap::CallContext& call) : m_headers(call.Headers) { ++g_alive; }
    ~TProbe() override { --g_alive; }
    std::string Ok() override { return "fine"; }
    std::string Boom() override { throw base::Exception(base::Utf8ToCp1252("échec <voulu>")); }
    std::string Peek() override {
        g_aliveDuringCall = g_alive;
        g_headersDuringCall = m_headers != nullptr;
        return "peeked";
    }
    // Never called: the table declares it REGISTER.
    std::string Reg() override { return "called"; }

private:
    soap::CallHeaders* m_headers;
};

const soap::ClassRecord& TProbe::Record() {
    static const soap::ClassRecord record = [] {
        soap::ClassRecord made = soap::DescribeClass<TProbe, IProbe>("TProbe");
        // Lists the second GUID as well, so that one class is registered for both the plain and
        // the document-style interface.
        made.Interfaces.push_back(kDocProbeGuid);
        return made;
    }();
    return record;
}

// Lists the interface but does not implement it.
class TLiar : public soap::TInvokableClass {};
const soap::ClassRecord kLiarRecord{
    "TLiar",
    &soap::kInvokableClassRecord,
    {IProbe::kGuid},
    [](const soap::CallContext&) -> std::unique_ptr<soap::TInvokableClass> { return std::make_unique<TLiar>(); }};

// No constructor: no object can be made.
const soap::ClassRecord kAbstractRecord{"TAbstract", &soap::kInvokableClassRecord, {IProbe::kGuid}, nullptr};

class Registered : public ::testing::Environment {
public:
    // TLiar's record and kAbstractRecord are left out on purpose of the lookup: tests pass them
    // straight to Invoke, and Dispatch has TProbe to find. The document option is set on the
    // second interface alone, which gives the style test one of each kind.
    void SetUp() override {
        soap::InvRegistry().AddInterfaceEntry(IProbe::Description());
        soap::InvRegistry().AddInterfaceEntry(DocProbeDescription());
        soap::InvRegistry().AddInvokeOption(DocProbeDescription(), soap::ioDocument);
        soap::InvRegistry().AddClassEntry(TProbe::Record());
    }
};
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new Registered);

// `method` is pasted into an empty element as it is, so it may carry a prefix and a namespace
// declaration too, as the literal test does with p:Boom.
std::string Call(const std::string& method) {
    return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><)" + method +
           "/></s:Body></s:Envelope>";
}

struct Result {
    bool fault;
    std::string body;
    bool requestFreed;  // nothing of the body left in the request's buffer
};

Result Invoke(soap::THTTPSoapCppInvoker& invoker, const soap::ClassRecord& classType, const std::string& envelope,
              const soap::InterfaceDescription& info = IProbe::Description()) {
    base::ByteBuffer request(envelope);
    base::ByteBuffer response;
    soap::TWebServiceBindingType binding = soap::btMime;
    const soap::InvocationOutcome outcome = invoker.Invoke({}, classType, info, request, response, binding);
    const bool freed = request.Size() == 0 && request.Bytes().capacity() < envelope.size();
    return {outcome == soap::InvocationOutcome::Fault, response.Bytes(), freed};
}

// Returns the text between the tags, still XML-escaped; 13 is the length of "<faultstring>".
// Without both tags it returns the whole body behind a label, so a failed comparison shows what
// was answered.
std::string FaultString(const std::string& body) {
    std::size_t start = body.find("<faultstring>");
    std::size_t end = body.find("</faultstring>");
    if (start == std::string::npos || end == std::string::npos) return "(no faultstring) " + body;
    return body.substr(start + 13, end - start - 13);
}

TEST(Invoker, EachWayACallEnds) {
    struct Case {
        const char* name;
        const soap::ClassRecord* classType;
        std::string envelope;
        bool fault;
        std::string expected;  // "return" text, or faultstring
        // Once the call is read its body is freed, before the answer is
        // written beside it; a body that could not be read is kept.
        bool requestFreed;
    } cases[] = {
        {"a result", &TProbe::Record(), Call("Ok"), false, "fine", true},
        {"the operation raises", &TProbe::Record(), Call("Boom"), true, "échec &lt;voulu&gt;", true},
        {"REGISTER cannot be called", &TProbe::Record(), Call("Reg"), true,
         "Convention d'appel non prise en charge : REGISTER", true},
        {"the object lacks the interface", &kLiarRecord, Call("Ok"), true,
         "La classe TLiar n'implémente pas l'interface GUID {A1B2C3D4-1111-2222-0102-030405060708}", true},
        {"no object can be made", &kAbstractRecord, Call("Ok"), true,
         "Aucune classe recensée pour l'interface invoquable IProbe", true},
        {"no operation named", &TProbe::Record(),
         R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body/></s:Envelope>)", true,
         "Requête SOAP incorrecte", false},
        {"the envelope is not XML", &TProbe::Record(), "<s:Envelope", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_alive = 0;
        soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
        Result r = Invoke(invoker, *c.classType, c.envelope);
        EXPECT_EQ(r.fault, c.fault);
        if (c.fault) {
            if (!c.expected.empty()) {
                EXPECT_EQ(FaultString(r.body), c.expected);
            }
            EXPECT_EQ(r.body.find("<faultstring>"), r.body.rfind("<faultstring>")) << "one fault only: " << r.body;
        } else {
            EXPECT_NE(r.body.find(">" + c.expected + "</return>"), std::string::npos) << r.body;
        }
        EXPECT_EQ(g_alive, 0) << "the serving object outlived the call";
        EXPECT_EQ(r.requestFreed, c.requestFreed);
    }
}

TEST(Invoker, HandsTheObjectTheCallsHeadersThroughItsContext) {
    g_alive = 0;
    g_aliveDuringCall = 0;
    g_headersDuringCall = false;
    soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
    Result r = Invoke(invoker, TProbe::Record(), Call("Peek"));
    EXPECT_FALSE(r.fault) << r.body;
    EXPECT_TRUE(g_headersDuringCall);
    EXPECT_EQ(g_aliveDuringCall, 1);
    EXPECT_EQ(g_alive, 0);
}

TEST(Invoker, AnUnreadableRequestReplacesTheConverterAndTheNextStartsFromTheSettings) {
    const soap::TSOAPConvertOptions stored = soap::soSendMultiRefObj | soap::soTryAllSchema;
    soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
    invoker.SetConverterOptions(stored);

    // A failure of the call itself keeps the converter as it is.
    EXPECT_TRUE(Invoke(invoker, TProbe::Record(), Call("Boom")).fault);
    EXPECT_EQ(invoker.ConverterOptions(), stored);

    // Kept just to compare addresses. It must not be dereferenced after the next call, which puts
    // another converter in place.
    soap::TOPToSoapDomConvert* before = &invoker.Converter();
    // No operation is called Nothing, so this request fails while being read, unlike Boom, which
    // fails after the operation has started.
    EXPECT_TRUE(Invoke(invoker, TProbe::Record(), Call("Nothing")).fault);
    EXPECT_NE(&invoker.Converter(), before);
    // A persistent process serves the next request as a new process would.
    EXPECT_EQ(invoker.ConverterOptions(), stored);
}

TEST(Invoker, DocumentStyleFollowsTheInterfaceEntry) {
    soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
    // Starts with the document flag on, so the first call has to clear it and the second, on the
    // same invoker, has to set it again. Both directions are covered whatever the starting value.
    invoker.SetConverterOptions(soap::soSendMultiRefObj | soap::soDocument);
    Invoke(invoker, TProbe::Record(), Call("Ok"));
    EXPECT_EQ(invoker.ConverterOptions() & soap::soDocument, 0u);
    Invoke(invoker, TProbe::Record(), Call("Ok"), DocProbeDescription());
    EXPECT_EQ(invoker.ConverterOptions() & soap::soDocument, soap::soDocument);
}

TEST(Invoker, DispatchFindsTheTargetOrRaises) {
    // An empty `message` means that the call must succeed. The rows show the order of lookup: the
    // path is matched without regard to case, a non-empty action takes precedence, and an action
    // that matches nothing raises even when the path would have matched.
    struct Case {
        const char* name;
        std::string path, action, message;
    } cases[] = {
        {"by path", "/soap/iprobe", "", ""},
        {"two quotes mean by path", "/soap/IProbe", "\"\"", ""},
        {"by action", "/nowhere", "urn:ProbeIntf-IProbe#Ok", ""},
        {"action that matches nothing, path not tried", "/soap/IProbe", "urn:x",
         "Aucune interface recensée pour l'action soap 'urn:x'"},
        {"path that matches nothing", "/soap/x\xC3\xA9", "", "Aucune interface recensée pour l'URL '/soap/xé'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
        base::ByteBuffer request(Call("Ok")), response;
        soap::TWebServiceBindingType binding = soap::btSoap;
        try {
            EXPECT_EQ(invoker.Dispatch({}, c.path, c.action, request, response, binding),
                      soap::InvocationOutcome::Response);
            // Reached when nothing was thrown, so a row that expects a message fails here.
            EXPECT_TRUE(c.message.empty()) << "no exception";
            EXPECT_NE(response.Bytes().find(">fine</return>"), std::string::npos);
        } catch (const base::Exception& e) {
            EXPECT_EQ(e.ClassName(), "Exception");
            // The rows are written in UTF-8 while the exception holds code page 1252, hence the
            // conversion before comparing.
            EXPECT_EQ(e.Message(), base::Utf8ToCp1252(c.message));
        }
    }
}

// The literal endpoint sets its options for the one call, whatever way the
// call ends, and leaves the converter as it was configured.
TEST(Invoker, LiteralCallsLeaveTheConfiguredOptions) {
    // One invoker serves all the cases, so an option leaking out of one call would show up in the
    // check after it.
    soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
    const soap::TSOAPConvertOptions stored = soap::soSendMultiRefObj | soap::soTryAllSchema | soap::soUTF8InHeader;
    invoker.SetConverterOptions(stored);
    const std::string ok = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
                           R"(<p:Ok xmlns:p="urn:ProbeIntf-IProbe"/></s:Body></s:Envelope>)";
    // Unlike the lookup failures above, an unknown interface here is answered with a fault and not
    // raised. The code tells the sides apart: Server when the operation failed, Client when the
    // request could not be read or matched.
    struct Case {
        const char* name;
        std::string path, body;
        bool fault;
        std::string expected;
    } cases[] = {
        {"an answer", "/soap/literal/IProbe", ok, false, "<return>fine</return>"},
        {"the call fails", "/soap/literal/IProbe", Call("p:Boom xmlns:p=\"urn:ProbeIntf-IProbe\""), true,
         "<faultcode>SOAP-ENV:Server</faultcode>"},
        {"the request cannot be read", "/soap/literal/IProbe", "<x", true, "<faultcode>SOAP-ENV:Client</faultcode>"},
        {"no such interface", "/soap/literal/Nothing", ok, true, "<faultcode>SOAP-ENV:Client</faultcode>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::ByteBuffer request(c.body), response;
        soap::TWebServiceBindingType binding = soap::btSoap;
        const soap::InvocationOutcome outcome =
            invoker.Dispatch({}, c.path, "urn:ProbeIntf-IProbe#Ok", request, response, binding);
        EXPECT_EQ(outcome == soap::InvocationOutcome::Fault, c.fault);
        EXPECT_NE(response.Bytes().find(c.expected), std::string::npos) << response.Bytes();
        // Checked after successes and faults alike, since the options have to be restored on each
        // way out.
        EXPECT_EQ(invoker.ConverterOptions(), stored);
    }
}

}  // namespace
