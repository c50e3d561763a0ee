// Fuzz target: the return-file readers take any bytes as a file's lines. A ReturnFileError (the
// user's message) is expected; anything else, a crash or a sanitizer report, is a fault.
// FUZZ_READER picks the reader: 1 PathFind (both versions), 2 Roadnet.
#include "routing/returns/ReturnFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList lines = routing::returnFileLines(QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const QString name = QStringLiteral("fuzz.txt");
    try {
#if FUZZ_READER == 1
        for (auto version : { routing::PathFindVersion::Standard, routing::PathFindVersion::V14_6 })
            try {
                for (const routing::PathFindLine &l :
                    routing::readPathFindReturn(lines, name, version))
                    (void)l.detail();
            } catch (const routing::ReturnFileError &) {
            }
#else
        (void)routing::readRoadnetReturn(lines, name);
#endif
    } catch (const routing::ReturnFileError &) {
    }
    return 0;
}
