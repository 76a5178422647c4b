#include "soap/SOAPHTTPCppInv.h"

#include "soap/OPToSOAPDomConv.h"

namespace soap {

THTTPSoapCppInvoker::THTTPSoapCppInvoker(std::string name)
    : sys::TComponent(std::move(name)), m_converter(std::make_unique<TOPToSoapDomConvert>()) {}

THTTPSoapCppInvoker::~THTTPSoapCppInvoker() = default;

TSOAPConvertOptions THTTPSoapCppInvoker::ConverterOptions() const noexcept { return m_converter->Options(); }
void THTTPSoapCppInvoker::SetConverterOptions(TSOAPConvertOptions options) noexcept { m_converter->SetOptions(options); }

void THTTPSoapCppInvoker::DispatchSOAP(std::string_view, std::string_view, sys::TMemoryStream&,
                                       sys::TMemoryStream&, TWebServiceBindingType&) {}

}  // namespace soap
