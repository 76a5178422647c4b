// The common base of everything that can be an event's Sender.
#pragma once

namespace base {

class Object {
public:
    virtual ~Object() = default;
};

}  // namespace base
