// The module's action items: the handler signature, one item, and the
// collection in which at most one item is the default.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Object.h"
#include "web/Mask.h"
#include "web/WebRequest.h"
#include "web/WebResponse.h"

namespace web {

// Action handler: Handled is True on entry; leave it True to claim the request.
using THTTPMethodEvent =
    std::function<void(base::Object* Sender, TWebRequest& Request, TWebResponse& Response, bool& Handled)>;

class TWebActionItems;

class TWebActionItem : public base::Object {
public:
    const std::string& Name() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    bool Default() const noexcept { return m_default; }
    // Setting it True clears it on the collection's other items.
    void SetDefault(bool value);
    bool Enabled() const noexcept { return m_enabled; }
    void SetEnabled(bool value) noexcept { m_enabled = value; }
    TMethodType MethodType() const noexcept { return m_methodType; }
    void SetMethodType(TMethodType value) noexcept { m_methodType = value; }
    const std::string& PathInfo() const noexcept { return m_pathInfo; }
    // Normalised on assignment (see NormalizePathInfo).
    void SetPathInfo(std::string_view pathInfo);
    const THTTPMethodEvent& OnAction() const noexcept { return m_onAction; }
    void SetOnAction(THTTPMethodEvent handler) { m_onAction = std::move(handler); }

    // Compiled on first use and again after PathInfo changes.
    const TMask& Mask() { return m_mask.For(m_pathInfo); }
    // Runs the item as a selected one: the answer starts not handled; with
    // OnAction it becomes handled and the handler may clear it.
    bool Dispatch(TWebRequest& request, TWebResponse& response);

private:
    friend class TWebActionItems;
    explicit TWebActionItem(TWebActionItems& collection) : m_collection(collection) {}

    TWebActionItems& m_collection;
    std::string m_name;
    bool m_default = false;
    bool m_enabled = true;
    TMethodType m_methodType = mtAny;
    std::string m_pathInfo;
    THTTPMethodEvent m_onAction;
    MaskCache m_mask;
};

class TWebActionItems {
public:
    TWebActionItem& Add();
    std::size_t Count() const noexcept { return m_items.size(); }
    TWebActionItem& operator[](std::size_t index) { return *m_items[index]; }

private:
    friend class TWebActionItem;
    std::vector<std::unique_ptr<TWebActionItem>> m_items;
};

}  // namespace web
