#pragma once

// Declaring a bridge record once, fields in wire order:
//
//   VL_RECORD(CoreRollbackInfo,
//             (std::string, path),
//             (std::string, createdAt),
//             (std::int64_t, ageSeconds),
//             (std::int64_t, sizeBytes))
//
// declares the struct with those members (value-initialised), field-wise equality, its name and a
// field visitor; the generic Codec below encodes and decodes it field by field in that order, and
// recordToString gives "CoreRollbackInfo(path: …, createdAt: …, …)". A record whose text form must
// hide a credential declares `bool isSecretField(const CoreX*, std::string_view field)` beside it.

#include "protocol/codec.h"

#include <sstream>
#include <string_view>

// Applies M(record, (type, name)) to each of up to 40 field pairs.
#define VL_PP_NARG(...)                                                                            \
    VL_PP_NARG_(__VA_ARGS__, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24,   \
                23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1)
#define VL_PP_NARG_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17,    \
                    _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32,     \
                    _33, _34, _35, _36, _37, _38, _39, _40, N, ...)                                \
    N
#define VL_PP_CAT(a, b) VL_PP_CAT_(a, b)
#define VL_PP_CAT_(a, b) a##b
#define VL_FOR_EACH(M, R, ...) VL_PP_CAT(VL_FE_, VL_PP_NARG(__VA_ARGS__))(M, R, __VA_ARGS__)
#define VL_FE_1(M, R, x) M(R, x)
#define VL_FE_2(M, R, x, ...) M(R, x) VL_FE_1(M, R, __VA_ARGS__)
#define VL_FE_3(M, R, x, ...) M(R, x) VL_FE_2(M, R, __VA_ARGS__)
#define VL_FE_4(M, R, x, ...) M(R, x) VL_FE_3(M, R, __VA_ARGS__)
#define VL_FE_5(M, R, x, ...) M(R, x) VL_FE_4(M, R, __VA_ARGS__)
#define VL_FE_6(M, R, x, ...) M(R, x) VL_FE_5(M, R, __VA_ARGS__)
#define VL_FE_7(M, R, x, ...) M(R, x) VL_FE_6(M, R, __VA_ARGS__)
#define VL_FE_8(M, R, x, ...) M(R, x) VL_FE_7(M, R, __VA_ARGS__)
#define VL_FE_9(M, R, x, ...) M(R, x) VL_FE_8(M, R, __VA_ARGS__)
#define VL_FE_10(M, R, x, ...) M(R, x) VL_FE_9(M, R, __VA_ARGS__)
#define VL_FE_11(M, R, x, ...) M(R, x) VL_FE_10(M, R, __VA_ARGS__)
#define VL_FE_12(M, R, x, ...) M(R, x) VL_FE_11(M, R, __VA_ARGS__)
#define VL_FE_13(M, R, x, ...) M(R, x) VL_FE_12(M, R, __VA_ARGS__)
#define VL_FE_14(M, R, x, ...) M(R, x) VL_FE_13(M, R, __VA_ARGS__)
#define VL_FE_15(M, R, x, ...) M(R, x) VL_FE_14(M, R, __VA_ARGS__)
#define VL_FE_16(M, R, x, ...) M(R, x) VL_FE_15(M, R, __VA_ARGS__)
#define VL_FE_17(M, R, x, ...) M(R, x) VL_FE_16(M, R, __VA_ARGS__)
#define VL_FE_18(M, R, x, ...) M(R, x) VL_FE_17(M, R, __VA_ARGS__)
#define VL_FE_19(M, R, x, ...) M(R, x) VL_FE_18(M, R, __VA_ARGS__)
#define VL_FE_20(M, R, x, ...) M(R, x) VL_FE_19(M, R, __VA_ARGS__)
#define VL_FE_21(M, R, x, ...) M(R, x) VL_FE_20(M, R, __VA_ARGS__)
#define VL_FE_22(M, R, x, ...) M(R, x) VL_FE_21(M, R, __VA_ARGS__)
#define VL_FE_23(M, R, x, ...) M(R, x) VL_FE_22(M, R, __VA_ARGS__)
#define VL_FE_24(M, R, x, ...) M(R, x) VL_FE_23(M, R, __VA_ARGS__)
#define VL_FE_25(M, R, x, ...) M(R, x) VL_FE_24(M, R, __VA_ARGS__)
#define VL_FE_26(M, R, x, ...) M(R, x) VL_FE_25(M, R, __VA_ARGS__)
#define VL_FE_27(M, R, x, ...) M(R, x) VL_FE_26(M, R, __VA_ARGS__)
#define VL_FE_28(M, R, x, ...) M(R, x) VL_FE_27(M, R, __VA_ARGS__)
#define VL_FE_29(M, R, x, ...) M(R, x) VL_FE_28(M, R, __VA_ARGS__)
#define VL_FE_30(M, R, x, ...) M(R, x) VL_FE_29(M, R, __VA_ARGS__)
#define VL_FE_31(M, R, x, ...) M(R, x) VL_FE_30(M, R, __VA_ARGS__)
#define VL_FE_32(M, R, x, ...) M(R, x) VL_FE_31(M, R, __VA_ARGS__)
#define VL_FE_33(M, R, x, ...) M(R, x) VL_FE_32(M, R, __VA_ARGS__)
#define VL_FE_34(M, R, x, ...) M(R, x) VL_FE_33(M, R, __VA_ARGS__)
#define VL_FE_35(M, R, x, ...) M(R, x) VL_FE_34(M, R, __VA_ARGS__)
#define VL_FE_36(M, R, x, ...) M(R, x) VL_FE_35(M, R, __VA_ARGS__)
#define VL_FE_37(M, R, x, ...) M(R, x) VL_FE_36(M, R, __VA_ARGS__)
#define VL_FE_38(M, R, x, ...) M(R, x) VL_FE_37(M, R, __VA_ARGS__)
#define VL_FE_39(M, R, x, ...) M(R, x) VL_FE_38(M, R, __VA_ARGS__)
#define VL_FE_40(M, R, x, ...) M(R, x) VL_FE_39(M, R, __VA_ARGS__)

#define VL_RECORD_MEMBER(R, pair) VL_RECORD_MEMBER_I pair
#define VL_RECORD_MEMBER_I(T, n) T n{};
#define VL_RECORD_VISIT(R, pair) VL_RECORD_VISIT_I pair
#define VL_RECORD_VISIT_I(T, n) visitor(#n, self.n);

#define VL_RECORD(R, ...)                                                                          \
    struct R                                                                                       \
    {                                                                                              \
        VL_FOR_EACH(VL_RECORD_MEMBER, R, __VA_ARGS__)                                              \
        static constexpr std::string_view recordName = #R;                                         \
        static constexpr std::size_t fieldCount = VL_PP_NARG(__VA_ARGS__);                         \
        template <class Self, class Visitor>                                                       \
        static void visitFields(Self& self, Visitor&& visitor)                                     \
        {                                                                                          \
            VL_FOR_EACH(VL_RECORD_VISIT, R, __VA_ARGS__)                                           \
        }                                                                                          \
        bool operator==(const R&) const = default;                                                 \
    };

namespace vellumora::protocol {

template <class T>
concept BridgeRecord = requires
{
    T::recordName;
    T::fieldCount;
};

template <BridgeRecord T> struct Codec<T>
{
    static void encode(wire::Writer& w, const T& rec)
    {
        T::visitFields(rec, [&w](std::string_view, const auto& field) {
            Codec<std::decay_t<decltype(field)>>::encode(w, field);
        });
    }
    static T decode(wire::Reader& r)
    {
        T rec;
        decodeInto(r, rec);
        return rec;
    }
};

// Reads a record field by field into `rec`, reusing the storage its fields already have.
template <BridgeRecord T> void decodeInto(wire::Reader& r, T& rec)
{
    T::visitFields(rec, [&r](std::string_view, auto& field) { decodeInto(r, field); });
}

// No field is secret unless the record says so.
inline bool isSecretField(const void*, std::string_view)
{
    return false;
}

namespace detail {
inline void appendValue(std::ostringstream& os, const std::string& v)
{
    os << v;
}
inline void appendValue(std::ostringstream& os, bool v)
{
    os << (v ? "true" : "false");
}
inline void appendValue(std::ostringstream& os, Unit)
{
    os << "()";
}
template <class T>
requires std::is_arithmetic_v<T>
void appendValue(std::ostringstream& os, T v)
{
    if constexpr (sizeof(T) == 1)
        os << static_cast<int>(v);
    else
        os << v;
}
template <class T> void appendValue(std::ostringstream& os, const std::optional<T>& v);
template <class T> void appendValue(std::ostringstream& os, const std::vector<T>& v);
template <class V> void appendValue(std::ostringstream& os, const OrderedMap<V>& m);
template <BridgeRecord T> void appendValue(std::ostringstream& os, const T& rec);

template <class T> void appendValue(std::ostringstream& os, const std::optional<T>& v)
{
    if (v)
        appendValue(os, *v);
    else
        os << "null";
}
template <class T> void appendValue(std::ostringstream& os, const std::vector<T>& v)
{
    os << '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i)
            os << ", ";
        appendValue(os, v[i]);
    }
    os << ']';
}
template <class V> void appendValue(std::ostringstream& os, const OrderedMap<V>& m)
{
    os << '{';
    bool first = true;
    for (const auto& [k, v] : m) {
        if (!first)
            os << ", ";
        first = false;
        os << k << ": ";
        appendValue(os, v);
    }
    os << '}';
}
template <BridgeRecord T> void appendValue(std::ostringstream& os, const T& rec)
{
    os << T::recordName << '(';
    bool first = true;
    T::visitFields(rec, [&](std::string_view name, const auto& field) {
        if (!first)
            os << ", ";
        first = false;
        os << name << ": ";
        if (isSecretField(&rec, name))
            os << "<hidden>";
        else
            appendValue(os, field);
    });
    os << ')';
}
} // namespace detail

// The text form of a record: its name, then each field as "name: value", credentials hidden.
template <BridgeRecord T> std::string recordToString(const T& rec)
{
    std::ostringstream os;
    detail::appendValue(os, rec);
    return os.str();
}

} // namespace vellumora::protocol
