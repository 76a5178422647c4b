// The publisher component: the service information page, the WS-Inspection
// document and the "/wsdl" paths; and the publishing service IWSDLPublish.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Classes.h"
#include "web/HTTPApp.h"

namespace publish {

enum TSOAPPublishOption : std::uint8_t { poDefault = 1, poPublishLocationAsSecure = 2 };
using TSOAPPublishOptions = std::uint8_t;

// The start-up step of the publisher: registers IWSDLPublish and
// TWSDLPublish, and fixes the program base name and the port-list file name
// from `executablePath` (the running executable's full file name).
void RegisterPublisher(std::string_view executablePath);

class TWSDLHTMLPublish : public sys::TComponent, public web::IWebDispatch {
public:
    explicit TWSDLHTMLPublish(std::string name);
    ~TWSDLHTMLPublish() override;

    web::TWebDispatch& WebDispatch() noexcept { return m_webDispatch; }
    bool AdminEnabled() const noexcept { return m_adminEnabled; }
    void SetAdminEnabled(bool value) noexcept { m_adminEnabled = value; }
    // Wide text (UTF-8).
    const std::string& TargetNamespace() const noexcept { return m_targetNamespace; }
    void SetTargetNamespace(std::string value) { m_targetNamespace = std::move(value); }
    TSOAPPublishOptions PublishOptions() const noexcept { return m_publishOptions; }
    void SetPublishOptions(TSOAPPublishOptions value) noexcept { m_publishOptions = value; }

    // The service information page, or the WS-Inspection document for
    // "/inspection.wsil"; sets Handled to True.
    void DescribeServices(sys::TObject* Sender, web::TWebRequest& Request,
                          web::TWebResponse& Response, bool& Handled);

    bool DispatchEnabled() override { return true; }
    web::TMethodType DispatchMethodType() override { return m_webDispatch.MethodType(); }
    const web::TMask& DispatchMask() override { return m_webDispatch.Mask(); }
    bool DispatchRequest(sys::TObject* Sender, web::TWebRequest& Request,
                         web::TWebResponse& Response) override;

private:
    web::TWebDispatch m_webDispatch;
    bool m_adminEnabled = false;
    std::string m_targetNamespace;
    TSOAPPublishOptions m_publishOptions = 0;
};

}  // namespace publish
