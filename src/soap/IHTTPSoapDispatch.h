// The invoker role: what the SOAP dispatcher calls for one request.
#pragma once

#include <string_view>

#include "base/Stream.h"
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

class IHTTPSoapDispatch {
public:
    virtual ~IHTTPSoapDispatch() = default;
    // `pathInfo` and `soapAction` are wide text (UTF-8); `request` holds the
    // envelope from position 0; `call` is handed to the object made for the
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
    // Read once per request, before the body.
    virtual TSoapDispatchOptions DispatchOptions() const noexcept { return {}; }
};

}  // namespace soap
