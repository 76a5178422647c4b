/*
 * Keeps at most one default item per collection and runs an item's handler for a request.
 */
#include "web/WebActionItem.h"

namespace web {

void TWebActionItem::SetDefault(bool value) {
    if (value)
        for (auto& item : m_collection.m_items)
            if (item.get() != this) item->m_default = false;
    m_default = value;
}

void TWebActionItem::SetPathInfo(std::string_view pathInfo) { m_pathInfo = NormalizePathInfo(pathInfo); }

bool TWebActionItem::Dispatch(TWebRequest& request, TWebResponse& response) {
    bool handled = false;
    if (m_onAction) {
        handled = true;
        m_onAction(this, request, response, handled);
    }
    // Without a handler this is false, so the dispatcher goes on looking.
    return handled;
}

TWebActionItem& TWebActionItems::Add() {
    // Held by pointer, so references to items survive the vector's growth.
    m_items.push_back(std::unique_ptr<TWebActionItem>(new TWebActionItem(*this)));
    return *m_items.back();
}

}  // namespace web
