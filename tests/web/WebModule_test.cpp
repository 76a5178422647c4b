/*
 * Drives a web module's dispatch with fake requests and responses, and checks which handlers run,
 * in what order, and what the response then holds. Handlers and components append their names to a
 * trace, so a route is compared as a list of names. TestModule wires one action item and three
 * components, and its Dispatch runs one request and copies the outcome out. Tests about several
 * items, ownership or recorded pointers build a TWebModule directly. Component destructors write
 * to the trace too, so it has to outlive the module.
 */
#include "web/WebModule.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/FakeWeb.h"

namespace {

using namespace web;

using testsupport::FakeResponse;

// A request that carries only a method type and a path info.
testsupport::FakeRequest FakeRequestFor(TMethodType methodType, std::string pathInfo) {
    return testsupport::FakeRequest({{RequestField::PathInfo, std::move(pathInfo)}}, methodType);
}

// Everything that was offered the request, in order.
using Trace = std::vector<std::string>;

// An auto-dispatching component that records being asked and answers as told.
class RecordingComponent : public base::TComponent, public IWebDispatch {
public:
    // The TComponent base is built before m_dispatch, so the dispatch settings receive an owner
    // that already has its name. The trace is held by reference and must outlive the component.
    RecordingComponent(std::string name, Trace& trace, TMethodType methodType, std::string pathInfo, bool answer)
        : base::TComponent(std::move(name)),
          m_trace(trace),
          m_dispatch(*this, methodType, std::move(pathInfo)),
          m_answer(answer) {}
    // The base part still exists while this body runs, so Name() can be read here. The "~" keeps
    // destruction entries apart from dispatch entries.
    ~RecordingComponent() override { m_trace.push_back("~" + Name()); }

    // Enabled throughout, so that only the method type and the mask decide whether the component
    // is asked.
    bool DispatchEnabled() override { return true; }
    TMethodType DispatchMethodType() override { return m_dispatch.MethodType(); }
    const TMask& DispatchMask() override { return m_dispatch.Mask(); }
    bool DispatchRequest(base::Object* Sender, TWebRequest&, TWebResponse&) override {
        // Recorded before the possible throw, so a failing component still shows up in the trace.
        m_trace.push_back(Name());
        SenderSeen = Sender;
        if (Throws) throw base::Exception("component <failed>");
        return m_answer;
    }

    base::Object* SenderSeen = nullptr;
    bool Throws = false;

private:
    Trace& m_trace;
    TWebDispatch m_dispatch;
    bool m_answer;
};

// A component without the role: it must not join the dispatch list.
class PlainComponent : public base::TComponent {
public:
    PlainComponent(std::string name, Trace& trace) : base::TComponent(std::move(name)), m_trace(trace) {}
    ~PlainComponent() override { m_trace.push_back("~" + Name()); }

private:
    Trace& m_trace;
};

// The shape of the program's module: a default item at "/", a POST-only
// component under soap*, an any-method component under wsdl*, and a plain
// component between them.
struct TestModule {
    // The two flags set what the default item and Soap1 answer; false makes a step decline the
    // request. Wsdl1 always claims what it is offered.
    explicit TestModule(bool defaultClaims = true, bool soapClaims = true) {
        TWebActionItem& item = module.Actions().Add();
        item.SetName("DefaultHandler");
        item.SetDefault(true);
        item.SetPathInfo("/");
        // The handler captures this, so a TestModule has to stay at the address where it was
        // built.
        item.SetOnAction([this, defaultClaims](base::Object* Sender, TWebRequest&, TWebResponse&, bool& Handled) {
            EXPECT_TRUE(Handled);  // True on entry
            trace.push_back("DefaultHandler");
            // The sender and the trace entry are stored before the throw, so they can be checked
            // after a failure as well.
            defaultSender = Sender;
            if (defaultThrows) throw base::Exception("bad <b>\"x\"</b> & co");
            Handled = defaultClaims;
        });
        // The module takes ownership; the raw pointer is for inspection and is valid only as long
        // as the module keeps the component.
        soap =
            &module.InsertComponent(std::make_unique<RecordingComponent>("Soap1", trace, mtPost, "soap*", soapClaims));
        module.InsertComponent(std::make_unique<PlainComponent>("Invoker1", trace));
        wsdl = &module.InsertComponent(std::make_unique<RecordingComponent>("Wsdl1", trace, mtAny, "wsdl*", true));
    }

    // Runs one request through the module with a fresh response and returns the names it reached.
    // The trace is cleared first, so successive calls on one TestModule do not mix. Pass handled
    // to receive the result of HandleRequest, or leave it null to ignore it.
    Trace Dispatch(TMethodType methodType, const std::string& pathInfo, bool* handled = nullptr) {
        trace.clear();
        testsupport::FakeRequest request = FakeRequestFor(methodType, pathInfo);
        FakeResponse response(request);
        bool answer = module.HandleRequest(request, response);
        if (handled) *handled = answer;
        // The response ends with this call, so what the tests need is copied into members.
        lastContent = response.Content();
        lastStatus = response.StatusCode();
        lastSends = response.Sends;
        return trace;
    }

    // Must stay declared before the module: members are destroyed in reverse order, and the
    // components write to the trace as the module destroys them.
    Trace trace;
    TWebModule module{"WebModule1"};
    RecordingComponent* soap = nullptr;
    RecordingComponent* wsdl = nullptr;
    base::Object* defaultSender = nullptr;
    bool defaultThrows = false;
    std::string lastContent;
    int lastStatus = 0;
    int lastSends = 0;
};

// A request goes to the item or component whose method type and mask both fit, and otherwise to
// the default item. POST /soap fits Soap1, while GET /soap fails its method test and falls to
// DefaultHandler. The path "//" does not match the mask "/", yet it ends at the same handler
// through the default pass.
TEST(TWebModule, RouteTable) {
    struct Case {
        TMethodType method;
        const char* pathInfo;
        Trace trace;
    } cases[] = {
        {mtGet, "/", {"DefaultHandler"}},     {mtPost, "/", {"DefaultHandler"}},
        {mtAny, "/", {"DefaultHandler"}},     {mtPost, "/SOAP/IHello", {"Soap1"}},
        {mtPost, "/soapbox", {"Soap1"}},      {mtPost, "/soap", {"Soap1"}},
        {mtGet, "/soap", {"DefaultHandler"}}, {mtHead, "/soap", {"DefaultHandler"}},
        {mtPut, "/soap", {"DefaultHandler"}}, {mtAny, "/soap", {"DefaultHandler"}},  // DELETE and other methods
        {mtAny, "/wsdl", {"Wsdl1"}},          {mtGet, "/Wsdl/IHello", {"Wsdl1"}},
        {mtPost, "/wsdl/IHello", {"Wsdl1"}},  {mtGet, "/Inspection.WSIL", {"DefaultHandler"}},
        {mtGet, "", {"DefaultHandler"}},      {mtGet, "//", {"DefaultHandler"}},
        {mtGet, "/x", {"DefaultHandler"}},    {mtPost, "/x/soap", {"DefaultHandler"}},
    };
    // One module serves all rows, so the table also shows that a request leaves nothing behind
    // that changes the next route.
    TestModule m;
    for (const Case& c : cases) {
        bool handled = false;
        EXPECT_EQ(m.Dispatch(c.method, c.pathInfo, &handled), c.trace) << c.method << " " << c.pathInfo;
        EXPECT_TRUE(handled);
    }
}

// An action handler receives its own item as the sender, while a component receives the module.
TEST(TWebModule, SendersAreTheItemAndTheModule) {
    TestModule m;
    m.Dispatch(mtGet, "/");
    EXPECT_EQ(m.defaultSender, &m.module.Actions()[0]);
    m.Dispatch(mtPost, "/soap");
    EXPECT_EQ(m.soap->SenderSeen, &m.module);
}

TEST(TWebModule, DeclinedStepsPassTheRequestOn) {
    struct Case {
        bool defaultClaims, soapClaims;
        TMethodType method;
        const char* pathInfo;
        Trace trace;
        bool handled;
    } cases[] = {
        // The default item declines in the first pass and runs again in the
        // default pass.
        {false, true, mtGet, "/", {"DefaultHandler", "DefaultHandler"}, false},
        {false, true, mtGet, "/x", {"DefaultHandler"}, false},
        // A declining component hands over to the default pass.
        {true, false, mtPost, "/soap", {"Soap1", "DefaultHandler"}, true},
        {false, false, mtPost, "/soap", {"Soap1", "DefaultHandler"}, false},
    };
    for (const Case& c : cases) {
        TestModule m(c.defaultClaims, c.soapClaims);
        // Starts opposite to the false results expected in three rows, so a value that was never
        // written would be noticed.
        bool handled = true;
        EXPECT_EQ(m.Dispatch(c.method, c.pathInfo, &handled), c.trace) << c.pathInfo;
        EXPECT_EQ(handled, c.handled) << c.pathInfo;
    }
}

// Disabled and limited to PUT, the item fails the first pass for GET / on two counts. The single
// trace entry therefore comes from the default pass.
TEST(TWebModule, DefaultPassIgnoresTheItemsTests) {
    TestModule m;
    TWebActionItem& item = m.module.Actions()[0];
    item.SetEnabled(false);
    item.SetMethodType(mtPut);
    EXPECT_EQ(m.Dispatch(mtGet, "/"), Trace{"DefaultHandler"});

    // Without a default item nothing claims an unrouted request.
    item.SetDefault(false);
    bool handled = true;
    EXPECT_EQ(m.Dispatch(mtGet, "/x", &handled), Trace{});
    EXPECT_FALSE(handled);
}

// Items are tried in the order they were added. For GET /a, "off" is disabled and "put" has the
// wrong method, so "any" claims the request and "late" is never reached. PUT /a stops earlier, at
// "put". GET /c runs nothing because no item is the default.
TEST(TWebModule, FirstPassChecksEnabledMethodAndPath) {
    TWebModule module("M");
    Trace trace;
    auto add = [&](const char* name, bool enabled, TMethodType methodType, const char* path) {
        TWebActionItem& item = module.Actions().Add();
        item.SetName(name);
        item.SetEnabled(enabled);
        item.SetMethodType(methodType);
        item.SetPathInfo(path);
        // The name is captured by value because the parameter is gone when the handler runs; the
        // pointer stays good since the callers pass literals. Handled is left untouched, and its
        // initial true counts as a claim.
        item.SetOnAction([&trace, name](base::Object*, TWebRequest&, TWebResponse&, bool&) { trace.push_back(name); });
    };
    add("off", false, mtAny, "/a");
    add("put", true, mtPut, "/a");
    add("b", true, mtAny, "b");  // normalised to "/b"
    add("any", true, mtAny, "/a");
    add("late", true, mtAny, "/a");
    struct Case {
        TMethodType method;
        const char* pathInfo;
        Trace trace;
    } cases[] = {
        {mtGet, "/a", {"any"}},
        {mtPut, "/a", {"put"}},
        {mtGet, "/B", {"b"}},
        {mtGet, "/c", {}},
    };
    for (const Case& c : cases) {
        trace.clear();
        testsupport::FakeRequest request = FakeRequestFor(c.method, c.pathInfo);
        FakeResponse response(request);
        module.HandleRequest(request, response);
        EXPECT_EQ(trace, c.trace) << c.pathInfo;
    }
}

// The failure is answered with a page sent once with status 500, while HandleRequest still reports
// false. Markup characters in the exception text appear as entities.
TEST(TWebModule, HandlerExceptionGivesTheEscapedApplicationErrorPage) {
    TestModule m;
    m.defaultThrows = true;
    bool handled = true;
    // Raising in the first pass stops dispatch: no component, no second call.
    EXPECT_EQ(m.Dispatch(mtGet, "/", &handled), Trace{"DefaultHandler"});
    EXPECT_FALSE(handled);
    EXPECT_EQ(m.lastStatus, 500);
    EXPECT_EQ(m.lastSends, 1);
    EXPECT_EQ(
        m.lastContent,
        "<html><body><h1>Erreur d'application interne</h1>\r\n<p>bad &lt;b&gt;&quot;x&quot;&lt;/b&gt; &amp; co\r\n"
        "<p><hr width=\"100%\"><i>/</i></body></html>");

    // The path info is the client's: it is escaped as well.
    m.Dispatch(mtGet, "/<script>&\"", &handled);
    EXPECT_NE(m.lastContent.find("<i>/&lt;script&gt;&amp;&quot;</i>"), std::string::npos) << m.lastContent;
}

// A throwing component is not treated like a declining one: the default item would have claimed
// the request, but it is not called.
TEST(TWebModule, ComponentExceptionStopsDispatch) {
    TestModule m;
    m.soap->Throws = true;
    bool handled = true;
    EXPECT_EQ(m.Dispatch(mtPost, "/soap/x", &handled), Trace{"Soap1"});
    EXPECT_FALSE(handled);
    EXPECT_EQ(m.lastStatus, 500);
    EXPECT_NE(m.lastContent.find("<p>component &lt;failed&gt;\r\n"), std::string::npos);
    EXPECT_NE(m.lastContent.find("<i>/soap/x</i>"), std::string::npos);
}

// Handled is true on entry, and leaving it so suppresses the error page: nothing is sent and the
// content stays empty. The callback sees the raw message, since escaping belongs to the page.
TEST(TWebModule, OnExceptionCanAbsorbTheFailure) {
    TestModule m;
    m.defaultThrows = true;
    std::string seen;
    m.module.OnException = [&](base::Object*, const std::exception& E, bool& Handled) {
        seen = E.what();
        EXPECT_TRUE(Handled);
    };
    m.Dispatch(mtGet, "/");
    EXPECT_EQ(seen, "bad <b>\"x\"</b> & co");
    EXPECT_EQ(m.lastSends, 0);
    EXPECT_EQ(m.lastContent, "");
}

// The path would reach DefaultHandler, so the empty trace shows that the sent response alone ended
// the call.
TEST(TWebModule, AlreadySentResponseIsHandledWithoutDispatch) {
    TestModule m;
    testsupport::FakeRequest request = FakeRequestFor(mtGet, "/");
    FakeResponse response(request);
    response.SendResponse();
    m.trace.clear();
    EXPECT_TRUE(m.module.HandleRequest(request, response));
    EXPECT_EQ(m.trace, Trace{});
}

// Both pointers refer to objects of the caller, so the module must drop them once the request is
// done.
TEST(TWebModule, RecordsRequestOnlyWhileDispatching) {
    TWebModule module("M");
    testsupport::FakeRequest request = FakeRequestFor(mtGet, "/");
    FakeResponse response(request);
    TWebActionItem& item = module.Actions().Add();
    item.SetPathInfo("/");
    item.SetOnAction([&](base::Object*, TWebRequest&, TWebResponse&, bool&) {
        EXPECT_EQ(module.Request(), &request);
        EXPECT_EQ(module.Response(), &response);
    });
    // With this item as the only possible handler, a true result also proves that the checks
    // inside it ran.
    EXPECT_TRUE(module.HandleRequest(request, response));
    EXPECT_EQ(module.Request(), nullptr);
    EXPECT_EQ(module.Response(), nullptr);
}

// The dispatch list leaves out P, but ownership covers all three, and destruction runs in reverse
// order of insertion.
TEST(TWebModule, OwnsComponentsAndListsDispatchersInInsertionOrder) {
    Trace trace;
    auto module = std::make_unique<TWebModule>("M");
    auto& a = module->InsertComponent(std::make_unique<RecordingComponent>("A", trace, mtPost, "a*", true));
    module->InsertComponent(std::make_unique<PlainComponent>("P", trace));
    auto& b = module->InsertComponent(std::make_unique<RecordingComponent>("B", trace, mtAny, "b*", true));
    ASSERT_EQ(module->DispatchList().size(), 2u);
    // The interface is a second base class, so its address may differ from the component's; the
    // cast compares like with like.
    EXPECT_EQ(module->DispatchList()[0], static_cast<IWebDispatch*>(&a));
    EXPECT_EQ(module->DispatchList()[1], static_cast<IWebDispatch*>(&b));
    ASSERT_EQ(module->Components().size(), 3u);
    for (const auto& component : module->Components()) EXPECT_EQ(component->Owner(), module.get());
    // Destroys the components, so the references a and b must not be used afterwards.
    module.reset();
    EXPECT_EQ(trace, (Trace{"~B", "~P", "~A"}));
}

TEST(TWebActionItem, DefaultIsUniqueAndPathIsNormalised) {
    TWebModule module("M");
    // This reference is used after the second Add, so adding an item must not move the earlier
    // ones.
    TWebActionItem& a = module.Actions().Add();
    TWebActionItem& b = module.Actions().Add();
    EXPECT_FALSE(a.Default());
    EXPECT_TRUE(a.Enabled());
    EXPECT_EQ(a.MethodType(), mtAny);
    // Making b the default takes the mark away from a without a separate call.
    a.SetDefault(true);
    b.SetDefault(true);
    EXPECT_FALSE(a.Default());
    EXPECT_TRUE(b.Default());

    a.SetPathInfo("x\\y");
    EXPECT_EQ(a.PathInfo(), "/x/y");
    // Reading the mask before the next change matters: it gives the item a compiled mask that
    // would be stale if it were kept.
    EXPECT_TRUE(a.Mask().Matches("/X/Y"));
    a.SetPathInfo("/z");  // recompiled after a change
    EXPECT_TRUE(a.Mask().Matches("/z"));
    EXPECT_FALSE(a.Mask().Matches("/x/y"));
}

}  // namespace
