// Faults of the document/literal endpoint. The fault's children are
// unqualified, in SOAP 1.1's order: faultcode, faultstring, faultactor
// only when there is an actor, and an empty detail when the Body could not
// be processed (never for a header or for an envelope that could not be
// read). The code says whose fault it is.
#pragma once

#include <string>
#include <string_view>

#include "base/Exception.h"

namespace soap {

struct TLiteralFault {
    // Without prefix: "Client", "Server", "MustUnderstand".
    std::string Code;
    // UTF-8.
    std::string Message;
    std::string Actor;
    bool Detail = false;
};

// What a failure of reading, calling or answering becomes: an
// ERemotableException keeps its code ("Server" when it has none) and actor;
// a request that cannot be read (a body that is not well-formed, an
// envelope that is not one) is the Client's, without detail; a Body whose
// content names no operation is the Client's, with detail; anything else
// failed inside the service, the Server's, with detail.
TLiteralFault LiteralFaultFor(const base::Exception& e);

// The fault envelope, as UTF-8.
std::string LiteralFaultEnvelope(const TLiteralFault& fault);

}  // namespace soap
