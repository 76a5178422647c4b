#include "interop/InteropModule.h"

#include "module/Unit1.h"

// The suite's objects cross the wire as multi-reference values; its peers
// look for them where the SOAP encoding puts independent elements, at the
// top of the Body, and would take them for parts inside the response
// element.
web::TWebModuleClass InteropWebModuleClass() {
    return {"TWebModule1", [] {
                auto module = std::make_unique<TWebModule1>();
                soap::THTTPSoapCppInvoker& invoker = *module->HTTPSoapCppInvoker1;
                invoker.SetConverterOptions(invoker.ConverterOptions() | soap::soRootRefNodesToBody);
                return module;
            }};
}
