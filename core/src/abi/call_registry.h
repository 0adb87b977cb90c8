#pragma once

#include "core/base/stream_sinks.h"
#include "protocol/call.h"

#include <array>
#include <functional>
#include <tuple>

namespace vellumora::core {

// The table of call handlers by bridge function id. Each family of calls registers itself from its
// own source file with VL_CORE_CALLS(family) { registry.on<SomeCall>(...); }, so adding a family
// never edits a shared switch.
class CallRegistry
{
public:
    // Decodes the arguments from `args` and writes the success payload (after the action byte).
    using Handler = std::function<void(wire::Reader& args, wire::Writer& reply)>;
    using FamilyFn = void (*)(CallRegistry&);

    // The process-wide table, filled from every registered family on first use.
    static CallRegistry& instance();

    // Remembers a family; used by VL_CORE_CALLS at load time.
    static bool addFamily(FamilyFn family);

    // A typed handler: `fn` takes the call's arguments in wire order and returns its result.
    template <class C, class F> void on(F fn)
    {
        set(C::functionId, [fn = std::move(fn)](wire::Reader& r, wire::Writer& w) {
            auto args = decodeArgs(r, static_cast<typename C::args_type*>(nullptr));
            using Result = typename C::result_type;
            if constexpr (std::is_same_v<Result, protocol::Unit>) {
                std::apply(fn, std::move(args));
            } else {
                const Result result = std::apply(fn, std::move(args));
                protocol::Codec<Result>::encode(w, result);
            }
        });
    }

    // A stream call: its sink joins the stream's subscribers and the call answers unit.
    template <class C> void onStream()
    {
        set(C::functionId, [](wire::Reader& r, wire::Writer&) {
            const auto sink = protocol::decode<protocol::StreamSinkPort>(r);
            StreamSinks::instance().add(C::functionId, sink.port);
        });
    }

    void set(std::int32_t functionId, Handler handler);
    const Handler* find(std::int32_t functionId) const;

private:
    template <class... Args>
    static std::tuple<Args...> decodeArgs(wire::Reader& r, std::tuple<Args...>*)
    {
        // Braced initialisation evaluates left to right: wire order.
        return std::tuple<Args...>{protocol::decode<Args>(r)...};
    }

    std::array<Handler, 256> handlers_{};
};

} // namespace vellumora::core

#define VL_CORE_CALLS(family)                                                                      \
    static void vlRegisterCalls_##family(::vellumora::core::CallRegistry& registry);               \
    [[maybe_unused]] static const bool vlCallsRegistered_##family =                                \
        ::vellumora::core::CallRegistry::addFamily(&vlRegisterCalls_##family);                     \
    static void vlRegisterCalls_##family(::vellumora::core::CallRegistry& registry)
