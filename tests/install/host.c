/* A tiny host in C, built against the installed engine only: it saves the records of a record
 * file (as wrpsave reads them) as a compressed worksheet through a standard C stream, then
 * reads the worksheet back through the engine's reading entry and compares the records. */
#include <wrpcodec.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char records[1 << 20];
static size_t records_size;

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

/* Compares each record read back with the next one saved; `context` is the offset reached. */
static int same(void* context, uint16_t type, const uint8_t* data, uint16_t length)
{
    size_t* at = context;
    const unsigned char* saved = records + *at;
    if (*at + 4 + length > records_size || (saved[0] | saved[1] << 8) != type ||
        (saved[2] | saved[3] << 8) != length || memcmp(saved + 4, data, length) != 0)
        return 1;
    *at += 4 + (size_t)length;
    return 0;
}

static int read_back(const char* name)
{
    static unsigned char file[1 << 20];
    FILE* in = fopen(name, "rb");
    size_t size = in != NULL ? fread(file, 1, sizeof file, in) : 0;
    size_t at = 0;
    if (in != NULL)
        fclose(in);
    return wrp_read_worksheet(file, size, NULL, 0, same, &at, NULL) == WRP_READ_OK && at == records_size;
}

int main(int argc, char** argv)
{
    static _Alignas(16) unsigned char storage[1 << 17];
    FILE* in = argc == 3 ? fopen(argv[1], "rb") : NULL;
    FILE* out = argc == 3 ? fopen(argv[2], "wb") : NULL;
    if (in == NULL || out == NULL) {
        fputs("usage: host RECORDS WORKSHEET\n", stderr);
        return 2;
    }
    records_size = fread(records, 1, sizeof records, in);
    fclose(in);

    const WrpDosServices dos = {out, put, move};
    const WrpBeginBlock begin = {5, 0, 0, 0, 0, NULL};
    WrpEngine* engine = wrp_engine_init(storage, sizeof storage, &dos);
    int ok = engine != NULL && wrp_call(engine, WRP_BEGIN_FILE, &begin) == WRP_SUCCESS;
    for (size_t at = 0; ok && at + 4 <= records_size; at += 4 + (size_t)(records[at + 2] | records[at + 3] << 8))
        ok = wrp_call(engine, WRP_PUT_RECORD, records + at) == WRP_SUCCESS;
    ok = engine != NULL && wrp_call(engine, WRP_END_FILE, NULL) == WRP_SUCCESS && ok;
    if (fclose(out) != 0 || !ok) {
        fputs("host: the worksheet was not saved\n", stderr);
        return 1;
    }
    if (!read_back(argv[2])) {
        fputs("host: the worksheet did not read back as saved\n", stderr);
        return 1;
    }
    return EXIT_SUCCESS;
}
