#pragma once

#include "protocol/call.h"
#include "src/native/call_frame.h"
#include "utils/async/detached.h"

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace vellumora::native {

// An event stream of the core. It accepts a single listener; items that arrive before anyone
// listens are kept and handed to the first listener in order. The stream ends on the core's end
// item, after an error item (delivered to the listener first), or when the listener cancels; its
// port is closed then, and nothing is sent to the core.
template <class Event> class CoreStream
{
public:
    using ItemFn = std::function<void(const Event&)>;
    using ErrorFn = std::function<void(std::exception_ptr)>;
    using DoneFn = std::function<void()>;

    // Opens the stream's own port; the caller passes `port()` to the core as the sink.
    static CoreStream open()
    {
        CoreStream stream;
        std::weak_ptr<State> weak = stream.state_;
        stream.state_->port = ReplyPorts::instance().openStream([weak](Message m) {
            if (auto s = weak.lock())
                s->receive(std::move(m));
        });
        return stream;
    }

    std::int64_t port() const { return state_->port; }

    // Attaches the one listener; buffered items (and a buffered end) are delivered at once.
    void listen(ItemFn onItem, ErrorFn onError = {}, DoneFn onDone = {})
    {
        if (state_->listening)
            throw NativeStateError("Stream has already been listened to");
        state_->listening = true;
        state_->onItem = std::move(onItem);
        state_->onError = std::move(onError);
        state_->onDone = std::move(onDone);
        state_->drain();
    }

    void pause() { state_->paused = true; }
    void resume()
    {
        state_->paused = false;
        state_->drain();
    }

    // The listener's cancellation: closes the port; no further callbacks.
    void cancel() { state_->finish(false); }

    bool isDone() const { return state_->done; }

    // True once the core has taken the sink: events published from then on reach this stream.
    bool isSubscribed() const { return *state_->acknowledged; }

private:
    struct Pending
    {
        std::optional<Event> event;
        std::exception_ptr error;
        bool end = false;
    };

    struct State
    {
        std::int64_t port = 0;
        std::shared_ptr<bool> acknowledged = std::make_shared<bool>(false);
        bool listening = false;
        bool paused = false;
        bool done = false;
        bool ended = false; // end or error received; remaining items still to deliver
        std::deque<Pending> queue;
        ItemFn onItem;
        ErrorFn onError;
        DoneFn onDone;

        ~State() { closePort(); }

        void closePort()
        {
            if (port) {
                ReplyPorts::instance().close(port);
                port = 0;
            }
        }

        void receive(Message m)
        {
            if (ended)
                return;
            Pending p;
            try {
                wire::Reader r(m);
                const std::uint8_t action = r.byte();
                if (action == 0) {
                    p.event = protocol::decode<Event>(r);
                } else if (action == 2) {
                    p.end = true;
                } else if (action == 1) {
                    p.error =
                        std::make_exception_ptr(StreamError(protocol::decode<std::string>(r)));
                } else {
                    wire::Reader again(m);
                    readReplyAction(again, m, true); // throws the matching failure
                }
            } catch (...) {
                p.error = std::current_exception();
            }
            if (p.error || p.end) {
                ended = true;
                closePort(); // the core may stop sending: nobody reads this port any more
            }
            queue.push_back(std::move(p));
            drain();
        }

        void drain()
        {
            while (listening && !paused && !done && !queue.empty()) {
                Pending p = std::move(queue.front());
                queue.pop_front();
                if (p.event) {
                    if (onItem)
                        onItem(*p.event);
                    continue;
                }
                if (p.error && onError)
                    onError(p.error);
                finish(true);
            }
        }

        void finish(bool notify)
        {
            if (done)
                return;
            done = true;
            ended = true;
            queue.clear();
            closePort();
            DoneFn fn = std::move(onDone);
            onItem = nullptr;
            onError = nullptr;
            if (notify && fn)
                fn();
        }
    };

    CoreStream() : state_(std::make_shared<State>()) {}
    std::shared_ptr<State> state_;

    template <class C> friend CoreStream<typename C::event_type> subscribeCore();
};

namespace detail {

template <class C>
QCoro::Task<void> subscribeSink(std::int64_t port, std::shared_ptr<bool> acknowledged)
{
    protocol::StreamSinkPort sink;
    sink.port = port;
    co_await callCore<C>(sink);
    *acknowledged = true;
}

} // namespace detail

// Opens a stream call's sink and subscribes it. Returns at once; the subscription call is not
// awaited (`isSubscribed` tells when the core has the sink), so a refusal surfaces only as a
// logged uncaught error.
template <class C> CoreStream<typename C::event_type> subscribeCore()
{
    auto stream = CoreStream<typename C::event_type>::open();
    NativeLib::instance().library(); // not initialised: fail at once, before anything is sent
    runDetached(detail::subscribeSink<C>(stream.port(), stream.state_->acknowledged));
    return stream;
}

} // namespace vellumora::native
