/*
 * Offers a request to the action items in order, then to the auto-dispatching components, then to
 * the default item, until one reports it handled. A failure on the way goes to HandleException,
 * which lets OnException answer or sends an error page. That page needs the request and response
 * recorded for the length of HandleRequest. The module owns its components, while the dispatch
 * list only points at them.
 */
#include "web/WebModule.h"

#include "base/CaughtFailure.h"
#include "base/Text.h"
#include "web/ContentTypes.h"

namespace web {

// -------------------------------------------------------------- dispatcher

namespace {

// Forgets the request and response when dispatch ends: the module outlives
// both.
class RecordedRequest {
public:
    RecordedRequest(TWebRequest*& request, TWebResponse*& response, TWebRequest& r, TWebResponse& s)
        : m_request(request), m_response(response) {
        m_request = &r;
        m_response = &s;
    }
    // Runs on a rethrow too, so no pointer to a finished request stays behind.
    ~RecordedRequest() {
        m_request = nullptr;
        m_response = nullptr;
    }
    RecordedRequest(const RecordedRequest&) = delete;
    RecordedRequest& operator=(const RecordedRequest&) = delete;

private:
    TWebRequest*& m_request;
    TWebResponse*& m_response;
};

}  // namespace

bool TCustomWebDispatcher::HandleRequest(TWebRequest& request, TWebResponse& response) {
    // Declared outside the try, so both pointers are still set when the catch block calls
    // HandleException.
    RecordedRequest recorded(m_request, m_response, request, response);
    // An answer already sent counts as handled, and no action runs.
    if (response.Sent()) return true;
    try {
        return DispatchAction(request, response);
    } catch (...) {
        // A thrown object that is no std::exception is not this module's to word.
        if (!base::HandleCaughtFailure([this](const base::Exception& e) { HandleException(e); })) throw;
        // A failure counts as not handled, even though an error page may have been sent.
        return false;
    }
}

bool TCustomWebDispatcher::DispatchAction(TWebRequest& request, TWebResponse& response) {
    const std::string& pathInfo = request.PathInfo();
    const TMethodType methodType = request.MethodType();
    bool handled = false;
    TWebActionItem* defaultItem = nullptr;

    for (std::size_t i = 0; i < m_actions.Count() && !handled; ++i) {
        TWebActionItem& item = m_actions[i];
        // Noted before the tests below, so a default item that is disabled or doesn't match can
        // still run at the end.
        if (item.Default() && !defaultItem) defaultItem = &item;
        // The mask comes last, so a faulty pattern throws only for an enabled item whose method
        // fits.
        if (item.Enabled() && MethodMatches(item.MethodType(), methodType) && item.Mask().Matches(pathInfo))
            handled = item.Dispatch(request, response);
    }

    for (std::size_t i = 0; i < m_dispatchList.size() && !handled; ++i) {
        IWebDispatch& component = *m_dispatchList[i];
        if (component.DispatchEnabled() && MethodMatches(component.DispatchMethodType(), methodType) &&
            component.DispatchMask().Matches(pathInfo))
            handled = component.DispatchRequest(this, request, response);
    }

    // The default item runs again untested, even when its handler declined
    // in the first pass.
    if (!handled && defaultItem) handled = defaultItem->Dispatch(request, response);
    return handled;
}

void TCustomWebDispatcher::HandleException(const std::exception& e) {
    bool handled = false;
    if (OnException) {
        // Handled is preset to true: a handler must clear it to get the built-in page.
        handled = true;
        OnException(this, e, handled);
    }
    // Outside HandleRequest both pointers are null and there is nothing to answer.
    if (handled || !m_request || !m_response) return;

    auto* exception = dynamic_cast<const base::Exception*>(&e);
    std::string message = exception ? exception->Message() : std::string(e.what());
    // Both texts may come from the client (the path info always does).
    m_response->SetContent(
        base::Format("<html><body><h1>Erreur d'application interne</h1>\r\n<p>%0:s\r\n<p><hr "
                     "width=\"100%%\"><i>%1:s</i></body></html>",
                     {base::HtmlEscape(message), base::HtmlEscape(m_request->PathInfo())}));
    // A response that has already gone out is not sent a second time.
    if (!m_response->Sent()) {
        m_response->SetStatusCode(500);
        // A handler may have named another type before it failed.
        m_response->SetContentType(std::string(kHtmlContentType));
        m_response->SendResponse();
    }
}

// ------------------------------------------------------------------ module

TWebModule::~TWebModule() {
    // The list goes first because its pointers lead into the components, which are then destroyed
    // last inserted first.
    ClearDispatchList();
    while (!m_components.empty()) m_components.pop_back();
}

void TWebModule::InsertOwned(std::unique_ptr<base::TComponent> component, IWebDispatch* dispatch) {
    component->SetOwner(this);
    // `dispatch` must be a role of this same component; moving the unique_ptr below doesn't move
    // the object, so the pointer stays valid.
    if (dispatch) AddDispatchComponent(*dispatch);
    m_components.push_back(std::move(component));
}

}  // namespace web
