#pragma once

// One table format for the facade's failure branches: each row names a method, the branch its
// callers rely on, how to call it and (for fall-backs) the answer expected, shown as a short text.

#include "ffi_service_fixture.h"
#include "src/native/native_errors.h"

#include <functional>
#include <string>

namespace vellumora::testing {

inline const QString kNotInitialised = QStringLiteral(
    "The bridge has not been initialised: await NativeLib.init() before any core call");

enum class Branch { Rethrow, Fallback, NoHandler };

// A method's answer as a short text, so that one table covers every result type.
inline std::string show(bool v)
{
    return v ? "true" : "false";
}
inline std::string show(std::int64_t v)
{
    return std::to_string(v);
}
inline std::string show(std::int32_t v)
{
    return std::to_string(v);
}
inline std::string show(const nlohmann::ordered_json& v)
{
    return v.dump();
}
inline std::string show(const QString& v)
{
    return v.toStdString();
}
template <class T> std::string show(const QList<T>& v)
{
    return "list of " + std::to_string(v.size());
}
template <class T> std::string show(const std::vector<T>& v)
{
    return "list of " + std::to_string(v.size());
}
template <class T> std::string show(const std::optional<T>& v)
{
    return v ? "some" : "none";
}
template <class T> std::string show(const T&)
{
    return "a record";
}

template <class T> QCoro::Task<std::string> shown(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        co_return "done";
    } else {
        co_return show(co_await std::move(task));
    }
}

struct BranchCase
{
    const char* method;
    Branch branch;
    std::function<QCoro::Task<std::string>(FfiService&)> run;
    std::string fallback = {};
};

// With the bridge not initialised: a rethrowing method raises the error unchanged and logs one
// "FFI <method> error: …" line, a fall-back method answers its value with that line, and a
// method without a handler raises the error and logs nothing.
inline void expectBranchBeforeInit(const BranchCase& c, FfiService& ffi, FfiDebugLines& log)
{
    SCOPED_TRACE(c.method);
    log.clear();
    const QString expectedLine =
        QStringLiteral("FFI ") + c.method + QStringLiteral(" error: ") + kNotInitialised;
    switch (c.branch) {
    case Branch::Rethrow:
        try {
            awaitTask(c.run(ffi));
            ADD_FAILURE() << "no error reached the caller";
        } catch (const native::NativeStateError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), kNotInitialised); // raised unchanged
        }
        EXPECT_EQ(log.startingWith("FFI "), QStringList{expectedLine});
        break;
    case Branch::Fallback:
        EXPECT_EQ(awaitTask(c.run(ffi)), c.fallback);
        EXPECT_EQ(log.startingWith("FFI "), QStringList{expectedLine});
        break;
    case Branch::NoHandler:
        EXPECT_THROW(awaitTask(c.run(ffi)), native::NativeStateError);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        break;
    }
}

} // namespace vellumora::testing
