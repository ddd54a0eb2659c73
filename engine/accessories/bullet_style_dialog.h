#pragma once
// The bullet style form: edits the numbering codes held directly in one
// attribute record (a paragraph style's numbering, when numbering follows
// the styles): type, text before and after the number, font, size, colour,
// indent and the legal mode. The style definition dialog runs it on the
// record it defines through EditStyleNums.
#include "engine/accessories/dialog_framework.h"
#include "engine/model/wp_types.h"

#include <cstdint>
#include <optional>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace verbora {

class TWPTextStyle;
class TWPValueEdit;

// The mode OK writes for a type item of this form: the engine's type list
// (" " is mode 0 here); with no item shown, the stored mode stays.
int32_t BulletStyleModeOfItem(int item, int32_t storedMode);
// The item shown for a stored mode: the engine's table for modes 0..24
// (-1 when its item lies beyond the eight shown), item 0 otherwise.
int BulletStyleItemOfMode(std::optional<int32_t> mode);
// "*" and "+" put a bullet into an empty text before.
QString BulletStyleTextBeforeForItem(int item, const QString& textBefore);

class TWPBulletStyleDialog : public TWPShadedForm {
public:
    explicit TWPBulletStyleDialog(QObject* aOwner = nullptr);
    ~TWPBulletStyleDialog() override;

    QLabel* labType;
    QComboBox* SelectType;
    QLabel* labTextB;
    QLineEdit* EditTextB;
    QLabel* labTextA;
    QLineEdit* EditTextA;
    QLabel* labFont;
    QComboBox* SelectFont;
    QLabel* labSize;
    QComboBox* cbxFontSize;
    QLabel* labIndent;
    TWPValueEdit* EditIndent;
    QCheckBox* CheckUsePrev;
    QPushButton* btnSelectFont;
    QPushButton* btnSelectSymbol;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QColorDialog* ColorDialog;

    // Shows the record's numbering, runs the form and writes on OK; false
    // (and the record untouched) otherwise.
    bool EditStyleNums(TWPTextStyle* style);

    int GetStyle() const;
    void SetStyle(int item);
    QString GetTextB() const;
    void SetTextB(const QString& value);
    QString GetTextA() const;
    void SetTextA(const QString& value);
    QString GetFontName() const;
    void SetFontName(const QString& value);
    int32_t GetFontSize() const;
    void SetFontSize(int32_t points);
    TColor GetFontColor() const { return FFontColor; }
    void SetFontColor(TColor value);
    int32_t GetIndent() const;
    void SetIndent(int32_t twips);
    bool GetUsePrev() const;
    void SetUsePrev(bool value);

    void SelectTypeChange();
    void SelectFontChange();
    void btnSelectFontClick();
    void btnSelectSymbolClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TColor FFontColor = clNoColor;
    int32_t FIndent = 0;
    bool FIndentTyped = false;
};

} // namespace verbora
