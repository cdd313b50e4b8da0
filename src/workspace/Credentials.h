#pragma once
// Protection of stored credentials (the "User" and "Pass" keys of
// "accounts.dat", "ProxyUser" and "ProxyPass" of the "FTP Client" settings).
//
// - Key: the MD5 digest of the passphrase, used as a 128-bit Serpent key.
// - Initial vector: the Serpent encryption of 16 zero bytes under that key; the
//   same for every value (no salt), so equal texts protect to equal results.
// - The text's bytes are encrypted in CFB mode with 8-bit feedback and the
//   result is Base64 encoded ("A"-"Z", "a"-"z", "0"-"9", "+", "/", "=" padding,
//   no line breaks). The empty text protects to the empty text.
// - Reading back reverses this. Text that was not produced here reads back as
//   other bytes without an error: characters outside the Base64 alphabet are
//   skipped and decoding stops at the first "=".
//
// The passphrase is built in, so this keeps credentials out of plain sight
// but is no protection against someone who can read the file: the stores are
// written with owner-only permissions for that.
//
// Texts are UTF-8; a value that reads back as bytes that are not valid UTF-8
// was stored by an earlier Windows version and is read as Windows-1252.
//
// Check value: what we write is the Base64 text above, ":" and eight
// hexadecimal digits, the first four bytes of an MD5 digest over the
// passphrase and the text. Reading such a value with another passphrase is
// detected (TryDecryptCredential fails), so that a dialog can show it as
// unreadable instead of showing, and later writing back, other bytes. Values
// without the check (older files) still read back; they are judged
// unreadable only when they come back holding control characters.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TIniFile;

QString EncryptSerpentMD5Base64(const QString &text);
QString DecryptSerpentMD5Base64(const QString &protectedText);

// Reads a stored value back with the passphrase in use; false when it was
// not written with it (plain is then empty). The empty value reads as "".
bool TryDecryptCredential(const QString &protectedText, QString &plain);
bool TryDecryptCredential(const QString &protectedText, QString &plain, QByteArrayView passphrase);
QString EncryptCredential(const QString &text, QByteArrayView passphrase);

// The same on bytes, with a given passphrase.
QByteArray ProtectCredentialBytes(QByteArrayView plain, QByteArrayView passphrase);
QByteArray UnprotectCredentialBytes(QByteArrayView protectedText, QByteArrayView passphrase);

// The 32 built-in bytes.
QByteArray DefaultCredentialPassphrase();

// The passphrase in use: the built-in bytes unless SetCredentialPassphrase
// gave another. Stores written with one passphrase read back only with it.
QByteArray CredentialPassphrase();
void SetCredentialPassphrase(const QByteArray &passphrase);

// The setting [FTP Client] "CredentialPassphrase" (its UTF-8 bytes); missing
// or empty gives the built-in bytes.
inline const QString kCredentialSection = QStringLiteral("FTP Client");
inline const QString kCredentialPassphraseKey = QStringLiteral("CredentialPassphrase");
QByteArray ReadCredentialPassphrase(const TIniFile &settings);

// The settings' proxy credentials, protected like the accounts' ones.
inline const QString kCredentialProxyUser = QStringLiteral("ProxyUser");
inline const QString kCredentialProxyPass = QStringLiteral("ProxyPass");

// A new passphrase: every readable credential of the accounts ("User",
// "Pass") and of the settings ("ProxyUser", "ProxyPass") is written again
// under it, the setting is written ("" for the built-in bytes) and the
// passphrase is put in use. Values that the old passphrase cannot read are
// left as they are. Returns how many values were left unreadable.
int ChangeCredentialPassphrase(TIniFile &settings, TIniFile *accounts, const QString &passphrase);
