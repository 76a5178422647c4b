// The web dispatcher, which routes a request over action items and
// auto-dispatching components, and the web module that owns components.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "web/WebActionItem.h"
#include "web/WebDispatch.h"

namespace web {

// Exception event: E is the exception; leave Handled True to absorb it.
using TWebExceptionEvent = std::function<void(base::Object* Sender, const std::exception& E, bool& Handled)>;

// Routes a request over its action items, then its dispatch list, then the
// default action.
class TCustomWebDispatcher : public base::TComponent {
public:
    explicit TCustomWebDispatcher(std::string name) : base::TComponent(std::move(name)) { m_dispatchList.reserve(8); }

    TWebActionItems& Actions() noexcept { return m_actions; }
    // The auto-dispatching components, in insertion order; not owned.
    const std::vector<IWebDispatch*>& DispatchList() const noexcept { return m_dispatchList; }
    void AddDispatchComponent(IWebDispatch& component) { m_dispatchList.push_back(&component); }

    // The request-handler role. Exceptions from handlers go to
    // HandleException, after which the answer is not handled.
    bool HandleRequest(TWebRequest& request, TWebResponse& response);

    // The default exception handling: the application-error page, status
    // 500, sent at once if the response is still unsent.
    void HandleException(const std::exception& e);
    TWebExceptionEvent OnException;

    // The request and response being dispatched; null outside HandleRequest.
    TWebRequest* Request() const noexcept { return m_request; }
    TWebResponse* Response() const noexcept { return m_response; }

protected:
    void ClearDispatchList() noexcept { m_dispatchList.clear(); }

private:
    bool DispatchAction(TWebRequest& request, TWebResponse& response);

    TWebActionItems m_actions;
    std::vector<IWebDispatch*> m_dispatchList;
    TWebRequest* m_request = nullptr;
    TWebResponse* m_response = nullptr;
};

// A dispatcher that owns its components. Components are destroyed in reverse
// order of insertion, after which the module itself goes.
class TWebModule : public TCustomWebDispatcher {
public:
    explicit TWebModule(std::string name) : TCustomWebDispatcher(std::move(name)) {
        // Room for a module's few components, so that inserting them moves none.
        m_components.reserve(8);
    }
    ~TWebModule() override;

    // Takes ownership, sets the owner, and adds the component to the
    // dispatch list when it offers the auto-dispatching role.
    template <class T>
    T& InsertComponent(std::unique_ptr<T> component) {
        T& ref = *component;
        // A type that has the role says so when compiled; a run-time cast
        // is left for components passed as a base type.
        IWebDispatch* dispatch = nullptr;
        if constexpr (std::is_base_of_v<IWebDispatch, T>)
            dispatch = &ref;
        else
            dispatch = dynamic_cast<IWebDispatch*>(&ref);
        InsertOwned(std::unique_ptr<base::TComponent>(component.release()), dispatch);
        return ref;
    }
    const std::vector<std::unique_ptr<base::TComponent>>& Components() const noexcept { return m_components; }
    // The first component of type T, in insertion order; nullptr when none.
    template <class T>
    const T* FindComponent() const noexcept {
        for (const auto& component : m_components)
            if (const auto* found = dynamic_cast<const T*>(component.get())) return found;
        return nullptr;
    }

private:
    void InsertOwned(std::unique_ptr<base::TComponent> component, IWebDispatch* dispatch);
    std::vector<std::unique_ptr<base::TComponent>> m_components;
};

}  // namespace web
