/*
 * Start-up records the contract, then its class; the web module is WebModule1Class's.
 */
#include "HelloImpl.h"
#include "HelloIntf.h"
#include "ProgramServices.h"
#include "Unit1.h"

void ProgramServicesStartup() {
    HelloIntfStartup();
    HelloImplStartup();
}

web::TWebModuleClass ProgramWebModuleClass() { return WebModule1Class(); }
