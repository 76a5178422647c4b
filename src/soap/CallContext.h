// What a SOAP call is given about the request that carries it, handed down
// the road explicitly from the dispatcher to the object that serves it.
#pragma once

namespace web {
class TWebRequest;
class TWebModule;
}  // namespace web

namespace soap {

struct CallContext {
    // The request that carries the call; nullptr for a call made without
    // one (a test, say). Lives as long as the call.
    web::TWebRequest* Request = nullptr;
    // The module whose components serve the request, for the settings the
    // object made for the call takes from them; nullptr when there is none.
    const web::TWebModule* Module = nullptr;
};

}  // namespace soap
