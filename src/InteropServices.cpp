/*
 * Start-up records the echo contract, then its class; the web module is InteropWebModuleClass's.
 */
#include "InteropImpl.h"
#include "InteropIntf.h"
#include "InteropModule.h"
#include "ProgramServices.h"

void ProgramServicesStartup() {
    InteropIntfStartup();
    InteropImplStartup();
}

web::TWebModuleClass ProgramWebModuleClass() { return InteropWebModuleClass(); }
