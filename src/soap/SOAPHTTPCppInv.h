// The invoker component: finds the target in the registry, has the converter
// read the envelope, calls the operation and has the answer written.
#pragma once

#include <memory>
#include <string>

#include "base/Classes.h"
#include "soap/OPConvert.h"
#include "soap/SOAPHTTPDisp.h"

namespace soap {

// The envelope converter (its full interface is the converter's header).
class TOPToSoapDomConvert;

class THTTPSoapCppInvoker : public sys::TComponent, public IHTTPSoapDispatch {
public:
    explicit THTTPSoapCppInvoker(std::string name);
    ~THTTPSoapCppInvoker() override;

    // The converter sub-component "Converter1" (replaced after a request
    // that could not be read, as the call road requires).
    TOPToSoapDomConvert& Converter() noexcept { return *m_converter; }
    TSOAPConvertOptions ConverterOptions() const noexcept;
    void SetConverterOptions(TSOAPConvertOptions options) noexcept;

    void DispatchSOAP(std::string_view pathInfo, std::string_view soapAction,
                      sys::TMemoryStream& request, sys::TMemoryStream& response,
                      TWebServiceBindingType& bindingType) override;
    TOPToSoapDomConvert* GetConverter() override { return m_converter.get(); }

private:
    std::unique_ptr<TOPToSoapDomConvert> m_converter;
};

}  // namespace soap
