// The SOAP endpoint component of the web module.
#pragma once

#include <string>
#include <string_view>

#include "base/Component.h"
#include "base/Stream.h"
#include "soap/CallContext.h"
#include "soap/IHTTPSoapDispatch.h"
#include "web/WebDispatch.h"

namespace soap {

// Answers POSTs under "soap*": takes over the body, calls the invoker, and
// hands the answer (or the fixed-text fault) to the response.
class THTTPSoapDispatcher : public web::TWebDispatchComponent {
public:
    explicit THTTPSoapDispatcher(std::string name);
    ~THTTPSoapDispatcher() override;

    // Not owned; must outlive this component (both belong to one module).
    void SetDispatcher(IHTTPSoapDispatch* dispatcher) noexcept { m_dispatcher = dispatcher; }
    IHTTPSoapDispatch* Dispatcher() const noexcept { return m_dispatcher; }
    // The settings every call takes to the object that serves it (see
    // CallContext). Not owned; must outlive this component (the module's
    // publisher holds them). nullptr: none.
    void SetPublishingSettings(const PublishingSettings* settings) noexcept { m_publishing = settings; }

    bool DispatchRequest(base::Object* Sender, web::TWebRequest& Request, web::TWebResponse& Response) override;

private:
    IHTTPSoapDispatch* m_dispatcher = nullptr;
    const PublishingSettings* m_publishing = nullptr;
};

}  // namespace soap
