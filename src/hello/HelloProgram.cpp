#include "hello/HelloProgram.h"

#include "hello/HelloImpl.h"
#include "hello/HelloIntf.h"
#include "module/Unit1.h"

const host::Program& HelloProgram() {
    static const host::Program program{"Hello.cgi",
                                       [] {
                                           HelloIntfStartup();
                                           HelloImplStartup();
                                       },
                                       WebModule1Class};
    return program;
}
