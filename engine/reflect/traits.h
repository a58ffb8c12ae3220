// Signature traits for the callables a registration hands over: member function pointers, plain
// function pointers and lambdas. A lambda registered as a method takes the object as its first
// parameter (T& or T*).
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <vector>

namespace engine::reflect {

// Trailing default arguments of a method or constructor: Defaults(false) lets the last parameter be
// omitted.
template <class... Ts>
struct DefaultArgs {
    std::tuple<Ts...> values;
};
template <class... Ts>
DefaultArgs<std::decay_t<Ts>...> Defaults(Ts&&... v) {
    return {std::tuple<std::decay_t<Ts>...>(std::forward<Ts>(v)...)};
}

// A last parameter of this type takes every remaining script argument (`LogInfoFormat(fmt, ...)`).
template <class T>
struct VarArgs : std::vector<T> {
    using std::vector<T>::vector;
    using Element = T;
};
template <class T>
struct IsVarArgs : std::false_type {};
template <class T>
struct IsVarArgs<VarArgs<T>> : std::true_type {};

template <class F, class = void>
struct FnTraits;

template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool kMemberPtr = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Class = C;
    static constexpr bool kMemberPtr = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

// Lambdas and other function objects: the signature of their call operator, as a free function.
template <class F>
struct FnTraits<F, std::void_t<decltype(&F::operator())>> {
    using Op = FnTraits<decltype(&F::operator())>;
    using Ret = typename Op::Ret;
    using Args = typename Op::Args;
    static constexpr bool kMemberPtr = false;
};

template <class Tuple>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
    using Type = std::tuple<Rest...>;
};

// The parameters a script passes: a member function's own parameters, or a function object's
// parameters after the object it acts on.
template <class F, bool kSelf>
struct ScriptArgs {
    using Type = typename FnTraits<F>::Args;
};
template <class F, bool kMemberPtr = FnTraits<F>::kMemberPtr>
struct SelfArgs {
    using Type = typename FnTraits<F>::Args;
};
template <class F>
struct SelfArgs<F, false> {
    using Type = typename DropFirst<typename FnTraits<F>::Args>::Type;
};
template <class F>
struct ScriptArgs<F, true> {
    using Type = typename SelfArgs<F>::Type;
};

template <class Tuple>
constexpr bool LastIsVarArgs() {
    constexpr std::size_t n = std::tuple_size_v<Tuple>;
    if constexpr (n == 0) {
        return false;
    } else {
        return IsVarArgs<std::decay_t<std::tuple_element_t<n - 1, Tuple>>>::value;
    }
}

// Calls `f` on `self` (member pointer or function object taking the object first) or as a free
// function when Self is void.
template <class Self, class F, class... A>
decltype(auto) InvokeOn(const F& f, Self* self, A&&... args) {
    if constexpr (std::is_member_function_pointer_v<F>) {
        return (self->*f)(std::forward<A>(args)...);
    } else if constexpr (std::is_void_v<Self>) {
        return f(std::forward<A>(args)...);
    } else {
        using First = std::tuple_element_t<0, typename FnTraits<F>::Args>;
        if constexpr (std::is_pointer_v<std::remove_reference_t<First>>)
            return f(self, std::forward<A>(args)...);
        else
            return f(*self, std::forward<A>(args)...);
    }
}

}  // namespace engine::reflect
