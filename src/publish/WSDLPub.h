// The publisher component: the service information page, the WS-Inspection
// document and the "/wsdl" paths, each answer built by its own unit.
#pragma once

#include <string>
#include <string_view>

#include "base/Component.h"
#include "base/Stream.h"
#include "publish/PublishingService.h"
#include "publish/ScriptBaseURL.h"
#include "web/WebDispatch.h"

namespace publish {

// The namespace handed to the generator when the TargetNamespace setting is empty.
inline constexpr std::string_view kDefaultTargetNamespace = "http://hello-soap.example/wsdl/default";
// The target namespace the documents carry with `settings`.
std::string PublishedTargetNamespace(const soap::PublishingSettings& settings);

// What a path under "/wsdl" asks for, read from its last two segments
// (letter case significant) after one trailing "/" is dropped.
enum class TWsdlRoute { PortTypeList, Forbidden, InterfaceDocument, None };
struct TWsdlPath {
    TWsdlRoute Route = TWsdlRoute::None;
    // The path without its trailing "/"; with the script base URL in front
    // it is the page's own address.
    std::string_view Path;
    // The last segment: the interface name of an InterfaceDocument route.
    std::string_view Name;
};
// The views point into `pathInfo`.
TWsdlPath ParseWsdlPath(std::string_view pathInfo) noexcept;

class TWSDLHTMLPublish : public web::TWebDispatchComponent {
public:
    explicit TWSDLHTMLPublish(std::string name);
    ~TWSDLHTMLPublish() override;

    bool AdminEnabled() const noexcept { return m_adminEnabled; }
    void SetAdminEnabled(bool value) noexcept { m_adminEnabled = value; }
    // Wide text (UTF-8).
    const std::string& TargetNamespace() const noexcept { return m_settings.TargetNamespace; }
    void SetTargetNamespace(std::string value) { m_settings.TargetNamespace = std::move(value); }
    TSOAPPublishOptions PublishOptions() const noexcept { return m_settings.PublishOptions; }
    void SetPublishOptions(TSOAPPublishOptions value) noexcept { m_settings.PublishOptions = value; }
    // The two settings above, as the publishing service made for a SOAP
    // call takes them. Live as long as this component.
    const soap::PublishingSettings& Settings() const noexcept { return m_settings; }

    // The service information page, or the WS-Inspection document for
    // "/inspection.wsil"; sets Handled to True. Errors other than those of
    // the registered-types table pass to the caller.
    void DescribeServices(base::Object* Sender, web::TWebRequest& Request, web::TWebResponse& Response, bool& Handled);

    // The "/wsdl" paths. Always answers True: failures become the publisher's
    // error page, never an exception.
    bool DispatchRequest(base::Object* Sender, web::TWebRequest& Request, web::TWebResponse& Response) override;

private:
    bool m_adminEnabled = false;
    soap::PublishingSettings m_settings;
};

}  // namespace publish
