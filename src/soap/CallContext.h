// What a SOAP call is given about the request that carries it, handed down
// the road explicitly from the dispatcher to the object that serves it.
#pragma once

namespace base {
class TComponent;
}  // namespace base

namespace web {
class TWebRequest;
}  // namespace web

namespace soap {

class CallHeaders;

struct CallContext {
    // The request that carries the call; nullptr for a call made without
    // one (a test, say). Lives as long as the call.
    web::TWebRequest* Request = nullptr;
    // The owner of the component that took the request: the web module
    // whose components serve it, for the settings the object made for the
    // call takes from them (an object that needs them asks for its module
    // type; most need nothing, and the road pays nothing for them); nullptr
    // when there is none.
    const base::TComponent* Module = nullptr;
    // The call's SOAP header entries (soap/SOAPHeaders.h), read from the
    // request and to be written in the answer; nullptr outside an
    // invocation. Lives as long as the call.
    CallHeaders* Headers = nullptr;
};

}  // namespace soap
