// Faults an operation declares, with typed detail.
//
//   // EchoIntf.h: the fault, a static object the interface and its class share.
//   inline const soap::FaultOf<SOAPStruct> kBadStruct{"BadStruct", "part1", "urn:echo"};
//
//   // EchoIntf.cpp: the operations that may raise it say so.
//   soap::Operation("Check", &IEcho::Check, "Value").Throws(kBadStruct)
//
//   // EchoImpl.cpp
//   throw kBadStruct.Fault("Valeur refusée", value);
//
// The fault's detail holds one element, named and namespaced as declared,
// carrying the value encoded as a parameter would be (with its xsi:type,
// objects written in place); the WSDL documents list the fault with the
// operations that declare it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "soap/IntfInfo.h"
#include "soap/InvokeRegistry.h"
#include "soap/ValueTraits.h"

namespace soap {

// A declared fault raised: fault code "Server", no actor, and the value its
// detail carries.
class EDeclaredFault : public ERemotableException {
public:
    EDeclaredFault(const FaultDeclaration& declaration, base::Utf8Text message, CallValue detail)
        : ERemotableException(std::move(message), "Server"), m_declaration(&declaration), m_detail(std::move(detail)) {}
    std::string_view ClassName() const noexcept override { return "EDeclaredFault"; }
    const FaultDeclaration& Declaration() const noexcept { return *m_declaration; }
    const CallValue& Detail() const noexcept { return m_detail; }

private:
    const FaultDeclaration* m_declaration;
    CallValue m_detail;
};

// A fault whose detail carries a T. `messageName` names it in the WSDL
// documents; the detail's element is `elementName` in `ns` (both empty: the
// type's own name, in its registered namespace).
template <class T>
struct FaultOf : FaultDeclaration {
    FaultOf(std::string_view messageName, std::string_view elementName = {}, std::string_view ns = {}) noexcept
        : FaultDeclaration{messageName, elementName, ns, &ValueTraits<T>::Type()} {}

    // The fault to throw, with its text (UTF-8) and the detail's value.
    EDeclaredFault Fault(std::string_view utf8Message, T detail) const {
        return EDeclaredFault(*this, base::Utf8Text{std::string(utf8Message)},
                              ValueTraits<T>::ToValue(std::move(detail)));
    }
};

}  // namespace soap
