// SOAP 1.2 faults: what a failure becomes (a code, perhaps a subcode, the
// French reason, the node and role, a detail, and the header blocks that
// go with a MustUnderstand or a VersionMismatch fault), the envelope that
// carries it and the HTTP status it is sent with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "soap/InvokeRegistry.h"
#include "soap/SOAPDomConvertError.h"

namespace soap {

enum class Soap12FaultCode { VersionMismatch, MustUnderstand, DataEncodingUnknown, Sender, Receiver };

// The code's local name in the envelope namespace ("Sender", ...).
std::string_view ToString(Soap12FaultCode code) noexcept;

struct TSoap12Fault {
    Soap12FaultCode Code = Soap12FaultCode::Receiver;
    // rpc:ProcedureNotPresent, enc:MissingID and the like; an empty name
    // when there is none.
    XmlName Subcode;
    // UTF-8: the same French texts as SOAP 1.1's faultstring.
    std::string Reason;
    // Written only when not empty.
    std::string Node, Role;
    // env:Detail: written when `HasDetail`, holding an element of this name
    // when the name is not empty.
    bool HasDetail = false;
    XmlName DetailElement;
    // A MustUnderstand fault names each block not understood.
    std::vector<XmlName> NotUnderstood;
    // A VersionMismatch fault lists the envelopes this program reads.
    bool Upgrade = false;
};

// A failure the SOAP 1.2 road raises knowing already how it is answered.
class ESoap12Fault : public ESOAPDomConvertError {
public:
    explicit ESoap12Fault(TSoap12Fault fault);
    std::string_view ClassName() const noexcept override { return "ESoap12Fault"; }
    const TSoap12Fault& Fault() const noexcept { return m_fault; }

private:
    TSoap12Fault m_fault;
};

// What a failure of reading, calling or answering becomes. An ESoap12Fault
// is its own fault; an ERemotableException keeps its code (Sender for
// "Client", MustUnderstand, Receiver otherwise) and its actor as the node,
// and in rpc style carries a detail element named after its class; a
// request that could not be read (`requestRead` false) is the Sender's;
// anything else failed inside the service, the Receiver's.
TSoap12Fault Soap12FaultFor(const base::Exception& e, bool requestRead, bool rpcStyle);

// The fault envelope, as UTF-8. `rpcStyle` declares the prefixes of the
// rpc envelopes (xsd, xsi, enc, rpc) on the Envelope, as its answers do.
std::string Soap12FaultEnvelope(const TSoap12Fault& fault, bool rpcStyle);

// The HTTP status of a fault: 400 for the Sender's, 500 for every other.
int Soap12FaultStatus(const TSoap12Fault& fault) noexcept;

}  // namespace soap
