// SPDX-License-Identifier: MIT
// libFuzzer: the integer reading against the plain reference. The input bytes
// are taken as UTF-16 code units, so any QString (unpaired surrogates and NULs
// included) can come up.
#include "TextFormats.h"
#include "reference.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);

    qint32 value = 0x5a5a5a5a;
    const bool ok = orvane::tryStrToInt(text, &value);
    const std::optional<qint32> expected = orvane::reference::strToInt(text);
    if (ok != expected.has_value() || (ok && value != *expected))
        std::abort();
    if (!ok && value != 0x5a5a5a5a)
        std::abort(); // a failed reading must leave the value alone
    if (orvane::strToIntDef(text, -7) != expected.value_or(-7))
        std::abort();
    return 0;
}
