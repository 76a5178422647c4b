// Faults of the document/literal endpoint. The fault's children are
// unqualified, in SOAP 1.1's order: faultcode, faultstring, faultactor
// only when there is an actor, and an empty detail when the Body could not
// be processed (never for a header or for an envelope that could not be
// read). The code says whose fault it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "soap/IntfInfo.h"

namespace soap {

// The element a declared fault's detail holds: a scalar's text (UTF-8) in
// an element of its namespace.
struct TLiteralDetailElement {
    std::string Namespace;
    std::string Name;
    std::string Text;
};

struct TLiteralFault {
    // Without prefix: "Client", "Server", "MustUnderstand".
    std::string Code;
    // UTF-8.
    std::string Message;
    std::string Actor;
    bool Detail = false;
    // In the detail, for a declared fault whose value is a scalar.
    std::optional<TLiteralDetailElement> DetailElement = {};
};

// Whether a declared fault of this type travels in the document/literal
// documents and answers: a scalar does; an object or an array does not yet.
bool IsLiteralFaultType(const TypeRecord& type) noexcept;

// What a failure of reading, calling or answering becomes: an
// ERemotableException keeps its code ("Server" when it has none) and actor;
// a request that cannot be read (a body that is not well-formed, an
// envelope that is not one) is the Client's, without detail; a Body whose
// content names no operation is the Client's, with detail; anything else
// failed inside the service, the Server's, with detail. A declared fault
// whose value is a scalar carries it in its element.
TLiteralFault LiteralFaultFor(const base::Exception& e);

// The fault envelope, as UTF-8.
std::string LiteralFaultEnvelope(const TLiteralFault& fault);

}  // namespace soap
