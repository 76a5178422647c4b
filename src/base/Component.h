// A named part of a web module.
#pragma once

#include <string>

#include "base/Object.h"

namespace base {

// The module owns its components; Owner() is a back-reference that lives as
// long as the component.
class TComponent : public Object {
public:
    explicit TComponent(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    TComponent* Owner() const noexcept { return m_owner; }
    void SetOwner(TComponent* owner) noexcept { m_owner = owner; }

private:
    std::string m_name;
    TComponent* m_owner = nullptr;
};

}  // namespace base
