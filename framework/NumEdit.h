#pragma once
// Numeric edit: accepts only what can form a number with a fixed count of decimals, shows the
// value formatted (thousand separators when wanted) while it does not have the focus and the
// plain number while it is edited, and checks an optional range when the focus leaves it.
// Parsing and formatting use the process's current decimal separator (text::formatSettings()).

#include <QLineEdit>

#include <functional>

class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int Decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(double MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(bool ShowSeparator READ showSeparator WRITE setShowSeparator)
    Q_PROPERTY(double Value READ value WRITE setValue)
public:
    explicit TNumEdit(QWidget *parent = nullptr);

    // The text read as a number: digits and the first decimal separator count, everything else
    // is skipped; a leading "-" makes it negative.
    double value() const;
    void setValue(double v);

    int decimals() const { return FDecimals; }
    void setDecimals(int decimals); // 0 to 255
    double maxValue() const { return FMaxValue; }
    void setMaxValue(double v) { FMaxValue = v; }
    double minValue() const { return FMinValue; }
    void setMinValue(double v) { FMinValue = v; }
    bool showSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool on);
    Qt::Alignment alignment() const { return QLineEdit::alignment(); }
    void setAlignment(Qt::Alignment a);

    // Called when the value is outside [MinValue, MaxValue] as the focus leaves (both 0: no
    // range); the control then keeps the focus. Without it the control beeps.
    std::function<void(TNumEdit *sender)> OnOutOfRange;

    // The text shown while the control does not have the focus.
    QString displayText() const;
    // Parses `text` as value() does.
    static double parse(const QString &text);

protected:
    // The refusal of a key or of an out-of-range value.
    virtual void beep();

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Returns false when the key is discarded; may change `key` or the text.
    bool KeyPress(QChar &key);
    QString fixedText(double v) const;

    int FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;
    bool selectOnClick_ = false;
};
