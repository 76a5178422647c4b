// Declaring a contract and its implementing class once, from C++.
//
//   class IEcho : public soap::IInvokable {
//   public:
//       static constexpr soap::Guid kGuid = soap::Guid::FromText("{...}");
//       static const soap::InterfaceDescription& Description();
//       virtual soap::WideString Echo(const soap::WideString& Text) = 0;
//   protected:
//       ~IEcho() = default;
//   };
//
//   const soap::InterfaceDescription& IEcho::Description() {
//       static const soap::InterfaceDescription description = soap::DescribeInterface<IEcho>(
//           "IEcho", "EchoIntf", soap::Operation("Echo", &IEcho::Echo, "Text"));
//       return description;
//   }
//
//   class TEcho : public soap::TInvokableClass, public IEcho { ... };
//   const soap::ClassRecord& TEcho::Record() {
//       static const soap::ClassRecord record = soap::DescribeClass<TEcho, IEcho>("TEcho");
//       return record;
//   }
//
// The parameter and result records, the caller of each operation and the
// class's interface table all follow from the member pointers and the class
// list: an operation of another interface, a parameter name missing, a type
// without ValueTraits, or a class that does not implement an interface it
// names is a compile error.
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "soap/IntfInfo.h"
#include "soap/ValueTraits.h"

namespace soap {

namespace detail {

// A parameter taken by non-const reference is an out parameter: the
// operation fills it, and the response carries it before the result.
template <class A>
constexpr ParameterPassing PassingOf() noexcept {
    static_assert(!std::is_rvalue_reference_v<A>, "an operation takes its parameters by value or by reference");
    if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
        return ParameterPassing::Out;
    return std::is_reference_v<A> ? ParameterPassing::Const : ParameterPassing::Value;
}

template <class A>
using ValueType = std::remove_cvref_t<A>;

template <class Intf, class R, class... A, std::size_t... I>
void CallWithArgs(Intf& target, R (Intf::*method)(A...), TInvContext& context, std::index_sequence<I...>) {
    // An argument the envelope did not carry reads as its type's empty value.
    auto arg = [&context](std::size_t index) -> const CallValue& {
        static const CallValue kAbsent;
        return index < context.ArgCount() ? context.Arg(index) : kAbsent;
    };
    (void)arg;  // an operation without parameters reads none
    // In parameters from the context; out parameters start empty.
    std::tuple<ValueType<A>...> args{
        (PassingOf<A>() == ParameterPassing::Out ? ValueType<A>{} : ValueTraits<ValueType<A>>::FromValue(arg(I)))...};
    if constexpr (std::is_void_v<R>) {
        (target.*method)(std::get<I>(args)...);
    } else {
        context.Result() = ValueTraits<R>::ToValue((target.*method)(std::get<I>(args)...));
    }
    if constexpr (((PassingOf<A>() == ParameterPassing::Out) || ...)) {
        if (context.ArgCount() < sizeof...(A)) context.SetArgCount(sizeof...(A));
        ((PassingOf<A>() == ParameterPassing::Out
              ? void(context.Arg(I) = ValueTraits<ValueType<A>>::ToValue(std::move(std::get<I>(args))))
              : void()),
         ...);
    }
}

}  // namespace detail

// One operation of the interface Intf, as DescribeInterface takes it.
template <class Intf>
struct OperationOf {
    TIntfMethEntry Entry;

    // The operation as one that may raise these declared faults
    // (soap::FaultOf, soap/DeclaredFault.h), listed in this order in the
    // WSDL documents.
    template <class... Faults>
    OperationOf Throws(const Faults&... faults) && {
        static_assert((std::is_base_of_v<FaultDeclaration, Faults> && ...), "a fault is declared by soap::FaultOf");
        (Entry.Faults.push_back(&faults), ...);
        return std::move(*this);
    }
};

// A header entry the interface understands or sends (soap::HeaderOf,
// soap/SOAPHeaders.h), as DescribeInterface takes it.
struct InterfaceHeader {
    const HeaderDeclaration* Declaration;
};
inline InterfaceHeader Header(const HeaderDeclaration& declaration) noexcept { return {&declaration}; }

// The operation `name`, implemented by `method`, whose parameters are named
// `parameterNames` in order (one name per parameter).
template <class Intf, class R, class... A, class... Names>
OperationOf<Intf> Operation(std::string_view name, R (Intf::*method)(A...), Names... parameterNames) {
    static_assert(sizeof...(Names) == sizeof...(A), "name every parameter of the operation, in order");
    static_assert((std::convertible_to<Names, std::string_view> && ...), "parameter names are texts");
    static_assert(std::is_void_v<R> || !std::is_reference_v<R>, "an operation returns its result by value");
    TIntfMethEntry entry;
    entry.Name = name;
    entry.Convention = CallingConvention::StdCall;
    entry.Params = {TIntfParamEntry{std::string_view(parameterNames), detail::PassingOf<A>(),
                                    &ValueTraits<detail::ValueType<A>>::Type()}...};
    if constexpr (!std::is_void_v<R>) entry.ResultInfo = &ValueTraits<R>::Type();
    entry.Invoke = [method](TInvokableClass& object, const ClassRecord& classType, TInvContext& context) {
        // The class's own record knows its interfaces at a glance; any other
        // asks the language.
        Intf* target =
            classType.Query ? static_cast<Intf*>(classType.Query(object, Intf::kGuid)) : dynamic_cast<Intf*>(&object);
        if (!target) return false;
        detail::CallWithArgs(*target, method, context, std::index_sequence_for<A...>{});
        return true;
    };
    return {std::move(entry)};
}

namespace detail {

template <class Intf>
void AddToDescription(InterfaceDescription& description, OperationOf<Intf>&& operation) {
    description.Methods.push_back(std::move(operation.Entry));
}
template <class Intf>
void AddToDescription(InterfaceDescription& description, InterfaceHeader&& header) {
    description.Headers.push_back(header.Declaration);
}

}  // namespace detail

// The type description of Intf (whose identity is Intf::kGuid) with its
// operations in declaration order, and the header entries it understands
// and sends (soap::Header), in any place among them.
template <class Intf, class... Items>
InterfaceDescription DescribeInterface(std::string_view name, std::string_view unitName, Items... items) {
    static_assert(((std::is_same_v<Items, OperationOf<Intf>> || std::is_same_v<Items, InterfaceHeader>)&&...),
                  "every operation must be one of the interface's own");
    static_assert(std::is_base_of_v<IInvokable, Intf>, "an invokable interface derives from soap::IInvokable");
    InterfaceDescription description{name, unitName, Intf::kGuid, nullptr, {}};
    description.Methods.reserve(sizeof...(Items));
    (detail::AddToDescription<Intf>(description, std::move(items)), ...);
    for (std::size_t i = 0; i < description.Methods.size(); ++i) description.Methods[i].Pos = static_cast<int>(i);
    return description;
}

// The class reference of T, which implements Intfs: its interface table
// lists their identities in that order, and its objects are made by T's
// constructor that takes the call's context, or else by its default one.
template <class T, class... Intfs>
ClassRecord DescribeClass(std::string_view name) {
    static_assert(std::is_base_of_v<TInvokableClass, T>, "an invokable class derives from soap::TInvokableClass");
    static_assert((std::is_base_of_v<Intfs, T> && ...), "the class must implement every interface it names");
    static_assert(sizeof...(Intfs) > 0, "an invokable class implements at least one interface");
    InterfaceQuery query = [](TInvokableClass& object, const Guid& guid) -> IInvokable* {
        // Objects of the class, made by it or by a factory registered for it
        // (which may make one of a derived class); an object of another
        // class answers nothing.
        T* self = typeid(object) == typeid(T) ? static_cast<T*>(&object) : dynamic_cast<T*>(&object);
        if (!self) return nullptr;
        IInvokable* found = nullptr;
        ((found = found                  ? found
                  : guid == Intfs::kGuid ? static_cast<IInvokable*>(static_cast<Intfs*>(self))
                                         : nullptr),
         ...);
        return found;
    };
    ObjectMaker make = [](const CallContext& call) -> InvokablePtr {
        if constexpr (std::is_constructible_v<T, const CallContext&>) {
            return MakeInvokable<T>(call);
        } else {
            (void)call;
            return MakeInvokable<T>();
        }
    };
    return ClassRecord{name, &kInvokableClassRecord, {Intfs::kGuid...}, make, query};
}

}  // namespace soap
