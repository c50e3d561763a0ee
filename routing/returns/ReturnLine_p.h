#pragma once
// One line of a return file and its fields, read through platform/text's LinhaRetorno: texts by
// their positions (from 1, both ends included, blanks trimmed; positions past the end of the line
// read as blanks, but a line cut before its layout's last field is refused) and numbers written
// with a decimal point. Every failure names the file, the
// line and the field.

#include "routing/returns/ReturnFiles.h"

#include "text/FixedWidth.h"
#include "text/Numbers.h"
#include "text/ShownValue.h"

#include <cmath>
#include <initializer_list>

namespace routing {

using FieldSpec = text::Campo;

class ReturnLine {
public:
    ReturnLine(const QString &fileName, int number, const QString &text)
        : file_(fileName)
        , number_(number)
        , text_(text)
        , line_(file_, number, text_, 0)
    {
    }

    const QString &text() const { return text_; }
    // A line that ends before the last of `layout` (in the order of the line) is cut: refused
    // with the first field it does not hold whole, since its blanks would read as another value.
    void requireWhole(std::initializer_list<const FieldSpec *> layout) const
    {
        for (const FieldSpec *f : layout) {
            if (f->ate <= text_.size()) continue;
            const QString where = f->de > text_.size() ? QStringLiteral("antes do campo")
                                                       : QStringLiteral("antes do fim do campo");
            throw ReturnFileError(
                QStringLiteral("Arquivo %1, linha %2, campo %3 (posições %4 a %5): a linha "
                               "termina na posição %6, %7")
                    .arg(file_)
                    .arg(number_)
                    .arg(QString::fromUtf8(f->nome))
                    .arg(f->de)
                    .arg(f->ate)
                    .arg(text_.size())
                    .arg(where));
        }
    }
    QString text(const FieldSpec &f) const { return line_.aparado(f); }
    double number(const FieldSpec &f) const
    {
        const QString value = text(f);
        if (value.isEmpty()) failField(f, QStringLiteral("um número"));
        const std::optional<double> v = convert(value);
        if (!v) failField(f, QStringLiteral("um número válido"));
        return *v;
    }
    // A number field that may be blank (an invalid variant); `error` gets the failure instead of
    // a throw.
    QVariant optionalNumber(const FieldSpec &f, QString &error) const
    {
        if (text(f).isEmpty()) return {};
        try {
            return number(f);
        } catch (const std::exception &e) {
            if (error.isEmpty()) error = QString::fromUtf8(e.what());
            return {};
        }
    }
    // A field of a separated line: its text as cut, its name and its place.
    double numberOf(const QString &value, const char *name, int field) const
    {
        const QString v = value.trimmed();
        if (v.isEmpty())
            fail(name, field, QStringLiteral("o campo está vazio (deveria conter um número)"));
        const std::optional<double> n = convert(v);
        if (!n)
            fail(name, field,
                QStringLiteral("\"%1\" não é um número válido").arg(text::shownValue(v)));
        return *n;
    }
    [[noreturn]] void fail(const char *name, int field, const QString &why) const
    {
        throw ReturnFileError(QStringLiteral("Arquivo %1, linha %2, campo %3 (%4º): %5")
                                  .arg(file_)
                                  .arg(number_)
                                  .arg(QString::fromUtf8(name))
                                  .arg(field)
                                  .arg(why));
    }

private:
    // LinhaRetorno's message, as the readers' own error.
    [[noreturn]] void failField(const FieldSpec &f, const QString &what) const
    {
        try {
            line_.falha(f, what);
        } catch (const text::RecordError &e) {
            throw ReturnFileError(e.message());
        }
    }
    static std::optional<double> convert(const QString &value)
    {
        static const text::FormatSettings point = [] {
            text::FormatSettings fs;
            fs.decimalSeparator = u'.';
            fs.thousandSeparator = u',';
            return fs;
        }();
        const std::optional<double> v = text::tryStrToFloat(value, point);
        if (!v || !std::isfinite(*v)) return std::nullopt;
        return v;
    }

    QString file_;
    int number_;
    QString text_;
    text::LinhaRetorno line_;
};

} // namespace routing
