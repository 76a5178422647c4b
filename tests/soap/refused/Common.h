// A contract each snippet here gets wrong in one way; Accepted.cpp gets it right.
#pragma once

#include <string>

#include "soap/Registration.h"

class IShape : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{7A1B2C3D-0000-4000-8000-0000000000A1}");
    virtual std::string Name(const std::string& Prefix) = 0;

protected:
    ~IShape() = default;
};

class IOther : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{7A1B2C3D-0000-4000-8000-0000000000A2}");
    virtual std::string Other() = 0;

protected:
    ~IOther() = default;
};

class TShape : public soap::TInvokableClass, public IShape {
public:
    std::string Name(const std::string& Prefix) override { return Prefix; }
};
