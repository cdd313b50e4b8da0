/*
 * Builds the Find in Files dialog: a pattern box filled from the find history, an editable mask
 * box, a folder line with a browse button, four scope buttons and three option boxes. The
 * constructor reads the folder and mask from the settings section kSection, then selects the
 * directories scope. ScopeChanged enables the folder line only for that scope, and the masks only
 * for the project and directories scopes. Scope and SetScope map a button's index straight to a
 * TSearchScope value. done stores the folder and mask on every close and hands a non-empty pattern
 * to Configuration as the search text.
 */
#include "findui/ExFindForm.h"

#include "findui/HistoryCombo.h"
#include "platform/Paths.h"
#include "settings/Configuration.h"
#include "settings/IniFileEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("Find");
}

TExFindForm::TExFindForm(const QString &word, const QString &folder, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find in Files"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Without Configuration the box starts with an empty history.
    cmPattern = NewHistoryCombo(this, Configuration ? Configuration->FindHistory().Items : QStringList());
    cmPattern->lineEdit()->setMaxLength(kMaxPatternLength);
    // With no word, no history item is selected and the box opens with an empty edit text.
    cmPattern->setCurrentText(word.isEmpty() ? QString() : word);
    if (word.isEmpty())
        cmPattern->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Text to find"), cmPattern);
    cmExtensions = new QComboBox(this);
    cmExtensions->setEditable(true);
    form->addRow(QStringLiteral("Document(s)"), cmExtensions);
    auto *pathRow = new QHBoxLayout;
    cmPath = new QLineEdit(this);
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    pathRow->addWidget(cmPath);
    pathRow->addWidget(browse);
    form->addRow(QStringLiteral("Directory"), pathRow);
    layout->addLayout(form);
    connect(browse, &QToolButton::clicked, this, [this] {
        // A cancelled folder dialog returns an empty string, which leaves the path as it was.
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), cmPath->text());
        if (!dir.isEmpty())
            cmPath->setText(dir);
    });

    auto *where = new QGroupBox(QStringLiteral("Where"), this);
    auto *grid = new QGridLayout(where);
    const char *captions[4] = {"Current File Only", "All Opened Files", "Search in Active Project",
                               "Search in Directories"};
    for (int i = 0; i < 4; ++i) {
        // Index i stands for TSearchScope(i) in Scope and SetScope alike, so the captions must
        // keep the order of that enum.
        rgWhere[i] = new QRadioButton(QString::fromLatin1(captions[i]), where);
        // Two buttons per row: index 3, say, goes to row 1, column 1.
        grid->addWidget(rgWhere[i], i / 2, i % 2);
        // toggled fires for the button turned off as well as for the one turned on; ScopeChanged
        // reads the checked state afresh each time.
        connect(rgWhere[i], &QRadioButton::toggled, this, &TExFindForm::ScopeChanged);
    }
    layout->addWidget(where);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionLayout = new QVBoxLayout(options);
    ckbxNoCase = new QCheckBox(QStringLiteral("Case Sensitive"), options);
    ckbxWholeWords = new QCheckBox(QStringLiteral("Whole Words Only"), options);
    ckbxSubDirs = new QCheckBox(QStringLiteral("Recurse in subdirectories"), options);
    optionLayout->addWidget(ckbxNoCase);
    optionLayout->addWidget(ckbxWholeWords);
    optionLayout->addWidget(ckbxSubDirs);
    layout->addWidget(options);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *find = buttons->addButton(QStringLiteral("&Find"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    find->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (SettingsIni) {
        // The program's own project folder is only the stored default: the
        // user's folder at hand is a better proposal.
        QString path = SettingsIni->ReadString(kSection, QStringLiteral("Path"), Paths.ProjectPath);
        // cleanPath makes "dir/proj/" and "dir/proj" compare equal. A stored folder of the user's
        // own, meaning anything else non-empty, is kept over the proposed one.
        if (!folder.isEmpty() && (path.isEmpty() || QDir::cleanPath(path) == QDir::cleanPath(Paths.ProjectPath)))
            path = folder;
        cmPath->setText(path);
        cmExtensions->setCurrentText(
            SettingsIni->ReadString(kSection, QStringLiteral("Filter"), QStringLiteral("*.php")));
    } else {
        // Without a settings file the mask falls back to "*.php" and the folder stays empty.
        cmExtensions->setCurrentText(QStringLiteral("*.php"));
    }
    // ScopeChanged is also called directly because setChecked emits no toggled when the button is
    // already checked.
    SetScope(scpDirectories);
    cmPattern->setFocus();
}

TSearchScope TExFindForm::Scope() const
{
    for (int i = 0; i < 4; ++i)
        if (rgWhere[i]->isChecked())
            return TSearchScope(i);
    // Reached only while no button is checked.
    return scpDirectories;
}

void TExFindForm::SetScope(TSearchScope scope)
{
    rgWhere[scope]->setChecked(true);
    ScopeChanged();
}

void TExFindForm::ScopeChanged()
{
    const TSearchScope scope = Scope();
    cmPath->setEnabled(scope == scpDirectories);
    cmExtensions->setEnabled(scope == scpActiveProject || scope == scpDirectories);
}

// Runs for Close as well as Find, so the folder and mask are written whatever the result.
void TExFindForm::done(int result)
{
    const QString pattern = cmPattern->currentText();
    if (!pattern.isEmpty() && Configuration)
        Configuration->SetSearchText(pattern);
    if (SettingsIni) {
        SettingsIni->WriteString(kSection, QStringLiteral("Path"), cmPath->text());
        SettingsIni->WriteString(kSection, QStringLiteral("Filter"), cmExtensions->currentText());
    }
    QDialog::done(result);
}
