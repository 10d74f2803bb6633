// Resources across the attached files: finding one by id and type (slot 2 before slot 1
// before slot 0) and moving bytes inside the current resource, never past its end.
//
// An entry whose bytes lie partly or wholly outside its file is found like any other; reading
// it gives exactly what the file holds there (a short read, with the status it leaves: 0 when
// some bytes came, 89 when none did), and the caller's buffer beyond that is not touched.
// Nothing is read from memory other than the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/String.h"

namespace karsel::common {

// Makes the first matching entry the current resource and its file the current resource file
// (status of the positioning, normally 0). Status 92 and nothing changed when no slot has it.
void FindResource(std::uint16_t id, std::uint16_t type);
// Reads up to buffer.size() bytes (at most 65535) of the current resource at the current
// position; returns how many came. Nothing, with the status unchanged, at the end.
std::size_t ReadResource(std::span<std::uint8_t> buffer);
// Overwrites up to bytes.size() bytes of the current resource in place; returns how many
// were handed to the file. Nothing, with the status unchanged, at the end.
std::size_t WriteResource(std::span<const std::uint8_t> bytes);
// Moves to start + offset when that lies inside the resource; otherwise (negative, at or
// past the end) nothing happens.
void SeekResource(std::int32_t offset);
// Reads a length byte and that many characters. The string keeps what fits its capacity and
// what was actually read; the position moves past the whole stored string.
void ReadResourceString(String& s);

// Value resources (type 10): a 16-bit length, then the bytes. False with status 92 and the
// caller's variable untouched when the value does not exist (or is too short to hold its
// length word).
[[nodiscard]] bool GetValueLength(std::uint16_t id, std::uint16_t& length);
// Reads the value's bytes, at most buffer.size() of them.
[[nodiscard]] bool ReadValue(std::uint16_t id, std::span<std::uint8_t> buffer);
// Overwrites the value in place with exactly its stored length (or fewer, when the buffer
// is shorter), whatever the buffer holds beyond that.
[[nodiscard]] bool WriteValue(std::uint16_t id, std::span<const std::uint8_t> buffer);

}  // namespace karsel::common
