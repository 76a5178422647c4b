#include "web/WebDispatch.h"

namespace web {

TWebDispatch::TWebDispatch(base::TComponent& owner, TMethodType methodType, std::string pathInfo)
    : m_owner(owner), m_methodType(methodType), m_pathInfo(std::move(pathInfo)) {}

const TMask& TWebDispatch::Mask() {
    // The setting is replaced by its normalised form only once that form
    // compiles, so a faulty setting reads back as it was set.
    if (!m_mask.CompiledFrom(m_pathInfo)) {
        std::string normalized = NormalizePathInfo(m_pathInfo.empty() ? std::string_view(m_owner.Name()) : m_pathInfo);
        m_mask.For(normalized);
        m_pathInfo = std::move(normalized);
    }
    return m_mask.For(m_pathInfo);
}

}  // namespace web
