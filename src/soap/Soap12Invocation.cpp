// The invoker's SOAP 1.2 road, beside the SOAP 1.1 one of SOAPHTTPCppInv.cpp:
// the same targets, objects and calls, its own envelopes and faults.
#include <memory>
#include <optional>

#include "base/CaughtFailure.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralPath.h"
#include "soap/OPToSOAPDomConv.h"
#include "soap/SOAPHTTPCppInv.h"
#include "soap/Soap12Envelope.h"
#include "soap/Soap12Fault.h"

namespace soap {

namespace {

// Faults replace whatever a failed answer had written.
TSoap12Outcome WriteSoap12Fault(const TSoap12Fault& fault, bool rpcStyle, base::ByteBuffer& response) {
    response.Bytes() = Soap12FaultEnvelope(fault, rpcStyle);
    response.SetPosition(response.Size());
    return {InvocationOutcome::Fault, Soap12FaultStatus(fault), false};
}

TSoap12Fault FaultOf(Soap12FaultCode code, std::string reasonUtf8) {
    TSoap12Fault fault;
    fault.Code = code;
    fault.Reason = std::move(reasonUtf8);
    return fault;
}

}  // namespace

TSoap12Outcome TSoapCppInvoker::InvokeSoap12(const CallContext& call, const ClassRecord& classType,
                                             const InterfaceDescription& info, base::ByteBuffer& request,
                                             base::ByteBuffer& response, TWebServiceBindingType& bindingType,
                                             TSoapBodyStyle style) {
    const bool rpcStyle = style == TSoapBodyStyle::RpcEncoded;
    // The same budgets as on the SOAP 1.1 road, from the largest body the
    // request may send.
    const RequestBudgets budgets = RequestBudgetsOf(call);
    TInvContext context;
    const TIntfMetaData metaData = MetaDataOf(info);
    bool requestRead = false;
    std::unique_ptr<TInvokableClass> object;
    auto fault = [&](const base::Exception& e) {
        return WriteSoap12Fault(Soap12FaultFor(e, requestRead, rpcStyle), rpcStyle, response);
    };
    try {
        std::string_view envelope(request.View());
        envelope.remove_prefix(std::min(envelope.size(), static_cast<std::size_t>(request.Position())));
        const std::optional<std::size_t> methodIndex =
            ReadSoap12Request(envelope, metaData, rpcStyle, budgets, context);
        if (!methodIndex) return {InvocationOutcome::Response, 200, true};
        requestRead = true;
        // As on the SOAP 1.1 road, the body goes before the answer is
        // written beside it.
        request.Clear();
        object = InvRegistry().NewInvocationObject(classType, call);
        if (!object)
            throw base::Exception(base::Format(
                base::Utf8ToCp1252("Aucune classe recensée pour l'interface invoquable %s"), {metaData.Name}));
        CallOperation(*object, classType, metaData, *methodIndex, context, bindingType);
        response.Hold(Soap12Response(metaData, *methodIndex, context, rpcStyle));
        response.SetPosition(response.Size());
        return {InvocationOutcome::Response, 200, false};
    } catch (const base::Exception& e) {
        return fault(e);
    } catch (...) {
        // As on the SOAP 1.1 road: a failure of the standard library while
        // the request is read is not the request's, and goes to the
        // dispatcher.
        if (!requestRead) throw;
        std::optional<TSoap12Outcome> outcome;
        if (!base::HandleCaughtFailure([&](const base::Exception& e) { outcome = fault(e); })) throw;
        return *outcome;
    }
}

TSoap12Outcome THTTPSoapCppInvoker::DispatchSoap12(const CallContext& call, std::string_view pathInfo,
                                                   std::string_view action, base::ByteBuffer& request,
                                                   base::ByteBuffer& response, TWebServiceBindingType& bindingType) {
    const bool literal = IsLiteralPath(pathInfo);
    const bool byPath = literal || IsEmptySoapAction(action);
    const std::string_view usedUtf8 = byPath ? pathInfo : action;
    const std::string used = base::IsAscii(usedUtf8) ? std::string(usedUtf8) : base::Utf8ToCp1252(usedUtf8);
    const TInvokableClassRegistry::Target target =
        byPath ? InvRegistry().FindInvocationTarget(used, {}) : InvRegistry().FindInvocationTarget({}, used);
    if (!target.Found)
        return WriteSoap12Fault(
            FaultOf(Soap12FaultCode::Sender, base::Format(byPath ? "Aucune interface recensée pour l'URL '%s'"
                                                                 : "Aucune interface recensée pour l'action soap '%s'",
                                                          {usedUtf8})),
            !literal, response);
    if (!target.ClassType) {
        const std::string name = target.Info ? std::string(target.Info->UnitName) + "." + std::string(target.Info->Name)
                                             : std::string("(inconnu)");
        return WriteSoap12Fault(
            FaultOf(Soap12FaultCode::Receiver,
                    base::Format("Aucune classe invoquable recensée pour implémenter l'interface %s de (action/chemin "
                                 "soap) %s",
                                 {base::Cp1252ToUtf8(name), usedUtf8})),
            !literal, response);
    }
    return InvokeSoap12(call, *target.ClassType, *target.Info, request, response, bindingType,
                        literal ? TSoapBodyStyle::DocumentLiteral : TSoapBodyStyle::RpcEncoded);
}

}  // namespace soap
