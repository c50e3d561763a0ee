#pragma once
// One line of a return file and its fields: texts by their positions (from 1, both ends
// included, blanks trimmed; positions past the end of the line read as blanks) and numbers
// written with a decimal point. Every failure names the file, the line and the field.

#include "routing/ReturnFiles.h"

#include "text/Numbers.h"

#include <cmath>

namespace routing {

struct FieldSpec {
    int from;
    int to;
    const char *name;
};

class ReturnLine {
public:
    ReturnLine(const QString &fileName, int number, const QString &text)
        : file_(fileName)
        , number_(number)
        , text_(text)
    {
    }

    const QString &text() const { return text_; }
    QString text(const FieldSpec &f) const
    {
        return text_.mid(f.from - 1, f.to - f.from + 1).trimmed();
    }
    double number(const FieldSpec &f) const
    {
        return convert(text(f), [&] {
            return QStringLiteral("%1 (posições %2 a %3)")
                .arg(QString::fromUtf8(f.name))
                .arg(f.from)
                .arg(f.to);
        });
    }
    // A number field that may be blank (an invalid variant); `error` gets the failure instead of a
    // throw.
    QVariant optionalNumber(const FieldSpec &f, QString &error) const
    {
        const QString value = text(f);
        if (value.isEmpty()) return {};
        try {
            return number(f);
        } catch (const ReturnFileError &e) {
            if (error.isEmpty()) error = QString::fromUtf8(e.what());
            return {};
        }
    }
    // A field of a separated line: its text as cut, its name and its place.
    double numberOf(const QString &value, const char *name, int field) const
    {
        return convert(value.trimmed(), [&] {
            return QStringLiteral("%1 (campo %2)").arg(QString::fromUtf8(name)).arg(field);
        });
    }
    [[noreturn]] void fail(const char *name, int field, const QString &why) const
    {
        throw ReturnFileError(
            where(QStringLiteral("%1 (campo %2)").arg(QString::fromUtf8(name)).arg(field)) + why);
    }

private:
    QString where(const QString &field) const
    {
        return QStringLiteral("arquivo %1, linha %2, %3: ").arg(file_).arg(number_).arg(field);
    }
    template<typename Name> double convert(const QString &value, Name fieldName) const
    {
        static const text::FormatSettings point = [] {
            text::FormatSettings fs;
            fs.decimalSeparator = u'.';
            fs.thousandSeparator = u',';
            return fs;
        }();
        if (value.isEmpty()) throw ReturnFileError(where(fieldName()) + QStringLiteral("vazio"));
        const std::optional<double> v = text::tryStrToFloat(value, point);
        if (!v || !std::isfinite(*v))
            throw ReturnFileError(
                where(fieldName()) + QStringLiteral("\"%1\" não é um número válido").arg(value));
        return *v;
    }

    QString file_;
    int number_;
    QString text_;
};

} // namespace routing
