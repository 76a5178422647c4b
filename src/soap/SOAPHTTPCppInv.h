// The invoker component: finds the target in the registry, has the converter
// read the envelope, calls the operation and has the answer written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/Component.h"
#include "base/Exception.h"
#include "base/Stream.h"
#include "soap/CallContext.h"
#include "soap/IHTTPSoapDispatch.h"
#include "soap/IntfInfo.h"
#include "soap/OPConvert.h"

namespace soap {

// The envelope converter (its full interface is the converter's header).
class TOPToSoapDomConvert;
struct TRequestCall;

// The envelopes an endpoint speaks: rpc style with SOAP encoding, or
// document style with literal bodies (the "/soap/literal/" endpoint).
enum class TSoapBodyStyle { RpcEncoded, DocumentLiteral };

// One invocation, from the request envelope to the response envelope.
class TSoapCppInvoker : public base::TComponent {
public:
    explicit TSoapCppInvoker(std::string name);
    ~TSoapCppInvoker() override;

    // The converter sub-component "Converter1". After a request that could
    // not be read it is replaced by a new one, which writes that request's
    // fault with the class's default options and then takes the options set
    // here, so the next request starts as a fresh process would; references
    // taken earlier dangle.
    TOPToSoapDomConvert& Converter() noexcept { return *m_converter; }
    TSOAPConvertOptions ConverterOptions() const noexcept;
    void SetConverterOptions(TSOAPConvertOptions options) noexcept;

    // Calls the operation the envelope names, of the interface `info`, on a
    // new object of `classType` made for `call`, writing the response or a
    // fault envelope into `response`. Every base::Exception becomes a fault,
    // and so does a standard library failure once the request is read.
    // What escapes: a failure to write the fault itself; a failure other
    // than a base::Exception while the request is read (memory running out,
    // mostly: that is no fault of the request's); and a thrown object that
    // is no std::exception. A document/literal call
    // sets the converter's soDocument and soLiteralParams for itself and
    // gives the converter back the configured options when it ends.
    InvocationOutcome Invoke(const CallContext& call, const ClassRecord& classType, const InterfaceDescription& info,
                             base::ByteBuffer& request, base::ByteBuffer& response, TWebServiceBindingType& bindingType,
                             TSoapBodyStyle style = TSoapBodyStyle::RpcEncoded);

    // The same call sent as SOAP 1.2 (Soap12Envelope.h): the converter,
    // which speaks SOAP 1.1, is not used. Throws as Invoke does.
    TSoap12Outcome InvokeSoap12(const CallContext& call, const ClassRecord& classType, const InterfaceDescription& info,
                                base::ByteBuffer& request, base::ByteBuffer& response,
                                TWebServiceBindingType& bindingType, TSoapBodyStyle style);

protected:
    std::unique_ptr<TOPToSoapDomConvert> m_converter;

private:
    // The call the envelope asks for; it names an operation.
    TRequestCall ReadCall(const InterfaceDescription& info, const TIntfMetaData& metaData,
                          const base::ByteBuffer& request, TSoapBodyStyle style);
    void CallOperation(TInvokableClass& object, const ClassRecord& classType, const TIntfMetaData& metaData,
                       std::size_t methodIndex, TInvContext& context, TWebServiceBindingType& bindingType);
    void WriteFault(const base::Exception& e, bool requestRead, TSoapBodyStyle style, base::ByteBuffer& response);

    TSOAPConvertOptions m_configuredOptions;
};

class THTTPSoapCppInvoker : public TSoapCppInvoker, public IHTTPSoapDispatch {
public:
    explicit THTTPSoapCppInvoker(std::string name);
    ~THTTPSoapCppInvoker() override;

    // Finds the target by SOAPAction, or by the path's last segment when the
    // SOAPAction is empty or "" (two double quotes), then invokes it.
    // Throws base::Exception when there is no target or it has no class.
    // A path under "/soap/literal/" is the document/literal endpoint: the
    // target is the path's last segment whatever the SOAPAction, and a
    // missing target or class is answered with that endpoint's fault.
    InvocationOutcome Dispatch(const CallContext& call, std::string_view pathInfo, std::string_view soapAction,
                               base::ByteBuffer& request, base::ByteBuffer& response,
                               TWebServiceBindingType& bindingType) override;
    TSoapDispatchOptions DispatchOptions() const noexcept override { return {true, ConverterOptions()}; }
    // The target is found as Dispatch finds it, by the action parameter in
    // place of the SOAPAction; one that cannot be found is answered with a
    // SOAP 1.2 fault.
    TSoap12Outcome DispatchSoap12(const CallContext& call, std::string_view pathInfo, std::string_view action,
                                  base::ByteBuffer& request, base::ByteBuffer& response,
                                  TWebServiceBindingType& bindingType) override;

private:
    InvocationOutcome DispatchLiteral(const CallContext& call, std::string_view pathInfo, base::ByteBuffer& request,
                                      base::ByteBuffer& response, TWebServiceBindingType& bindingType);
};

}  // namespace soap
