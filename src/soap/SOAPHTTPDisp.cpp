#include "soap/SOAPHTTPDisp.h"

namespace soap {

THTTPSoapDispatcher::THTTPSoapDispatcher(std::string name)
    : sys::TComponent(std::move(name)), m_webDispatch(*this, web::mtPost, "soap*") {}

THTTPSoapDispatcher::~THTTPSoapDispatcher() = default;

// Placeholder until the SOAP endpoint lands.
bool THTTPSoapDispatcher::DispatchRequest(sys::TObject*, web::TWebRequest&, web::TWebResponse& Response) {
    Response.SetContentType("text/plain");
    Response.SetContent("SOAP endpoint: not built yet\r\n");
    return true;
}

}  // namespace soap
