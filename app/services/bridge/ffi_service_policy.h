#pragma once

// The four ways a core facade method handles a failure of its bridge call or of the conversion
// of the result (both run inside the same guarded block):
//
//   rethrowing(op, call, convert)           log "FFI <op> error: <error>", raise it unchanged
//   withFallback(op, value, call, convert)  log the same line, answer `value`
//   swallowing(op, call)                    log the same line, complete with no value
//   unhandled(call, convert)                no log; the failure reaches the caller as it is
//
// `call` makes the bridge call and returns its task; it is invoked inside the guard, so an error
// it throws while building the arguments takes the same branch. `convert` maps the call's value
// (omitted: the value as it is).

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace vellumora::ffi_policy {

// The error's own text: what() of a standard exception (the core's message for an error reply).
QString errorText(std::exception_ptr error);
// Writes "FFI " + operation + " error: " + the error's text to the debug log.
void logFailure(const char* operation, std::exception_ptr error);

struct Unchanged
{
    template <class T> std::decay_t<T> operator()(T&& value) const
    {
        return std::forward<T>(value);
    }
};

namespace detail {
template <class> struct TaskValue;
template <class T> struct TaskValue<QCoro::Task<T>>
{
    using type = T;
};

template <class Call> using CallValue = typename TaskValue<std::invoke_result_t<Call&>>::type;

template <class Call, class Convert, class Raw = CallValue<Call>> struct ResultOf
{
    using type = std::decay_t<std::invoke_result_t<Convert&, Raw&&>>;
};
template <class Call, class Convert> struct ResultOf<Call, Convert, void>
{
    using type = void;
};
} // namespace detail

template <class Call, class Convert> using Result = typename detail::ResultOf<Call, Convert>::type;

// Runs the call and converts its value; failures pass through untouched.
template <class Call, class Convert = Unchanged>
QCoro::Task<Result<Call, Convert>> unhandled(Call call, Convert convert = {})
{
    if constexpr (std::is_void_v<detail::CallValue<Call>>)
        co_await call();
    else
        co_return convert(co_await call());
}

template <class Call, class Convert = Unchanged>
QCoro::Task<Result<Call, Convert>> rethrowing(const char* operation, Call call,
                                              Convert convert = {})
{
    try {
        co_return co_await unhandled(std::move(call), std::move(convert));
    } catch (...) {
        logFailure(operation, std::current_exception());
        throw;
    }
}

template <class Call, class Convert = Unchanged>
QCoro::Task<Result<Call, Convert>>
withFallback(const char* operation, std::type_identity_t<Result<Call, Convert>> fallback, Call call,
             Convert convert = {})
{
    try {
        co_return co_await unhandled(std::move(call), std::move(convert));
    } catch (...) {
        logFailure(operation, std::current_exception());
    }
    co_return fallback;
}

template <class Call> QCoro::Task<void> swallowing(const char* operation, Call call)
{
    try {
        co_await call();
    } catch (...) {
        logFailure(operation, std::current_exception());
    }
}

// A converter for a list of records: each element through `convert`, in the core's order.
template <class Convert> auto eachWith(Convert convert)
{
    return [convert](const auto& records) {
        using Model = std::decay_t<decltype(convert(*records.begin()))>;
        QList<Model> out;
        out.reserve(static_cast<qsizetype>(records.size()));
        for (const auto& record : records)
            out.append(convert(record));
        return out;
    };
}

} // namespace vellumora::ffi_policy
