#include "soap/InvokeRegistry.h"

#include <gtest/gtest.h>

#include "hello/HelloImpl.h"
#include "hello/HelloIntf.h"
#include "hello/HelloProgram.h"
#include "host/Program.h"
#include "publish/WSDLPub.h"
#include "soap/inquire_v1.h"

namespace {

using soap::Guid;
using soap::InvRegistry;

// The process start-up, in its order; run once for the whole test program.
class StartupEnvironment : public ::testing::Environment {
public:
    void SetUp() override { host::StartServices(HelloProgram(), "/srv/cgi-bin/Hello.cgi"); }
};
// The variable exists so that the call runs during static initialisation, before the tests start.
// GoogleTest takes ownership of the environment and deletes it, so nothing here may free it.
const auto* const kStartup = ::testing::AddGlobalTestEnvironment(new StartupEnvironment);

TEST(RegistryAfterStartup, HoldsTheThreeInterfacesInOrder) {
    soap::TInvokableClassRegistry& registry = InvRegistry();
    // An ASSERT, because the lookups below use the indexes 0 to 2 and make no sense with fewer
    // entries.
    ASSERT_EQ(registry.GetInterfaceCount(), 3u);

    soap::InvRegIntfEntry inquire = registry.GetInterface(0);
    EXPECT_EQ(inquire.Name, "InquireSoap");
    EXPECT_EQ(inquire.UnitName, "inquire_v1");
    EXPECT_EQ(inquire.Namespace, "urn:uddi-org:api");
    EXPECT_EQ(inquire.WSDLEncoding, "UTF-8");
    EXPECT_EQ(inquire.SOAPAction, "");
    EXPECT_EQ(inquire.InvokeOptions,
              soap::ioDocument | soap::ioLiteral | soap::ioHasRegisteredSoapAction | soap::ioHasNamespace);
    // An interface may be recorded without any class. Its Impl then stays null and HasClass is
    // false for its index.
    EXPECT_EQ(inquire.Impl, nullptr);
    EXPECT_FALSE(registry.HasClass(0));

    soap::InvRegIntfEntry publisher = registry.GetInterface(1);
    EXPECT_EQ(publisher.Name, "IWSDLPublish");
    EXPECT_EQ(publisher.Impl, &publish::TWSDLPublish::Record());

    soap::InvRegIntfEntry hello = registry.GetInterface(2);
    EXPECT_EQ(hello.Name, "IHello");
    EXPECT_EQ(hello.ExtName, "");
    EXPECT_EQ(hello.UnitName, "HelloIntf");
    EXPECT_EQ(hello.GUID, Guid::Parse("{6192D77D-1EA3-44D1-ABE5-FA2E3063BD3B}"));
    EXPECT_EQ(hello.Info, &IHello::Description());
    EXPECT_EQ(hello.Impl, &THello::Record());
    // No namespace was given for IHello, so it is built from the unit and interface names: "urn:"
    // + "HelloIntf" + "-" + "IHello". A derived namespace does not set ioHasNamespace, which is
    // why InvokeOptions is 0 below.
    EXPECT_EQ(hello.Namespace, "urn:HelloIntf-IHello");
    EXPECT_EQ(hello.WSDLEncoding, "");
    EXPECT_EQ(hello.Documentation, "");
    EXPECT_EQ(hello.SOAPAction, "");
    EXPECT_EQ(hello.InvokeOptions, 0);
    EXPECT_TRUE(registry.HasClass(2));
}

TEST(RegistryAfterStartup, RecordingAnInterfaceAgainChangesNothing) {
    // Every optional argument differs from the first registration, so a partial overwrite would
    // show up in one of the checks. The call goes to the shared registry, and the other start-up
    // tests rely on it having no effect.
    InvRegistry().AddInterfaceEntry(IHello::Description(), "urn:other", "UTF-16", "doc", "Other");
    EXPECT_EQ(InvRegistry().GetInterfaceCount(), 3u);
    soap::InvRegIntfEntry hello = InvRegistry().GetInterface(2);
    EXPECT_EQ(hello.Namespace, "urn:HelloIntf-IHello");
    EXPECT_EQ(hello.InvokeOptions, 0);
    EXPECT_EQ(hello.ExtName, "");
    EXPECT_EQ(hello.Documentation, "");
}

// The SOAPAction is compared first, without its quotes, cut at "#" and with case respected:
// "\"urn:HelloIntf-IHello#SayHello\"" becomes "urn:HelloIntf-IHello", which is the namespace of
// IHello. The path comes second; only the text after its last "/" counts, and case is ignored, so
// "/soap/ihello" finds IHello but "/soap/IHello/" ends in an empty name and finds nothing.
TEST(RegistryAfterStartup, FindsTargetsBySoapActionThenPath) {
    enum Expect { None, Hello, Inquire };
    struct Case {
        const char* path;
        const char* soapAction;
        Expect expect;
    } cases[] = {
        {"", "urn:HelloIntf-IHello#SayHello", Hello},
        {"", "urn:HelloIntf-IHello", Hello},
        {"", "urn:HelloIntf-IHello#Anything", Hello},
        {"", "\"urn:HelloIntf-IHello#SayHello\"", Hello},
        {"", "\"urn:HelloIntf-IHello", Hello},
        {"", "URN:HelloIntf-IHello#SayHello", None},
        {"", "urn:HelloIntf-IHello ", None},
        // Empty once its quotes are gone and it is cut at "#": the UDDI
        // entry's empty registered SOAPAction matches.
        {"", "#SayHello", Inquire},
        {"", "\"", Inquire},
        {"", "\"\"", Inquire},
        {"/soap/IHello", "", Hello},
        {"/soap/ihello", "", Hello},
        {"IHELLO", "", Hello},
        {"/soap/IHello/", "", None},
        {"/soap", "", None},
        {"/soap/InquireSoap", "", Inquire},
        // The path is the fallback when the SOAPAction finds nothing.
        {"/soap/IHello", "urn:nothing", Hello},
        {"", "", None},
    };
    // The last case marks a boundary: a SOAPAction that is empty from the start is not looked up
    // at all, so it does not match the empty action registered for InquireSoap. A pair of quotes
    // does match, since it only becomes empty after the lookup has begun.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("path '") + c.path + "' action '" + c.soapAction + "'");
        soap::TInvokableClassRegistry::Target t = InvRegistry().FindInvocationTarget(c.path, c.soapAction);
        switch (c.expect) {
            case None:
                EXPECT_FALSE(t.Found);
                EXPECT_EQ(t.Info, nullptr);
                EXPECT_EQ(t.ClassType, nullptr);
                break;
            case Hello:
                EXPECT_TRUE(t.Found);
                EXPECT_EQ(t.Info, &IHello::Description());
                EXPECT_EQ(t.ClassType, &THello::Record());
                break;
            case Inquire:
                // Found reports the interface alone. A caller must still check ClassType, which is
                // null when no class implements the interface.
                EXPECT_TRUE(t.Found);
                EXPECT_EQ(t.Info, &soap::kInquireSoapDescription);
                EXPECT_EQ(t.ClassType, nullptr);
                break;
        }
    }
}

TEST(RegistryAfterStartup, DerivesWireNamesAndSoapActions) {
    soap::TInvokableClassRegistry& registry = InvRegistry();
    EXPECT_EQ(registry.SoapActionOf(IHello::Description(), "SayHello"), "urn:HelloIntf-IHello#SayHello");
    // The registered SOAPAction is used even though it is empty; nothing is derived from the
    // namespace "urn:uddi-org:api" in its place.
    EXPECT_EQ(registry.SoapActionOf(soap::kInquireSoapDescription, "find_business"), "");
    EXPECT_EQ(registry.NamespaceOfGuid(IHello::kGuid), "urn:HelloIntf-IHello");
    EXPECT_EQ(registry.NamespaceOfGuid(Guid{}), "");
    EXPECT_EQ(registry.ExternalInterfaceName(IHello::Description(), "IHello"), "IHello");
    EXPECT_EQ(registry.ExternalOperationName(IHello::Description(), "SayHello"), "SayHello");
    // The name comes back as it was given, without being corrected to the declared "SayHello".
    EXPECT_EQ(registry.InternalOperationName(IHello::Description(), "sayhello"), "sayhello");
    EXPECT_EQ(registry.ExternalParameterName(IHello::Description(), "SayHello", "x"), "x");
    EXPECT_EQ(registry.InvokeOptionsOf(IHello::Description()), 0);
    EXPECT_EQ(registry.InvokeOptionsOf(soap::kInquireSoapDescription) & soap::ioDocument, soap::ioDocument);

    // An empty unit name matches any unit. When a unit is given it has to match as well, and both
    // names ignore case.
    soap::TInvokableClassRegistry::Found found = registry.InterfaceByName("", "ihello");
    EXPECT_EQ(found.Info, &IHello::Description());
    EXPECT_EQ(found.GUID, IHello::kGuid);
    EXPECT_EQ(registry.InterfaceByName("HELLOINTF", "IHello").Info, &IHello::Description());
    EXPECT_EQ(registry.InterfaceByName("WSDLPub", "IHello").Info, nullptr);
    EXPECT_EQ(registry.InterfaceByName("", "IFoo").Info, nullptr);
}

TEST(RegistryAfterStartup, MakesAFreshTHelloPerCall) {
    std::unique_ptr<soap::TInvokableClass> first = InvRegistry().NewInvocationObject(THello::Record(), {});
    std::unique_ptr<soap::TInvokableClass> second = InvRegistry().NewInvocationObject(THello::Record(), {});
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    auto* hello = dynamic_cast<IHello*>(first.get());
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->SayHello(), "Hello World!");
}

// --- A private registry with fixture classes ----------------------------

constexpr Guid kIIDA = Guid::FromText("{11111111-2222-3333-0404-040404040404}");
constexpr Guid kIIDB = Guid::FromText("{55555555-6666-7777-0808-080808080808}");
const soap::InterfaceDescription kInfoA{"IA", "UnitA", kIIDA, nullptr, {}};
// Has the GUID of kInfoA but is a separate description. It separates the lookups that go by GUID
// from those that go by description.
const soap::InterfaceDescription kInfoA2{"ia", "UnitB", kIIDA, nullptr, {}};
const soap::InterfaceDescription kInfoB{"IB", "UnitB", kIIDB, nullptr, {}};

int g_alive = 0;
int g_factoryCalls = 0;

class TFixture : public soap::TInvokableClass {
public:
    TFixture() { ++g_alive; }
    ~TFixture() override { --g_alive; }
};

std::unique_ptr<soap::TInvokableClass> MakeFixture(const soap::CallContext&) { return std::make_unique<TFixture>(); }

const soap::ClassRecord kClassA{"TA", &soap::kInvokableClassRecord, {kIIDA}, &MakeFixture};
// Competes with kClassA for IA and is the only fixture class that offers IB.
const soap::ClassRecord kClassA2{"TA2", &soap::kInvokableClassRecord, {kIIDA, kIIDB}, &MakeFixture};
// No table of its own: its parent's applies.
const soap::ClassRecord kClassChild{"TChild", &kClassA, {}, &MakeFixture};
const soap::ClassRecord kNoInterfaces{"TNothing", nullptr, {}, nullptr};
// Only the direct parent's table is consulted. The parent here is kClassChild, whose own table is
// empty, so the GUID listed by kClassA two levels up is not reached and the class counts as having
// no interfaces.
const soap::ClassRecord kGrandChild{"TGrandChild", &kClassChild, {}, nullptr};
// Lists an interface but does not descend from TInvokableClass.
const soap::ClassRecord kForeign{"TForeign", nullptr, {kIIDA}, &MakeFixture};

// Null can mean that there is no entry or that the entry has no class yet; the tests use it only
// where a class is expected.
const soap::ClassRecord* ImplOf(const soap::TInvokableClassRegistry& registry, const soap::InterfaceDescription& info) {
    std::optional<soap::InvRegIntfEntry> entry = registry.EntryOf(info);
    return entry ? entry->Impl : nullptr;
}

TEST(RegistryBinding, BindsTheFirstClassWhicheverSideComesFirst) {
    // Class first: the interface entry binds it when recorded.
    soap::TInvokableClassRegistry classFirst;
    classFirst.AddClassEntry(kClassA);
    classFirst.AddClassEntry(kClassA2);
    classFirst.AddInterfaceEntry(kInfoA);
    classFirst.AddInterfaceEntry(kInfoB);
    // Both classes list the GUID of IA and the one added first wins. For IB the search passes over
    // kClassA, which does not list it, and ends at kClassA2.
    EXPECT_EQ(ImplOf(classFirst, kInfoA), &kClassA);
    EXPECT_EQ(ImplOf(classFirst, kInfoB), &kClassA2);

    // Interfaces first: each class binds the entries still without one.
    soap::TInvokableClassRegistry intfFirst;
    intfFirst.AddInterfaceEntry(kInfoA);
    intfFirst.AddInterfaceEntry(kInfoA2);  // same GUID, another description
    // One call binds both entries, since they share the GUID and neither has a class. kClassA2
    // then finds no entry left to bind.
    intfFirst.AddClassEntry(kClassA);
    intfFirst.AddClassEntry(kClassA2);
    EXPECT_EQ(ImplOf(intfFirst, kInfoA), &kClassA);
    EXPECT_EQ(ImplOf(intfFirst, kInfoA2), &kClassA);

    // A class without a table of its own uses its parent's.
    soap::TInvokableClassRegistry inherited;
    inherited.AddInterfaceEntry(kInfoA);
    inherited.AddClassEntry(kClassChild);
    EXPECT_EQ(ImplOf(inherited, kInfoA), &kClassChild);
}

TEST(RegistryBinding, RejectsAClassWithoutInterfaces) {
    soap::TInvokableClassRegistry registry;
    for (const soap::ClassRecord* c : {&kNoInterfaces, &kGrandChild}) {
        try {
            registry.AddClassEntry(*c);
            // Reached only if AddClassEntry returned normally. ADD_FAILURE does not stop the test,
            // so the second class is still tried.
            ADD_FAILURE() << "no exception for " << c->ClassName;
        } catch (const soap::ETypeRegistryException& e) {
            EXPECT_EQ(e.ClassName(), "ETypeRegistryException");
            // The exception carries its text in code page 1252, where "é" is one byte, while the
            // literal here is UTF-8 with two. Without the conversion the comparison would fail.
            EXPECT_EQ(e.Message(), base::Utf8ToCp1252("La classe invoquable " + std::string(c->ClassName) +
                                                      " n'implémente pas d'interface"));
        }
    }
}

TEST(RegistryBinding, NamespaceGivenOrDerived) {
    soap::TInvokableClassRegistry registry;
    registry.AddInterfaceEntry(kInfoA, "http://example.org/a");
    registry.AddInterfaceEntry(kInfoB);
    ASSERT_TRUE(registry.EntryOf(kInfoA));
    ASSERT_TRUE(registry.EntryOf(kInfoB));
    const soap::InvRegIntfEntry a = *registry.EntryOf(kInfoA), b = *registry.EntryOf(kInfoB);
    EXPECT_EQ(a.Namespace, "http://example.org/a");
    EXPECT_EQ(a.InvokeOptions, soap::ioHasNamespace);
    EXPECT_EQ(b.Namespace, "urn:UnitB-IB");
    EXPECT_EQ(b.InvokeOptions, 0);
    // An entry for the same GUID exists through kInfoA, yet the result is 0: options are looked up
    // by description, not by GUID.
    EXPECT_EQ(registry.InvokeOptionsOf(kInfoA2), 0);  // no entry
}

TEST(RegistryBinding, RegisteredSoapActionReplacesTheDerivedOne) {
    soap::TInvokableClassRegistry registry;
    registry.AddInterfaceEntry(kInfoA, "urn:a");
    registry.AddInterfaceEntry(kInfoB, "urn:b");
    registry.SetRegisteredSoapAction(kInfoA, "urn:act/%operationName%/%operationName%");
    // Only the first placeholder is replaced by the operation name. With an empty operation name
    // the text comes back untouched.
    EXPECT_EQ(registry.SoapActionOf(kInfoA, "Run"), "urn:act/Run/%operationName%");
    EXPECT_EQ(registry.SoapActionOf(kInfoA, ""), "urn:act/%operationName%/%operationName%");
    EXPECT_EQ(registry.SoapActionOf(kInfoB, "Run"), "urn:b#Run");
    // Lookups now compare with the registered text, cut at "#".
    EXPECT_EQ(registry.FindInvocationTarget("", "urn:act/%operationName%/%operationName%#x").Info, &kInfoA);
    // The namespace no longer serves as an action for kInfoA once one is registered. kInfoB has
    // none registered and is still found by its namespace.
    EXPECT_FALSE(registry.FindInvocationTarget("", "urn:a").Found);
    EXPECT_EQ(registry.FindInvocationTarget("", "\"urn:b#Run\"").Info, &kInfoB);
}

TEST(RegistryBinding, NewObjectsComeFromFactoriesThenConstructors) {
    soap::TInvokableClassRegistry registry;
    registry.AddClassEntry(kClassA);
    registry.AddClassEntry(kForeign);
    registry.AddClassEntry(kClassA2, [](const soap::CallContext&) -> std::unique_ptr<soap::TInvokableClass> {
        ++g_factoryCalls;
        return std::make_unique<TFixture>();
    });
    registry.AddClassEntry(kClassA2, [](const soap::CallContext&) -> std::unique_ptr<soap::TInvokableClass> {
        ++g_factoryCalls;
        return std::make_unique<TFixture>();
    });

    g_alive = 0;
    g_factoryCalls = 0;
    {
        std::unique_ptr<soap::TInvokableClass> a = registry.NewInvocationObject(kClassA, {});
        EXPECT_TRUE(a);
        EXPECT_EQ(g_alive, 1);
        // Every factory of the class runs; the last one's object is kept
        // and the earlier one is released at once.
        std::unique_ptr<soap::TInvokableClass> a2 = registry.NewInvocationObject(kClassA2, {});
        EXPECT_TRUE(a2);
        EXPECT_EQ(g_factoryCalls, 2);
        EXPECT_EQ(g_alive, 2);
        EXPECT_FALSE(registry.NewInvocationObject(kForeign, {}));
        EXPECT_FALSE(registry.NewInvocationObject(kNoInterfaces, {}));
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(RemotableTypes, BuiltInMappings) {
    struct Case {
        const soap::TypeRecord* type;
        std::string_view uri, name;
    } cases[] = {
        {&soap::kStringType, "http://www.w3.org/2001/XMLSchema", "string"},
        {&soap::kWideStringType, "http://www.w3.org/2001/XMLSchema", "string"},
        {&soap::kWideStringArrayType, soap::kPlatformTypeNamespace, "TWideStringDynArray"},
    };
    for (const Case& c : cases) {
        std::optional<soap::XmlName> xml = soap::RemTypeRegistry().TypeInfoToXSD(*c.type);
        ASSERT_TRUE(xml) << c.type->Name;
        EXPECT_EQ(xml->URI, c.uri);
        EXPECT_EQ(xml->Name, c.name);
    }
    EXPECT_FALSE(soap::RemTypeRegistry().IsRegistered(soap::kRemotableExceptionType));

    std::vector<soap::TRemRegEntry> entries = soap::RemTypeRegistry().Entries();
    // A lower bound, since the process-wide registry may hold further types. The first entry,
    // however, has to be the string type.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries.front().ClassType, &soap::kStringType);
    EXPECT_EQ(entries.front().Name, "string");
}

TEST(RemotableTypes, ATypeKeepsItsFirstRegistration) {
    soap::TRemotableTypeRegistry registry;
    registry.RegisterXSInfo(soap::kIntegerType, "urn:first", "one");
    registry.RegisterXSInfo(soap::kIntegerType, "urn:second", "two");
    std::optional<soap::XmlName> xml = registry.TypeInfoToXSD(soap::kIntegerType);
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->URI, "urn:first");
    EXPECT_EQ(xml->Name, "one");
    // The second registration is still recorded in the list; it just does not change which name
    // the lookup by type returns.
    EXPECT_EQ(registry.Entries().size(), 2u);
    EXPECT_FALSE(registry.TypeInfoToXSD(soap::kDoubleType));
}

}  // namespace
