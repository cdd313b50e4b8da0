#pragma once
// The page setup dialog: margins and their unit, the print options, and the
// three-part header and footer with frames and colours. It shows the print
// engine's state; Apply puts the values into the engine, stores them in
// section "Print" of the settings file and refreshes a print preview on screen.

#include "platform/Color.h"
#include "print/HeaderFooter.h"
#include "print/VeEditPrintMargins.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TIniFileEx;
class TVeEditPrint;

class TPageSetupForm : public QDialog
{
    Q_OBJECT
public:
    TPageSetupForm(TVeEditPrint &print, TIniFileEx *settings, QWidget *parent = nullptr);

    // The Apply button's handler; false when the margins leave no room for
    // text (said in a message; nothing is taken or stored) or when the
    // settings could not be written.
    bool DoApply();

    // Controls, named as the dialog's parts are.
    QComboBox *cmbxUnits = nullptr;
    QDoubleSpinBox *spTop = nullptr, *spBottom = nullptr, *spLeft = nullptr, *spRight = nullptr,
                   *spGutter = nullptr, *spHeader = nullptr, *spFooter = nullptr;
    QCheckBox *ckbxSyntaxPrint = nullptr, *ckbxColorPrint = nullptr, *ckbxPrintWrapped = nullptr,
              *ckbxPrintLineNumbers = nullptr, *ckbxMirrorMargins = nullptr, *ckbxNumbersInMargin = nullptr;
    // Header left, centre, right, footer left, centre, right (the tags 0 to 5).
    std::array<QLineEdit *, 6> Edits{};
    std::array<QToolButton *, 6> MacroButtons{};
    // Header and footer: line, box, shadow, mirror position.
    std::array<QCheckBox *, 4> HeaderChecks{};
    std::array<QCheckBox *, 4> FooterChecks{};
    QPushButton *HeaderLineColor = nullptr, *HeaderShadowColor = nullptr, *FooterLineColor = nullptr,
                *FooterShadowColor = nullptr;

    QLineEdit *ActiveEdit() const { return m_activeEdit; }
    void SetActiveEdit(QLineEdit *edit);
    // Inserts a macro text at the active edit's caret.
    void InsertMacro(const QString &macro);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *CreateMarginsPage();
    QWidget *CreateHeaderFooterPage();
    QWidget *CreateBlockGroup(const QString &title, int firstTag, std::array<QCheckBox *, 4> &checks,
                              QPushButton *&lineColor, QPushButton *&shadowColor);
    void ShowBlock(const THeaderFooter &block, int firstTag, const std::array<QCheckBox *, 4> &checks,
                   QPushButton *lineColor, QPushButton *shadowColor);
    void ApplyBlock(THeaderFooter &block, int firstTag, const std::array<QCheckBox *, 4> &checks,
                    QPushButton *lineColor, QPushButton *shadowColor);
    void UpdateMargins();
    void cmbxUnitsChange();

    TVeEditPrint &m_print;
    TIniFileEx *m_settings;
    TVeEditPrintMargins m_margins;
    THeader m_header;
    TFooter m_footer;
    QLineEdit *m_activeEdit = nullptr;
};

// A button that shows and chooses a colour: the standard colours and "More...".
TColor ColorButtonValue(const QPushButton *button);
void SetColorButtonValue(QPushButton *button, TColor color);
