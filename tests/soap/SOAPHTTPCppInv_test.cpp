#include "soap/SOAPHTTPCppInv.h"

#include <gtest/gtest.h>

#include "soap/InvokeRegistry.h"
#include "soap/OPToSOAPDomConv.h"

namespace {

using soap::TGUID;

// A fixture contract whose operations show each way a call can end.
class IProbe : public soap::IInvokable {
public:
    virtual std::string Ok() = 0;
    virtual std::string Boom() = 0;
    virtual std::string Peek() = 0;

protected:
    ~IProbe() = default;
};

const TGUID IID_IProbe{0xA1B2C3D4, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
const TGUID IID_IDocProbe{0xA1B2C3D4, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};

template <std::string (IProbe::*Method)()>
void Call(void* intf, soap::TInvContext& context) {
    context.Result() = (static_cast<IProbe*>(intf)->*Method)();
}

const soap::TIntfTypeInfo TypeInfo_IProbe{
    "IProbe",
    "ProbeIntf",
    IID_IProbe,
    nullptr,
    {
        {"Ok", 0, soap::ccStdCall, {}, &soap::TypeInfo_String, &Call<&IProbe::Ok>},
        {"Boom", 1, soap::ccStdCall, {}, &soap::TypeInfo_String, &Call<&IProbe::Boom>},
        {"Peek", 2, soap::ccStdCall, {}, &soap::TypeInfo_String, &Call<&IProbe::Peek>},
        {"Reg", 3, soap::ccReg, {}, &soap::TypeInfo_String, &Call<&IProbe::Ok>},
    },
};
// Same operations, registered in document style.
const soap::TIntfTypeInfo TypeInfo_IDocProbe{"IDocProbe", "ProbeIntf", IID_IDocProbe, nullptr,
                                             TypeInfo_IProbe.Methods};

int g_alive = 0;
int g_aliveDuringCall = 0;
bool g_slotsDuringCall = false;

class TProbe : public soap::TInvokableClass, public IProbe {
public:
    TProbe() { ++g_alive; }
    ~TProbe() override { --g_alive; }
    std::string Ok() override { return "fine"; }
    std::string Boom() override { throw base::Exception(base::Utf8ToCp1252("échec <voulu>")); }
    std::string Peek() override {
        g_aliveDuringCall = g_alive;
        soap::TSOAPHeaders* own = static_cast<soap::TSOAPHeaders*>(GetInterface(soap::IID_ISOAPHeaders));
        g_slotsDuringCall = soap::GetInvContext() != nullptr && soap::GetSOAPHeaders() != nullptr &&
                            soap::GetSOAPHeaders()->HeadersIn() != nullptr && own->HeadersIn() != nullptr &&
                            own->HeadersIn() == soap::GetSOAPHeaders()->HeadersIn();
        return "peeked";
    }
    void* GetInterface(const TGUID& iid) override {
        if (iid == IID_IProbe || iid == IID_IDocProbe) return static_cast<IProbe*>(this);
        return TInvokableClass::GetInterface(iid);
    }
    const soap::TClassInfo& ClassType() const noexcept override;
};

const soap::TClassInfo ClassInfo_TProbe{"TProbe", &soap::ClassInfo_TInvokableClass, {IID_IProbe, IID_IDocProbe},
                                        []() -> soap::TInvokableClass* { return new TProbe; }};
const soap::TClassInfo& TProbe::ClassType() const noexcept { return ClassInfo_TProbe; }

// Lists the interface but does not answer it.
class TLiar : public soap::TInvokableClass {
public:
    const soap::TClassInfo& ClassType() const noexcept override;
};
const soap::TClassInfo ClassInfo_TLiar{"TLiar", &soap::ClassInfo_TInvokableClass, {IID_IProbe},
                                       []() -> soap::TInvokableClass* { return new TLiar; }};
const soap::TClassInfo& TLiar::ClassType() const noexcept { return ClassInfo_TLiar; }

// No constructor: no object can be made.
const soap::TClassInfo ClassInfo_TAbstract{"TAbstract", &soap::ClassInfo_TInvokableClass, {IID_IProbe}, nullptr};

class Registered : public ::testing::Environment {
public:
    void SetUp() override {
        soap::InvRegistry().AddInterfaceEntry(TypeInfo_IProbe);
        soap::InvRegistry().AddInterfaceEntry(TypeInfo_IDocProbe);
        soap::InvRegistry().AddInvokeOption(TypeInfo_IDocProbe, soap::ioDocument);
        soap::InvRegistry().AddClassEntry(ClassInfo_TProbe);
    }
};
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new Registered);

std::string Call(const std::string& method) {
    return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><)" + method +
           "/></s:Body></s:Envelope>";
}

struct Result {
    bool fault;
    std::string body;
};

Result Invoke(soap::THTTPSoapCppInvoker& invoker, const soap::TClassInfo& classType, const std::string& envelope,
              const soap::TIntfTypeInfo& info = TypeInfo_IProbe) {
    base::ByteBuffer request(envelope);
    base::ByteBuffer response;
    soap::TWebServiceBindingType binding = soap::btMime;
    bool fault = invoker.Invoke(classType, info, request, response, binding);
    return {fault, response.Bytes()};
}

std::string FaultString(const std::string& body) {
    std::size_t start = body.find("<faultstring>");
    std::size_t end = body.find("</faultstring>");
    if (start == std::string::npos || end == std::string::npos) return "(no faultstring) " + body;
    return body.substr(start + 13, end - start - 13);
}

TEST(Invoker, EachWayACallEnds) {
    struct Case {
        const char* name;
        const soap::TClassInfo* classType;
        std::string envelope;
        bool fault;
        std::string expected;  // "return" text, or faultstring
    } cases[] = {
        {"a result", &ClassInfo_TProbe, Call("Ok"), false, "fine"},
        {"the operation raises", &ClassInfo_TProbe, Call("Boom"), true, "échec &lt;voulu&gt;"},
        {"REGISTER cannot be called", &ClassInfo_TProbe, Call("Reg"), true,
         "Convention d'appel non prise en charge : REGISTER"},
        {"the object lacks the interface", &ClassInfo_TLiar, Call("Ok"), true,
         "La classe TLiar n'implémente pas l'interface GUID {A1B2C3D4-1111-2222-0102-030405060708}"},
        {"no object can be made", &ClassInfo_TAbstract, Call("Ok"), true,
         "Aucune classe recensée pour l'interface invoquable IProbe"},
        {"no operation named", &ClassInfo_TProbe,
         R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body/></s:Envelope>)", true,
         "Requête SOAP incorrecte"},
        {"the envelope is not XML", &ClassInfo_TProbe, "<s:Envelope", true, ""},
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
        EXPECT_EQ(soap::GetInvContext(), nullptr);
        EXPECT_EQ(soap::GetSOAPHeaders(), nullptr);
    }
}

TEST(Invoker, PublishesContextAndHeadersOnlyDuringTheCall) {
    g_alive = 0;
    g_aliveDuringCall = 0;
    g_slotsDuringCall = false;
    soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
    Result r = Invoke(invoker, ClassInfo_TProbe, Call("Peek"));
    EXPECT_FALSE(r.fault) << r.body;
    EXPECT_TRUE(g_slotsDuringCall);
    EXPECT_EQ(g_aliveDuringCall, 1);
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(soap::GetInvContext(), nullptr);
    EXPECT_EQ(soap::GetSOAPHeaders(), nullptr);
}

TEST(Invoker, AnUnreadableRequestReplacesTheConverterAndTheNextStartsFromTheSettings) {
    const soap::TSOAPConvertOptions stored = soap::soSendMultiRefObj | soap::soTryAllSchema;
    soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
    invoker.SetConverterOptions(stored);

    // A failure of the call itself keeps the converter as it is.
    EXPECT_TRUE(Invoke(invoker, ClassInfo_TProbe, Call("Boom")).fault);
    EXPECT_EQ(invoker.ConverterOptions(), stored);

    soap::TOPToSoapDomConvert* before = &invoker.Converter();
    EXPECT_TRUE(Invoke(invoker, ClassInfo_TProbe, Call("Nothing")).fault);
    EXPECT_NE(&invoker.Converter(), before);
    // A persistent process serves the next request as a new process would.
    EXPECT_EQ(invoker.ConverterOptions(), stored);
}

TEST(Invoker, DocumentStyleFollowsTheInterfaceEntry) {
    soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
    invoker.SetConverterOptions(soap::soSendMultiRefObj | soap::soDocument);
    Invoke(invoker, ClassInfo_TProbe, Call("Ok"));
    EXPECT_EQ(invoker.ConverterOptions() & soap::soDocument, 0u);
    Invoke(invoker, ClassInfo_TProbe, Call("Ok"), TypeInfo_IDocProbe);
    EXPECT_EQ(invoker.ConverterOptions() & soap::soDocument, soap::soDocument);
}

TEST(Invoker, DispatchFindsTheTargetOrRaises) {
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
            EXPECT_FALSE(invoker.DispatchSOAP(c.path, c.action, request, response, binding));
            EXPECT_TRUE(c.message.empty()) << "no exception";
            EXPECT_NE(response.Bytes().find(">fine</return>"), std::string::npos);
        } catch (const base::Exception& e) {
            EXPECT_EQ(e.ClassName(), "Exception");
            EXPECT_EQ(e.Message(), base::Utf8ToCp1252(c.message));
        }
    }
}

// The literal endpoint sets its options for the one call, whatever way the
// call ends, and leaves the converter as it was configured.
TEST(Invoker, LiteralCallsLeaveTheConfiguredOptions) {
    soap::THTTPSoapCppInvoker invoker("HTTPSoapCppInvoker1");
    const soap::TSOAPConvertOptions stored = soap::soSendMultiRefObj | soap::soTryAllSchema | soap::soUTF8InHeader;
    invoker.SetConverterOptions(stored);
    const std::string ok = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
                           R"(<p:Ok xmlns:p="urn:ProbeIntf-IProbe"/></s:Body></s:Envelope>)";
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
        EXPECT_EQ(invoker.DispatchSOAP(c.path, "urn:ProbeIntf-IProbe#Ok", request, response, binding), c.fault);
        EXPECT_NE(response.Bytes().find(c.expected), std::string::npos) << response.Bytes();
        EXPECT_EQ(invoker.ConverterOptions(), stored);
    }
}

}  // namespace
