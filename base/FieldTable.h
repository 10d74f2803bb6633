// Fixed-layout records described as field tables: one list of (name, offset, member) entries
// serves the decoder, the encoder and any inspector of a record, so they cannot disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "base/Bytes.h"

namespace karsel {

// One field of record S at a byte offset. Numeric members (8, 16 or 32 bits) are stored
// little-endian; std::array<Byte, N> members are copied as N opaque bytes.
template <class S> struct Field {
    const char* name;
    std::size_t offset;
    std::size_t width;
    void (*decode)(S&, const Byte*);
    void (*encode)(const S&, Byte*);
    std::uint32_t (*value)(const S&); // numeric value for inspectors; 0 for opaque bytes
    bool opaque = false;              // a byte array rather than a number
};

namespace detail {
template <class S, class T> S classOf(T S::*);
template <auto M> using FieldClass = decltype(classOf(M));
template <auto M> using FieldType = std::remove_cvref_t<decltype(std::declval<FieldClass<M>&>().*M)>;
template <class T> struct IsByteArray : std::false_type {
};
template <std::size_t N> struct IsByteArray<std::array<Byte, N>> : std::true_type {
};
} // namespace detail

// field<&S::member>("name", offset): the table entry for one member.
template <auto M> constexpr Field<detail::FieldClass<M>> field(const char* name, std::size_t offset)
{
    using S = detail::FieldClass<M>;
    using T = detail::FieldType<M>;
    if constexpr (detail::IsByteArray<T>::value) {
        return {name,
                offset,
                std::tuple_size_v<T>,
                [](S& s, const Byte* p) {
                    for (std::size_t i = 0; i < std::tuple_size_v<T>; ++i)
                        (s.*M)[i] = p[i];
                },
                [](const S& s, Byte* p) {
                    for (std::size_t i = 0; i < std::tuple_size_v<T>; ++i)
                        p[i] = (s.*M)[i];
                },
                [](const S&) -> std::uint32_t { return 0; },
                true};
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return {name,
                offset,
                1,
                [](S& s, const Byte* p) { s.*M = p[0]; },
                [](const S& s, Byte* p) { p[0] = s.*M; },
                [](const S& s) -> std::uint32_t { return s.*M; }};
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return {name,
                offset,
                2,
                [](S& s, const Byte* p) { s.*M = loadLE16(p); },
                [](const S& s, Byte* p) { storeLE16(p, s.*M); },
                [](const S& s) -> std::uint32_t { return s.*M; }};
    } else {
        static_assert(std::is_same_v<T, std::uint32_t>, "field members are 8, 16, 32 bits or byte arrays");
        return {name,
                offset,
                4,
                [](S& s, const Byte* p) { s.*M = loadLE32(p); },
                [](const S& s, Byte* p) { storeLE32(p, s.*M); },
                [](const S& s) -> std::uint32_t { return s.*M; }};
    }
}

// Fills s from bytes; the caller guarantees that bytes covers every field of the table.
template <class S, std::size_t N>
void decodeFields(const std::array<Field<S>, N>& table, S& s, std::span<const Byte> bytes)
{
    for (const Field<S>& f : table)
        if (f.offset + f.width <= bytes.size())
            f.decode(s, bytes.data() + f.offset);
}

// Stores s into bytes (which the caller has sized); bytes outside the fields are untouched.
template <class S, std::size_t N>
void encodeFields(const std::array<Field<S>, N>& table, const S& s, std::span<Byte> bytes)
{
    for (const Field<S>& f : table)
        if (f.offset + f.width <= bytes.size())
            f.encode(s, bytes.data() + f.offset);
}

} // namespace karsel
