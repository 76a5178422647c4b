#include "host/Program.h"
#include "publish/WSDLPub.h"
#include "soap/InvokeRegistry.h"
#include "soap/inquire_v1.h"

namespace host {

void StartServices(const Program& program, const std::string& executablePath) {
    soap::InquireV1Startup();
    soap::InvRegistry();
    publish::RegisterPublisher(executablePath);
    program.ServicesStartup();
}

}  // namespace host
