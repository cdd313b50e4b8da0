/*
 * Builds a dockable panel that shows one code-library file as a tree and inserts entries into the
 * active editor. Picking a library in the combo box loads its file from m_dataPath through
 * LoadCodeLibrary and rebuilds the tree with group rows and leaf rows. Each row stores its insert
 * text under kInsertRole, and headings store empty text. Typing in the pattern box hides leaves
 * without a matching prefix and any group left with no visible descendant. Double-clicking a row
 * inserts its text into the editor given by m_activeEditor, then moves the caret back inside
 * brackets or between a pair of tags.
 */
#include "insightui/LibraryForm.h"

#include "editor/CustomVeEdit.h"
#include "insight/CodeLibrary.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role that holds the text a double-click inserts; group headings hold an empty string
// there.
constexpr int kInsertRole = Qt::UserRole + 1;

// Draws the entries with a grid line along the bottom of each row, across the
// whole width of the tree.
class TGridLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base painting runs first so the line lands on top of the row, and save/restore keeps the
    // grey pen from leaking into later painting.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(kGridColour);
        // The widget's width, when there is one, carries the line past the cell's own rect to the
        // tree's right edge.
        const int right = option.widget ? option.widget->width() : option.rect.right();
        painter->drawLine(0, option.rect.bottom(), right, option.rect.bottom());
        painter->restore();
    }

    static inline const QColor kGridColour{0xC0, 0xC0, 0xC0};
};

} // namespace

// Exposes the delegate's colour so other code can match the tree's grid lines.
const QColor &TLibraryForm::GridColour() { return TGridLineDelegate::kGridColour; }

// Widgets are children of body, which becomes the dock's content. addItems on the empty combo
// already selects index 0 before any signal is connected, so the explicit call at the end performs
// the single initial load.
TLibraryForm::TLibraryForm(QString dataPath, std::function<TCustomVeEdit *()> activeEditor, QWidget *parent)
    : TDockableForm(QStringLiteral("LibraryForm"), QStringLiteral("Code Library"), parent),
      m_dataPath(std::move(dataPath)), m_activeEditor(std::move(activeEditor))
{
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    EdtPattern = new QLineEdit(body);
    EdtPattern->setObjectName(QStringLiteral("EdtPattern"));
    CmbxLibrary = new QComboBox(body);
    CmbxLibrary->setObjectName(QStringLiteral("CmbxLibrary"));
    LibraryTree = new QTreeWidget(body);
    LibraryTree->setObjectName(QStringLiteral("LibraryTree"));
    LibraryTree->setHeaderHidden(true);
    LibraryTree->setUniformRowHeights(true);
    LibraryTree->setExpandsOnDoubleClick(true);
    // Parented to the tree, so the delegate is destroyed with it.
    LibraryTree->setItemDelegate(new TGridLineDelegate(LibraryTree));
    m_groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    m_leafIcon = style()->standardIcon(QStyle::SP_FileIcon);
    layout->addWidget(EdtPattern);
    layout->addWidget(CmbxLibrary);
    layout->addWidget(LibraryTree);
    setWidget(body);
    CmbxLibrary->addItems({QStringLiteral("PHP 5.3 Functions/Classes"), QStringLiteral("phpDocumentor"),
                           QStringLiteral("HTML 4.01 Elements/Attributes"), QStringLiteral("CSS Level 2 Properties"),
                           QStringLiteral("JavaScript")});
    CmbxLibrary->setCurrentIndex(0);
    connect(CmbxLibrary, &QComboBox::currentIndexChanged, this, [this] { CmbxLibraryChange(); });
    connect(EdtPattern, &QLineEdit::textChanged, this, [this] { EdtPatternChange(); });
    // Double-click also expands or collapses a group, while LibraryTreeDblClick ignores it because
    // its insert text is empty.
    connect(LibraryTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        LibraryTreeDblClick(item);
    });
    CmbxLibraryChange();
}

// A null parent makes a top-level row. Every row starts with the leaf icon, and a parent switches
// to the group icon when it gets its first child: a class row added with no text turns into a
// group as soon as its first constant is added under it.
QTreeWidgetItem *TLibraryForm::AddVtChild(QTreeWidgetItem *parent, const QString &caption, const QString &insertText)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(LibraryTree);
    if (parent && parent->childCount() == 1)
        parent->setIcon(0, m_groupIcon);
    item->setIcon(0, m_leafIcon);
    item->setText(0, caption);
    item->setData(0, kInsertRole, insertText);
    return item;
}

// A missing container adds nothing. Each child's Name is the caption and Name plus suffix is the
// insert text, so "strlen" with suffix "()" inserts "strlen()".
void TLibraryForm::GetNodes(QTreeWidgetItem *parent, const TLibraryNode &element, const QString &suffix,
                            const QString &containerName)
{
    if (const TLibraryNode *container = element.Child(containerName))
        for (const auto &child : container->Children)
            AddVtChild(parent, child->Name, child->Name + suffix);
}

bool TLibraryForm::Load(const QString &fileName, const std::function<void(const TLibraryNode &root)> &fill)
{
    // The two parts are joined with no separator added between them.
    const QString path = m_dataPath + fileName;
    // A null root means the file could not be loaded; the reason goes to m_loadError, which
    // LoadError returns.
    std::unique_ptr<TLibraryNode> root = LoadCodeLibrary(path, m_loadError);
    // A missing or unreadable file leaves the tree as it is.
    if (!root)
        return false;
    // The tree is cleared only after a successful load, and repainting stays off while possibly
    // thousands of rows are added.
    LibraryTree->setUpdatesEnabled(false);
    LibraryTree->clear();
    fill(*root);
    LibraryTree->setUpdatesEnabled(true);
    return true;
}

// The combo's index picks the file and the tree's shape. The lambdas capture name by reference,
// which holds because Load calls fill before returning. A failed Load is ignored, so the previous
// tree stays on show.
void TLibraryForm::CmbxLibraryChange()
{
    const QString name = QStringLiteral("name");
    switch (CmbxLibrary->currentIndex()) {
    case 0:
        // PHP: groups are captioned by their "c" attribute, constants insert bare and functions
        // get "()". Classes become subgroups with their own constants and "()" methods.
        Load(QStringLiteral("php.xml"), [&](const TLibraryNode &root) {
            for (const auto &group : root.Children) {
                QTreeWidgetItem *g = AddVtChild(nullptr, group->Attribute(QStringLiteral("c")), QString());
                GetNodes(g, *group, QString(), QStringLiteral("constants"));
                GetNodes(g, *group, QStringLiteral("()"), QStringLiteral("functions"));
                if (const TLibraryNode *classes = group->Child(QStringLiteral("classes"))) {
                    for (const auto &c : classes->Children) {
                        // A class row inserts nothing, so double-clicking it only expands it.
                        QTreeWidgetItem *ci = AddVtChild(g, c->Name, QString());
                        GetNodes(ci, *c, QString(), QStringLiteral("constants"));
                        GetNodes(ci, *c, QStringLiteral("()"), QStringLiteral("methods"));
                    }
                }
            }
        });
        break;
    case 1:
        Load(QStringLiteral("phpDocumentor.xml"), [&](const TLibraryNode &root) {
            for (const auto &group : root.Children) {
                QTreeWidgetItem *g = AddVtChild(nullptr, group->Attribute(name), QString());
                // Each tag inserts its own name.
                for (const auto &tag : group->Children)
                    AddVtChild(g, tag->Attribute(name), tag->Attribute(name));
            }
        });
        break;
    case 2:
        Load(QStringLiteral("html.xml"), [&](const TLibraryNode &root) {
            for (const auto &tag : root.Children) {
                const QString tagName = tag->Attribute(name);
                // With endtag "yes", the tag "b" inserts "<b></b>"; otherwise "br" inserts "<br>".
                // Attributes below a tag insert just their name.
                const QString text = tag->Attribute(QStringLiteral("endtag")) == u"yes"
                                         ? QStringLiteral("<%1></%1>").arg(tagName)
                                         : QStringLiteral("<%1>").arg(tagName);
                QTreeWidgetItem *t = AddVtChild(nullptr, tagName, text);
                for (const auto &a : tag->Children)
                    AddVtChild(t, a->Attribute(name), a->Attribute(name));
            }
        });
        break;
    case 3:
        Load(QStringLiteral("css.xml"), [&](const TLibraryNode &root) {
            for (const auto &group : root.Children) {
                QTreeWidgetItem *g = AddVtChild(nullptr, group->Attribute(name), QString());
                for (const auto &p : group->Children)
                    AddVtChild(g, p->Attribute(name), p->Attribute(name) + QStringLiteral(": "));
            }
        });
        break;
    case 4:
        Load(QStringLiteral("javascript.xml"), [&](const TLibraryNode &root) {
            for (const auto &object : root.Children) {
                const QString objectName = object->Attribute(name);
                QTreeWidgetItem *o = AddVtChild(nullptr, objectName, QString());
                for (const auto &m : object->Children)
                    AddVtChild(o, m->Attribute(name), QStringLiteral("%1.%2").arg(objectName, m->Attribute(name)));
            }
        });
        break;
    default:
        break;
    }
}

void TLibraryForm::EdtPatternChange()
{
    // Leaves match on a case-insensitive prefix of their caption, and an empty pattern matches
    // everything.
    const QString pattern = EdtPattern->text();
    LibraryTree->setUpdatesEnabled(false);
    // Parents before children: a group is shown exactly when one of its
    // descendants matches.
    std::function<bool(QTreeWidgetItem *)> filter = [&](QTreeWidgetItem *item) -> bool {
        // A row with no children counts as a leaf, so a childless group is matched by its own
        // caption.
        if (item->childCount() == 0) {
            const bool match = pattern.isEmpty() || item->text(0).startsWith(pattern, Qt::CaseInsensitive);
            item->setHidden(!match);
            return match;
        }
        bool any = false;
        for (int i = 0; i < item->childCount(); ++i)
            any = filter(item->child(i)) || any;
        item->setHidden(!any);
        // Groups are expanded only while a pattern is active, so matches are visible.
        if (any && !pattern.isEmpty())
            item->setExpanded(true);
        return any;
    };
    for (int i = 0; i < LibraryTree->topLevelItemCount(); ++i)
        filter(LibraryTree->topLevelItem(i));
    // Clearing the pattern shows every row again and folds the tree back up.
    if (pattern.isEmpty())
        LibraryTree->collapseAll();
    LibraryTree->setUpdatesEnabled(true);
}

void TLibraryForm::LibraryTreeDblClick(QTreeWidgetItem *item)
{
    // An empty callback, or one that returns null, means there is no editor, and nothing happens.
    TCustomVeEdit *editor = m_activeEditor ? m_activeEditor() : nullptr;
    if (!item || !editor)
        return;
    const QString text = item->data(0, kInsertRole).toString();
    // A group heading inserts nothing and leaves the selection alone.
    if (text.isEmpty())
        return;
    // The caret is read after the insert, so the step back is counted from the end of the inserted
    // text.
    editor->SetSelTextExternal(text);
    const TBufferCoord caret = editor->CaretXY();
    int back = 0;
    // "strlen()" steps back 1, into the brackets. For "<b></b>", "><" is at 2 and the size is 7,
    // so the caret moves back 7 - 2 - 1 = 4, just before "</b>". Text with neither pattern leaves
    // the caret where it is.
    if (text.contains(QStringLiteral("()")) || text.contains(QStringLiteral("[]")))
        back = 1;
    else if (const qsizetype p = text.indexOf(QStringLiteral("><")); p >= 0)
        back = int(text.size() - p - 1);
    if (back > 0)
        editor->SetCaretXY(TBufferCoord{caret.Char - back, caret.Line});
    editor->EnsureCursorPosVisible();
    editor->setFocus();
}
