#pragma once

// A core call whose result is a list of records, read one element at a time: each element is
// decoded into the same record, which keeps the capacity of its texts, and handed to the caller
// before the next one is read. A catalogue of 100k books thus never exists as a list of records
// beside the list the caller builds from it.

#include "protocol/record.h"
#include "src/native/call_frame.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellumora::native {

// Calls the core function declared by C (its result a list of records) with its arguments in
// wire order; `begin` receives the number of elements, then `each` every element in order.
template <class C, class Begin, class Each, class... A>
QCoro::Task<void> callCoreEach(Begin begin, Each each, A&&... args)
{
    using Record = typename C::result_type::value_type;
    typename C::args_type packed{std::forward<A>(args)...};
    PendingReply reply = NativeLib::instance().call(C::functionId, [&packed](wire::Writer& w) {
        std::apply([&w](const auto&... a) { protocol::encodeAll(w, a...); }, packed);
    });
    const Message message = co_await std::move(reply);
    wire::Reader reader(message);
    readReplyAction(reader, message, C::hasErrorDecoder);
    const std::size_t count = reader.count();
    protocol::requireRoomFor<Record>(reader, count);
    begin(count);
    Record record{};
    for (std::size_t i = 0; i < count; ++i) {
        protocol::decodeInto(reader, record);
        each(static_cast<const Record&>(record));
    }
}

} // namespace vellumora::native
