// Arbitrary bytes as MPBUILD's message file: written to a temporary file and read line by
// line through a buffer whose size the first byte chooses. Every line must fit its string
// and the reader must come to an end.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/Files.h"
#include "menucomp/ReadTextFile.h"

using namespace karsel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        common::FilesInit();
        started = true;
    }
    common::String name;
    common::FileHandle file = common::CreateTempFile(name);
    if (file == common::kNoFile) return 0;
    common::WriteBytes(file, std::span<const std::uint8_t>(data, size));

    std::vector<std::uint8_t> buffer(size > 0 ? 1 + data[0] % 64 : 256);
    menucomp::ReadTextFile reader;
    reader.beginText(file, buffer);
    common::String line(80);
    std::size_t lines = 0;
    while (reader.readLine(line)) {
        if (line.length() > 80) std::abort();
        if (++lines > size + 1) std::abort();  // every line takes at least one byte
    }
    common::CloseFile(file);
    (void)common::DeleteFile(name);
    return 0;
}
