#include "interop/InteropProgram.h"

#include "interop/FaultsImpl.h"
#include "interop/FaultsIntf.h"
#include "interop/InteropImpl.h"
#include "interop/InteropIntf.h"
#include "interop/InteropModule.h"
#include "soap/InvokeRegistry.h"

const host::Program& InteropProgram() {
    static const host::Program program{"Interop.cgi",
                                       [] {
                                           // The suite's types need the XML Schema codecs
                                           // before their records are registered.
                                           soap::RegisterXSValueTypes();
                                           InteropIntfStartup();
                                           InteropImplStartup();
                                           FaultsIntfStartup();
                                           FaultsImplStartup();
                                       },
                                       InteropWebModuleClass};
    return program;
}
