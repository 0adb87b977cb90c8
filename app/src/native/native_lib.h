#pragma once

#include "protocol/wire.h"
#include "src/native/core_library.h"
#include "src/native/native_errors.h"
#include "src/native/pending_reply.h"

#include <memory>

namespace vellumora::native {

// The bridge's entry: loads the core library once per process, checks that it was built from the
// same protocol definition, hands it the delivery function and dispatches calls.
class NativeLib
{
public:
    static NativeLib& instance();

    // Loads and checks the core; throws NativeStateError (twice, interface mismatch),
    // NativeLoadError (no library) or NativeArgumentError (missing export). A failed attempt
    // leaves the bridge not initialised and may be retried.
    void init();
    bool isInitialised() const { return library_ != nullptr; }

    // The opened library; throws the not-initialised error before init().
    CoreLibrary& library();

    // Writes arguments with `write` into a fresh core buffer (capacity 8, grown on demand) and
    // dispatches them to `port`.
    template <class WriteFn>
    void dispatch(std::int32_t functionId, std::int64_t port, WriteFn&& write)
    {
        CoreLibrary& lib = library();
        wire::Writer writer(lib.bufferAlloc(kInitialCapacity), kInitialCapacity, &growBuffer, &lib);
        write(writer);
        lib.dispatch(functionId, port, writer.data(), writer.capacity(), writer.size());
    }

    // A normal call: opens a one-shot port, dispatches and returns the awaitable reply.
    template <class WriteFn> PendingReply call(std::int32_t functionId, WriteFn&& write)
    {
        library(); // the not-initialised error comes before any port is opened
        auto slot = std::make_shared<PendingReply::Slot>();
        dispatchOrClose(functionId,
                        ReplyPorts::instance().openOneShot(PendingReply::handlerFor(slot)),
                        std::forward<WriteFn>(write));
        return PendingReply(std::move(slot));
    }

    // A call whose reply goes to `handler` on the core's thread that answers it (see
    // ReplyPorts::openOneShotOnCoreThread).
    template <class WriteFn>
    void callAnsweredOnCoreThread(std::int32_t functionId, WriteFn&& write,
                                  ReplyPorts::Handler handler)
    {
        library();
        dispatchOrClose(functionId,
                        ReplyPorts::instance().openOneShotOnCoreThread(std::move(handler)),
                        std::forward<WriteFn>(write));
    }

    // Forgets the loaded library so that tests can initialise again; the library stays mapped.
    void resetForTests();

    static constexpr std::int32_t kInitialCapacity = 8;

private:
    NativeLib() = default;
    // Dispatches to the port just opened, closing it when the arguments cannot be sent.
    template <class WriteFn>
    void dispatchOrClose(std::int32_t functionId, std::int64_t port, WriteFn&& write)
    {
        try {
            dispatch(functionId, port, std::forward<WriteFn>(write));
        } catch (...) {
            ReplyPorts::instance().close(port);
            throw;
        }
    }
    static std::uint8_t* growBuffer(void* context, std::uint8_t* data, std::int32_t oldCapacity,
                                    std::int32_t newCapacity);

    std::unique_ptr<CoreLibrary> library_;
};

} // namespace vellumora::native
