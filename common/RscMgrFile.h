// Resource files as a whole: create, open, attach, close (header and directory written
// back), append resources, list the directory. Every operation reports through the file
// status (0 = success; 92 = not a resource file or resource not found).
#pragma once

#include <cstdint>
#include <span>

#include "common/Files.h"
#include "common/ObjHeap.h"
#include "common/String.h"

namespace karsel::common {

// Creates the file holding only an empty header {directory offset 8, no entries, kind}, staged
// and put in place of an old file of the name. When a step fails its status stands and the old
// file is as it was.
void CreateResourceFile(std::uint16_t kind, const String& name);
// The same new file, staged and attached read/write instead of put in place: the descriptor,
// or 0 with the status of the failure. The old file of the name stays until the caller commits
// `staged` after closing the resource file; abandoning it leaves the old file.
[[nodiscard]] ObjHandle StageResourceFile(std::uint16_t kind, const String& name, dos::StagedOutput& staged);
// Opens the file read/write with others denied writing and attaches it: the descriptor object,
// or 0 (with the open's status, or 92 when it is no resource file of that kind).
[[nodiscard]] ObjHandle OpenResourceFile(std::uint16_t kind, const String& name);
// Attaches an open file: reads its header from the current position (just opened: offset 0),
// checks the kind, reads the directory into a new dynamic object. 0 and status 92 on failure,
// after closing the file; 0 without touching the status for the invalid handle.
[[nodiscard]] ObjHandle AttachResourceFile(std::uint16_t kind, FileHandle file);
// Writes the header and the whole directory back (also when nothing changed; refused, and so
// harmless, for a file opened read only), closes the file, frees the descriptor, sets h to 0.
// Nothing for 0. The status is that of the first failed write or positioning, else the close's.
void CloseResourceFile(ObjHandle& h);

// On the current resource file: appends an entry {id, type, the directory offset, length 0},
// makes it the current resource and positions the file there. Status 92 (nothing added) when
// there is no current file or the directory cannot grow.
void AddResource(std::uint16_t id, std::uint16_t type);
// On the current resource file: writes the bytes at the end of the data and adds their number
// to the new resource's length and to the directory offset, whatever the write's outcome (a
// short or failed write shows in the status). Status 92 when no resource has been added.
void WriteResourceData(std::span<const std::uint8_t> bytes);

// The entry at index: false for handle 0 and for an index at or past the entry count. Leaves
// the status alone.
[[nodiscard]] bool GetDirectoryEntry(ObjHandle h, std::uint16_t index, std::uint16_t& id, std::uint16_t& type,
                                     std::uint32_t& offset, std::uint32_t& length);

}  // namespace karsel::common
