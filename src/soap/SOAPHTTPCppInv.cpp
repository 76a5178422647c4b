#include "soap/SOAPHTTPCppInv.h"

#include <new>
#include <algorithm>

#include "soap/InvokeRegistry.h"
#include "soap/OPToSOAPDomConv.h"

namespace soap {

namespace {

thread_local TInvContext* t_invContext = nullptr;
thread_local TSOAPHeaders* t_soapHeaders = nullptr;

// Publishes a value in a per-thread slot for one scope, whatever way the
// scope is left.
template <typename T>
class SlotGuard {
public:
    SlotGuard(T*& slot, T* value) noexcept : m_slot(slot) { m_slot = value; }
    ~SlotGuard() { m_slot = nullptr; }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    T*& m_slot;
};

// Hands a SOAP-headers object the invoker's lists for one scope.
class HeadersGuard {
public:
    HeadersGuard(TSOAPHeaders* headers, THeaderList& in, THeaderList& out) noexcept : m_headers(headers) {
        if (m_headers) m_headers->SetHeadersInOut(&in, &out);
    }
    ~HeadersGuard() {
        if (m_headers) m_headers->SetHeadersInOut(nullptr, nullptr);
    }
    HeadersGuard(const HeadersGuard&) = delete;
    HeadersGuard& operator=(const HeadersGuard&) = delete;

private:
    TSOAPHeaders* m_headers;
};

// The binding of an HTTP request to a target: by SOAPAction or by path, each
// lookup with the other argument left empty. The operation is never part of
// the answer; the envelope names it.
class THTTPSOAPToCppBind {
public:
    struct Binding {
        bool Found = false;
        const TClassInfo* ClassType = nullptr;
        const TIntfTypeInfo* Info = nullptr;
        std::string OperationName;
    };
    Binding BindToCppByAction(std::string_view soapAction) const { return From(InvRegistry().FindInvocationTarget({}, soapAction)); }
    Binding BindToCppByPath(std::string_view path) const { return From(InvRegistry().FindInvocationTarget(path, {})); }

private:
    static Binding From(const TInvokableClassRegistry::Target& target) {
        return {target.Found, target.ClassType, target.Info, {}};
    }
};

// Faults are written into an empty buffer: a response that failed half-way
// must not leave its first half in front of the fault.
void Restart(base::ByteBuffer& response) {
    response.Bytes().clear();
    response.SetPosition(0);
}

}  // namespace

TInvContext* GetInvContext() noexcept { return t_invContext; }
TSOAPHeaders* GetSOAPHeaders() noexcept { return t_soapHeaders; }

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

bool TSoapCppInvoker::Invoke(const TClassInfo& classType, const TIntfTypeInfo& info, std::string_view operationName,
                             base::ByteBuffer& request, base::ByteBuffer& response,
                             TWebServiceBindingType& bindingType) {
    // No COM to initialise for this XML library.
    // A process may serve many calls: whatever way the previous one ended,
    // its headers are not this one's.
    m_headersIn.clear();
    m_headersOut.clear();
    TIntfMetaData metaData;
    TInvContext context;
    SlotGuard<TInvContext> contextSlot(t_invContext, &context);
    int methodIndex = -1;

    // Reading the request: a failure here replaces the converter (its
    // settings may be what made the request unreadable) and the fault is
    // written with the class's defaults.
    try {
        metaData = GetIntfMetaData(info);
        TSOAPConvertOptions options = m_converter->Options();
        if (InvRegistry().InvokeOptionsOf(info) & ioDocument)
            options |= soDocument;
        else
            options &= ~static_cast<TSOAPConvertOptions>(soDocument);
        m_converter->SetOptions(options);

        if (!operationName.empty()) {
            for (std::size_t i = 0; i < metaData.Methods.size(); ++i)
                if (base::EqualsIgnoreCase(metaData.Methods[i].Name, operationName)) methodIndex = static_cast<int>(i);
        }
        std::string_view envelope(request.Bytes());
        envelope.remove_prefix(std::min(envelope.size(), static_cast<std::size_t>(request.Position())));
        m_converter->MsgToInvContext(envelope, metaData, methodIndex, context, m_headersIn);
        // An envelope without a Body, or with an empty one, names no
        // operation: there is nothing to call, and it is answered like the
        // other envelopes that cannot be read.
        if (methodIndex < 0 || static_cast<std::size_t>(methodIndex) >= metaData.Methods.size())
            throw ESOAPDomConvertError(base::Utf8ToCp1252("Requête SOAP incorrecte"));
    } catch (const base::Exception& e) {
        m_headersIn.clear();
        m_converter = std::make_unique<TOPToSoapDomConvert>();
        Restart(response);
        m_converter->MakeFault(e, response);
        m_converter->SetOptions(m_configuredOptions);
        return true;
    }

    // Released when the invocation ends, after its answer is written.
    TInvokablePtr object;
    try {
        object = InvRegistry().NewInvocationObject(classType);
        if (!object)
            throw base::Exception(
                base::Format(base::Utf8ToCp1252("Aucune classe recensée pour l'interface invoquable %s"), {metaData.Name}));
        {
            auto* objectHeaders = static_cast<TSOAPHeaders*>(object->GetInterface(IID_ISOAPHeaders));
            HeadersGuard objectGuard(objectHeaders, m_headersIn, m_headersOut);
            HeadersGuard ownGuard(&m_soapHeaders, m_headersIn, m_headersOut);
            SlotGuard<TSOAPHeaders> headersSlot(t_soapHeaders, &m_soapHeaders);

            // No type of this system carries attachments, so no operation
            // can make the answer a MIME package.
            bindingType = btSoap;

            const TIntfMethEntry& method = metaData.Methods[static_cast<std::size_t>(methodIndex)];
            void* intf = object->GetInterface(metaData.IID);
            if (!intf)
                throw base::Exception(base::Format(base::Utf8ToCp1252("La classe %s n'implémente pas l'interface GUID %s"),
                                                 {object->ClassType().ClassName, metaData.IID.ToString()}));
            if (method.CC == ccReg || !method.Invoke)
                throw base::Exception(
                    base::Format(base::Utf8ToCp1252("Convention d'appel non prise en charge : %s"), {CallConvName(method.CC)}));
            method.Invoke(intf, context);

            m_converter->ClearAttachments();
            m_headersIn.clear();
        }
        m_converter->MakeResponse(metaData, methodIndex, m_headersOut, context, response);
        m_headersOut.clear();
        return false;
    } catch (const base::Exception& e) {
        m_headersIn.clear();
        m_headersOut.clear();
        Restart(response);
        m_converter->MakeFault(e, response);
        return true;
    } catch (const std::bad_alloc&) {
        m_headersIn.clear();
        m_headersOut.clear();
        Restart(response);
        m_converter->MakeFault(base::OutOfMemory(), response);
        return true;
    } catch (const std::exception& e) {
        // The standard library's failures (memory, ranges) are failures of
        // the call like any other.
        m_headersIn.clear();
        m_headersOut.clear();
        Restart(response);
        m_converter->MakeFault(base::Exception(e.what()), response);
        return true;
    }
}

// --- THTTPSoapCppInvoker ---------------------------------------------------

THTTPSoapCppInvoker::THTTPSoapCppInvoker(std::string name) : TSoapCppInvoker(std::move(name)) {}

THTTPSoapCppInvoker::~THTTPSoapCppInvoker() = default;

bool THTTPSoapCppInvoker::DispatchSOAP(std::string_view pathInfo, std::string_view soapAction,
                                       base::ByteBuffer& request, base::ByteBuffer& response,
                                       TWebServiceBindingType& bindingType) {
    const THTTPSOAPToCppBind bind;
    const bool byPath = soapAction.empty() || soapAction == "\"\"";
    const std::string used = base::Utf8ToCp1252(byPath ? pathInfo : soapAction);
    THTTPSOAPToCppBind::Binding target = byPath ? bind.BindToCppByPath(used) : bind.BindToCppByAction(used);
    if (!target.Found) {
        if (byPath)
            throw base::Exception(base::Format(base::Utf8ToCp1252("Aucune interface recensée pour l'URL '%s'"), {used}));
        throw base::Exception(base::Format(base::Utf8ToCp1252("Aucune interface recensée pour l'action soap '%s'"), {used}));
    }
    if (!target.ClassType) {
        std::string name = target.Info ? std::string(target.Info->UnitName) + "." + std::string(target.Info->Name)
                                       : std::string("(inconnu)");
        throw base::Exception(base::Format(
            base::Utf8ToCp1252("Aucune classe invoquable recensée pour implémenter l'interface %s de (action/chemin soap) %s"),
            {name, used}));
    }
    return Invoke(*target.ClassType, *target.Info, target.OperationName, request, response, bindingType);
}

}  // namespace soap
