#include "soap/LiteralEnvelope.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "soap/DeclaredFault.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralFault.h"
#include "xml/XMLParser.h"

namespace {

using Strings = std::vector<std::string>;

// Parameter kinds the published services do not have: arrays, var and out
// parameters, 8-bit text. Registered like a real contract (namespace
// urn:LitIntf-ILit).
const soap::InterfaceDescription kLitDescription{
    "ILit",
    "LitIntf",
    soap::Guid::FromText("{5A5A5A5A-1234-5678-0908-070605040302}"),
    nullptr,
    {
        /*0*/ {"Join",
               0,
               soap::CallingConvention::StdCall,
               {{"Items", soap::ParameterPassing::Value, &soap::kWideStringArrayType},
                {"Sep", soap::ParameterPassing::Const, &soap::kStringType}},
               &soap::kWideStringType,
               nullptr},
        /*1*/
        {"Split",
         1,
         soap::CallingConvention::StdCall,
         {{"Text", soap::ParameterPassing::Var, &soap::kWideStringType},
          {"Parts", soap::ParameterPassing::Out, &soap::kWideStringArrayType}},
         nullptr,
         nullptr},
    },
};

// The static local makes the registration happen once, on first use, however many tests call this.
// The entry goes into the process-wide registry and remains there for the rest of the run.
const soap::TIntfMetaData& MetaData() {
    static const soap::TIntfMetaData metaData = [] {
        soap::InvRegistry().AddInterfaceEntry(kLitDescription);
        return soap::MetaDataOf(kLitDescription);
    }();
    return metaData;
}

const std::string kEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";

// The body is inserted as it stands, so callers pass finished markup. The xsi prefix is declared
// here for bodies that use xsi:nil.
std::string Envelope(const std::string& body) {
    return "<e:Envelope xmlns:e=\"" + kEnvNs + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><e:Body>" +
           body + "</e:Body></e:Envelope>";
}

TEST(LiteralRequest, ReadsArraysNilsAndEightBitText) {
    const soap::TRequestCall call = soap::ReadLiteralRequest(
        Envelope("<w:Join xmlns:w=\"urn:LitIntf-ILit\"><Items>a</Items><Other/><Items>b</Items>"
                 "<Items xsi:nil=\"true\"/><Items/><Sep>\xC3\xA9</Sep></w:Join>"),
        MetaData(), soap::DefaultRequestBudgets());
    const soap::TInvContext& context = call.Context;
    EXPECT_EQ(call.MethodIndex, 0u);
    EXPECT_EQ(std::get<Strings>(context.Arg(0)), (Strings{"a", "b", ""}));
    EXPECT_EQ(std::get<std::string>(context.Arg(1)), "\xE9");
}

TEST(LiteralRequest, MissingParametersReadEmptyAndOutParametersAreNotRead) {
    const soap::TRequestCall call =
        soap::ReadLiteralRequest(Envelope("<w:Split xmlns:w=\"urn:LitIntf-ILit\"><Parts>x</Parts></w:Split>"),
                                 MetaData(), soap::DefaultRequestBudgets());
    const soap::TInvContext& context = call.Context;
    EXPECT_EQ(call.MethodIndex, 1u);
    EXPECT_EQ(std::get<std::string>(context.Arg(0)), "");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(context.Arg(1)));
}

TEST(LiteralRequest, FaultsByWhatIsWrong) {
    struct Case {
        const char* Name;
        std::string Request;
        std::string Code;
        bool Detail;
    } cases[] = {
        {"not XML", "<e:Envelope", "Client", false},
        {"a document type declaration", "<!DOCTYPE x []>" + Envelope("<w:Join xmlns:w=\"urn:LitIntf-ILit\"/>"),
         "Client", false},
        {"Body outside the envelope namespace",
         "<e:Envelope xmlns:e=\"" + kEnvNs + "\"><Body><w:Join xmlns:w=\"urn:LitIntf-ILit\"/></Body></e:Envelope>",
         "Client", false},
        {"two Bodies", "<e:Envelope xmlns:e=\"" + kEnvNs + "\"><e:Body/><e:Body/></e:Envelope>", "Client", false},
        {"text only in the Body", Envelope("text"), "Client", false},
        {"an unknown operation", Envelope("<w:Nothing xmlns:w=\"urn:LitIntf-ILit\"/>"), "Client", true},
        {"an unqualified wrapper", Envelope("<Join/>"), "Client", true},
        {"a mandatory header",
         "<e:Envelope xmlns:e=\"" + kEnvNs +
             "\"><e:Header><h xmlns=\"urn:h\" e:mustUnderstand=\"true\"/></e:Header><e:Body/></e:Envelope>",
         "MustUnderstand", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            soap::ReadLiteralRequest(c.Request, MetaData(), soap::DefaultRequestBudgets());
            ADD_FAILURE() << "no fault";
        } catch (const base::Exception& e) {
            const soap::TLiteralFault fault = soap::LiteralFaultFor(e);
            EXPECT_EQ(fault.Code, c.Code);
            EXPECT_EQ(fault.Detail, c.Detail);
        }
    }
}

TEST(LiteralResponse, WritesVarAndOutParametersBeforeTheResultAndArraysAsRepeatedElements) {
    soap::TInvContext context;
    context.SetArgCount(2);
    context.Arg(0) = std::string("a<b");
    context.Arg(1) = Strings{"x", "", "\xC3\xA9"};
    EXPECT_EQ(
        soap::LiteralResponse(MetaData(), 1, context).View(),
        "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvNs +
            "\"><SOAP-ENV:Body><NS1:SplitResponse xmlns:NS1=\"urn:LitIntf-ILit\"><Text>a&lt;b</Text>"
            "<Parts>x</Parts><Parts/><Parts>\xC3\xA9</Parts></NS1:SplitResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    soap::TInvContext empty;
    empty.SetArgCount(2);
    empty.Result() = Strings{};
    EXPECT_EQ(soap::LiteralResponse(MetaData(), 0, empty).View(),
              "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvNs +
                  "\"><SOAP-ENV:Body><NS1:JoinResponse xmlns:NS1=\"urn:LitIntf-ILit\"><return/></NS1:JoinResponse>"
                  "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

TEST(LiteralFault, ServiceFailuresAreTheServersAndActorsAppearOnlyWhenGiven) {
    EXPECT_EQ(soap::LiteralFaultEnvelope(soap::LiteralFaultFor(base::Exception("boom & <co>"))),
              "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvNs +
                  "\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>boom &amp; "
                  "&lt;co&gt;</faultstring><detail/></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    // The arguments are the message, the fault code and the actor. The message is 8-bit text, so
    // its byte E9 leaves as the UTF-8 pair C3 A9.
    const soap::TLiteralFault remote = soap::LiteralFaultFor(soap::ERemotableException("r\xE9", "Custom", "urn:actor"));
    EXPECT_EQ(soap::LiteralFaultEnvelope(remote),
              "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvNs +
                  "\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Custom</faultcode><faultstring>r\xC3\xA9"
                  "</faultstring><faultactor>urn:actor</faultactor><detail/></SOAP-ENV:Fault></SOAP-ENV:Body>"
                  "</SOAP-ENV:Envelope>");
    // Without a code of its own, the exception falls back to the same code as any other service
    // failure.
    EXPECT_EQ(soap::LiteralFaultFor(soap::ERemotableException("x")).Code, "Server");
}

TEST(LiteralFault, ADeclaredScalarFaultCarriesItsElementAndAnObjectAnEmptyDetail) {
    const soap::FaultDeclaration text{"TextFault", "part2", "urn:faults", &soap::kWideStringType};
    const soap::MemberRecord members[] = {{"A", &soap::kIntegerType}};
    const soap::TypeRecord object{"TObject", soap::tkClass, nullptr, "LitIntf", members};
    const soap::FaultDeclaration objectFault{"ObjectFault", "part1", "urn:faults", &object};
    const std::string open = "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvNs +
                             "\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                             "<faultstring>non</faultstring>";
    const std::string close = "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    EXPECT_EQ(soap::LiteralFaultEnvelope(
                  soap::LiteralFaultFor(soap::EDeclaredFault(text, base::Utf8Text{"non"}, std::string("\xC3\xA9<")))),
              open + "<detail><NS1:part2 xmlns:NS1=\"urn:faults\">\xC3\xA9&lt;</NS1:part2></detail>" + close);
    EXPECT_EQ(soap::LiteralFaultEnvelope(soap::LiteralFaultFor(soap::EDeclaredFault(
                  objectFault, base::Utf8Text{"non"}, soap::CompoundValue{{std::string("1")}, {}}))),
              open + "<detail/>" + close);
}

}  // namespace
