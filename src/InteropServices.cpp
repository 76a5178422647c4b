#include "InteropImpl.h"
#include "InteropIntf.h"
#include "ProgramServices.h"

void ProgramServicesStartup() {
    InteropIntfStartup();
    InteropImplStartup();
}
