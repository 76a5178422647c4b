// The SOAP envelope converter: reads request envelopes, writes response
// envelopes and fault envelopes (SOAP 1.1, RPC style, section 5 encoding;
// with soDocument and soLiteralParams in its options, document style with
// the literal parameters element as the Body's content, as
// LiteralEnvelope.h and LiteralFault.h describe).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Component.h"
#include "base/Exception.h"
#include "base/Stream.h"
#include "base/Text.h"
#include "soap/CallContext.h"
#include "soap/IntfInfo.h"
#include "soap/OPConvert.h"
#include "soap/SOAPDomConvertError.h"
#include "soap/SOAPHeaders.h"

namespace soap {

// What a request envelope asks for: the operation it names (an index into
// the metadata's Methods; nullopt when it names none), its arguments, and
// the header entries for this service that the interface understands.
struct TRequestCall {
    std::optional<std::size_t> MethodIndex;
    TInvContext Context;
    CallHeaders Headers;
};

// Request envelopes nested deeper than this are refused while they are
// parsed: no real message comes near it, and it bounds the tree that is
// built (no walk of the tree recurses, so the stack is not what it guards).
inline constexpr std::size_t kMaxRequestDepth = 1000;
// Budgets of a request envelope: far above what any call of these services
// needs, and low enough that a body at the size limit stays cheap to read.
inline constexpr std::size_t kMaxRequestAttributesPerElement = 100;
inline constexpr std::size_t kMaxRequestNamespaceDeclarations = 10000;
inline constexpr std::size_t kMaxRequestMarkupBytes = 64 << 10;
// How deep objects and arrays may nest.
inline constexpr std::size_t kMaxValueDepth = 100;

// The budgets of one request that grow with the body it may send: the
// elements and attributes of its tree, and what its values expand to once
// references are followed (a value shared by many references counts once
// for each copy made of it; the slots of a partly sent array count too),
// in values and in bytes of text. References let a small envelope mean a
// huge value; these keep it to a small multiple of the largest body.
struct RequestBudgets {
    std::size_t Elements;
    std::size_t Attributes;
    std::size_t Values;
    std::size_t ValueBytes;
};

// The budgets for a body limit of `bodyLimit` bytes: an element and an
// attribute for every 16 bytes (any body of ordinary markup under the limit
// is read, a 1 MiB limit gives 65,536 of each), never fewer than 10,000;
// a value for every 8 bytes, never fewer than 100,000; 16 bytes of value
// text for every byte of the limit, at most 64 MiB and never less than
// 1 MiB.
RequestBudgets RequestBudgetsFor(long long bodyLimit) noexcept;
// The budgets of the default body limit (1 MiB).
RequestBudgets DefaultRequestBudgets() noexcept;
// The budgets of a call's request, from its body limit; a call made without
// a request has the default limit's.
RequestBudgets RequestBudgetsOf(const CallContext& call) noexcept;

class TOPToSoapDomConvert {
public:
    explicit TOPToSoapDomConvert(TSOAPConvertOptions options = kDefaultConvertOptions) : m_options(options) {}

    TSOAPConvertOptions Options() const noexcept { return m_options; }
    void SetOptions(TSOAPConvertOptions options) noexcept { m_options = options; }
    // What one request may take; the invoker sets them from the body limit
    // of the request it serves.
    const RequestBudgets& Budgets() const noexcept { return m_budgets; }
    void SetBudgets(const RequestBudgets& budgets) noexcept { m_budgets = budgets; }
    const std::string& Encoding() const noexcept { return m_encoding; }
    void SetEncoding(std::string encoding) { m_encoding = std::move(encoding); }

    // Reads the request envelope: the operation it names, its arguments
    // (the context sized for the operation) and the header entries read.
    // Header entries addressed to another actor are passed over; one for
    // this service that the interface declares is read like a parameter.
    // The first fault in document order is raised:
    // xml::EDOMParseError for a body that is not well-formed,
    // ESOAPDomConvertError for a bad envelope or value (a document type
    // declaration, nesting deeper than kMaxRequestDepth and the budgets
    // exceeded included), ERemotableException (fault code "MustUnderstand")
    // for a mandatory header entry for this service that the interface does
    // not declare.
    TRequestCall MsgToInvContext(std::string_view request, const TIntfMetaData& metaData) const;
    // Appends the response envelope for the context's result, as UTF-8,
    // with the header entries `headersOut` in its Header (none: no Header).
    // `methodIndex` must index metaData.Methods.
    void MakeResponse(const TIntfMetaData& metaData, std::size_t methodIndex, std::span<const HeaderValue> headersOut,
                      const TInvContext& context, base::ByteBuffer& response) const;
    // Appends a fault envelope for `e`, as UTF-8. An ERemotableException
    // carries its fault code, actor and a detail element, named by the
    // exception's class as the remotable-type registry knows it (or by its
    // unit and class name when the registry does not: nothing is registered);
    // a declared fault's detail holds its declared element and value.
    void MakeFault(const base::Exception& e, base::ByteBuffer& response) const;

private:
    TSOAPConvertOptions m_options;
    RequestBudgets m_budgets = DefaultRequestBudgets();
    std::string m_encoding;
};

// The fixed-text fault the HTTP layer sends, around `utf8Message`, as UTF-8.
// The message is escaped as character data, so any text (a SOAPAction
// echoed back, say) leaves it well-formed.
std::string FixedTextFault(std::string_view utf8Message);

}  // namespace soap
