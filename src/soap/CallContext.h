// What a SOAP call is given about the request that carries it, handed down
// the road explicitly from the dispatcher to the object that serves it.
#pragma once

#include <cstdint>
#include <string>

namespace web {
class TWebRequest;
}  // namespace web

namespace soap {

enum TSOAPPublishOption : std::uint8_t { poDefault = 1, poPublishLocationAsSecure = 2 };
using TSOAPPublishOptions = std::uint8_t;

// The publisher settings of the module that serves a call. The publishing
// service made for a SOAP call takes them, so that it answers with the
// documents the module's "/wsdl" paths give.
struct PublishingSettings {
    // Wide text (UTF-8); empty: the publisher's built-in placeholder.
    std::string TargetNamespace;
    TSOAPPublishOptions PublishOptions = 0;
};

class CallHeaders;

struct CallContext {
    // The request that carries the call; nullptr for a call made without
    // one (a test, say). Lives as long as the call.
    web::TWebRequest* Request = nullptr;
    // The publisher settings of the module that serves the call; nullptr
    // when it has no publisher. Live as long as the call.
    const PublishingSettings* Publishing = nullptr;
    // The call's SOAP header entries (soap/SOAPHeaders.h), read from the
    // request and to be written in the answer; nullptr outside an
    // invocation. Lives as long as the call.
    CallHeaders* Headers = nullptr;
};

}  // namespace soap
