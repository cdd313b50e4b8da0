#pragma once
// TUnicodeStrings: an ordered list of UTF-16 strings, each with an object slot,
// that loads and saves itself with byte-order-mark detection. Descendants store
// the strings; this class supplies everything built on Get/Put/Insert/Delete.

#include "platform/PairedCallScope.h"
#include "text/VeStoredForm.h"
#include "text/VeTextCodec.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// The object slot of a string list: a reference the list does not own.
using TStringsObject = void *;

class TUnicodeStrings;

// A text arriving in pieces that replaces the list's strings when finished.
class TUnicodeTextLoad : public TUnicodeTextSink
{
public:
    virtual void Finish() = 0;
    // Finish into that list instead: for a text read before its list was
    // there (the line buffer's loads go only into a line buffer).
    virtual void FinishInto(TUnicodeStrings &list) = 0;
};

class TUnicodeStrings
{
public:
    TUnicodeStrings() = default;
    virtual ~TUnicodeStrings() = default;
    TUnicodeStrings(const TUnicodeStrings &) = delete;
    TUnicodeStrings &operator=(const TUnicodeStrings &) = delete;

    // Into a plain string list (objects are not carried), or into another list,
    // which then assigns from this one.
    virtual void AssignTo(QStringList &dest) const;
    virtual void AssignTo(TUnicodeStrings &dest) const;
    // Clears and adds all strings (and objects) inside an update bracket.
    virtual void Assign(const TUnicodeStrings &source);
    virtual void Assign(const QStringList &source);
    virtual void DoConfirmConversion(bool &allowed);
    virtual QString Get(int index) const = 0;
    virtual int GetCapacity() const;
    virtual int GetCount() const = 0;
    virtual TStringsObject GetObject(int index) const;
    virtual QString GetTextStr() const;
    virtual void Put(int index, const QString &s) = 0;
    virtual void PutObject(int index, TStringsObject obj) = 0;
    virtual void SetCapacity(int n);
    virtual void SetUpdateState(bool updating);
    virtual int Add(const QString &s);
    virtual int AddObject(const QString &s, TStringsObject obj);
    virtual void AddStrings(const QStringList &strings);
    virtual void AddStrings(const TUnicodeStrings *strings);
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int i, int j);
    virtual QString GetSeparatedText(const QString &separator) const;
    // A WStrNew copy of the text; release it with WStrDispose.
    virtual QChar *GetText() const;
    virtual int IndexOf(const QString &s) const;
    virtual void Insert(int index, const QString &s) = 0;
    virtual void LoadFromFile(const QString &fileName);
    virtual void LoadFromStream(QIODevice &stream);
    virtual void Move(int from, int to);
    // Returns false when nothing was written because the ANSI conversion was
    // refused; the file is then left as it was.
    virtual bool SaveToFile(const QString &fileName);
    virtual bool SaveToStream(QIODevice &stream, bool withBOM);
    virtual void SetTextStr(const QString &text);

    // The text of GetTextStr as pieces, without building it whole.
    virtual void ForEachTextPiece(const TVePieceSink &put) const;
    // The text as a file holds it (the line buffer joins its lines with its own
    // line breaks); GetTextStr's text for other lists.
    virtual void ForEachFileTextPiece(const TVePieceSink &put) const;
    // Receives a decoded text; Finish replaces the strings by it.
    virtual std::unique_ptr<TUnicodeTextLoad> BeginTextLoad();

    void BeginUpdate();
    void EndUpdate();
    void InsertObject(int index, const QString &s, TStringsObject obj);
    // Same count and every string equal, case-sensitively.
    bool Equals(const TUnicodeStrings *other) const;
    void SetCommaText(const QString &text);

    QString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const QString &s) { Put(index, s); }
    TStringsObject Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TStringsObject obj) { PutObject(index, obj); }
    int Count() const { return GetCount(); }
    int Capacity() const { return GetCapacity(); }
    QString Text() const { return GetTextStr(); }
    void SetText(const QString &text) { SetTextStr(text); }
    // How the text is stored in its file: what the last load found, and what
    // a save writes.
    const TVeStoredForm &StoredForm() const { return fStoredForm; }
    TUnicodeSaveFormat SaveFormat() const { return fStoredForm.SaveFormat(); }
    void SetSaveFormat(TUnicodeSaveFormat format) { fStoredForm.SetSaveFormat(format); }
    bool SaveUnicode() const { return SaveFormat() != usfAnsi; }
    TVeEncoding Encoding() const { return fStoredForm.Encoding; }
    void SetEncoding(TVeEncoding value) { fStoredForm.Encoding = value; }
    bool WithBOM() const { return fStoredForm.WithBOM; }
    void SetWithBOM(bool value) { fStoredForm.WithBOM = value; }

    // Asked before the text is saved as ANSI when the code page cannot carry it.
    std::function<void(TUnicodeStrings *sender, bool &allowed)> OnConfirmConversion;

protected:
    int UpdateCount() const { return fUpdateCount; }
    TVeStoredForm &StoredFormRef() { return fStoredForm; }

private:
    int fUpdateCount = 0;
    TVeStoredForm fStoredForm;
};

// Keeps a list inside BeginUpdate/EndUpdate for a scope.
using TUnicodeUpdateScope =
    TPairedCallScope<TUnicodeStrings, &TUnicodeStrings::BeginUpdate, &TUnicodeStrings::EndUpdate>;
