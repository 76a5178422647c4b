// SOAP header entries, declared once and read or set by an operation through
// its call context, typed.
//
//   // EchoIntf.h: the entries, static objects the interface and its class share.
//   inline const soap::HeaderOf<soap::WideString, soap::HeaderDirection::In> kSessionIn{"Session", "urn:echo"};
//   inline const soap::HeaderOf<soap::WideString, soap::HeaderDirection::Out> kSessionOut{"SessionEcho", "urn:echo"};
//
//   // EchoIntf.cpp: listed beside the operations.
//   soap::DescribeInterface<IEcho>("IEcho", "EchoIntf", soap::Operation(...), soap::Header(kSessionIn),
//                                  soap::Header(kSessionOut));
//
//   // EchoImpl.cpp: the class keeps the call's headers from its context.
//   TEcho::TEcho(const soap::CallContext& call) : m_headers(call.Headers) {}
//   if (std::optional<soap::WideString> session = m_headers->Get(kSessionIn)) m_headers->Set(kSessionOut, *session);
//
// An inbound entry is read when it is addressed to this service (no actor,
// or the "next" actor), and an interface lists a declaration of its name and
// namespace; it is read like a parameter (references, xsi:type, nil).
// Reading an outbound declaration, or setting an inbound one, does not compile.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "soap/IntfInfo.h"
#include "soap/ValueTraits.h"

namespace soap {

// A header entry whose value is a T, travelling `Way`. (The parameter is
// not named Direction: the base's member of that name would hide it.)
template <class T, HeaderDirection Way>
struct HeaderOf : HeaderDeclaration {
    HeaderOf(std::string_view name, std::string_view ns) noexcept
        : HeaderDeclaration{name, ns, &ValueTraits<T>::Type(), Way} {}
};

// A header entry's value as a call carries it.
struct HeaderValue {
    const HeaderDeclaration* Declaration = nullptr;
    CallValue Value;
};

// The header entries of one call: those the request carried that the
// interface understands, and those the answer will carry.
class CallHeaders {
public:
    // The value of the request's entry, or nullopt when the request had none
    // for this service.
    template <class T, HeaderDirection Direction>
    std::optional<T> Get(const HeaderOf<T, Direction>& header) const {
        static_assert(Direction != HeaderDirection::Out, "a header entry declared Out is set, not read");
        const CallValue* value = FindInbound(header);
        if (!value) return std::nullopt;
        return ValueTraits<T>::FromValue(*value);
    }
    // Sets the answer's entry, replacing a value set before.
    template <class T, HeaderDirection Direction>
    void Set(const HeaderOf<T, Direction>& header, T value) {
        static_assert(Direction != HeaderDirection::In, "a header entry declared In is read, not set");
        SetOutbound(header, ValueTraits<T>::ToValue(std::move(value)));
    }

    // The untyped side, for the converter.
    const CallValue* FindInbound(const HeaderDeclaration& header) const noexcept {
        for (const HeaderValue& entry : m_inbound)
            if (entry.Declaration == &header) return &entry.Value;
        return nullptr;
    }
    void AddInbound(const HeaderDeclaration& header, CallValue value) {
        m_inbound.push_back({&header, std::move(value)});
    }
    void SetOutbound(const HeaderDeclaration& header, CallValue value) {
        for (HeaderValue& entry : m_outbound)
            if (entry.Declaration == &header) {
                entry.Value = std::move(value);
                return;
            }
        m_outbound.push_back({&header, std::move(value)});
    }
    // In the order they were read, and set.
    std::span<const HeaderValue> Inbound() const noexcept { return m_inbound; }
    std::span<const HeaderValue> Outbound() const noexcept { return m_outbound; }

private:
    std::vector<HeaderValue> m_inbound;
    std::vector<HeaderValue> m_outbound;
};

}  // namespace soap
