// The libFuzzer entry of one target; VAREMBRA_FUZZ_TARGET names its function.
#include "targets/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::VAREMBRA_FUZZ_TARGET(data, size);
    return 0;
}
