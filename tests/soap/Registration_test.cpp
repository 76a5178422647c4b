#include "soap/Registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hello/HelloProgram.h"
#include "host/Program.h"
#include "module/Unit1.h"
#include "publish/PublishingService.h"
#include "soap/DeclaredFault.h"
#include "soap/InvokeRegistry.h"
#include "soap/SOAPHeaders.h"
#include "support/StringBody.h"
#include "web/CGIApp.h"

// A second contract, declared as the README shows, with a parameter and a
// result of each supported type, called through the SOAP road of the
// program's own module.
class IKinds : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{5E1F0C2A-7B3D-4E69-9A41-0C8D2F6B7E15}");
    static const soap::InterfaceDescription& Description();

    virtual std::string Describe(const std::string& Text, std::int32_t Count, std::int64_t Big, double Ratio, bool Flag,
                                 const std::vector<soap::WideString>& Names) = 0;
    virtual soap::WideString Shout(const soap::WideString& Text) = 0;
    virtual std::int32_t Twice(std::int32_t Value) = 0;
    virtual std::int64_t Square(std::int64_t Value) = 0;
    virtual double Half(double Value) = 0;
    virtual bool Negate(bool Value) = 0;
    virtual std::vector<soap::WideString> Split(const soap::WideString& Text) = 0;
    virtual void Forget(const std::string& Text) = 0;

protected:
    // Protected and not virtual: outside code cannot delete an object through an IKinds pointer,
    // so its lifetime stays with the concrete class.
    ~IKinds() = default;
};

const soap::InterfaceDescription& IKinds::Description() {
    // Built on the first call and shared afterwards, so its address is stable. C++ keeps no
    // parameter names in a member pointer, so they are given as text in declaration order. The
    // order of the operations sets their Pos: Describe gets 0 and Forget, the eighth, gets 7.
    static const soap::InterfaceDescription description = soap::DescribeInterface<IKinds>(
        "IKinds", "KindsIntf",
        soap::Operation("Describe", &IKinds::Describe, "Text", "Count", "Big", "Ratio", "Flag", "Names"),
        soap::Operation("Shout", &IKinds::Shout, "Text"), soap::Operation("Twice", &IKinds::Twice, "Value"),
        soap::Operation("Square", &IKinds::Square, "Value"), soap::Operation("Half", &IKinds::Half, "Value"),
        soap::Operation("Negate", &IKinds::Negate, "Value"), soap::Operation("Split", &IKinds::Split, "Text"),
        soap::Operation("Forget", &IKinds::Forget, "Text"));
    return description;
}

class TKinds : public soap::TInvokableClass, public IKinds {
public:
    static const soap::ClassRecord& Record() {
        // The interface template argument supplies the GUID list. Being static, the record keeps
        // one address, which the registry entry must later report as its Impl.
        static const soap::ClassRecord record = soap::DescribeClass<TKinds, IKinds>("TKinds");
        return record;
    }

    std::string Describe(const std::string& Text, std::int32_t Count, std::int64_t Big, double Ratio, bool Flag,
                         const std::vector<soap::WideString>& Names) override {
        // std::to_string writes a double with six decimals, so a Ratio of 2.5 comes out as
        // 2.500000 in the expected answer.
        std::string out = Text + "|" + std::to_string(Count) + "|" + std::to_string(Big) + "|" + std::to_string(Ratio) +
                          "|" + (Flag ? "yes" : "no");
        for (const soap::WideString& name : Names) out += "|" + name;
        return out;
    }
    soap::WideString Shout(const soap::WideString& Text) override { return soap::WideString(Text + "!"); }
    std::int32_t Twice(std::int32_t Value) override { return Value * 2; }
    // The product must fit 64 bits. The test's 3000000000 gives 9000000000000000000, just under
    // the limit of about 9.22e18, and neither number fits 32 bits.
    std::int64_t Square(std::int64_t Value) override { return Value * Value; }
    double Half(double Value) override { return Value / 2; }
    bool Negate(bool Value) override { return !Value; }
    // Keeps empty pieces. "x,,y" has commas at 1 and 2, so the pieces are "x", "" and then "y",
    // which exercises an empty item inside an encoded array.
    std::vector<soap::WideString> Split(const soap::WideString& Text) override {
        std::vector<soap::WideString> parts;
        std::size_t start = 0;
        for (std::size_t comma = Text.find(','); comma != std::string::npos; comma = Text.find(',', start)) {
            parts.emplace_back(Text.substr(start, comma - start));
            start = comma + 1;
        }
        // The text after the last comma is added even when empty, so the answer has at least one
        // element: an empty Text gives one empty string.
        parts.emplace_back(Text.substr(start));
        return parts;
    }
    void Forget(const std::string&) override {}
};

namespace {

class StartupEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        host::StartServices(HelloProgram(), "/srv/cgi-bin/Hello.cgi");
        soap::InvRegistry().AddInterfaceEntry(IKinds::Description());
        soap::InvRegistry().AddClassEntry(TKinds::Record());
    }
};
// The variable exists so that the call runs during static initialization, ahead of RUN_ALL_TESTS.
// GoogleTest takes ownership of the environment and deletes it.
const auto* const kStartup = ::testing::AddGlobalTestEnvironment(new StartupEnvironment);

// POSTs `call` (the method element) to /soap/IKinds through the program's
// module and answers the whole CGI output.
std::string Post(const std::string& call) {
    // `call` goes in unescaped, so it must be well-formed XML with entities already written, such
    // as &amp;.
    const std::string body =
        R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)" + call +
        "</s:Body></s:Envelope>";
    // CONTENT_LENGTH counts bytes, not characters: the é in the first case is two bytes of UTF-8.
    web::TEnvironment environment = {
        {"REQUEST_METHOD", "POST"},
        {"SERVER_PROTOCOL", "HTTP/1.1"},
        {"PATH_INFO", "/soap/IKinds"},
        {"SCRIPT_NAME", "/Hello.cgi"},
        {"CONTENT_TYPE", "text/xml"},
        {"CONTENT_LENGTH", std::to_string(body.size())},
        {"HTTP_SOAPACTION", "\"urn:KindsIntf-IKinds\""},
    };
    web::TCGIRequest request(environment, testsupport::ReadFromString(body));
    std::string output;
    web::TCGIResponse response(request, [&output](std::string_view bytes) { output += bytes; });
    TWebModule1 module;
    // The module may have sent the answer itself; checking Sent() keeps the output from being
    // written twice.
    if (module.HandleRequest(request, response) && !response.Sent()) response.SendResponse();
    return output;
}

TEST(Registration, DescribesTheOperationsFromTheirSignatures) {
    const soap::InterfaceDescription& description = IKinds::Description();
    EXPECT_EQ(description.GUID, IKinds::kGuid);
    ASSERT_EQ(description.Methods.size(), 8u);
    const soap::TIntfMethEntry& describe = description.Methods[0];
    EXPECT_EQ(describe.Name, "Describe");
    EXPECT_EQ(describe.Pos, 0);
    EXPECT_EQ(describe.Convention, soap::CallingConvention::StdCall);
    EXPECT_EQ(describe.ResultInfo, &soap::kStringType);
    // Type records are compared by address, so a description must point at the shared record of
    // each type and not at an equal one.
    const soap::TypeRecord* expected[] = {&soap::kStringType, &soap::kIntegerType, &soap::kInt64Type,
                                          &soap::kDoubleType, &soap::kBooleanType, &soap::kWideStringArrayType};
    ASSERT_EQ(describe.Params.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(describe.Params[i].Info, expected[i]) << describe.Params[i].Name;
    // A const reference parameter is described as Const and a plain one as Value.
    EXPECT_EQ(describe.Params[0].Passing, soap::ParameterPassing::Const);
    EXPECT_EQ(describe.Params[1].Passing, soap::ParameterPassing::Value);
    EXPECT_EQ(description.Methods[7].Pos, 7);
    // A void operation has no result type, shown by a null ResultInfo.
    EXPECT_EQ(description.Methods[7].ResultInfo, nullptr);

    const soap::ClassRecord& record = TKinds::Record();
    EXPECT_EQ(record.ClassName, "TKinds");
    EXPECT_EQ(record.Parent, &soap::kInvokableClassRecord);
    EXPECT_EQ(record.Interfaces, std::vector<soap::Guid>{IKinds::kGuid});
    std::optional<soap::InvRegIntfEntry> entry = soap::InvRegistry().EntryOf(description);
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Impl, &record);
}

class IGuarded : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{5E1F0C2A-7B3D-4E69-9A41-0C8D2F6B7E16}");
    virtual void Enter(const soap::WideString& Name) = 0;

protected:
    ~IGuarded() = default;
};

const soap::HeaderOf<soap::WideString, soap::HeaderDirection::In> kTicket{"Ticket", "urn:guard"};
const soap::HeaderOf<std::int32_t, soap::HeaderDirection::Out> kCount{"Count", "urn:guard"};
const soap::HeaderOf<bool, soap::HeaderDirection::InOut> kTrace{"Trace", "urn:guard"};
const soap::FaultOf<soap::WideString> kRefused{"Refused", "reason", "urn:guard"};
const soap::FaultOf<std::int32_t> kBusy{"Busy"};

TEST(Registration, HeadersAndFaultsAreDeclaredBesideTheOperations) {
    const soap::InterfaceDescription description =
        soap::DescribeInterface<IGuarded>("IGuarded", "GuardedIntf", soap::Header(kTicket),
                                          soap::Operation("Enter", &IGuarded::Enter, "Name").Throws(kRefused, kBusy),
                                          soap::Header(kCount), soap::Header(kTrace));
    ASSERT_EQ(description.Methods.size(), 1u);
    EXPECT_EQ(description.Methods[0].Faults, (std::vector<const soap::FaultDeclaration*>{&kRefused, &kBusy}));
    EXPECT_EQ(kRefused.Type, &soap::kWideStringType);
    EXPECT_EQ(kBusy.ElementName, "");
    ASSERT_EQ(description.Headers, (std::vector<const soap::HeaderDeclaration*>{&kTicket, &kCount, &kTrace}));
    // Each declaration keeps the direction its type names.
    EXPECT_EQ(kTicket.Direction, soap::HeaderDirection::In);
    EXPECT_EQ(kCount.Direction, soap::HeaderDirection::Out);
    EXPECT_EQ(kTrace.Direction, soap::HeaderDirection::InOut);
    EXPECT_TRUE(kTrace.IsInbound() && kTrace.IsOutbound() && !kCount.IsInbound() && !kTicket.IsOutbound());
    EXPECT_EQ(kCount.Type, &soap::kIntegerType);

    // Typed values through a call's headers.
    soap::CallHeaders headers;
    EXPECT_EQ(headers.Get(kTicket), std::nullopt);
    headers.AddInbound(kTicket, std::string("t\xC3\xA9"));
    headers.AddInbound(kTrace, std::string("true"));
    EXPECT_EQ(headers.Get(kTicket), std::optional<soap::WideString>("t\xC3\xA9"));
    EXPECT_EQ(headers.Get(kTrace), std::optional<bool>(true));
    headers.Set(kCount, 3);
    headers.Set(kCount, 4);
    headers.Set(kTrace, false);
    ASSERT_EQ(headers.Outbound().size(), 2u);
    EXPECT_EQ(headers.Outbound()[0].Declaration, &kCount);
    EXPECT_TRUE(headers.Outbound()[0].Value == soap::CallValue(std::string("4")));
    EXPECT_TRUE(headers.Outbound()[1].Value == soap::CallValue(std::string("false")));
}

TEST(Registration, EachTypeTravelsTheSoapRoad) {
    struct Case {
        const char* name;
        std::string call;
        std::string expected;  // in the answer
    } cases[] = {
        {"every parameter type",
         "<m:Describe xmlns:m=\"urn:KindsIntf-IKinds\"><Text>caf\xC3\xA9 &amp; co</Text><Count>-7</Count>"
         "<Big>9000000000</Big><Ratio>2.5</Ratio><Flag>true</Flag>"
         "<Names><item>a</item><item>b</item></Names></m:Describe>",
         "<return xsi:type=\"xsd:string\">caf\xC3\xA9 &amp; co|-7|9000000000|2.500000|yes|a|b</return>"},
        {"wide string", "<Shout><Text>\xCE\xA9</Text></Shout>", "<return xsi:type=\"xsd:string\">\xCE\xA9!</return>"},
        {"integer", "<Twice><Value>21</Value></Twice>", "<return xsi:type=\"xsd:int\">42</return>"},
        {"64-bit integer", "<Square><Value>3000000000</Value></Square>",
         "<return xsi:type=\"xsd:long\">9000000000000000000</return>"},
        {"double", "<Half><Value>1e-3</Value></Half>", "<return xsi:type=\"xsd:double\">5e-04</return>"},
        {"double infinity", "<Half><Value>-INF</Value></Half>", "<return xsi:type=\"xsd:double\">-INF</return>"},
        {"boolean", "<Negate><Value>0</Value></Negate>", "<return xsi:type=\"xsd:boolean\">true</return>"},
        {"array of strings", "<Split><Text>x,,y</Text></Split>",
         "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[3]\"><item>x</item><item/>"
         "<item>y</item></return>"},
        {"a missing argument that must have a value", "<Twice/>",
         "<faultstring>Requ\xC3\xAAte SOAP incorrecte : le param\xC3\xA8tre 'Value' est absent ou nil</faultstring>"},
        {"a procedure", "<Forget><Text>x</Text></Forget>", "<NS1:ForgetResponse xmlns:NS1=\"urn:KindsIntf-IKinds\"/>"},
        {"an integer that is not one", "<Twice><Value>12abc</Value></Twice>",
         "<faultstring>'12abc' n'est pas une valeur enti\xC3\xA8re correcte</faultstring>"},
        {"an integer out of range", "<Twice><Value>2147483648</Value></Twice>",
         "<faultstring>'2147483648' n'est pas une valeur enti\xC3\xA8re correcte</faultstring>"},
        {"a boolean that is not one", "<Negate><Value>yes</Value></Negate>",
         "<faultstring>'yes' n'est pas une valeur bool\xC3\xA9"
         "enne correcte</faultstring>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = Post(c.call);
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
    }
}

// The operation list must follow the interface's virtuals: one left out
// before the last one listed, or an order that is not the declaration's,
// stops the description from being built, and so the program from starting.
class IThree : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{5E1F0C2A-7B3D-4E69-9A41-0C8D2F6B7E16}");
    virtual std::string First() = 0;
    virtual std::string Second() = 0;
    virtual std::string Third() = 0;

protected:
    ~IThree() = default;
};

TEST(Registration, TheOperationListFollowsTheInterfacesVirtuals) {
    using soap::Operation;
    using Describe = std::function<soap::InterfaceDescription()>;
    struct Case {
        const char* name;
        Describe describe;
        const char* misplaced;  // nullptr: accepted
    };
    const Case cases[] = {
        {"all, in order",
         [] {
             return soap::DescribeInterface<IThree>("IThree", "ThreeIntf", Operation("First", &IThree::First),
                                                    Operation("Second", &IThree::Second),
                                                    Operation("Third", &IThree::Third));
         },
         nullptr},
        {"one left out in the middle",
         [] {
             return soap::DescribeInterface<IThree>("IThree", "ThreeIntf", Operation("First", &IThree::First),
                                                    Operation("Third", &IThree::Third));
         },
         "Third"},
        {"the first left out",
         [] {
             return soap::DescribeInterface<IThree>("IThree", "ThreeIntf", Operation("Second", &IThree::Second),
                                                    Operation("Third", &IThree::Third));
         },
         "Second"},
        {"out of order",
         [] {
             return soap::DescribeInterface<IThree>("IThree", "ThreeIntf", Operation("Second", &IThree::Second),
                                                    Operation("First", &IThree::First),
                                                    Operation("Third", &IThree::Third));
         },
         "Second"},
        {"one listed twice",
         [] {
             return soap::DescribeInterface<IThree>("IThree", "ThreeIntf", Operation("First", &IThree::First),
                                                    Operation("Again", &IThree::First),
                                                    Operation("Third", &IThree::Third));
         },
         "Again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.misplaced) {
            const soap::InterfaceDescription description = c.describe();
            ASSERT_EQ(description.Methods.size(), 3u);
            for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(description.Methods[i].Pos, static_cast<int>(i));
            continue;
        }
        try {
            (void)c.describe();
            ADD_FAILURE() << "accepted";
        } catch (const soap::ETypeRegistryException& e) {
            EXPECT_EQ(e.MessageUtf8(),
                      std::string("Les opérations de l'interface IThree ne suivent pas ses méthodes virtuelles : ") +
                          c.misplaced +
                          " n'est pas à sa place (une méthode manque avant elle, ou l'ordre diffère de la "
                          "déclaration)");
        }
    }
}

}  // namespace
