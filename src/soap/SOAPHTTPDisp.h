// The SOAP endpoint component of the web module and the invoker role it calls.
#pragma once

#include <string>
#include <string_view>

#include "base/Component.h"
#include "base/Stream.h"
#include "web/WebDispatch.h"

namespace soap {

enum TWebServiceBindingType { btUnknown, btSoap, btHttp, btMime, btDIME };

class TOPToSoapDomConvert;

// The invoker role: one call, from the request envelope to the response.
class IHTTPSoapDispatch {
public:
    virtual ~IHTTPSoapDispatch() = default;
    // `pathInfo` and `soapAction` are wide text (UTF-8); `request` holds the
    // envelope from position 0. Writes the response envelope, or a fault
    // envelope, into `response` and answers true when it wrote a fault (the
    // dispatcher then sends it as a failure). Throws base::Exception when no
    // envelope can be written at all (no target, no class, a fault that
    // cannot be written); the dispatcher answers with the fixed-text fault.
    virtual bool DispatchSOAP(std::string_view pathInfo, std::string_view soapAction,
                              base::ByteBuffer& request, base::ByteBuffer& response,
                              TWebServiceBindingType& bindingType) = 0;
    // The converter, for invokers that can hand it out; nullptr otherwise.
    virtual TOPToSoapDomConvert* GetConverter() { return nullptr; }
};

// Answers POSTs under "soap*": copies the body, calls the invoker, and
// hands the answer (or the fixed-text fault) to the response.
class THTTPSoapDispatcher : public web::TWebDispatchComponent {
public:
    explicit THTTPSoapDispatcher(std::string name);
    ~THTTPSoapDispatcher() override;

    // Not owned; must outlive this component (both belong to one module).
    void SetDispatcher(IHTTPSoapDispatch* dispatcher) noexcept { m_dispatcher = dispatcher; }
    IHTTPSoapDispatch* Dispatcher() const noexcept { return m_dispatcher; }

    bool DispatchRequest(base::Object* Sender, web::TWebRequest& Request,
                         web::TWebResponse& Response) override;

private:
    IHTTPSoapDispatch* m_dispatcher = nullptr;
};

}  // namespace soap
