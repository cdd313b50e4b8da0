// Any text as a protected credential reads back without a crash; any bytes
// protected read back unchanged.

#include "workspace/Credentials.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QByteArray passphrase = DefaultCredentialPassphrase();

    const QByteArray plain = UnprotectCredentialBytes(bytes, passphrase);
    if (plain.size() > bytes.size())
        abort();
    (void)DecryptSerpentMD5Base64(QString::fromUtf8(bytes));

    const QByteArray stored = ProtectCredentialBytes(bytes, passphrase);
    if (stored.size() != (bytes.size() + 2) / 3 * 4 || UnprotectCredentialBytes(stored, passphrase) != bytes)
        abort();
    return 0;
}
