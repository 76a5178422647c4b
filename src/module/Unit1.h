// The program's web module: the SOAP endpoint, its invoker, the publisher
// and the default action.
#pragma once

#include "publish/WSDLPub.h"
#include "soap/SOAPHTTPCppInv.h"
#include "soap/SOAPHTTPDisp.h"
#include "web/CGIApp.h"
#include "web/WebModule.h"

class TWebModule1 : public web::TWebModule {
public:
    // Builds the module with its stored settings. The components are owned
    // by the module; the fields below point into it.
    TWebModule1();

    soap::THTTPSoapDispatcher* HTTPSoapDispatcher1 = nullptr;
    soap::THTTPSoapCppInvoker* HTTPSoapCppInvoker1 = nullptr;
    publish::TWSDLHTMLPublish* WSDLHTMLPublish1 = nullptr;

    void WebModule1DefaultHandlerAction(base::Object* Sender, web::TWebRequest& Request, web::TWebResponse& Response,
                                        bool& Handled);
};

// The module class as the application registers it.
web::TWebModuleClass WebModule1Class();
