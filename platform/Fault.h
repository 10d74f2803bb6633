// Fault injection for tests: makes chosen file operations come up short or fail, so that a
// full disk or a failing close can be tested on real files. Set in-process, or for a whole
// program run through KARSEL_FAULT (read at the first file operation).
//
// KARSEL_FAULT holds rules separated by commas; a rule is  op:N[+][=V][@NAME]
//   op     write, read (come up short) or seek, close, rename, open, create, delete, commit,
//          alloc (fail; alloc is a global memory allocation); or  free:BYTES  to report that
//          much free disk space on every drive
//   N      the Nth such operation of the run (from 1); with '+' that one and every later one
//   =V     write/read: transfer at most V bytes (default: half of what was asked, rounded down);
//          the others: the DOS error to return (default 5; seek 25, close and commit 31)
//   @NAME  count only operations on files whose last name component is NAME (any case);
//          for rename the source name counts; a staged output counts under its target's name
//   kill   (op) the Nth file operation of any kind ends the process at once with SIGKILL, as a
//          crash or a power cut would: nothing is flushed, closed or removed
// Example: KARSEL_FAULT=write:2@INSTX.EXE,close:1+@SETUP.INF
//
// KARSEL_FAULT_TRACE names a host file to which every operation the hook sees is appended, one
// line "op NAME" each (NAME the last name component), so that a test can learn how many
// positions a sweep has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::fault {

enum class Op : std::uint8_t { write, read, seek, close, rename, open, create, remove, commit, alloc, kill };

struct Rule {
    Op op = Op::write;
    int nth = 1;              // 1 = the first such operation
    bool andLater = false;    // also every later one
    std::optional<std::uint32_t> value;  // byte limit or error number
    std::string name;         // empty = any file
    int seen = 0;             // operations counted so far
};

struct Plan {
    std::vector<Rule> rules;
    std::optional<std::uint64_t> freeBytes;
};

// Parses the KARSEL_FAULT syntax; nothing on a malformed text.
[[nodiscard]] std::optional<Plan> parse(std::string_view text);
// Replaces the faults in force (the environment is then no longer read).
void set(Plan plan);
// No faults.
void clear();
// Reads KARSEL_FAULT again (counts start over).
void reload();

// Called by the DOS layer for each operation: the rule that fires for this operation on the
// file at hostPath, or nullptr. Every matching rule counts the operation.
[[nodiscard]] const Rule* hit(Op op, std::string_view hostPath);
[[nodiscard]] std::optional<std::uint64_t> freeBytes();

} // namespace karsel::fault
