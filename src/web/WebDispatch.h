// The auto-dispatching role that components offer to a web module, the
// WebDispatch settings behind it, and the method rule shared with action
// items.
#pragma once

#include <string>
#include <utility>

#include "base/Component.h"
#include "web/Mask.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"

namespace web {

// Method matching shared by action items and components.
inline bool MethodMatches(TMethodType setting, TMethodType request) noexcept {
    return setting == mtAny || setting == request;
}

// The WebDispatch property of an auto-dispatching component.
class TWebDispatch {
public:
    // `owner` is the component that owns this object; its name stands in for
    // an empty PathInfo.
    TWebDispatch(base::TComponent& owner, TMethodType methodType, std::string pathInfo);

    TMethodType MethodType() const noexcept { return m_methodType; }
    void SetMethodType(TMethodType methodType) noexcept { m_methodType = methodType; }
    const std::string& PathInfo() const noexcept { return m_pathInfo; }
    void SetPathInfo(std::string pathInfo) { m_pathInfo = std::move(pathInfo); }
    // Compiled on first use (normalising the setting, which it then
    // replaces) and again after the setting changes.
    const TMask& Mask();

private:
    base::TComponent& m_owner;
    TMethodType m_methodType;
    std::string m_pathInfo;
    MaskCache m_mask;
};

// The auto-dispatching role: a component inserted into a web module that
// offers this role joins the module's dispatch list.
class IWebDispatch {
public:
    virtual ~IWebDispatch() = default;
    virtual bool DispatchEnabled() = 0;
    virtual TMethodType DispatchMethodType() = 0;
    virtual const TMask& DispatchMask() = 0;
    // Answers whether the request was handled.
    virtual bool DispatchRequest(base::Object* Sender, TWebRequest& Request, TWebResponse& Response) = 0;
};

// A component in the auto-dispatching role whose WebDispatch settings answer
// the role's questions. It is always enabled: nothing of this system turns a
// component off.
class TWebDispatchComponent : public base::TComponent, public IWebDispatch {
public:
    TWebDispatchComponent(std::string name, TMethodType methodType, std::string pathInfo)
        : base::TComponent(std::move(name)), m_webDispatch(*this, methodType, std::move(pathInfo)) {}

    TWebDispatch& WebDispatch() noexcept { return m_webDispatch; }

    bool DispatchEnabled() override { return true; }
    TMethodType DispatchMethodType() override { return m_webDispatch.MethodType(); }
    const TMask& DispatchMask() override { return m_webDispatch.Mask(); }

private:
    TWebDispatch m_webDispatch;
};

}  // namespace web
