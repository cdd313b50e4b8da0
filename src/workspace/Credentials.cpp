/*
 * Turns credential text into stored text and back. The passphrase's MD5 digest keys a Serpent
 * cipher, the bytes run through 8-bit CFB from an initial vector derived from that key, and the
 * result is Base64 encoded. EncryptCredential appends ":" and a short check over the passphrase
 * and the text, which TryDecryptCredential compares to tell a wrong passphrase from the right one.
 * The passphrase in use is one process-wide value behind a mutex. ChangeCredentialPassphrase reads
 * every stored credential with the old value, writes it with the new one, flushes both files and
 * only then swaps the value in use.
 */
#include "workspace/Credentials.h"

#include "platform/IniFile.h"
#include "platform/StoredText.h"
#include "workspace/AccountManager.h"

#include <nettle/base64.h>
#include <nettle/cfb.h>
#include <nettle/md5.h>
#include <nettle/serpent.h>

#include <mutex>

#include <string.h>

namespace {

// A static_assert keeps this literal's length equal to the 32 used wherever its bytes are copied
// out.
constexpr char kBuiltInPassphrase[] = "q7Tz!mK2#vR9pL4x@Wc8^nB5&hJ3*dF6";
static_assert(sizeof(kBuiltInPassphrase) - 1 == 32);

// Guards g_passphrase, so that a reader never sees it half replaced by SetCredentialPassphrase.
std::mutex g_passphraseMutex;
// Starts as the built-in bytes, so values can be protected and read before any setting is applied.
QByteArray g_passphrase = QByteArray(kBuiltInPassphrase, 32);

// A cipher keyed by the passphrase, with the initial vector; wiped when freed.
class TCredentialCipher
{
public:
    explicit TCredentialCipher(QByteArrayView passphrase)
    {
        // The 16-byte digest fills the 128-bit key exactly for a passphrase of any length, the
        // empty one included.
        uint8_t key[MD5_DIGEST_SIZE];
        md5_ctx md5;
        md5_init(&md5);
        md5_update(&md5, size_t(passphrase.size()), reinterpret_cast<const uint8_t *>(passphrase.data()));
        md5_digest(&md5, sizeof key, key);
        serpent128_set_key(&m_serpent, key);
        const uint8_t zero[SERPENT_BLOCK_SIZE] = {};
        // The initial vector depends only on the key, so two values protected under one passphrase
        // start from the same register.
        serpent_encrypt(&m_serpent, SERPENT_BLOCK_SIZE, m_iv, zero);
        // Key and hash state are wiped as soon as the cipher context holds what it needs.
        explicit_bzero(key, sizeof key);
        explicit_bzero(&md5, sizeof md5);
    }
    ~TCredentialCipher()
    {
        explicit_bzero(&m_serpent, sizeof m_serpent);
        explicit_bzero(m_iv, sizeof m_iv);
    }
    TCredentialCipher(const TCredentialCipher &) = delete;
    TCredentialCipher &operator=(const TCredentialCipher &) = delete;

    // Both directions go through Run, and the output has the input's length because 8-bit feedback
    // needs no padding. For example, 5 bytes give 5 cipher bytes, which Base64 makes 8 characters.
    QByteArray Encrypt(QByteArrayView plain) const { return Run(plain, &cfb8_encrypt); }
    QByteArray Decrypt(QByteArrayView cipher) const { return Run(cipher, &cfb8_decrypt); }

private:
    using TCfb8 = void(const void *, nettle_cipher_func *, size_t, uint8_t *, size_t, uint8_t *, const uint8_t *);

    // Adapts serpent_encrypt to the untyped context that the CFB functions pass to their block
    // function.
    static void EncryptBlock(const void *ctx, size_t length, uint8_t *dst, const uint8_t *src)
    {
        serpent_encrypt(static_cast<const serpent_ctx *>(ctx), length, dst, src);
    }

    // Both directions run the cipher forwards; the shift register starts as
    // the initial vector each time.
    QByteArray Run(QByteArrayView in, TCfb8 *mode) const
    {
        // Run works on a local copy of the register, so the const cipher can be reused and each
        // call starts from the initial vector.
        uint8_t reg[SERPENT_BLOCK_SIZE];
        memcpy(reg, m_iv, sizeof reg);
        QByteArray out(in.size(), Qt::Uninitialized);
        mode(&m_serpent, &EncryptBlock, SERPENT_BLOCK_SIZE, reg, size_t(in.size()),
             reinterpret_cast<uint8_t *>(out.data()), reinterpret_cast<const uint8_t *>(in.data()));
        explicit_bzero(reg, sizeof reg);
        return out;
    }

    serpent_ctx m_serpent;
    uint8_t m_iv[SERPENT_BLOCK_SIZE];
};

// The Base64 alphabet without "=", which DecodeBase64 handles as the end of the data.
bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

QByteArray EncodeBase64(QByteArrayView bytes)
{
    // The raw length includes padding: 5 bytes give ceil(5/3)*4 = 8 characters, the last of them
    // "=".
    QByteArray text(BASE64_ENCODE_RAW_LENGTH(size_t(bytes.size())), Qt::Uninitialized);
    base64_encode_raw(text.data(), size_t(bytes.size()), reinterpret_cast<const uint8_t *>(bytes.data()));
    return text;
}

// Decodes what can be decoded: characters outside the alphabet are skipped,
// the first "=" ends the data and bits that do not fill a byte are dropped.
QByteArray DecodeBase64(QByteArrayView text)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (c == '=')
            break;
        if (IsBase64Char(c))
            clean += c;
    }
    // A single leftover character carries only 6 bits, less than one byte, so it is dropped. Two
    // leftover characters give one byte and three give two.
    if (clean.size() % 4 == 1)
        clean.chop(1);
    // This is an upper bound on the decoded size; the buffer is truncated to the length the
    // decoder reports.
    QByteArray bytes(BASE64_DECODE_LENGTH(size_t(clean.size())), Qt::Uninitialized);
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    size_t length = size_t(bytes.size());
    // If the decoder rejects the input, the result is empty, which callers treat like an empty
    // value.
    if (!base64_decode_update(&ctx, &length, reinterpret_cast<uint8_t *>(bytes.data()), size_t(clean.size()),
                              clean.constData()))
        return {};
    bytes.truncate(qsizetype(length));
    return bytes;
}

} // namespace

QByteArray ProtectCredentialBytes(QByteArrayView plain, QByteArrayView passphrase)
{
    // Empty text stays empty, and no cipher is built for it.
    if (plain.isEmpty())
        return {};
    TCredentialCipher cipher(passphrase);
    return EncodeBase64(cipher.Encrypt(plain));
}

QByteArray UnprotectCredentialBytes(QByteArrayView protectedText, QByteArrayView passphrase)
{
    const QByteArray cipherText = DecodeBase64(protectedText);
    // Empty input, input with no alphabet characters and rejected input all end here with an empty
    // result.
    if (cipherText.isEmpty())
        return {};
    TCredentialCipher cipher(passphrase);
    return cipher.Decrypt(cipherText);
}

namespace {

// ":" is outside the Base64 alphabet, so the first ":" always separates the Base64 part from the
// check.
constexpr char kCheckSeparator = ':';

// Eight hexadecimal digits over the passphrase and the text.
QByteArray CheckValue(QByteArrayView plain, QByteArrayView passphrase)
{
    md5_ctx md5;
    md5_init(&md5);
    // The label makes this digest differ from the key's digest of the passphrase alone, even when
    // the text is empty.
    static const char kLabel[] = "credential check";
    md5_update(&md5, sizeof kLabel - 1, reinterpret_cast<const uint8_t *>(kLabel));
    md5_update(&md5, size_t(passphrase.size()), reinterpret_cast<const uint8_t *>(passphrase.data()));
    md5_update(&md5, size_t(plain.size()), reinterpret_cast<const uint8_t *>(plain.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof digest, digest);
    // Four digest bytes become eight lowercase hexadecimal digits.
    const QByteArray check = QByteArray(reinterpret_cast<const char *>(digest), 4).toHex();
    explicit_bzero(digest, sizeof digest);
    return check;
}

// Only bytes below 0x20 and 0x7F count. Bytes from 0x80 up, as in UTF-8 or Windows-1252 text,
// pass.
bool HoldsControlCharacters(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

} // namespace

QString EncryptCredential(const QString &text, QByteArrayView passphrase)
{
    // Empty text gets no check appended, so it is stored as the empty text.
    if (text.isEmpty())
        return QString();
    const QByteArray plain = text.toUtf8();
    // Base64 characters, ":" and hex digits are all ASCII, so the Latin-1 conversion keeps them
    // exactly.
    return QString::fromLatin1(ProtectCredentialBytes(plain, passphrase) + kCheckSeparator +
                               CheckValue(plain, passphrase));
}

bool TryDecryptCredential(const QString &protectedText, QString &plain, QByteArrayView passphrase)
{
    // Cleared first, so every false return leaves plain empty.
    plain.clear();
    const QByteArray stored = protectedText.toUtf8();
    const qsizetype separator = stored.indexOf(kCheckSeparator);
    // Everything before the first ":" is the Base64 part; with no ":" the whole text is.
    const QByteArray bytes = UnprotectCredentialBytes(separator < 0 ? stored : stored.left(separator), passphrase);
    // With a check, the stored digits must equal the check recomputed over the decrypted bytes
    // under this passphrase. Without one, only control characters reject the value. For example,
    // an empty value has no ":" and decodes to no bytes, so it reads as "" and succeeds.
    if (separator >= 0 ? stored.mid(separator + 1) != CheckValue(bytes, passphrase) : HoldsControlCharacters(bytes))
        return false;
    plain = DecodeStoredText(bytes, false);
    return true;
}

bool TryDecryptCredential(const QString &protectedText, QString &plain)
{
    return TryDecryptCredential(protectedText, plain, CredentialPassphrase());
}

QString EncryptSerpentMD5Base64(const QString &text)
{
    return EncryptCredential(text, CredentialPassphrase());
}

QString DecryptSerpentMD5Base64(const QString &protectedText)
{
    // Ignores the check: the part after ":" is dropped and whatever decrypts is returned, even
    // under another passphrase.
    const QByteArray stored = protectedText.toUtf8();
    const qsizetype separator = stored.indexOf(kCheckSeparator);
    const QByteArray plain =
        UnprotectCredentialBytes(separator < 0 ? stored : stored.left(separator), CredentialPassphrase());
    return DecodeStoredText(plain, false);
}

QByteArray DefaultCredentialPassphrase()
{
    return QByteArray(kBuiltInPassphrase, 32);
}

QByteArray CredentialPassphrase()
{
    // Returns a copy taken under the lock, so a later SetCredentialPassphrase does not change what
    // a caller holds.
    std::lock_guard lock(g_passphraseMutex);
    return g_passphrase;
}

void SetCredentialPassphrase(const QByteArray &passphrase)
{
    std::lock_guard lock(g_passphraseMutex);
    g_passphrase = passphrase;
}

QByteArray ReadCredentialPassphrase(const TIniFile &settings)
{
    const QString text = settings.ReadString(kCredentialSection, kCredentialPassphraseKey, QString());
    // Both a missing setting and an empty one give the built-in bytes, matching the "" that
    // ChangeCredentialPassphrase writes for them.
    return text.isEmpty() ? DefaultCredentialPassphrase() : text.toUtf8();
}

int ChangeCredentialPassphrase(TIniFile &settings, TIniFile *accounts, const QString &passphrase)
{
    // Taken before anything is rewritten, so every value is read with the same old passphrase.
    const QByteArray oldPassphrase = CredentialPassphrase();
    const QByteArray newPassphrase = passphrase.isEmpty() ? DefaultCredentialPassphrase() : passphrase.toUtf8();
    int unreadable = 0;
    // Shared by both files. An empty value is skipped without being counted; a value that fails to
    // read is counted and left as stored.
    const auto reencrypt = [&](TIniFile &ini, const QString &section, const QString &key) {
        const QString stored = ini.ReadString(section, key, QString());
        if (stored.isEmpty())
            return;
        QString plain;
        if (!TryDecryptCredential(stored, plain, oldPassphrase)) {
            ++unreadable;
            return;
        }
        ini.WriteString(section, key, EncryptCredential(plain, newPassphrase));
    };
    // A null accounts file means only the settings' proxy credentials are rewritten.
    if (accounts) {
        for (const QString &section : accounts->ReadSections()) {
            reencrypt(*accounts, section, kAccountUser);
            reencrypt(*accounts, section, kAccountPass);
        }
        accounts->UpdateFile();
    }
    reencrypt(settings, kCredentialSection, kCredentialProxyUser);
    reencrypt(settings, kCredentialSection, kCredentialProxyPass);
    // Written as given, so "" stands for the built-in bytes when ReadCredentialPassphrase reads it
    // back.
    settings.WriteString(kCredentialSection, kCredentialPassphraseKey, passphrase);
    settings.UpdateFile();
    // Put in use only after both files are flushed, so reads made before this point still use the
    // old passphrase.
    SetCredentialPassphrase(newPassphrase);
    return unreadable;
}
