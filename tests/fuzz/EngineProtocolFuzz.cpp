// libFuzzer target for the engine line protocol: arbitrary bytes, cut into reads of arbitrary sizes, go through the
// line splitter, and every event line through the decoder and onto an account's runtime state. Besides crashes and
// leaks it checks that the lines do not depend on where the reads were cut.
//
// Built with clang when it is installed (tests/fuzz/CMakeLists.txt); CTest runs it for a few seconds. Longer, by
// hand, keeping what it finds in the build folder:
//   build/tests/fuzz/engine_protocol_fuzz -max_total_time=600 build/tests/fuzz/corpus tests/fuzz/corpus

#include "engines/EngineEvent.h"
#include "engines/EngineLineSplitter.h"
#include "engines/RuntimeState.h"

#include <cstddef>
#include <cstdint>

namespace {
// Small enough that inputs reach the limit, so the dropping of over-long lines is exercised too.
constexpr qsizetype maxLineBytes = 512;

struct Split
{
    QList<QByteArray> lines;
    int dropped = 0;
};

Split split(QByteArrayView bytes, qsizetype readSize)
{
    EngineLineSplitter splitter(maxLineBytes);
    Split result;
    for (qsizetype at = 0; at < bytes.size(); at += readSize)
        result.lines += splitter.feed(bytes.sliced(at, std::min(readSize, bytes.size() - at)));
    result.dropped = splitter.takeDroppedLines();
    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the size of the reads, the rest is what the engine printed.
    const qsizetype readSize = 1 + data[0] % 64;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const Split whole = split(bytes, qMax<qsizetype>(bytes.size(), 1));
    const Split pieces = split(bytes, readSize);
    if (whole.lines != pieces.lines || whole.dropped != pieces.dropped)
        __builtin_trap();

    RuntimeState state;
    for (const QByteArray& line : pieces.lines) {
        if (line.size() > maxLineBytes)
            __builtin_trap();
        const std::optional<QByteArrayView> json = EngineEvents::payload(line);
        if (!json)
            continue;
        if (const std::optional<EngineEvent> event = EngineEvents::decode(*json)) {
            if (!EngineEvents::isDataEvent(*event))
                EngineEvents::applyToRuntime(*event, state);
        }
    }
    return 0;
}
