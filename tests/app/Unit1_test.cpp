#include "module/Unit1.h"

#include <gtest/gtest.h>

namespace {

using namespace web;

// The program's module as its stored settings make it: what routes where is
// decided by these settings, so they are checked against the route table
// rather than through the components' answers (which belong to their layers).
TEST(TWebModule1, StoredSettings) {
    web::TWebModuleClass moduleClass = WebModule1Class();
    EXPECT_EQ(moduleClass.ClassName, "TWebModule1");
    std::unique_ptr<TWebModule> created = moduleClass.Create();
    // `created` keeps ownership; `module` only borrows and is valid until the test ends. The cast
    // gives null for any other module type, which the next check stops on.
    auto* module = dynamic_cast<TWebModule1*>(created.get());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Name(), "WebModule1");

    ASSERT_EQ(module->Actions().Count(), 1u);
    TWebActionItem& item = module->Actions()[0];
    EXPECT_EQ(item.Name(), "DefaultHandler");
    EXPECT_TRUE(item.Default());
    EXPECT_TRUE(item.Enabled());
    EXPECT_EQ(item.MethodType(), mtAny);
    EXPECT_EQ(item.PathInfo(), "/");
    // Checks only that a handler is assigned; it is not called here.
    EXPECT_TRUE(static_cast<bool>(item.OnAction()));

    ASSERT_NE(module->HTTPSoapDispatcher1, nullptr);
    ASSERT_NE(module->HTTPSoapCppInvoker1, nullptr);
    ASSERT_NE(module->WSDLHTMLPublish1, nullptr);
    EXPECT_EQ(module->HTTPSoapDispatcher1->Name(), "HTTPSoapDispatcher1");
    EXPECT_EQ(module->HTTPSoapCppInvoker1->Name(), "HTTPSoapCppInvoker1");
    EXPECT_EQ(module->WSDLHTMLPublish1->Name(), "WSDLHTMLPublish1");
    EXPECT_EQ(module->HTTPSoapDispatcher1->Dispatcher(),
              static_cast<soap::IHTTPSoapDispatch*>(module->HTTPSoapCppInvoker1));

    // Creation order: dispatcher, invoker, publisher; the invoker has no
    // auto-dispatching role.
    ASSERT_EQ(module->Components().size(), 3u);
    EXPECT_EQ(module->Components()[0].get(), module->HTTPSoapDispatcher1);
    EXPECT_EQ(module->Components()[1].get(), module->HTTPSoapCppInvoker1);
    EXPECT_EQ(module->Components()[2].get(), module->WSDLHTMLPublish1);
    ASSERT_EQ(module->DispatchList().size(), 2u);
    // The indexes differ between the two lists: the publisher is component 2 but dispatch entry 1.
    // The casts compare both sides as the same interface pointer.
    EXPECT_EQ(module->DispatchList()[0], static_cast<IWebDispatch*>(module->HTTPSoapDispatcher1));
    EXPECT_EQ(module->DispatchList()[1], static_cast<IWebDispatch*>(module->WSDLHTMLPublish1));

    struct Case {
        IWebDispatch* component;
        TMethodType methodType;
        const char* pattern;
    } cases[] = {
        {module->HTTPSoapDispatcher1, mtPost, "/soap*"},
        {module->WSDLHTMLPublish1, mtAny, "/wsdl*"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.component->DispatchEnabled());
        EXPECT_EQ(c.component->DispatchMethodType(), c.methodType);
        EXPECT_EQ(c.component->DispatchMask().Pattern(), c.pattern);
    }
    EXPECT_FALSE(module->WSDLHTMLPublish1->AdminEnabled());
    EXPECT_EQ(module->WSDLHTMLPublish1->PublishOptions(), 0);
    // Only the scheme is compared, ignoring case, so the rest of the namespace may change without
    // failing here.
    EXPECT_TRUE(base::StartsWithIgnoreCase(module->WSDLHTMLPublish1->TargetNamespace(), "http://"));
}

}  // namespace
