// One libFuzzer executable per entry of fuzz_targets.h / fuzz_game_targets.h: the build names
// the entry in BOLEIA_FUZZ_ENTRY and the header that holds it in BOLEIA_FUZZ_HEADER.
#include <cstddef>
#include <cstdint>

#include BOLEIA_FUZZ_HEADER
#include "platform/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    boleia::Log::SetPrintLevel(boleia::LogLevel::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    boleia::Log::Clear();  // the log keeps every line; one input's lines are enough
    return boleia::fuzz::BOLEIA_FUZZ_ENTRY(data, size);
}
