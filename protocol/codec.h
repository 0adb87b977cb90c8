#pragma once

// The bridge wire encoding: one Codec<T> per C++ type that crosses the bridge. Both the application
// and the core encode and decode through these, so the two sides cannot drift apart.
//
//   bool                      1 byte, any non-zero byte reads true
//   uint8/16, int32/uint32, int64/uint64, float (f32, read widened), double   little-endian
//   std::string               uint32 byte count + UTF-8 bytes (read strictly)
//   Bytes                     uint32 count + raw bytes
//   std::vector<int32_t/int64_t>  uint32 count + packed little-endian elements
//   std::vector<T>            uint32 count + each element (texts, records)
//   std::optional<T>          presence byte (non-zero = present) + T when present
//   OrderedMap<V>             uint32 count + (key text, value) pairs; a repeated key replaces the
//                             value and keeps its first place
//   Unit                      nothing
//   Unset                     the single 0 byte of an option the application never fills
//   records                   their fields in declaration order (see record.h)

#include "protocol/wire.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellumora::protocol {

using Bytes = std::vector<std::uint8_t>;

// The value of a call that returns nothing.
struct Unit
{
    bool operator==(const Unit&) const = default;
};

// An option argument the application never fills: always written as the unset byte 00.
struct Unset
{
    bool operator==(const Unset&) const = default;
};

// A text-keyed map that keeps its keys in first-arrival order.
template <class V> class OrderedMap
{
public:
    using value_type = std::pair<std::string, V>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items)
    {
        for (const auto& [k, v] : items)
            set(k, v);
    }

    // Inserts or replaces; a replaced key keeps its first place.
    void set(std::string key, V value)
    {
        auto it = index_.find(key);
        if (it != index_.end()) {
            items_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(key, items_.size());
        items_.emplace_back(std::move(key), std::move(value));
    }

    const V* find(const std::string& key) const
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }

    bool contains(const std::string& key) const { return index_.contains(key); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<value_type>& items() const { return items_; }

    bool operator==(const OrderedMap& other) const { return items_ == other.items_; }

private:
    std::vector<value_type> items_;
    std::unordered_map<std::string, std::size_t> index_;
};

template <class T, class Enable = void> struct Codec;

template <class T> struct IsOptional : std::false_type
{
};
template <class T> struct IsOptional<std::optional<T>> : std::true_type
{
};

// The fewest bytes a value of T takes in the encoding. A list count is trusted only as far as
// the bytes left could hold that many elements, so a forged count cannot make the reader reserve
// room for elements that are not there.
template <class T> std::size_t minWireSize()
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, Unset> || IsOptional<T>::value)
        return 1;
    else if constexpr (std::is_arithmetic_v<T>)
        return sizeof(T);
    else if constexpr (std::is_same_v<T, Unit>)
        return 0;
    else if constexpr (requires { T::fieldCount; }) {
        static const std::size_t size = [] {
            std::size_t total = 0;
            T record{};
            T::visitFields(record, [&total](std::string_view, const auto& field) {
                total += minWireSize<std::decay_t<decltype(field)>>();
            });
            return total;
        }();
        return size;
    } else
        return 4; // texts, lists and maps start with their count
}

// Checks that `count` elements of T can still be in the message before room is made for them.
template <class T> void requireRoomFor(const wire::Reader& r, std::size_t count)
{
    const std::size_t least = minWireSize<T>();
    if (least > 0 && count > r.remaining() / least)
        r.require(count * least);
}

template <class T> void encode(wire::Writer& w, const T& value)
{
    Codec<T>::encode(w, value);
}

template <class T> T decode(wire::Reader& r)
{
    return Codec<T>::decode(r);
}

// Fixed-width numbers are copied as their little-endian bytes.
template <class T>
struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    static void encode(wire::Writer& w, T v) { w.putLE(v); }
    static T decode(wire::Reader& r) { return r.getLE<T>(); }
};

template <> struct Codec<bool>
{
    static void encode(wire::Writer& w, bool v) { w.putByte(v ? 1 : 0); }
    static bool decode(wire::Reader& r) { return r.byte() != 0; }
};

template <> struct Codec<Unit>
{
    static void encode(wire::Writer&, Unit) {}
    static Unit decode(wire::Reader&) { return {}; }
};

template <> struct Codec<Unset>
{
    static void encode(wire::Writer& w, Unset) { w.putByte(0); }
    static Unset decode(wire::Reader& r)
    {
        if (r.byte() != 0)
            throw wire::FormatError("An option that is always unset arrived filled");
        return {};
    }
};

template <> struct Codec<std::string>
{
    static void encode(wire::Writer& w, const std::string& s)
    {
        w.putCount(s.size());
        w.put(s.data(), s.size());
    }
    static std::string decode(wire::Reader& r);
};

// Reading into an existing value, reusing its storage: a text keeps its buffer, an option its
// value. Records read this way field by field (record.h), so a list of records is decoded without
// a temporary record per element, and a reader that reuses one record allocates nothing once its
// texts are large enough.
template <class T> void decodeInto(wire::Reader& r, T& value)
{
    value = Codec<T>::decode(r);
}

inline void decodeInto(wire::Reader& r, std::string& text)
{
    const std::size_t n = r.count();
    const auto* p = reinterpret_cast<const char*>(r.take(n));
    if (!wire::isValidUtf8(std::string_view(p, n)))
        throw wire::FormatError("Invalid UTF-8 in a text of the message");
    text.assign(p, n);
}

// An optional text that arrives is made at its size at once (most list fields of a fresh record).
inline void decodeInto(wire::Reader& r, std::optional<std::string>& value)
{
    if (r.byte() == 0) {
        value.reset();
        return;
    }
    const std::size_t n = r.count();
    const auto* p = reinterpret_cast<const char*>(r.take(n));
    if (!wire::isValidUtf8(std::string_view(p, n)))
        throw wire::FormatError("Invalid UTF-8 in a text of the message");
    if (value)
        value->assign(p, n);
    else
        value.emplace(p, n);
}

template <class T> void decodeInto(wire::Reader& r, std::optional<T>& value)
{
    if (r.byte() == 0) {
        value.reset();
        return;
    }
    if (!value)
        value.emplace();
    decodeInto(r, *value);
}

inline std::string Codec<std::string>::decode(wire::Reader& r)
{
    std::string s;
    decodeInto(r, s);
    return s;
}

// Byte lists and packed number lists travel as one block of raw elements.
template <class T>
struct Codec<std::vector<T>,
             std::enable_if_t<std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int32_t> ||
                              std::is_same_v<T, std::int64_t>>>
{
    static void encode(wire::Writer& w, const std::vector<T>& v)
    {
        w.putCount(v.size());
        w.put(v.data(), v.size() * sizeof(T));
    }
    static std::vector<T> decode(wire::Reader& r)
    {
        const std::size_t n = r.count();
        if (n > r.remaining() / sizeof(T))
            r.take(n * sizeof(T)); // throws the range error with the numbers
        std::vector<T> v(n);
        if (n)
            std::memcpy(v.data(), r.take(n * sizeof(T)), n * sizeof(T));
        return v;
    }
};

// Lists of texts and of records: a count, then each element.
template <class T>
struct Codec<std::vector<T>,
             std::enable_if_t<!std::is_same_v<T, std::uint8_t> &&
                              !std::is_same_v<T, std::int32_t> && !std::is_same_v<T, std::int64_t>>>
{
    static void encode(wire::Writer& w, const std::vector<T>& v)
    {
        w.putCount(v.size());
        for (const auto& item : v)
            Codec<T>::encode(w, item);
    }
    static std::vector<T> decode(wire::Reader& r)
    {
        const std::size_t n = r.count();
        requireRoomFor<T>(r, n);
        std::vector<T> v;
        v.reserve(std::min(n, minWireSize<T>() ? n : r.remaining()));
        for (std::size_t i = 0; i < n; ++i) {
            // Records are read in place: moving a record of a few dozen fields into the list
            // costs as much as reading it.
            if constexpr (requires { T::fieldCount; })
                decodeInto(r, v.emplace_back());
            else
                v.push_back(Codec<T>::decode(r));
        }
        return v;
    }
};

template <class T> struct Codec<std::optional<T>>
{
    static void encode(wire::Writer& w, const std::optional<T>& v)
    {
        w.putByte(v ? 1 : 0);
        if (v)
            Codec<T>::encode(w, *v);
    }
    static std::optional<T> decode(wire::Reader& r)
    {
        if (r.byte() == 0)
            return std::nullopt;
        return Codec<T>::decode(r);
    }
};

template <class V> struct Codec<OrderedMap<V>>
{
    static void encode(wire::Writer& w, const OrderedMap<V>& m)
    {
        w.putCount(m.size());
        for (const auto& [k, v] : m) {
            Codec<std::string>::encode(w, k);
            Codec<V>::encode(w, v);
        }
    }
    static OrderedMap<V> decode(wire::Reader& r)
    {
        const std::size_t n = r.count();
        OrderedMap<V> m;
        for (std::size_t i = 0; i < n; ++i) {
            auto key = Codec<std::string>::decode(r);
            auto value = Codec<V>::decode(r);
            m.set(std::move(key), std::move(value));
        }
        return m;
    }
};

template <class T> struct IsList : std::false_type
{
};
template <class T> struct IsList<std::vector<T>> : std::true_type
{
};
template <class T> struct IsMap : std::false_type
{
};
template <class V> struct IsMap<OrderedMap<V>> : std::true_type
{
};

// Passes over one value of T without reading it into anything: only the counts and presence
// bytes are read, so texts are not checked here (whoever reads them later checks them).
template <class T> void skipOver(wire::Reader& r)
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, Unset>)
        r.take(1);
    else if constexpr (std::is_arithmetic_v<T>)
        r.take(sizeof(T));
    else if constexpr (std::is_same_v<T, Unit>)
        return;
    else if constexpr (std::is_same_v<T, std::string>)
        r.take(r.count());
    else if constexpr (IsOptional<T>::value) {
        if (r.byte() != 0)
            skipOver<typename T::value_type>(r);
    } else if constexpr (IsList<T>::value) {
        using E = typename T::value_type;
        const std::size_t n = r.count();
        if constexpr (std::is_same_v<E, std::uint8_t> || std::is_same_v<E, std::int32_t> ||
                      std::is_same_v<E, std::int64_t>) {
            if (n > r.remaining() / sizeof(E))
                r.take(n * sizeof(E)); // throws the range error with the numbers
            r.take(n * sizeof(E));
        } else {
            requireRoomFor<E>(r, n);
            for (std::size_t i = 0; i < n; ++i)
                skipOver<E>(r);
        }
    } else if constexpr (IsMap<T>::value) {
        const std::size_t n = r.count();
        for (std::size_t i = 0; i < n; ++i) {
            skipOver<std::string>(r);
            skipOver<typename T::value_type::second_type>(r);
        }
    } else {
        static_assert(
            requires { T::fieldCount; }, "a type the encoding does not know");
        static const T shape{};
        T::visitFields(shape, [&r](std::string_view, const auto& field) {
            skipOver<std::decay_t<decltype(field)>>(r);
        });
    }
}

// Encodes a message made of several values in order (a call's arguments).
template <class... Ts> void encodeAll(wire::Writer& w, const Ts&... values)
{
    (Codec<Ts>::encode(w, values), ...);
}

} // namespace vellumora::protocol
