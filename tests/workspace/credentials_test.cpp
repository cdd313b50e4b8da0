#include "platform/IniFile.h"
#include "workspace/Credentials.h"

#include "common/QtPrint.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <nettle/serpent.h>

namespace credentials_test {

namespace {

QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray SerpentEncryptBlock(const QByteArray &key, const QByteArray &block)
{
    serpent_ctx ctx;
    serpent_set_key(&ctx, size_t(key.size()), reinterpret_cast<const uint8_t *>(key.constData()));
    QByteArray out(16, '\0');
    serpent_encrypt(&ctx, 16, reinterpret_cast<uint8_t *>(out.data()),
                    reinterpret_cast<const uint8_t *>(block.constData()));
    return out;
}

// The protection written out step by step, with an independent MD5 and
// Base64: key = MD5(passphrase), register = E(0), then per byte
// c = p XOR E(register)[0], register = register[1..15] + c.
QByteArray ReferenceProtect(const QByteArray &plain, const QByteArray &passphrase)
{
    const QByteArray key = QCryptographicHash::hash(passphrase, QCryptographicHash::Md5);
    QByteArray reg = SerpentEncryptBlock(key, QByteArray(16, '\0'));
    QByteArray cipher;
    for (const char p : plain) {
        const char c = char(p ^ SerpentEncryptBlock(key, reg)[0]);
        cipher += c;
        reg = reg.mid(1) + c;
    }
    return cipher.toBase64();
}

} // namespace

// The block cipher is the Serpent of the published definition: known-answer
// vectors in its byte order (128-bit keys, and the 256-bit all-zero key).
TEST(Credentials, SerpentKnownAnswers)
{
    const struct {
        const char *key, *plain, *cipher;
    } vectors[] = {
        {"80000000000000000000000000000000", "00000000000000000000000000000000", "264E5481EFF42A4606ABDA06C0BFDA3D"},
        {"00000000000000000000000000000000", "80000000000000000000000000000000", "A3B35DE7C358DDD82644678C64B8BCBB"},
        {"00000000000000000000000000000000", "00000000000000000000000000000000", "3620B17AE6A993D09618B8768266BAE9"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "49672BA898D98DF95019180445491089"},
    };
    for (const auto &v : vectors)
        EXPECT_EQ(SerpentEncryptBlock(Hex(v.key), Hex(v.plain)).toHex().toUpper(), QByteArray(v.cipher)) << v.key;
}

TEST(Credentials, MatchesTheStepByStepConstructionAndAGoldenValue)
{
    const QByteArray passphrase = DefaultCredentialPassphrase();
    ASSERT_EQ(passphrase.size(), 32);
    QByteArray random(300, '\0');
    for (char &c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    for (const QByteArray &plain : {QByteArray("a"), QByteArray("secret password"), random})
        EXPECT_EQ(ProtectCredentialBytes(plain, passphrase), ReferenceProtect(plain, passphrase));
    EXPECT_EQ(ProtectCredentialBytes("user", "another passphrase"), ReferenceProtect("user", "another passphrase"));

    // Values stored by earlier versions must keep reading back: the built-in
    // passphrase and the whole construction are fixed.
    // What we write carries a check value after the same Base64 text.
    EXPECT_EQ(ProtectCredentialBytes("anonymous", passphrase), QByteArray("7PgYLq5ZQuES"));
    EXPECT_TRUE(EncryptSerpentMD5Base64("anonymous").startsWith("7PgYLq5ZQuES:"));
    EXPECT_EQ(EncryptSerpentMD5Base64("anonymous").size(), 12 + 1 + 8);
    EXPECT_EQ(DecryptSerpentMD5Base64(QString("7PgYLq5ZQuES")), "anonymous");
}

TEST(Credentials, RoundTripsAndBase64Lengths)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QByteArray passphrase = DefaultCredentialPassphrase();
    for (const QByteArray &plain : {QByteArray("x"), QByteArray("xy"), QByteArray("xyz"), QByteArray("xyzw"), all}) {
        const QByteArray stored = ProtectCredentialBytes(plain, passphrase);
        EXPECT_EQ(stored.size(), (plain.size() + 2) / 3 * 4);
        EXPECT_EQ(UnprotectCredentialBytes(stored, passphrase), plain);
    }
    EXPECT_TRUE(ProtectCredentialBytes("x", passphrase).endsWith("=="));
    EXPECT_TRUE(ProtectCredentialBytes("xy", passphrase).endsWith("=") &&
                !ProtectCredentialBytes("xy", passphrase).endsWith("=="));
    EXPECT_FALSE(ProtectCredentialBytes("xyz", passphrase).contains('='));

    EXPECT_EQ(EncryptSerpentMD5Base64(""), "");
    EXPECT_EQ(DecryptSerpentMD5Base64(""), "");
    for (const QString &text : {QString("ftpuser"), QString::fromUtf8("pässwörd €")})
        EXPECT_EQ(DecryptSerpentMD5Base64(EncryptSerpentMD5Base64(text)), text);

    // Fixed key and vector: equal texts give equal results, and a common
    // prefix gives a common prefix of the decoded bytes.
    EXPECT_EQ(EncryptSerpentMD5Base64("same"), EncryptSerpentMD5Base64("same"));
    const QByteArray a = QByteArray::fromBase64(ProtectCredentialBytes("prefix-one", passphrase));
    const QByteArray b = QByteArray::fromBase64(ProtectCredentialBytes("prefix-two", passphrase));
    EXPECT_EQ(a.left(7), b.left(7));
    EXPECT_NE(a.mid(7), b.mid(7));
}

TEST(Credentials, ForeignTextReadsBackWithoutError)
{
    const QByteArray passphrase = DefaultCredentialPassphrase();
    const QByteArray stored = ProtectCredentialBytes("password", passphrase);
    // Another passphrase: other bytes of the same length.
    const QByteArray other = UnprotectCredentialBytes(stored, "not the passphrase");
    EXPECT_EQ(other.size(), 8);
    EXPECT_NE(other, "password");
    // Line breaks and stray characters are skipped; "=" ends the data.
    EXPECT_EQ(UnprotectCredentialBytes(stored.left(4) + "\r\n !" + stored.mid(4), passphrase), "password");
    EXPECT_EQ(UnprotectCredentialBytes(stored + "=garbage", passphrase), "password");
    for (const QByteArray junk : {"!!!", "=", "A", "AB", "\xFF\xFE", "===="})
        EXPECT_NO_THROW(UnprotectCredentialBytes(junk, passphrase));
    EXPECT_EQ(UnprotectCredentialBytes("A", passphrase), "");
    EXPECT_EQ(UnprotectCredentialBytes("AB", passphrase).size(), 1);

    // A value stored in the Windows code page reads back as that text.
    const QString legacy = QString::fromLatin1(ProtectCredentialBytes("caf\xE9 \x80", passphrase));
    EXPECT_EQ(DecryptSerpentMD5Base64(legacy), QString::fromUtf8("café €"));
}

TEST(Credentials, PassphraseSetting)
{
    QTemporaryDir dir;
    TIniFile settings(dir.filePath("settings.dat"));
    EXPECT_EQ(ReadCredentialPassphrase(settings), DefaultCredentialPassphrase());
    settings.WriteString("FTP Client", "CredentialPassphrase", "");
    EXPECT_EQ(ReadCredentialPassphrase(settings), DefaultCredentialPassphrase());
    settings.WriteString("FTP Client", "CredentialPassphrase", "my own phrase");
    EXPECT_EQ(ReadCredentialPassphrase(settings), "my own phrase");

    const QString withDefault = EncryptSerpentMD5Base64("user");
    SetCredentialPassphrase(ReadCredentialPassphrase(settings));
    const QString withOwn = EncryptSerpentMD5Base64("user");
    EXPECT_NE(withOwn, withDefault);
    EXPECT_EQ(DecryptSerpentMD5Base64(withOwn), "user");
    EXPECT_NE(DecryptSerpentMD5Base64(withDefault), "user");
    SetCredentialPassphrase(DefaultCredentialPassphrase());
    EXPECT_EQ(DecryptSerpentMD5Base64(withDefault), "user");
}

TEST(Credentials, AnotherPassphraseIsDetectedAndOldValuesStillRead)
{
    const QString stored = EncryptCredential("secret", "phrase one");
    QString plain = "left over";
    EXPECT_TRUE(TryDecryptCredential(stored, plain, "phrase one"));
    EXPECT_EQ(plain, "secret");
    EXPECT_FALSE(TryDecryptCredential(stored, plain, "phrase two"));
    EXPECT_EQ(plain, "");
    // A tampered check or text is detected too.
    QString tampered = stored;
    tampered[0] = tampered[0] == QChar('A') ? QChar('B') : QChar('A');
    EXPECT_FALSE(TryDecryptCredential(tampered, plain, "phrase one"));

    // Values of older files (no check) read back; one that comes back with
    // control characters is taken as unreadable.
    const QString legacy = QString::fromLatin1(ProtectCredentialBytes("password", DefaultCredentialPassphrase()));
    EXPECT_TRUE(TryDecryptCredential(legacy, plain, DefaultCredentialPassphrase()));
    EXPECT_EQ(plain, "password");
    const QString legacyControl =
        QString::fromLatin1(ProtectCredentialBytes("pa\x01ss", DefaultCredentialPassphrase()));
    EXPECT_FALSE(TryDecryptCredential(legacyControl, plain, DefaultCredentialPassphrase()));
    EXPECT_TRUE(TryDecryptCredential("", plain, "any"));
    EXPECT_EQ(plain, "");
}

TEST(Credentials, ChangingThePassphraseReencryptsTheStores)
{
    QTemporaryDir dir;
    TIniFile settings(dir.filePath("settings.dat"));
    TIniFile accounts(dir.filePath("accounts.dat"));
    SetCredentialPassphrase(DefaultCredentialPassphrase());
    const QString section = "{11111111-2222-3333-4444-555555555555}";
    accounts.WriteString(section, "User", EncryptSerpentMD5Base64("webuser"));
    accounts.WriteString(section, "Pass", EncryptSerpentMD5Base64("s3cret"));
    // Written under a passphrase nobody has any more: must stay as it is.
    const QString foreign = EncryptCredential("lost", "forgotten phrase");
    accounts.WriteString("{21111111-2222-3333-4444-555555555555}", "Pass", foreign);
    settings.WriteString("FTP Client", "ProxyPass", EncryptSerpentMD5Base64("proxy pw"));

    EXPECT_EQ(ChangeCredentialPassphrase(settings, &accounts, "new phrase"), 1);
    EXPECT_EQ(CredentialPassphrase(), "new phrase");
    EXPECT_EQ(settings.ReadString("FTP Client", "CredentialPassphrase", ""), "new phrase");
    QString plain;
    EXPECT_TRUE(TryDecryptCredential(accounts.ReadString(section, "User", ""), plain));
    EXPECT_EQ(plain, "webuser");
    EXPECT_TRUE(TryDecryptCredential(accounts.ReadString(section, "Pass", ""), plain));
    EXPECT_EQ(plain, "s3cret");
    EXPECT_TRUE(TryDecryptCredential(settings.ReadString("FTP Client", "ProxyPass", ""), plain));
    EXPECT_EQ(plain, "proxy pw");
    EXPECT_EQ(accounts.ReadString("{21111111-2222-3333-4444-555555555555}", "Pass", ""), foreign);
    // Under the built-in bytes the new values are unreadable.
    EXPECT_FALSE(TryDecryptCredential(accounts.ReadString(section, "Pass", ""), plain, DefaultCredentialPassphrase()));

    // Back to the built-in bytes: the setting is emptied.
    EXPECT_EQ(ChangeCredentialPassphrase(settings, &accounts, ""), 1);
    EXPECT_EQ(CredentialPassphrase(), DefaultCredentialPassphrase());
    EXPECT_EQ(settings.ReadString("FTP Client", "CredentialPassphrase", "x"), "");
    EXPECT_TRUE(TryDecryptCredential(accounts.ReadString(section, "User", ""), plain));
    EXPECT_EQ(plain, "webuser");
}

} // namespace credentials_test
