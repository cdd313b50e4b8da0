#pragma once
// The completion popup window: a frameless tool window next to the caret that
// never takes the keyboard focus. In ctCode it shows a list of proposals that
// filters itself as the user types in the editor; in ctHint and ctParams it is
// a passive box (the parameter list with the current parameter in bold).
// The proposal component forwards the editor's keys to it.
//
// A resizable ctCode list has a sizing frame of its own (the window has no
// frame from the window manager): dragging an edge or a corner resizes it in
// whole lines, and the component opens the next list at that size.

#include "insight/CodeInsight.h"
#include "insight/FormattedText.h"
#include "platform/Color.h"
#include "platform/ShiftState.h"
#include "platform/VirtualKeys.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollBar;
class TFormatImages;
class TVeEditCore;

class TVeBaseCompletionProposalForm : public QWidget
{
public:
    explicit TVeBaseCompletionProposalForm(QWidget *parent = nullptr);

    TVeCompletionType DisplayKind() const { return m_kind; }
    void SetDisplayKind(TVeCompletionType kind);

    // Display strings, insert texts, and the entries shown (with their
    // index in ItemList).
    const QStringList &ItemList() const { return m_itemList; }
    void SetItemList(const QStringList &items);
    QStringList InsertList;
    int AssignedCount() const { return int(m_assigned.size()); }
    QString AssignedText(int i) const { return m_itemList[m_assigned[size_t(i)]]; }
    int AssignedIndex(int i) const { return m_assigned[size_t(i)]; }

    const QString &CurrentString() const { return m_currentString; }
    void SetCurrentString(const QString &value);
    // One letter less of the typed word (Left, Backspace); with none left the popup is cancelled.
    void ShrinkCurrentString();
    int Position() const { return m_position; }
    void SetPosition(int value);
    void MoveLine(int count);
    // With limit to matched text, the entry's index in ItemList; else the index.
    int LogicalToPhysicalIndex(int index) const;
    int CurrentIndex = 0;
    TVeEditCore *CurrentEditor = nullptr;

    // Switches from the component's options.
    bool CaseSensitive = false;
    bool LimitToMatchedText = false;
    bool UsePrettyText = false;
    bool UseInsertList = false;
    bool TitleIsCentered = true;
    bool CompleteWithTab = true;
    bool CompleteWithEnter = true;
    bool Resizeable = true;

    QString Title;
    QFont Font, TitleFont;
    TColor ClSelect = clHighlight, ClSelectedText = clHighlightText, ClBackground = clWindow,
           ClTitleBackground = clBtnFace;
    int ItemHeight = 0; // 0: the font's height
    int Margin = 2;
    int NbLinesInWindow = 8;
    TProposalColumns Columns;
    const TFormatImages *Images = nullptr;

    int EffectiveItemHeight() const;
    int TitleHeight() const;
    // The frame around a ctCode list: a sizing frame when resizable, else a
    // thin line; the passive boxes draw their own edge inside the window.
    int FrameWidth() const;
    static constexpr int kSizingFrame = 4;
    // The lines of the list that the window's height holds.
    int VisibleLines() const;
    // The window height that holds lines list lines.
    int HeightForLines(int lines) const;
    // The widest formatted line of a hint or parameter box.
    int MeasureWidth(const QString &line) const;
    // The window width at which every entry the list offers shows whole,
    // its columns fitted to their widest text.
    int WidthForWholeEntries() const;
    // The whole text of the ctCode entry at a point of the window when its
    // columns cut it short (what the tooltip shows there), else empty.
    QString ToolTipAt(const QPoint &pos) const;

    // Key-down from the editor while a ctCode list shows; true when the key
    // is used up (the editor must not process it).
    bool KeyDown(TVirtualKey key, TShiftState shift);
    // A typed character while a ctCode list shows; false when the editor must
    // not type it.
    bool KeyPress(QChar key);

    // Towards the component.
    std::function<void(TShiftState shift, QChar endToken)> OnValidate;
    std::function<void()> OnCancel;
    std::function<bool(QChar c)> IsWordBreakChar;
    // A ctCode list is hidden: its width and lines for the next list.
    std::function<void(int width, int lines)> OnStoreSize;
    // The entries a ctCode list offers changed as the typed word did.
    std::function<void()> OnEntriesChanged;
    // The user has resized the list in this showing.
    bool ResizedByUser() const { return m_resizedByUser; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool Matches(const QString &text) const;
    QString CompareText(int itemIndex) const;
    void Refilter();
    // The columns as painted: fitted to the entries in view.
    TProposalColumns ColumnsInView() const;
    void UpdateScrollBar();
    // The sizing-frame edges under a point of the window (none: 0).
    Qt::Edges EdgesAt(const QPoint &p) const;
    // The geometry a drag of the edges to the pointer gives, in whole lines.
    QRect DraggedGeometry(const QPoint &globalPos) const;
    // The list's area inside the frame and below the title band.
    QRect ListRect() const;

    TVeCompletionType m_kind = ctCode;
    QStringList m_itemList;
    std::vector<int> m_assigned;
    QString m_currentString;
    int m_position = 0;
    int m_wheelRemainder = 0;
    // A drag of the sizing frame: the edges, where it started, the geometry then.
    Qt::Edges m_sizing;
    bool m_resizedByUser = false; // in this showing: its size is stored on hiding
    QPoint m_sizingStart;
    QRect m_sizingGeometry;
    QScrollBar *m_scrollBar;
};
