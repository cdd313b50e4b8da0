/*
 * Builds an image tag and inserts it into the editor. Naming a file, typed or browsed, loads it
 * for a preview and fills the width, height and alternate text. For a saved local document it also
 * rewrites the name relative to the document's folder. Spec collects the fields, and DoInsertImage
 * turns them into tag text with ImageTagText, replacing the editor's selection. m_form may be
 * null; then names are not resolved or rewritten, and nothing is inserted.
 */
#include "tools/GraphicExpertForm.h"

#include "editor/CustomVeEdit.h"
#include "platform/ExistingFile.h"
#include "platform/HtmlTagText.h"
#include "settings/Configuration.h"
#include "shell/EditorForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

// Tags are lower case when there is no Configuration or when General/TagCase reads 0, which is
// also the default.
bool LowerCaseTags()
{
    return !Configuration || Configuration->Read(QStringLiteral("General"), QStringLiteral("TagCase"), 0) == 0;
}

namespace {

QSpinBox *SizeSpin(QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    // Each size and spacing field accepts 0 through 65535.
    spin->setRange(0, 65535);
    spin->setAlignment(Qt::AlignCenter);
    return spin;
}

} // namespace

TGraphicExpertForm::TGraphicExpertForm(TEditorForm *form, QWidget *parent) : TDialogForm(parent), m_form(form)
{
    setWindowTitle(QStringLiteral("Insert Image"));
    FileNameEdit = new QLineEdit(this);
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        // The file dialog starts in the document's folder; without a form it gets an empty folder.
        const QString folder = m_form ? QFileInfo(m_form->LocalFile()).absolutePath() : QString();
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), folder,
            QStringLiteral("All Web Graphics (*.jpg *.jpeg *.jpe *.jfif *.gif *.png *.bmp *.tiff *.tif)"));
        if (!file.isEmpty())
            FileNameEdit->setText(file);
    });
    connect(FileNameEdit, &QLineEdit::textChanged, this, [this] { FileNameEditChange(); });
    auto *source = new QHBoxLayout;
    source->addWidget(FileNameEdit, 1);
    source->addWidget(browse);

    AltText = new QLineEdit(this);
    AlignEdit = new QComboBox(this);
    AlignEdit->addItems({QStringLiteral("bottom"), QStringLiteral("left"), QStringLiteral("middle"),
                         QStringLiteral("right"), QStringLiteral("top")});
    // No alignment starts selected, so Spec leaves Align empty unless the user picks one.
    AlignEdit->setCurrentIndex(-1);
    BorderEdit = SizeSpin(this);
    HeightEdit = SizeSpin(this);
    WidthEdit = SizeSpin(this);
    HSpaceEdit = SizeSpin(this);
    VSpaceEdit = SizeSpin(this);

    auto *attributes = new QGroupBox(QStringLiteral("Image Attributes"), this);
    auto *fields = new QFormLayout(attributes);
    fields->addRow(QStringLiteral("&Alternate Text"), AltText);
    fields->addRow(QStringLiteral("&Alignment"), AlignEdit);
    fields->addRow(QStringLiteral("&Border Size"), BorderEdit);
    fields->addRow(QStringLiteral("&Height"), HeightEdit);
    fields->addRow(QStringLiteral("&Width"), WidthEdit);
    fields->addRow(QStringLiteral("&Horizontal Spacing"), HSpaceEdit);
    fields->addRow(QStringLiteral("&Vertical Spacing"), VSpaceEdit);

    Preview = new QLabel(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(Preview);
    scroll->setMinimumWidth(200);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    // The dialog closes after OK even when DoInsertImage inserts nothing.
    connect(ok, &QPushButton::clicked, this, [this] {
        DoInsertImage();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    auto *sourceLabel = new QLabel(QStringLiteral("&Image Source"), this);
    sourceLabel->setBuddy(FileNameEdit);
    left->addWidget(sourceLabel);
    left->addLayout(source);
    left->addWidget(attributes);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(scroll, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
}

void TGraphicExpertForm::FileNameEditChange()
{
    // The guard stops the setText below from re-entering through textChanged.
    if (m_changing)
        return;
    const QString text = FileNameEdit->text();
    QString path = text;
    // A relative name is resolved against the document's folder.
    if (m_form && QFileInfo(path).isRelative())
        path = QFileInfo(m_form->LocalFile()).absoluteDir().filePath(path);
    // Read as the name is typed: a named pipe or a device at it is not
    // waited for, only a regular file is.
    QFile file;
    // A missing or unopenable file leaves the preview and fields as they were, as does a file that
    // is no image.
    if (!OpenExistingForReading(file, path, TFileWhose::Anyone, TFileLinks::Follow))
        return;
    QImageReader reader(&file);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    Preview->setPixmap(QPixmap::fromImage(image));
    Preview->resize(image.size());
    m_changing = true;
    // The name becomes relative only for a saved local document: with the document
    // "/site/index.html" and "/site/img/a.png" chosen, the field reads "img/a.png".
    if (m_form && !m_form->IsNewDocument() && m_form->IsLocalFile())
        FileNameEdit->setText(QFileInfo(m_form->LocalFile()).absoluteDir().relativeFilePath(path));
    m_changing = false;
    // Each readable image overwrites the height and width with its pixel size, replacing earlier
    // entries.
    HeightEdit->setValue(image.height());
    WidthEdit->setValue(image.width());
    QString name = QFileInfo(path).fileName();
    // Surrounding quotes are dropped from the alternate text, so a name written as "a.png" in
    // quotes becomes a.png.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    AltText->setText(name);
}

TImageTagSpec TGraphicExpertForm::Spec() const
{
    TImageTagSpec spec;
    spec.Source = FileNameEdit->text();
    spec.Width = WidthEdit->value();
    spec.Height = HeightEdit->value();
    spec.Border = BorderEdit->value();
    spec.Alt = AltText->text();
    spec.HSpace = HSpaceEdit->value();
    spec.VSpace = VSpaceEdit->value();
    spec.Align = AlignEdit->currentIndex() >= 0 ? AlignEdit->currentText() : QString();
    return spec;
}

void TGraphicExpertForm::DoInsertImage()
{
    // Nothing is inserted without a form or when its text cannot be edited.
    if (!m_form || !m_form->CanEditText())
        return;
    // The tag replaces the editor's selection, in the case LowerCaseTags chooses.
    m_form->Editor->SetSelTextExternal(ImageTagText(Spec(), LowerCaseTags()));
}
