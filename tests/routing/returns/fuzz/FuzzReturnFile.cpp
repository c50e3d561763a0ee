// Fuzz target: the return-file readers take any bytes as a file's lines. A ReturnFileError (the
// user's message) is expected; anything else, a crash or a sanitizer report, is a fault.
// FUZZ_READER picks the reader: 1 PathFind (both versions), 2 Roadnet.
#include "routing/returns/ReturnFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString name = QStringLiteral("fuzz.txt");
#if FUZZ_READER == 1
    for (auto version : { routing::PathFindVersion::Standard, routing::PathFindVersion::V14_6 })
        try {
            routing::PathFindReader reader(bytes, name, version);
            routing::PathFindLine line;
            while (reader.next(line))
                (void)line.detail();
        } catch (const routing::ReturnFileError &) {
        }
#else
    try {
        routing::RoadnetReader reader(bytes, name);
        routing::RoadnetLine line;
        while (reader.next(line)) { }
    } catch (const routing::ReturnFileError &) {
    }
#endif
    return 0;
}
