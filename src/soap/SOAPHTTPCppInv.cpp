#include "soap/SOAPHTTPCppInv.h"

#include <algorithm>

#include "base/CaughtFailure.h"
#include "soap/InvokeRegistry.h"
#include "soap/LiteralEnvelope.h"
#include "soap/LiteralFault.h"
#include "soap/LiteralPath.h"
#include "soap/OPToSOAPDomConv.h"
#include "web/CGIApp.h"
#include "web/RequestBodyLimit.h"

namespace soap {

namespace {

// The binding of an HTTP request to a target: by SOAPAction or by path, each
// lookup with the other argument left empty. The operation is never part of
// the answer; the envelope names it.
struct THTTPSOAPToCppBind {
    using Target = TInvokableClassRegistry::Target;
    static Target BindToCppByAction(std::string_view soapAction) {
        return InvRegistry().FindInvocationTarget({}, soapAction);
    }
    static Target BindToCppByPath(std::string_view path) { return InvRegistry().FindInvocationTarget(path, {}); }
};

// Faults are written into an empty buffer: a response that failed half-way
// must not leave its first half in front of the fault.
void ClearBuffer(base::ByteBuffer& response) {
    response.Bytes().clear();
    response.SetPosition(0);
}

std::string ClasslessTargetMessage(const TInvokableClassRegistry::Target& target, std::string_view used) {
    std::string name = target.Info ? std::string(target.Info->UnitName) + "." + std::string(target.Info->Name)
                                   : std::string("(inconnu)");
    return base::Format(
        base::Utf8ToCp1252(
            "Aucune classe invoquable recensée pour implémenter l'interface %s de (action/chemin soap) %s"),
        {name, used});
}

std::unique_ptr<TInvokableClass> NewServingObject(const CallContext& call, const ClassRecord& classType,
                                                  const TIntfMetaData& metaData) {
    std::unique_ptr<TInvokableClass> object = InvRegistry().NewInvocationObject(classType, call);
    if (!object)
        throw base::Exception(
            base::Format(base::Utf8ToCp1252("Aucune classe recensée pour l'interface invoquable %s"), {metaData.Name}));
    return object;
}

}  // namespace

// --- TSoapCppInvoker -------------------------------------------------------

TSoapCppInvoker::TSoapCppInvoker(std::string name)
    : base::TComponent(std::move(name)),
      m_converter(std::make_unique<TOPToSoapDomConvert>()),
      m_configuredOptions(m_converter->Options()) {}

TSoapCppInvoker::~TSoapCppInvoker() = default;

TSOAPConvertOptions TSoapCppInvoker::ConverterOptions() const noexcept { return m_converter->Options(); }
void TSoapCppInvoker::SetConverterOptions(TSOAPConvertOptions options) noexcept {
    m_configuredOptions = options;
    m_converter->SetOptions(options);
}

InvocationOutcome TSoapCppInvoker::Invoke(const CallContext& call, const ClassRecord& classType,
                                          const InterfaceDescription& info, base::ByteBuffer& request,
                                          base::ByteBuffer& response, TWebServiceBindingType& bindingType,
                                          TSoapBodyStyle style) {
    // A process may serve many calls: whatever way the previous one ended,
    // the options a literal call set are not this one's.
    struct OptionsRestorer {
        TSoapCppInvoker& Invoker;
        bool Restore;
        ~OptionsRestorer() {
            if (Restore) Invoker.m_converter->SetOptions(Invoker.m_configuredOptions);
        }
    } restorer{*this, style == TSoapBodyStyle::DocumentLiteral};
    // What the request may expand to grows with the largest body it may
    // send; a call made without a request has the default limit's budgets.
    m_converter->SetBudgets(RequestBudgetsOf(call));
    const TIntfMetaData metaData = MetaDataOf(info);
    bool requestRead = false;
    // Destroyed when the invocation ends, after its answer is written.
    std::unique_ptr<TInvokableClass> object;
    try {
        TRequestCall read = ReadCall(info, metaData, request, style);
        const std::size_t methodIndex = *read.MethodIndex;
        requestRead = true;
        // The values own their texts: the body is not read again, and goes
        // before the answer is written beside it.
        request.Clear();
        // The object reaches the call's headers through its context.
        CallContext withHeaders = call;
        withHeaders.Headers = &read.Headers;
        object = NewServingObject(withHeaders, classType, metaData);
        CallOperation(*object, classType, metaData, methodIndex, read.Context, bindingType);
        m_converter->MakeResponse(metaData, methodIndex, read.Headers.Outbound(), read.Context, response);
        return InvocationOutcome::Response;
    } catch (const base::Exception& e) {
        WriteFault(e, requestRead, style, response);
    } catch (...) {
        // The standard library's failures (memory, ranges) are failures of
        // the call like any other; while the request is read they are not
        // the request's fault, and go to the dispatcher.
        if (!requestRead) throw;
        if (!base::HandleCaughtFailure([&](const base::Exception& e) { WriteFault(e, requestRead, style, response); }))
            throw;
    }
    return InvocationOutcome::Fault;
}

TRequestCall TSoapCppInvoker::ReadCall(const InterfaceDescription& info, const TIntfMetaData& metaData,
                                       const base::ByteBuffer& request, TSoapBodyStyle style) {
    TSOAPConvertOptions options = m_converter->Options();
    if (style == TSoapBodyStyle::DocumentLiteral) {
        options |= kDocumentLiteralOptions;
    } else {
        if (InvRegistry().InvokeOptionsOf(info) & ioDocument)
            options |= soDocument;
        else
            options &= ~static_cast<TSOAPConvertOptions>(soDocument);
    }
    m_converter->SetOptions(options);

    std::string_view envelope(request.View());
    envelope.remove_prefix(std::min(envelope.size(), static_cast<std::size_t>(request.Position())));
    TRequestCall read = m_converter->MsgToInvContext(envelope, metaData);
    // An envelope without a Body, or with an empty one, names no operation:
    // there is nothing to call, and it is answered like the other envelopes
    // that cannot be read.
    if (!read.MethodIndex) throw ESOAPDomConvertError(base::Utf8ToCp1252("Requête SOAP incorrecte"));
    return read;
}

void TSoapCppInvoker::CallOperation(TInvokableClass& object, const ClassRecord& classType,
                                    const TIntfMetaData& metaData, std::size_t methodIndex, TInvContext& context,
                                    TWebServiceBindingType& bindingType) {
    // No type of this system carries attachments, so no operation can make
    // the answer a MIME package.
    bindingType = btSoap;

    const TIntfMethEntry& method = metaData.Methods[methodIndex];
    if (method.Convention != CallingConvention::StdCall || !method.Invoke)
        throw base::Exception(base::Format(base::Utf8ToCp1252("Convention d'appel non prise en charge : %s"),
                                           {CallingConventionName(method.Convention)}));
    if (!method.Invoke(object, context))
        throw base::Exception(base::Format(base::Utf8ToCp1252("La classe %s n'implémente pas l'interface GUID %s"),
                                           {classType.ClassName, metaData.GUID.ToString()}));
    // The operation has taken its in-parameters; their emptied records are
    // not read again (the answer writes only what goes out) and are freed
    // before it is written.
    for (std::size_t i = 0; i < method.Params.size() && i < context.ArgCount(); ++i) {
        const ParameterPassing passing = method.Params[i].Passing;
        if (passing == ParameterPassing::Value || passing == ParameterPassing::Const) context.Arg(i) = CallValue{};
    }
}

// The one exit of a failed invocation. A request that could not be read
// replaces the converter (its settings may be what made the request
// unreadable): the fault is written with the class's defaults, then the
// configured options come back, so that the next request starts as it would
// in a fresh process.
void TSoapCppInvoker::WriteFault(const base::Exception& e, bool requestRead, TSoapBodyStyle style,
                                 base::ByteBuffer& response) {
    // The new converter still answers in the envelopes the endpoint speaks.
    if (!requestRead)
        m_converter = std::make_unique<TOPToSoapDomConvert>(style == TSoapBodyStyle::DocumentLiteral
                                                                ? kDefaultConvertOptions | kDocumentLiteralOptions
                                                                : kDefaultConvertOptions);
    ClearBuffer(response);
    m_converter->MakeFault(e, response);
    if (!requestRead) m_converter->SetOptions(m_configuredOptions);
}

// --- THTTPSoapCppInvoker ---------------------------------------------------

THTTPSoapCppInvoker::THTTPSoapCppInvoker(std::string name) : TSoapCppInvoker(std::move(name)) {}

THTTPSoapCppInvoker::~THTTPSoapCppInvoker() = default;

InvocationOutcome THTTPSoapCppInvoker::Dispatch(const CallContext& call, std::string_view pathInfo,
                                                std::string_view soapAction, base::ByteBuffer& request,
                                                base::ByteBuffer& response, TWebServiceBindingType& bindingType) {
    if (IsLiteralPath(pathInfo)) return DispatchLiteral(call, pathInfo, request, response, bindingType);
    const bool byPath = IsEmptySoapAction(soapAction);
    // ASCII text, as SOAPActions and paths mostly are, needs no conversion.
    const std::string_view usedUtf8 = byPath ? pathInfo : soapAction;
    std::string converted;
    if (!base::IsAscii(usedUtf8)) converted = base::Utf8ToCp1252(usedUtf8);
    const std::string_view used = converted.empty() ? usedUtf8 : std::string_view(converted);
    const THTTPSOAPToCppBind::Target target =
        byPath ? THTTPSOAPToCppBind::BindToCppByPath(used) : THTTPSOAPToCppBind::BindToCppByAction(used);
    if (!target.Found) {
        if (byPath)
            throw base::Exception(
                base::Format(base::Utf8ToCp1252("Aucune interface recensée pour l'URL '%s'"), {used}));
        throw base::Exception(
            base::Format(base::Utf8ToCp1252("Aucune interface recensée pour l'action soap '%s'"), {used}));
    }
    if (!target.ClassType) throw base::Exception(ClasslessTargetMessage(target, used));
    return Invoke(call, *target.ClassType, *target.Info, request, response, bindingType);
}

// The SOAPAction is not looked at: a client of the literal description
// sends its operations' actions, and the path already names the interface.
InvocationOutcome THTTPSoapCppInvoker::DispatchLiteral(const CallContext& call, std::string_view pathInfo,
                                                       base::ByteBuffer& request, base::ByteBuffer& response,
                                                       TWebServiceBindingType& bindingType) {
    const std::string path = base::Utf8ToCp1252(pathInfo);
    const THTTPSOAPToCppBind::Target target = THTTPSOAPToCppBind::BindToCppByPath(path);
    TLiteralFault fault;
    if (!target.Found) {
        fault = {"Client", base::Format("Aucune interface recensée pour l'URL '%s'", {pathInfo}), {}, false};
    } else if (!target.ClassType) {
        fault = {"Server", base::Cp1252ToUtf8(ClasslessTargetMessage(target, path)), {}, false};
    } else {
        return Invoke(call, *target.ClassType, *target.Info, request, response, bindingType,
                      TSoapBodyStyle::DocumentLiteral);
    }
    ClearBuffer(response);
    response.Bytes() = LiteralFaultEnvelope(fault);
    response.SetPosition(response.Size());
    return InvocationOutcome::Fault;
}

}  // namespace soap
