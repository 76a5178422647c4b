// The thunk of an operation, written by the compiler from its member
// pointer: it reads each in-parameter from the invocation context with
// FromValue, calls the operation, and stores the result and each
// out-parameter (a parameter taken by non-const reference) with ToValue.
// So the parameters a table lists and the ones the operation takes cannot
// disagree in number or kind without the context's value raising a fault.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "soap/IntfInfo.h"
#include "soap/ValueConversion.h"

namespace soap {

namespace detail {

template <class T>
inline constexpr bool kIsOutParameter = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

template <class Method>
struct MethodSignature;
template <class Intf, class Result, class... Args>
struct MethodSignature<Result (Intf::*)(Args...)> {
    using Interface = Intf;
    using ResultType = Result;
    using Arguments = std::tuple<std::remove_cvref_t<Args>...>;
    static constexpr bool kOut[] = {kIsOutParameter<Args>..., false};
    static constexpr std::size_t kCount = sizeof...(Args);
};

}  // namespace detail

template <auto Method>
void CallMethod(void* intf, TInvContext& context) {
    using Signature = detail::MethodSignature<decltype(Method)>;
    auto* target = static_cast<typename Signature::Interface*>(intf);
    typename Signature::Arguments args;
    if (context.ArgCount() < Signature::kCount) context.SetArgCount(Signature::kCount);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((Signature::kOut[I] ? void() : FromValue(context.Arg(I), std::get<I>(args))), ...);
        if constexpr (std::is_void_v<typename Signature::ResultType>)
            (target->*Method)(std::get<I>(args)...);
        else
            context.Result() = ToValue((target->*Method)(std::get<I>(args)...));
        ((Signature::kOut[I] ? void(context.Arg(I) = ToValue(std::get<I>(args))) : void()), ...);
    }(std::make_index_sequence<Signature::kCount>{});
}

}  // namespace soap
