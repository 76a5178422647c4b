#include "publish/WSDLPub.h"

namespace publish {

void RegisterPublisher(std::string_view) {}

TWSDLHTMLPublish::TWSDLHTMLPublish(std::string name)
    : sys::TComponent(std::move(name)), m_webDispatch(*this, web::mtAny, "wsdl*") {}

TWSDLHTMLPublish::~TWSDLHTMLPublish() = default;

// Placeholders until the publisher lands.
void TWSDLHTMLPublish::DescribeServices(sys::TObject*, web::TWebRequest&, web::TWebResponse& Response,
                                        bool& Handled) {
    Response.SetContent("<html><body>Service information page: not built yet</body></html>");
    Handled = true;
}

bool TWSDLHTMLPublish::DispatchRequest(sys::TObject*, web::TWebRequest&, web::TWebResponse& Response) {
    Response.SetContent("<html><body>WSDL publisher: not built yet</body></html>");
    return true;
}

}  // namespace publish
