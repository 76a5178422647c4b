#include "HelloImpl.h"
#include "HelloIntf.h"
#include "ProgramServices.h"

void ProgramServicesStartup() {
    HelloIntfStartup();
    HelloImplStartup();
}
