#pragma once
// The program as the desktop's handler of file extensions (freedesktop.org
// conventions):
// - the program's desktop entry "vantora.desktop" in $XDG_DATA_HOME/applications,
//   naming the MIME types it opens;
// - for each extension's MIME type (as the MIME database knows it), the
//   program first in the type's list of section [Default Applications] of
//   $XDG_CONFIG_HOME/mimeapps.list (the applications listed after it stay);
// - an extension the MIME database does not know gets a type of its own,
//   "application/x-vantora-<extension>", registered as a package
//   "vantora-<extension>.xml" in $XDG_DATA_HOME/mime (update-mime-database
//   rebuilds that database).
// Taking an extension off removes only entries that still name the program: a
// type whose default another program has taken over since keeps it.

#include <QString>
#include <QStringList>

struct TAssociationPlaces {
    QString DataHome;   // $XDG_DATA_HOME
    QString ConfigHome; // $XDG_CONFIG_HOME

    // The current user's folders (the environment, else ~/.local/share and ~/.config).
    static TAssociationPlaces Current();
};

class TFileAssociations
{
public:
    // programPath: the program file the desktop entry starts; iconPath: its
    // picture (may be empty).
    TFileAssociations(const QString &programPath, const QString &iconPath,
                      const TAssociationPlaces &places = TAssociationPlaces::Current());

    static QString DesktopId() { return QStringLiteral("vantora.desktop"); }
    // The type registered for an unknown extension ("php" without the dot).
    static QString CustomMimeType(const QString &extension);

    // The MIME type of an extension (".php" or "php"): the database's type, or
    // our own one when the database has none.
    QString MimeTypeOf(const QString &extension) const;

    // Moves the associations from the extensions of previous to those of
    // current (extensions with their dot; empty entries are skipped): the
    // desktop entry is written, the types no longer wanted are taken off, the
    // wanted ones set. Returns false with a message when a file could not be
    // written; what could be done is done.
    bool Update(const QStringList &previous, const QStringList &current, QString *error = nullptr);

    QString DesktopFilePath() const;
    QString MimeAppsPath() const;
    QString MimePackagePath(const QString &extension) const;

    // The desktop entry's Exec value for the program: the path quoted where it
    // needs it, then "%F".
    static QString ExecLine(const QString &programPath);

private:
    static QString Bare(const QString &extension);
    bool WriteDesktopFile(const QStringList &mimeTypes);
    bool WriteMimePackage(const QString &extension);
    void RebuildMimeDatabase() const;

    QString m_programPath;
    QString m_iconPath;
    TAssociationPlaces m_places;
};
