// The invoker role: what the SOAP dispatcher calls for one request.
#pragma once

#include <string_view>

#include "base/Exception.h"
#include "base/Stream.h"
#include "base/Text.h"
#include "soap/CallContext.h"
#include "soap/OPConvert.h"

namespace soap {

// How a request or a response travels: a plain envelope, or a MIME package
// with attachments.
enum TWebServiceBindingType { btUnknown, btSoap, btHttp, btMime, btDIME };

// What an invocation wrote into the response buffer.
enum class InvocationOutcome { Response, Fault };

// What the dispatcher must know of the invoker before it reads the request.
struct TSoapDispatchOptions {
    // Only an invoker with an envelope converter takes MIME packages apart.
    bool HasConverter = false;
    // The converter's options: they decide the reply's content type and the
    // status of a fault.
    TSOAPConvertOptions ConverterOptions = 0;
};

// What a SOAP 1.2 invocation wrote and the HTTP status to send it with. A
// request sent as SOAP 1.2 whose envelope is SOAP 1.1's is not answered on
// this road (`Soap11Envelope`): it goes down the SOAP 1.1 one.
struct TSoap12Outcome {
    InvocationOutcome Outcome = InvocationOutcome::Response;
    int StatusCode = 200;
    bool Soap11Envelope = false;
};

class IHTTPSoapDispatch {
public:
    virtual ~IHTTPSoapDispatch() = default;
    // `pathInfo` and `soapAction` are wide text (UTF-8); `request` holds the
    // envelope from position 0, and may be freed once the call is read
    // (nothing reads it again); `call` is handed to the object made for the
    // call. Writes the response envelope, or a fault envelope, into
    // `response` and answers which (the dispatcher sends a fault as a
    // failure). Throws base::Exception when no envelope can be written at
    // all (no target, no class, a fault that cannot be written), and passes
    // on what the invocation lets escape (see TSoapCppInvoker::Invoke): a
    // standard library failure, which the dispatcher words as it does a
    // base::Exception, in the fixed-text fault (the literal endpoint's fault
    // under "/soap/literal/"); anything else leaves the request to the
    // module's dispatcher.
    virtual InvocationOutcome Dispatch(const CallContext& call, std::string_view pathInfo, std::string_view soapAction,
                                       base::ByteBuffer& request, base::ByteBuffer& response,
                                       TWebServiceBindingType& bindingType) = 0;
    // The same for a request sent as SOAP 1.2, `action` being its content
    // type's action parameter; the response or fault envelope is SOAP 1.2's.
    // An invoker that does not speak it throws, as for a missing target.
    virtual TSoap12Outcome DispatchSoap12(const CallContext& call, std::string_view pathInfo, std::string_view action,
                                          base::ByteBuffer& request, base::ByteBuffer& response,
                                          TWebServiceBindingType& bindingType) {
        (void)call, (void)pathInfo, (void)action, (void)request, (void)response, (void)bindingType;
        throw base::Exception(base::Utf8ToCp1252("SOAP 1.2 n'est pas pris en charge par ce répartiteur"));
    }
    // Read once per request, before the body.
    virtual TSoapDispatchOptions DispatchOptions() const noexcept { return {}; }
};

}  // namespace soap
