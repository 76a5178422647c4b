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
// names is a compile error. The list names every virtual of the interface in
// declaration order, and the interface declares nothing virtual but its
// operations: a virtual left out before the last one listed, or one listed
// out of order, is found from the member pointers when the description is
// built (at start-up), and throws ETypeRegistryException.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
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

// Whether member pointers tell the position of a virtual in its class's
// table: they do under the Itanium C++ ABI, which g++ and clang follow here.
#if defined(__GXX_ABI_VERSION) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
inline constexpr bool kKnowsVirtualPositions = true;
#else
inline constexpr bool kKnowsVirtualPositions = false;
#endif

// The position of `method` in its class's table of virtuals (the first
// virtual it declares is 0, when its bases declare none); nullopt for a
// member function that is not virtual, or where the ABI is not known.
template <class Method>
std::optional<std::size_t> VirtualPositionOf(Method method) noexcept {
    if constexpr (kKnowsVirtualPositions) {
        // A pointer to a member function is two words: the function, or
        // for a virtual the byte offset of its slot in the table, and the
        // adjustment of `this`. A virtual is marked by the lowest bit of the
        // first word (of the adjustment on ARM, whose code addresses may be
        // odd).
        struct Words {
            std::uintptr_t Function;
            std::ptrdiff_t Adjustment;
        };
        static_assert(sizeof(Method) == sizeof(Words));
        Words words;
        std::memcpy(&words, &method, sizeof words);
#if defined(__aarch64__)
        if (!(words.Adjustment & 1)) return std::nullopt;
        return words.Function / sizeof(void*);
#else
        if (!(words.Function & 1)) return std::nullopt;
        return (words.Function - 1) / sizeof(void*);
#endif
    } else {
        (void)method;
        return std::nullopt;
    }
}

// Throws ETypeRegistryException: the operation `operationName` of the
// interface's list is not the interface's virtual at its place in the list.
[[noreturn]] void ThrowOperationOutOfPlace(std::string_view interfaceName, std::string_view operationName);

template <class Intf, class R, class... A, std::size_t... I>
void CallWithArgs(Intf& target, R (Intf::*method)(A...), TInvContext& context, std::index_sequence<I...>) {
    // An argument the envelope did not carry reads as its type's empty value.
    CallValue absent;
    auto arg = [&context, &absent](std::size_t index) -> CallValue& {
        return index < context.ArgCount() ? context.Arg(index) : absent;
    };
    (void)arg;  // an operation without parameters reads none
    // In parameters from the context, moved out of it: nothing reads them
    // after the call (the answer carries out parameters and the result
    // alone). Out parameters start empty.
    std::tuple<ValueType<A>...> args{(PassingOf<A>() == ParameterPassing::Out
                                          ? ValueType<A>{}
                                          : ValueTraits<ValueType<A>>::FromValue(std::move(arg(I))))...};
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
    // Its place among the interface's virtuals, checked by DescribeInterface.
    const std::optional<std::size_t> position = detail::VirtualPositionOf(method);
    entry.Pos = position ? static_cast<int>(*position) : -1;
    entry.Convention = CallingConvention::StdCall;
    entry.Params = {TIntfParamEntry{std::string_view(parameterNames), detail::PassingOf<A>(),
                                    &ValueTraits<detail::ValueType<A>>::Type(),
                                    !IsOptionalValue<detail::ValueType<A>>}...};
    if constexpr (!std::is_void_v<R>) entry.ResultInfo = &ValueTraits<R>::Type();
    entry.Invoke = [method](TInvokableClass& object, TInvContext& context) {
        // A factory registered for a class may make an object of any class.
        Intf* target = dynamic_cast<Intf*>(&object);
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
    for (std::size_t i = 0; i < description.Methods.size(); ++i) {
        TIntfMethEntry& method = description.Methods[i];
        if (detail::kKnowsVirtualPositions && method.Pos != static_cast<int>(i))
            detail::ThrowOperationOutOfPlace(name, method.Name);
        method.Pos = static_cast<int>(i);
    }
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
    ObjectMaker make = [](const CallContext& call) -> std::unique_ptr<TInvokableClass> {
        if constexpr (std::is_constructible_v<T, const CallContext&>) {
            return std::make_unique<T>(call);
        } else {
            (void)call;
            return std::make_unique<T>();
        }
    };
    return ClassRecord{name, &kInvokableClassRecord, {Intfs::kGuid...}, make};
}

}  // namespace soap
