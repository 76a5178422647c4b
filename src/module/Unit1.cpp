#include "module/Unit1.h"

#include "soap/OPToSOAPDomConv.h"

// A placeholder target namespace for the WSDL documents; clients treat it
// as an opaque name.
static constexpr const char* kTargetNamespace = "http://hello-soap.example/wsdl";

TWebModule1::TWebModule1() : web::TWebModule("WebModule1") {
    web::TWebActionItem& defaultHandler = Actions().Add();
    defaultHandler.SetName("DefaultHandler");
    defaultHandler.SetDefault(true);
    defaultHandler.SetPathInfo("/");
    defaultHandler.SetOnAction(
        [this](base::Object* Sender, web::TWebRequest& Request, web::TWebResponse& Response, bool& Handled) {
            WebModule1DefaultHandlerAction(Sender, Request, Response, Handled);
        });

    // Components in creation order; the dispatch list follows it.
    HTTPSoapDispatcher1 = &InsertComponent(std::make_unique<soap::THTTPSoapDispatcher>("HTTPSoapDispatcher1"));
    HTTPSoapDispatcher1->WebDispatch().SetPathInfo("soap*");

    HTTPSoapCppInvoker1 = &InsertComponent(std::make_unique<soap::THTTPSoapCppInvoker>("HTTPSoapCppInvoker1"));
    // The answers carry French texts in UTF-8: the header says so, or a
    // client that follows the media-type rules reads them as US-ASCII.
    HTTPSoapCppInvoker1->SetConverterOptions(soap::soSendMultiRefObj | soap::soTryAllSchema | soap::soUTF8InHeader);

    WSDLHTMLPublish1 = &InsertComponent(std::make_unique<publish::TWSDLHTMLPublish>("WSDLHTMLPublish1"));
    WSDLHTMLPublish1->WebDispatch().SetMethodType(web::mtAny);
    WSDLHTMLPublish1->WebDispatch().SetPathInfo("wsdl*");
    WSDLHTMLPublish1->SetAdminEnabled(false);
    WSDLHTMLPublish1->SetTargetNamespace(kTargetNamespace);
    WSDLHTMLPublish1->SetPublishOptions(0);

    // The dispatcher names the invoker created after it: resolved once all
    // exist. Its calls of the publishing service answer as the publisher's
    // "/wsdl" paths do.
    HTTPSoapDispatcher1->SetDispatcher(HTTPSoapCppInvoker1);
    HTTPSoapDispatcher1->SetPublishingSettings(&WSDLHTMLPublish1->Settings());
}

void TWebModule1::WebModule1DefaultHandlerAction(base::Object* Sender, web::TWebRequest& Request,
                                                 web::TWebResponse& Response, bool& Handled) {
    WSDLHTMLPublish1->DescribeServices(Sender, Request, Response, Handled);
}

web::TWebModuleClass WebModule1Class() {
    return {"TWebModule1", [] { return std::make_unique<TWebModule1>(); }};
}
