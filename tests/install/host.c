/* A tiny host in C, built against the installed engine only: it saves the records of a record
 * file (as wrpsave reads them) as a compressed worksheet through a standard C stream. */
#include <wrpcodec.h>

#include <stdio.h>
#include <stdlib.h>

static uint16_t put(void* stream, uint16_t handle, const uint8_t* data, uint16_t count, uint16_t* written)
{
    (void)handle;
    *written = (uint16_t)fwrite(data, 1, count, stream);
    return 0;
}

static uint16_t move(void* stream, uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position)
{
    (void)handle;
    if (fseek(stream, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END) != 0)
        return 25;
    *position = (uint32_t)ftell(stream);
    return 0;
}

int main(int argc, char** argv)
{
    static _Alignas(16) unsigned char storage[1 << 17];
    static unsigned char records[1 << 20];
    FILE* in = argc == 3 ? fopen(argv[1], "rb") : NULL;
    FILE* out = argc == 3 ? fopen(argv[2], "wb") : NULL;
    if (in == NULL || out == NULL) {
        fputs("usage: host RECORDS WORKSHEET\n", stderr);
        return 2;
    }
    size_t size = fread(records, 1, sizeof records, in);
    fclose(in);

    const WrpDosServices dos = {out, put, move};
    const WrpBeginBlock begin = {5, 0, 0, 0, 0, NULL};
    WrpEngine* engine = wrp_engine_init(storage, sizeof storage, &dos);
    int ok = engine != NULL && wrp_call(engine, WRP_BEGIN_FILE, &begin) == WRP_SUCCESS;
    for (size_t at = 0; ok && at + 4 <= size; at += 4 + (size_t)(records[at + 2] | records[at + 3] << 8))
        ok = wrp_call(engine, WRP_PUT_RECORD, records + at) == WRP_SUCCESS;
    ok = engine != NULL && wrp_call(engine, WRP_END_FILE, NULL) == WRP_SUCCESS && ok;
    if (fclose(out) != 0 || !ok) {
        fputs("host: the worksheet was not saved\n", stderr);
        return 1;
    }
    return EXIT_SUCCESS;
}
